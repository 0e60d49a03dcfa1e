#include "mainwindow/HandOver.h"

namespace {
QString trimmed(const QString& text, const QString& characters) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && characters.contains(text.at(first)))
        ++first;
    while (last > first && characters.contains(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

QString stripQuotes(const QString& text) {
    if (text.size() >= 2 && text.front() == QLatin1Char('"') && text.back() == QLatin1Char('"'))
        return text.mid(1, text.size() - 2);
    return text;
}
} // namespace

QString HandOver::Decode(const QByteArray& bytes) {
    return QString::fromLocal8Bit(bytes);
}

QString HandOver::ParseCommand(const QString& sCommand) {
    return stripQuotes(trimmed(sCommand, QStringLiteral(" ")));
}

bool HandOver::NamesNoFile(const QString& strFileName) {
    const QString blanks = QStringLiteral(" ") + QChar(u'\0');
    return trimmed(stripQuotes(trimmed(strFileName, blanks)), blanks).isEmpty();
}
