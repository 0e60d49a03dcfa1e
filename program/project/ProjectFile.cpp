#include "project/ProjectFile.h"

#include "platform/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ProjectFile {
namespace {
ProgressHook& hook() {
    static ProgressHook h;
    return h;
}

qsizetype lastSeparator(const QString& path) {
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}
} // namespace

void setProgressHook(ProgressHook h) {
    hook() = std::move(h);
}

bool copyReplacing(const QString& from, const QString& to, QString* error) {
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()));
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()));

    const qint64 total = source.size();
    qint64 copied = 0;
    constexpr qint64 blockSize = 64 * 1024;
    while (!source.atEnd()) {
        const QByteArray block = source.read(blockSize);
        if (block.isEmpty() && source.error() != QFileDevice::NoError) {
            target.cancelWriting();
            return fail(QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()));
        }
        if (target.write(block) != block.size()) {
            target.cancelWriting();
            return fail(QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()));
        }
        copied += block.size();
        if (hook())
            hook()(copied, total);
    }
    if (copied != total) {
        target.cancelWriting();
        return fail(QStringLiteral("Cannot read %1: the file changed while it was copied").arg(from));
    }
    if (!target.commit())
        return fail(QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()));
    return true;
}

bool holdsProjectTables(const QString& path) {
    // The header is looked at first, so no database layer ever opens a file of another kind.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(16) != QByteArray("SQLite format 3", 16))
        return false;
    file.close();
    try {
        const Database db = Database::open(path, true);
        for (const char* table : {"tblParameters", "tblPosition", "tblZone", "tblJog", "tblMisc"}) {
            if (!db.hasTable(QString::fromLatin1(table)))
                return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QString fileTitle(const QString& path) {
    return path.mid(lastSeparator(path) + 1);
}

QString directory(const QString& path) {
    const qsizetype at = lastSeparator(path);
    return at < 0 ? QString() : path.left(at);
}

bool samePath(const QString& a, const QString& b) {
    QString left = a, right = b;
    left.replace(QLatin1Char('\\'), QLatin1Char('/'));
    right.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(left).absoluteFilePath() == QFileInfo(right).absoluteFilePath();
}

} // namespace ProjectFile
