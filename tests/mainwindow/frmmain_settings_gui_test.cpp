/*
 * Checks how the main window's settings travel between the registry store and the window's state
 * and bounds. Values are stored as text under the program key: axis, port, rate and motor size in
 * LocalMachine, the placement in CurrentUser. The read methods turn that text into state fields or
 * geometry, and the write methods turn it back into text. The store outlives a window, so the
 * fixture removes both keys before and after each test. The last test works on the LocalMachine
 * file itself, to compare its lines with those in the README.
 */
#include "mainwindow/MainWindowSettings.h"
#include "mainwindow/frmMain.h"
#include "platform/Registry.h"
#include "project/MainModule.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

/// A fresh settings store for each test: the user's files removed.
class FrameSettings : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        Registry::removeKey(Registry::LocalMachine, Registry::programKey());
        Registry::removeKey(Registry::CurrentUser, Registry::programKey());
    }
    static void store(qint32 root, const char* name, const QString& value) {
        Registry::write(root, Registry::programKey(), QString::fromLatin1(name), value);
    }
    static QString stored(qint32 root, const char* name) {
        return Registry::readOr(root, Registry::programKey(), QString::fromLatin1(name),
                                QStringLiteral("<none>"));
    }
};

} // namespace

TEST_F(FrameSettings, WithoutStoredValuesTheBuiltInDefaultsApply) {
    frmMain w;
    w.setGeometry(100, 120, 640, 480);
    // With nothing stored, reading the placement must leave exactly these bounds.
    const QRect created = w.geometry();
    w.settings().ReadFromRegistryCommunicationsSettings();
    w.ReadFromRegistryMotorSize();
    w.settings().ReadFromRegistryWindowSettings();
    EXPECT_EQ(w.state().Axis(), QStringLiteral("0"));
    EXPECT_EQ(w.state().COM(), 0);
    EXPECT_EQ(w.state().BaudRate(), 9600);
    EXPECT_EQ(w.state().LastMotorSize(), QStringLiteral("30"));
    EXPECT_EQ(w.geometry(), created);
}

TEST_F(FrameSettings, WithoutAStoredPlacementTheWindowOpensCentredOverMostOfTheScreen) {
    frmMain w;
    w.MDIForm_Load();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(w.geometry()));
    EXPECT_EQ(w.geometry().center(), available.center());
    // The 1 allows for rounding to whole pixels: three quarters of 1366 is 1024.5, the integer
    // division gives 1024, and 1023 still passes.
    EXPECT_GE(w.width(), available.width() * 3 / 4 - 1);
    EXPECT_GE(w.height(), available.height() * 3 / 4 - 1);
}

TEST_F(FrameSettings, StoredTextsAreReadAsNumbersAndDamagedOnesLeaveTheDefault) {
    struct Case {
        const char* port;
        const char* rate;
        const char* motor;
        // As wide as the state's field. 70000 does not fit in 16 bits and would wrap to 4464 if it
        // were merely cut down, so the expected 0 shows that the range is checked.
        std::int16_t com;
        std::int32_t baud;
        const char* size;
    };
    const Case cases[] = {
        {"2", "38400", "030", 2, 38400, "30"},          // "030" passes through a number
        {" 3 ", "19200", "400", 3, 19200, "400"},       // blanks around a number are harmless
        {"COM2", "fast", "big", 0, 9600, "30"},         // not numbers: the defaults stay
        {"", "", "", 0, 9600, "30"},                    // empty texts are not numbers
        {"70000", "99999999999", "1e3", 0, 9600, "30"}, // too wide for the field, or not whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        // The axis is kept as text, so a letter is valid here although the other three values must
        // be numbers.
        store(Registry::LocalMachine, "Axis", QStringLiteral("A"));
        store(Registry::LocalMachine, "Port", QString::fromLatin1(c.port));
        store(Registry::LocalMachine, "Rate", QString::fromLatin1(c.rate));
        store(Registry::LocalMachine, "LastMotorSize", QString::fromLatin1(c.motor));
        // A new window for each case starts from the defaults. With a shared one, the port 3 read
        // in the second case would still be there when the third expects 0.
        frmMain w;
        w.settings().ReadFromRegistryCommunicationsSettings();
        w.ReadFromRegistryMotorSize();
        EXPECT_EQ(w.state().Axis(), QStringLiteral("A"));
        EXPECT_EQ(w.state().COM(), c.com);
        EXPECT_EQ(w.state().BaudRate(), c.baud);
        EXPECT_EQ(w.state().LastMotorSize(), QString::fromLatin1(c.size));
    }
}

