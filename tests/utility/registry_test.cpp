/*
 * Exercises a registry kept in INI files, both through the _clsRegistry object and directly
 * through the Registry functions. Values are stored under a root, a key path and a value name, and
 * read back by readers that differ in length limit and in how they report failure. For the machine
 * root a value in the user's file wins over the defaults file. These files outlive a single test,
 * so the fixture removes the user ones first, while the two tests without a fixture put back the
 * setting they change.
 */
#include "platform/Registry.h"
#include "platform/UtilityBinding.h"
#include "support/ScriptedMessages.h"
#include "support/TestEnvironment.h"
#include "support/UtilityFixture.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

using namespace Utility;

namespace {
const QString kProgram = QStringLiteral("Software\\BORVENA Electric Corp.\\Quindalore");
}

class RegistryAccess : public UtilityTest {
protected:
    // A file that does not exist makes remove() return false, which is ignored because the wanted
    // state is already there.
    void SetUp() override {
        UtilityTest::SetUp();
        // Every case starts from empty user stores (the classes store keeps the registration), so
        // no case reads what another left behind, in any order or repeat.
        for (qint32 root : {Registry::CurrentUser, Registry::LocalMachine})
            QFile::remove(Registry::userFile(root));
        // Created after the files are gone, so nothing it might read on creation comes from an
        // earlier test.
        reg = create<_clsRegistry>();
    }
    Ref<_clsRegistry> reg;
    ScriptedMessages script; // any box fails the test
};

TEST_F(RegistryAccess, TextsComeBackUnchangedUnderANewPath) {
    const QString texts[] = {
        QStringLiteral("plain"),
        QString(), // zero length: read as the empty text, successfully
        QStringLiteral("  leading and trailing blanks  "),
        QStringLiteral("Courier New, 10"), // an unquoted comma would make a list in the file
        QStringLiteral("a=b;c#d \"quoted\" \\back\\slash"),
        QStringLiteral("C:\\Projects\\axis 1.qdx"),
        QStringLiteral("Ünïcødé µ°"),
        QStringLiteral("@Variant(not really)"),
        QStringLiteral("two\nlines"),
    };
    // Numbers the keys Round0 to Round8, one for each text. No read can be satisfied by the value
    // of the round before, and each write has to create its parent keys as well.
    int n = 0;
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString path = QStringLiteral("Software\\Test\\Round%1\\Deeper").arg(n++);
        ASSERT_TRUE(reg->WriteStringToRegistry(Registry::CurrentUser, path, QStringLiteral("Value"), text));
        // Differs from every text in the table, so a reader that returns true without filling it
        // in is caught, even for the empty text.
        QString back = QStringLiteral("unchanged");
        ASSERT_TRUE(reg->GetStringKeyValue(Registry::CurrentUser, path, QStringLiteral("Value"), back));
        // Qt compares a null and an empty QString as equal, so the zero-length case passes
        // whichever of the two comes back.
        EXPECT_EQ(back, text);
    }
}

TEST_F(RegistryAccess, MissingKeyOrValueReturnsFalseAndLeavesTheCallersText) {
    // One value is stored so that the cases can miss it by a single part: its name, its key or its
    // root.
    ASSERT_TRUE(reg->WriteStringToRegistry(Registry::CurrentUser, kProgram, QStringLiteral("MainLeft"),
                                           QStringLiteral("120")));
    struct Case {
        qint32 root;
        QString key;
        QString value;
    };
    const Case cases[] = {
        {Registry::CurrentUser, kProgram, QStringLiteral("MainTop")},   // value missing
        {Registry::CurrentUser, kProgram + "\\Nope", "MainLeft"},       // key missing
        {Registry::LocalMachine, kProgram, QStringLiteral("MainLeft")}, // other root
        {0x12345, kProgram, QStringLiteral("MainLeft")},                // not a root
        {Registry::CurrentUser, kProgram, QString()},                   // no default value
    };
    for (const Case& c : cases) {
        QString text = QStringLiteral("caller's default");
        QVariant variant = QStringLiteral("caller's default");
        // Neither reader may touch its output before it knows the value is there. A caller can
        // therefore put its default in the variable first and ignore the result.
        EXPECT_FALSE(reg->GetStringKeyValue(c.root, c.key, c.value, text)) << c.value.toStdString();
        EXPECT_FALSE(reg->GetStringKeyValueVariant(c.root, c.key, c.value, variant));
        EXPECT_EQ(text, QStringLiteral("caller's default"));
        EXPECT_EQ(variant, QVariant(QStringLiteral("caller's default")));
    }
}

