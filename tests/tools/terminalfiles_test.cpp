/*
 * Checks the terminal's file helpers on real files in a temporary directory, and its control
 * character filter on strings alone. Text goes out through writeLines, is compared byte for byte
 * through contents, and comes back through readScript.
 */
#include "tools/TerminalFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The marker keeps a file that won't open distinct from an empty one, which the empty-list check
// expects.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
} // namespace

// Entries are written in an 8-bit code page, each ended by CR LF, and read back as they were.
TEST(TerminalFiles, EntriesRoundTripInAnEightBitCodePage) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.tsc"));
    // The accented letter is two bytes in UTF-8 (C3 A9) but must reach the file as the single byte
    // E9.
    const QStringList entries = {QStringLiteral("1PRM800=5"), QString::fromUtf8("1D\xC3\xA9"),
                                 QStringLiteral("1ARES")};
    QString error;
    ASSERT_TRUE(TerminalFiles::writeLines(path, entries, error)) << error.toStdString();
    EXPECT_EQ(contents(path), QByteArray("1PRM800=5\r\n1D\xE9\r\n1ARES\r\n"));
    // The old entry must vanish: reading replaces the list, never appends.
    QStringList read = {QStringLiteral("old")};
    ASSERT_TRUE(TerminalFiles::readScript(path, read, error));
    EXPECT_EQ(read, entries);

    ASSERT_TRUE(TerminalFiles::writeLines(path, {}, error));
    EXPECT_EQ(contents(path), QByteArray());
    ASSERT_TRUE(TerminalFiles::readScript(path, read, error));
    EXPECT_TRUE(read.isEmpty());
}

// A file that cannot be written or read gives its reason and changes nothing.
TEST(TerminalFiles, FailuresChangeNothing) {
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(
        TerminalFiles::writeLines(dir.filePath(QStringLiteral("none/a.log")), {QStringLiteral("X")}, error));
    EXPECT_FALSE(error.isEmpty());
    // Cleared so the first failure's message can't satisfy the second check.
    error.clear();
    QStringList entries = {QStringLiteral("KEPT")};
    EXPECT_FALSE(TerminalFiles::readScript(dir.filePath(QStringLiteral("none.tsc")), entries, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(entries, QStringList{QStringLiteral("KEPT")});
}

// An escape sequence loses only its ESC byte; the printable "[2J" stays. DEL (7F) counts as a
// control character, a space doesn't.
TEST(TerminalFiles, ControlCharactersAreStripped) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"1PRM800", "1PRM800"}, {"1PRM\t800", "1PRM800"}, {"\x1b[2J1SVON\r\n", "[2J1SVON"},
        {"\x7f\x01", ""},       {"A B", "A B"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalFiles::withoutControlCharacters(QString::fromLatin1(c.in)),
                  QString::fromLatin1(c.out))
            << c.in;
}