TEST_F(FrameSettings, WindowPlacementIsStoredInTwipsAndOnlyStoredEdgesChange) {
    frmMain w;
    w.setGeometry(100, 120, 640, 480);
    // A pixel is 15 twips here, so 12000 / 15 = 800. The other three edges have no stored value
    // yet and must stay as set above.
    store(Registry::CurrentUser, "MainWidth", QStringLiteral("12000")); // 800 pixels
    w.settings().ReadFromRegistryWindowSettings();
    EXPECT_EQ(w.geometry(), QRect(100, 120, 800, 480));

    store(Registry::CurrentUser, "MainLeft", QStringLiteral("1500"));
    store(Registry::CurrentUser, "MainTop", QStringLiteral("left"));    // damaged: keeps 120
    store(Registry::CurrentUser, "MainHeight", QStringLiteral("9000")); // 600 pixels
    // MainWidth is still stored from the first step, so the width is read as 800 again; 9000 / 15
    // gives the new height of 600.
    w.settings().ReadFromRegistryWindowSettings();
    EXPECT_EQ(w.geometry(), QRect(100, 120, 800, 600));

    // Every edge differs from what was stored before, so a value left unwritten would show. Times
    // 15, the edges become 450, 675, 10500 and 7500, and the damaged MainTop is replaced by a
    // number.
    w.setGeometry(30, 45, 700, 500);
    w.settings().WriteToRegistryWindowSettings();
    EXPECT_EQ(stored(Registry::CurrentUser, "MainLeft"), QStringLiteral("450"));
    EXPECT_EQ(stored(Registry::CurrentUser, "MainTop"), QStringLiteral("675"));
    EXPECT_EQ(stored(Registry::CurrentUser, "MainHeight"), QStringLiteral("7500"));
    EXPECT_EQ(stored(Registry::CurrentUser, "MainWidth"), QStringLiteral("10500"));
}

TEST_F(FrameSettings, CommunicationSettingsAndMotorSizeAreWrittenAsTheStateHoldsThem) {
    frmMain w;
    w.state().setAxis(QStringLiteral("3"));
    w.state().setCOM(1);
    w.state().setBaudRate(38400);
    w.state().setLastMotorSize(QStringLiteral("75"));
    w.settings().WriteToRegistryCommunicationsSettings();
    w.settings().WriteToRegistryMotorSize();
    EXPECT_EQ(stored(Registry::LocalMachine, "Axis"), QStringLiteral("3"));
    EXPECT_EQ(stored(Registry::LocalMachine, "Port"), QStringLiteral("1"));
    EXPECT_EQ(stored(Registry::LocalMachine, "Rate"), QStringLiteral("38400"));
    EXPECT_EQ(stored(Registry::LocalMachine, "LastMotorSize"), QStringLiteral("75"));
}

// The port mapping as the README tells users to write it is the form the program writes itself,
// so the settings written at exit leave it exactly as the user wrote it.
TEST_F(FrameSettings, APortMappingWrittenAsTheReadmeShowsSurvivesTheExitUnchanged) {
    QFile readme(TestEnvironment::sourceDir() + QStringLiteral("/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // The inner search finds the heading and the outer one goes on from there, so an ini block
    // earlier in the README is not taken. Without the heading the inner result is -1, which makes
    // the outer search start at the last character and find nothing.
    const qsizetype start =
        text.indexOf(QStringLiteral("```ini\n"), text.indexOf(QStringLiteral("## Serial ports")));
    ASSERT_GE(start, 0);
    // 7 is the length of the opening fence with its line break, so the text between start + 7 and
    // end is the block's content alone.
    const qsizetype end = text.indexOf(QStringLiteral("```"), start + 7);
    const QStringList mapping = text.mid(start + 7, end - start - 7).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(mapping.size(), 2);

    const QString machine = Registry::userFile(Registry::LocalMachine);
    // Opening a file for writing does not create its folder.
    QDir().mkpath(QFileInfo(machine).absolutePath());
    {
        // The inner block closes the file, so its bytes are on disk before the registry looks up
        // the port.
        QFile f(machine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(mapping.join(u'\n').toUtf8() + '\n');
    }
    EXPECT_EQ(Registry::serialPortPath(1), QStringLiteral("/dev/ttyUSB0"));

    frmMain w;
    // These writes go to the same LocalMachine store that holds the mapping, so they could drop or
    // reformat its lines.
    w.settings().WriteToRegistryCommunicationsSettings();
    w.settings().WriteToRegistryMotorSize();

    QFile f(machine);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Whole lines are compared, so a change in spacing or quoting fails even if the mapping would
    // still be understood. Their position in the file does not matter.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(mapping[0])) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(mapping[1])) << lines.join(u'|').toStdString();
    EXPECT_EQ(Registry::serialPortPath(1), QStringLiteral("/dev/ttyUSB0"));
}
