/*
 * Reads and writes the terminal's text files as whole byte blocks, and strips control characters
 * from text. Failures come back as false with the file's own error string.
 */
#include "tools/TerminalFiles.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

bool TerminalFiles::writeLines(const QString& path, const QStringList& entries, QString& error) {
    QByteArray bytes;
    for (const QString& entry : entries) {
        bytes += entry.toLatin1();
        bytes += "\r\n";
    }
    QSaveFile file(path);
    // The tests run in this order, so commit() replaces the target only after a complete write.
    // Opening without QIODevice::Text keeps Windows from expanding the line feed of each CR LF
    // again.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // Taken before cancelWriting(), which can set an error text of its own.
        error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

bool TerminalFiles::readScript(const QString& path, QStringList& entries, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll() has no failure result of its own, so a broken read shows only here.
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList read;
    for (const QString& line : QString::fromLatin1(bytes).split(lineEnd)) {
        const QString entry = line.trimmed();
        if (!entry.isEmpty())
            read << entry;
    }
    entries = read;
    return true;
}

QString TerminalFiles::withoutControlCharacters(const QString& text) {
    QString clean;
    clean.reserve(text.size());
    for (const QChar ch : text) {
        // Tabs and line ends are control characters too: "A", tab, "B", CR becomes "AB".
        if (ch.category() != QChar::Other_Control)
            clean += ch;
    }
    return clean;
}
