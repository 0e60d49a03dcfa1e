#include "device/SerialCodec.h"

#include "shared/WholeNumber.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace SerialCodec {

namespace {
std::u16string_view chars(QStringView text) {
    return {text.utf16(), static_cast<size_t>(text.size())};
}

// Replies are a few dozen characters, judged at every exchange: a plain scan costs less than the
// set-up of a general search.
qsizetype find(QStringView text, std::u16string_view part, qsizetype from = 0) {
    const char16_t* data = text.utf16();
    const qsizetype size = text.size();
    const qsizetype length = static_cast<qsizetype>(part.size());
    if (length == 0)
        return from <= size ? from : -1;
    for (qsizetype i = from; i + length <= size; ++i) {
        if (data[i] != part[0])
            continue;
        qsizetype matched = 1;
        while (matched < length && data[i + matched] == part[static_cast<size_t>(matched)])
            ++matched;
        if (matched == length)
            return i;
    }
    return -1;
}

bool contains(QStringView text, std::u16string_view part) {
    return find(text, part) >= 0;
}

/// `text` into `out`, in the storage `out` already has when it has room for it.
void assign(QString& out, QStringView text) {
    const QChar* begin = out.constData();
    if (!out.isEmpty() && std::less_equal<>()(begin, text.data()) &&
        std::less<>()(text.data(), begin + out.size())) {
        out = text.toString();
        return;
    }
    out.resize(text.size());
    if (!text.isEmpty())
        std::copy(text.begin(), text.end(), out.data());
    if (out.isNull())
        out = QStringLiteral("");
}
} // namespace

const QStringList& simpleCommandWords() {
    static const QStringList words = {
        QStringLiteral("ARES"),      QStringLiteral("SVON"),      QStringLiteral("SVOFF"),
        QStringLiteral("PRMINIT"),   QStringLiteral("JSPDINIT"),  QStringLiteral("PGMINIT"),
        QStringLiteral("ZONEINIT"),  QStringLiteral("JSPDSTORE"), QStringLiteral("PGMSTORE"),
        QStringLiteral("ZONESTORE"), QStringLiteral("ALMTRCCLR"), QStringLiteral("ABSPGRES"),
        QStringLiteral("SKIP"),      QStringLiteral("ZRN"),       QStringLiteral("RES"),
    };
    return words;
}

QString axisPrefix(int axisNo) {
    // Every command starts with it: the sixteen one-digit axes are spelled out, not formatted,
    // and handed out from the table itself without an allocation.
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    if (axisNo >= 0 && axisNo < 16)
        return QString::fromRawData(reinterpret_cast<const QChar*>(digits + axisNo), 1);
    return QString::number(axisNo, 16).toUpper();
}

QString framingText(int baudRate, const QString& parity, int dataBits, int stopBits) {
    return QStringLiteral("%1,%2,%3,%4").arg(baudRate).arg(parity).arg(dataBits).arg(stopBits);
}

QStringView echoKey(QStringView command) {
    return command.mid(1);
}

std::optional<int> longCommandTimeout(QStringView key) {
    if (key == QLatin1String("ABSPGRES") || key == QLatin1String("PRMINIT"))
        return 15000;
    if (key == QLatin1String("PGMSTORE") || key == QLatin1String("PGMINIT") || key == QLatin1String("RES"))
        return 10000;
    return std::nullopt;
}

bool hasControlCharacter(QStringView text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

bool IsNumeric(const QString& strChar) {
    return strChar.size() == 1 && strChar.at(0) >= QLatin1Char('0') && strChar.at(0) <= QLatin1Char('9');
}

namespace {
bool isAsciiLetterOrDigit(QChar c) {
    return c.unicode() < 0x80 && c.isLetterOrNumber();
}

bool isAsciiLetter(QChar c) {
    return c.unicode() < 0x80 && c.isLetter();
}

bool onlyBlanks(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char(' '); });
}

QStringView withoutTrailingBlanks(QStringView text) {
    while (!text.isEmpty() && text.back() == QLatin1Char(' '))
        text.chop(1);
    return text;
}
} // namespace

bool isEchoOf(QStringView line, QStringView command, QStringView valueDelimiters) {
    const QStringView key = echoKey(command);
    if (key.isEmpty())
        return !command.isEmpty() && !line.isEmpty() &&
               withoutTrailingBlanks(line) == withoutTrailingBlanks(command);
    for (qsizetype at = find(line, chars(key)); at >= 0; at = find(line, chars(key), at + 1)) {
        // The line's first character is the address, whatever the module puts there (a letter
        // on axes A to F); any other letter before the key makes it the tail of another word.
        if (at > 1 && isAsciiLetter(line.at(at - 1)))
            continue;
        const qsizetype after = at + key.size();
        if (after == line.size())
            return true;
        const QChar next = line.at(after);
        if (isAsciiLetterOrDigit(next))
            continue;
        // Blanks end an echo; a blank followed by a value opens a reply.
        if (next == QLatin1Char(' ')) {
            if (onlyBlanks(line.mid(after)))
                return true;
            continue;
        }
        if (!valueDelimiters.contains(next))
            return true;
    }
    return false;
}