TEST_F(RegistryAccess, ShortReadersStopAt254CharactersTheLongReaderDoesNot) {
    struct Case {
        int length;
        bool shortRead;
        bool longRead;
    };
    // The limits are inclusive: 254 characters pass every reader, 255 and 25499 only the long one,
    // and 25500 none.
    const Case cases[] = {{254, true, true}, {255, false, true}, {25499, false, true}, {25500, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const QString text(c.length, QLatin1Char('x'));
        // Each pass overwrites the same value. The write has to succeed at every length, because
        // the limits belong to the readers and not to the store.
        ASSERT_TRUE(Registry::write(Registry::CurrentUser, QStringLiteral("Software\\Long"),
                                    QStringLiteral("V"), text));
        QString a, b;
        QVariant v;
        EXPECT_EQ(reg->GetStringKeyValue(Registry::CurrentUser, QStringLiteral("Software\\Long"), "V", a),
                  c.shortRead);
        EXPECT_EQ(
            reg->GetStringKeyValueVariant(Registry::CurrentUser, QStringLiteral("Software\\Long"), "V", v),
            c.shortRead);
        EXPECT_EQ(reg->GetStringKeyValueLong(Registry::CurrentUser, QStringLiteral("Software\\Long"), "V", b),
                  c.longRead);
        // Contents are compared only where the read should succeed; what a refused read leaves in
        // the variable is not checked here.
        if (c.shortRead) {
            EXPECT_EQ(a, text);
        }
        if (c.longRead) {
            EXPECT_EQ(b, text);
        }
    }
}

TEST_F(RegistryAccess, EmptyValueNameIsTheKeysDefaultValue) {
    const QString key = QStringLiteral("htmlfile\\shell\\open\\command");
    ASSERT_TRUE(
        reg->WriteStringToRegistry(Registry::ClassesRoot, key, QString(), QStringLiteral("browser %1")));
    // A named neighbour in the same key, to show that the empty name picks the unnamed value and
    // not just some value of the key.
    ASSERT_TRUE(
        reg->WriteStringToRegistry(Registry::ClassesRoot, key, QStringLiteral("Other"), QStringLiteral("x")));
    QString text;
    EXPECT_TRUE(reg->GetStringKeyValue(Registry::ClassesRoot, key, QString(), text));
    EXPECT_EQ(text, QStringLiteral("browser %1"));
    // QueryValue hands back the value itself instead of a flag, so the comparison is with a
    // QVariant.
    EXPECT_EQ(reg->QueryValue(Registry::ClassesRoot, key, QString()), QVariant(QStringLiteral("browser %1")));
}

// Written with slashes, read with backslashes and one more at the end: both must come down to the
// same key, so a trailing separator adds no empty level.
TEST_F(RegistryAccess, BackslashAndSlashSeparateKeysAlike) {
    ASSERT_TRUE(reg->WriteStringToRegistry(Registry::CurrentUser, QStringLiteral("Software/A/B"),
                                           QStringLiteral("V"), QStringLiteral("1")));
    QString text;
    EXPECT_TRUE(reg->GetStringKeyValue(Registry::CurrentUser, QStringLiteral("Software\\A\\B\\"), "V", text));
    EXPECT_EQ(text, QStringLiteral("1"));
}

TEST_F(RegistryAccess, QueryValueExReadsOnlyTextValues) {
    // A value that is not text can only come from a hand-edited or foreign file.
    {
        // The inner block matters: QSettings writes pending changes when it is destroyed, so the
        // file is complete before the key is opened.
        QSettings file(Registry::userFile(Registry::CurrentUser), QSettings::IniFormat);
        // QSettings takes the slashes as group separators, which makes Bytes a value of the key
        // opened below as Software\Mixed.
        file.setValue(QStringLiteral("Software/Mixed/Bytes"), QByteArray("\x01\x02", 2));
        file.setValue(QStringLiteral("Software/Mixed/Text"), QStringLiteral("abc"));
    }
    // Filled in by openKey and usable until closeKey.
    qint32 key = 0;
    ASSERT_EQ(Registry::openKey(Registry::CurrentUser, QStringLiteral("Software\\Mixed"), key),
              Registry::Success);
    QVariant value = QStringLiteral("untouched");
    // Three results must stay apart: -1 for a value that is there but is not text, 0 for success,
    // and NotFound for a missing name. Bytes is queried before Text because value must still hold
    // its starting text to show that a refusal leaves it alone.
    EXPECT_EQ(reg->QueryValueEx(key, QStringLiteral("Bytes"), value), -1);
    EXPECT_EQ(value, QVariant(QStringLiteral("untouched")));
    EXPECT_EQ(reg->QueryValueEx(key, QStringLiteral("Text"), value), 0);
    EXPECT_EQ(value, QVariant(QStringLiteral("abc")));
    EXPECT_EQ(reg->QueryValueEx(key, QStringLiteral("Missing"), value), Registry::NotFound);
    EXPECT_EQ(Registry::closeKey(key), Registry::Success);
    // The value still exists in the file, so this refusal comes from the closed handle alone.
    EXPECT_EQ(reg->QueryValueEx(key, QStringLiteral("Text"), value), Registry::InvalidHandle);

    // With no status to return, QueryValue answers a missing key and a value that is not text
    // alike, with an invalid QVariant.
    EXPECT_FALSE(
        reg->QueryValue(Registry::CurrentUser, QStringLiteral("Software\\NoSuchKey"), "Text").isValid());
    EXPECT_FALSE(
        reg->QueryValue(Registry::CurrentUser, QStringLiteral("Software\\Mixed"), "Bytes").isValid());
}

// Reads the defaults first and only then writes over them, so it depends on SetUp having removed
// the user's machine file.
TEST_F(RegistryAccess, LocalMachineReadsTheUsersValuesOverTheMachineDefaults) {
    QString version, password;
    ASSERT_TRUE(
        reg->GetStringKeyValue(Registry::LocalMachine, kProgram, QStringLiteral("CurrentVersion"), version));
    // The defaults file has to carry the same version as the macro this test is compiled with.
    EXPECT_EQ(version, QStringLiteral(QUINDALORE_VERSION));
    ASSERT_TRUE(reg->GetStringKeyValue(Registry::LocalMachine, kProgram,
                                       QStringLiteral("ParameterDatabasePassword"), password));
    EXPECT_FALSE(password.isEmpty());

    // A machine value written by an ordinary user lands in the user's store and wins from then on;
    // the defaults file beside the executable is never written.
    QFile defaults(Registry::machineDefaultsFile());
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    const QByteArray before = defaults.readAll();
    // Closed so that it can be opened again below and read from the start for the comparison.
    defaults.close();
    ASSERT_TRUE(reg->WriteStringToRegistry(Registry::LocalMachine, kProgram, QStringLiteral("Port"),
                                           QStringLiteral("2")));
    // The read above proved that the defaults hold CurrentVersion, so this write tests a user
    // value hiding an existing default.
    ASSERT_TRUE(reg->WriteStringToRegistry(Registry::LocalMachine, kProgram, QStringLiteral("CurrentVersion"),
                                           QStringLiteral("9.9")));
    QString port;
    EXPECT_TRUE(reg->GetStringKeyValue(Registry::LocalMachine, kProgram, QStringLiteral("Port"), port));
    EXPECT_EQ(port, QStringLiteral("2"));
    EXPECT_TRUE(
        reg->GetStringKeyValue(Registry::LocalMachine, kProgram, QStringLiteral("CurrentVersion"), version));
    EXPECT_EQ(version, QStringLiteral("9.9"));
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    EXPECT_EQ(defaults.readAll(), before);
    EXPECT_TRUE(QFile::exists(Registry::userFile(Registry::LocalMachine)));
    // The written file must lie in the test configuration folder, away from the settings of
    // whoever runs the tests.
    EXPECT_TRUE(Registry::userFile(Registry::LocalMachine).startsWith(TestEnvironment::configDir()));

    // The machine values are not the user's.
    EXPECT_FALSE(reg->GetStringKeyValue(Registry::CurrentUser, kProgram, QStringLiteral("Port"), port));
}

TEST_F(RegistryAccess, MissingDefaultsFileLeavesTheCallersDefaults) {
    // SetUp has removed the user's file and this path leads to no file, so neither source can
    // supply the value.
    Registry::setMachineDefaultsFile(TestEnvironment::dataDir() + QStringLiteral("/none.ini"));
    QString password = QStringLiteral("default");
    EXPECT_FALSE(reg->GetStringKeyValue(Registry::LocalMachine, kProgram,
                                        QStringLiteral("ParameterDatabasePassword"), password));
    EXPECT_EQ(password, QStringLiteral("default"));
}

TEST_F(RegistryAccess, FailedWriteReportsFalseWithoutAMessage) {
    // The user's file cannot be written when a folder stands in its place.
    QFile::remove(Registry::userFile(Registry::CurrentUser));
    // Makes a folder at the very path of the INI file. A folder cannot be opened for writing as a
    // file, even by an administrator whom missing write permission would not stop.
    ASSERT_TRUE(QDir().mkpath(Registry::userFile(Registry::CurrentUser)));
    EXPECT_FALSE(reg->WriteStringToRegistry(Registry::CurrentUser, kProgram, QStringLiteral("MainLeft"),
                                            QStringLiteral("1")));
    // This number is not a root, so the write is refused whatever the state of the files.
    EXPECT_FALSE(
        reg->WriteStringToRegistry(0x4711, kProgram, QStringLiteral("MainLeft"), QStringLiteral("1")));
    EXPECT_FALSE(reg->CreateKey(kProgram, 0x4711));
    // The machine root has a file of its own, so the blocked user file does not hinder it.
    EXPECT_TRUE(reg->CreateKey(kProgram, Registry::LocalMachine));
    // Has to go before the next test: QFile::remove in SetUp does not delete a folder, and the
    // user store would stay unwritable.
    ASSERT_TRUE(QDir(Registry::userFile(Registry::CurrentUser)).removeRecursively());
    EXPECT_TRUE(script.boxes().isEmpty());
}

// Port n falls back to /dev/ttyS followed by n - 1, so 4 gives ttyS3. A COM4 value under the
// program's key in the machine store replaces that for port 4 alone; port 3 still gives ttyS2.
TEST_F(RegistryAccess, SerialPortsMapThroughTheMachineStore) {
    EXPECT_EQ(Registry::serialPortPath(1), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(Registry::serialPortPath(4), QStringLiteral("/dev/ttyS3"));
    ASSERT_TRUE(Registry::write(Registry::LocalMachine, kProgram, QStringLiteral("COM4"),
                                QStringLiteral("/dev/ttyUSB0")));
    EXPECT_EQ(Registry::serialPortPath(4), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(Registry::serialPortPath(3), QStringLiteral("/dev/ttyS2"));
}

// The folder is changed while the process runs, which shows that the store's path is worked out on
// access and not once at the start.
TEST(RegistryFiles, StoreFollowsTheConfigurationFolder) {
    QTemporaryDir elsewhere;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", elsewhere.path().toLocal8Bit());
    EXPECT_TRUE(
        Registry::write(Registry::CurrentUser, kProgram, QStringLiteral("MainTop"), QStringLiteral("5")));
    EXPECT_TRUE(QFile::exists(elsewhere.path() + QStringLiteral("/Quindalore/user.ini")));
    qputenv("XDG_CONFIG_HOME", saved);
    QString value;
    // Back in the former folder the value must be absent, since it was written only to the
    // temporary one.
    EXPECT_FALSE(Registry::read(Registry::CurrentUser, kProgram, QStringLiteral("MainTop"), value));
}

// Runs one chain of changes in which each step builds on the state the last one left, so the order
// of the table matters. The final step, for example, expects delta because that is what the file
// still holds once the user's value is gone.
TEST(RegistryFiles, ReadsFollowEveryChangeOfAFileWrittenFromOutside) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("defaults.ini"));
    const QString saved = Registry::machineDefaultsFile();
    Registry::setMachineDefaultsFile(ini);
    const QString name = QStringLiteral("ParameterDatabasePassword");
    // The file written as another program would: in place, or a new file renamed over it.
    const auto write = [&](const char* password, bool inPlace) {
        const QByteArray text = QByteArray("[Software\\BORVENA Electric Corp.\\Quindalore]\n") +
                                "ParameterDatabasePassword=" + password + "\n";
        // The new text is finished under another name first, so after the rename the same path
        // leads to a different file on disk.
        const QString target = inPlace ? ini : ini + QStringLiteral(".new");
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        if (!inPlace) {
            // std::rename replaces an existing target on POSIX systems, whereas QFile::rename
            // refuses when the target exists.
            ASSERT_EQ(std::rename(QFile::encodeName(target).constData(), QFile::encodeName(ini).constData()),
                      0);
        }
    };
    // The fallback text turns a missing value into something the table can compare like any other.
    const auto password = [&] {
        return Registry::readOr(Registry::LocalMachine, kProgram, name, QStringLiteral("(none)"));
    };
    // bravo2 is one character longer than alpha, so those two files differ in size even when both
    // are written within one tick of the file clock.
    const struct {
        const char* what;
        std::function<void()> change;
        QString expected;
    } changes[] = {
        {"first write", [&] { write("alpha", true); }, QStringLiteral("alpha")},
        {"rewritten in place", [&] { write("bravo2", true); }, QStringLiteral("bravo2")},
        {"replaced by another file", [&] { write("charlie", false); }, QStringLiteral("charlie")},
        {"removed", [&] { QFile::remove(ini); }, QStringLiteral("(none)")},
        {"made again", [&] { write("delta", true); }, QStringLiteral("delta")},
        {"the user's own value, written by the program",
         [&] { Registry::write(Registry::LocalMachine, kProgram, name, QStringLiteral("users")); },
         QStringLiteral("users")},
        {"the user's value removed", [&] { Registry::removeKey(Registry::LocalMachine, kProgram); },
         QStringLiteral("delta")},
    };
    // There is no fixture to empty the store here, and a leftover user value would win over the
    // file under test.
    QFile::remove(Registry::userFile(Registry::LocalMachine));
    for (const auto& c : changes) {
        c.change();
        // The first read has to notice the change; the second has to give the same answer when
        // nothing has changed since.
        for (int read = 0; read < 2; ++read)
            EXPECT_EQ(password(), c.expected) << c.what << ", read " << read;
    }
    // The path applies to the whole process and the temporary folder is about to vanish, so later
    // reads need the old one back.
    Registry::setMachineDefaultsFile(saved);
}