ReplyKind replyKindOf(QStringView command) {
    const QStringView key = echoKey(command);
    if (key.contains(QLatin1Char('=')) || key == QLatin1String("TUNESTORE") ||
        simpleCommandWords().contains(key))
        return ReplyKind::Confirmation;
    for (const char* word : {"ZSET", "STIFF", "JOGP", "JOGN"}) {
        const QLatin1String w(word);
        if (key.size() > w.size() && key.startsWith(w))
            return ReplyKind::Confirmation;
    }
    return ReplyKind::Value;
}

bool isReplyOf(QStringView line, QStringView command, ReplyKind kind, QStringView valueDelimiters) {
    if (line.isEmpty())
        return false;
    const bool holdsValue = line.contains(QLatin1Char('='));
    const ResultCode asConfirmation = judgeWriteReply(line);
    if (asConfirmation > 0 && !holdsValue)
        return true;
    if (kind == ReplyKind::Confirmation)
        return asConfirmation == Result::Success;
    // A write's confirmation is no value.
    if (asConfirmation == Result::Success)
        return false;
    const QStringView key = echoKey(command);
    for (const QChar delimiter : valueDelimiters) {
        const qsizetype at = line.indexOf(delimiter);
        if (at < 0)
            continue;
        // Before the value: the address and the key, the key alone, or nothing but the address.
        const QStringView head = line.left(at);
        if (head.size() <= 1 || head == key || head.mid(1) == key)
            return true;
    }
    return false;
}

ResultCode deviceCode(QStringView hexText) {
    const std::optional<quint64> code = WholeNumber::hexadecimal(hexText, 0xFFFF);
    if (!code || *code == 0)
        return Result::Unsuccessful;
    return static_cast<ResultCode>(*code);
}

namespace {
/// The position of an "E" directly followed by a decimal digit, searched in reply[1, end). The
/// leading character is the address and is skipped: on axis E (14) it is itself an "E".
qsizetype errorMarker(QStringView reply, qsizetype end) {
    const qsizetype e = find(reply, u"E", 1);
    if (e < 0 || e >= end || e + 1 >= reply.size())
        return -1;
    const QChar next = reply.at(e + 1);
    return next >= QLatin1Char('0') && next <= QLatin1Char('9') ? e : -1;
}
} // namespace

ResultCode judgeReadReply(QStringView reply, QStringView delimiter, QString& value) {
    if (reply.isEmpty())
        return Result::NoResponse;
    if (contains(reply, u" ERR"))
        return deviceCode(reply.mid(1, 4));
    const qsizetype delimiterAt = find(reply, chars(delimiter));
    // Only the part before the value can carry the code: a hexadecimal value such as 0E12 is a
    // value, not an error. An alarm display ("A.") never carries one.
    const qsizetype marker = errorMarker(reply, delimiterAt < 0 ? reply.size() : delimiterAt);
    if (marker >= 0 && !contains(reply, u"A."))
        return deviceCode(reply.mid(marker, 4));
    if (delimiterAt < 0)
        return Result::ValueNotFound;
    assign(value, reply.mid(delimiterAt + delimiter.size()));
    return Result::Success;
}

ResultCode judgeWriteReply(QStringView reply, QStringView successString) {
    if (reply.isEmpty())
        return Result::NoResponse;
    if (contains(reply, u" ERR"))
        return deviceCode(reply.mid(1, 4));
    const qsizetype marker = errorMarker(reply, reply.size());
    if (marker >= 0 && !contains(reply, u"A."))
        return deviceCode(reply.mid(marker, 4));
    return reply.mid(1).trimmed() == successString ? Result::Success : Result::Unsuccessful;
}

qint32 convertBinaryString(const QString& text) {
    quint32 result = 0;
    quint32 weight = 1;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('1')) {
            result += weight;
            weight <<= 1;
        } else if (c == QLatin1Char('0')) {
            weight <<= 1;
        }
    }
    return static_cast<qint32>(result);
}

bool decimalValue(const QString& text, qint32& value) {
    const std::optional<qint32> number = WholeNumber::decimal32(text);
    if (!number)
        return false;
    value = *number;
    return true;
}

} // namespace SerialCodec
