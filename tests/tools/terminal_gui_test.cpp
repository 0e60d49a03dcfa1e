/*
 * The tests drive a terminal window through its own key clicks, menu actions and dialog slots,
 * then compare what it shows, logs, keeps as script, stores in the registry and asks in message
 * boxes. The fixture builds a session, a project on it and a terminal on that, and opens the
 * window before a test body starts. Because boxes and file dialogs are answered from a
 * ScriptedMessages object, its answers must be queued before the action that raises them. Registry
 * values and the static dialog and desktop hooks outlive a single window, so the fixture clears
 * the values before a test and the hooks after it.
 */
#include "device/Session.h"
#include "platform/Registry.h"
#include "platform/UtilityBinding.h"
#include "platform/WindowList.h"
#include "project/MainModule.h"
#include "project/clsPL2Project.h"
#include "support/KindSignals.h"
#include "support/ScriptedMessages.h"
#include "tools/TerminalScreen.h"
#include "tools/clsPL2Terminal.h"
#include "tools/frmTerminal.h"
#include "tools/frmTerminalOptions.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Readable failures: texts as texts, not as bytes.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// open() compares this with the box text exactly, carriage return included.
const QString kNotReady = QStringLiteral("Hardware is not ready, or communication\r"
                                         "process settings are not set correctly.");

// The marker keeps a file that cannot be opened apart from an empty one; saving an empty log is
// expected to give zero bytes, which would otherwise look the same as no file.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed ASSERT leaves only this helper, and the calling test goes on. The destructor of QFile
// closes and flushes the file, so the bytes can be read by others as soon as this returns.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Values go in as text under the current user's program key, the one that SetUp empties. That lets
// a test store a word where a number is expected.
void storeSetting(const QString& name, const QString& value) {
    Registry::write(Registry::CurrentUser, Registry::programKey(), name, value);
}

// A value that was not stored comes back as a marker text, so a comparison fails with a readable
// message instead of matching an empty setting.
QString storedSetting(const QString& name) {
    return Registry::readOr(Registry::CurrentUser, Registry::programKey(), name, QStringLiteral("<missing>"));
}

/// The terminal with a session whose link is not open (axis 1): every line sent gets no
/// reply, and each opening reports that the device does not answer.
class TerminalWindow : public ::testing::Test {
protected:
    // Both registry keys are emptied before the terminal is created, so that settings left by an
    // earlier test cannot reach the window. The axis is set first as well, since it decides which
    // typed lines pass the address check.
    void SetUp() override {
        Registry::removeKey(Registry::CurrentUser, Registry::programKey());
        Registry::removeKey(Registry::LocalMachine, Registry::programKey());
        session.Link().Axis = QStringLiteral("1");
        terminal = std::make_unique<clsPL2Terminal>(project);
        open();
    }
    // The hooks are static and several of them capture locals of a test by reference. Left in
    // place, they would be called in a later test with references to variables that no longer
    // exist.
    void TearDown() override {
        frmTerminalOptions::setFontChooser({});
        frmTerminalOptions::setColorChooser({});
        Utility::Desktop::setOpenHook({});
        Utility::Desktop::setBrowserProbe({});
    }

    // Shows the window and takes the box that showing it raises. The script is local, so this box
    // does not count among those of a script the test makes later. Tests call it again after a
    // window was closed to see what the next one starts with.
    void open() {
        ScriptedMessages script;
        script.answer(vb::vbOK);
        terminal->Show_();
        frm = terminal->frm();
        ASSERT_NE(frm, nullptr);
        // The comparison with a one-entry list also fails when a second box appears.
        EXPECT_EQ(script.texts(), QStringList{kNotReady});
    }
    /// Closes the window by its close box (no question) and lets it go.
    void closeWindow() {
        // QPointer turns null when the window object is destroyed. Waiting for that runs the event
        // loop, which a deferred deletion needs, and frm is then reset so that it does not dangle.
        QPointer<frmTerminal> watched(frm);
        frm->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }));
        frm = nullptr;
    }

    // Characters go in one by one as key clicks, so the text passes the window's key handling and
    // is not put into the buffer directly. Lower case input therefore shows up in upper case in
    // the checks.
    void type(const QString& keys) {
        for (const QChar ch : keys)
            QTest::keyClick(frm->Vt1(), ch.toLatin1());
    }
    // The answer is on the screen and in the log when this returns; the tests look at both without
    // waiting.
    void enter(const QString& line) {
        type(line);
        QTest::keyClick(frm->Vt1(), Qt::Key_Return);
    }
    // Rows and columns of the screen count from 1. Empty rows are skipped, so the result tells
    // which texts stand on the screen and in what order, but not where; a test that cares about
    // the place asks rowText() or cursorRow().
    QStringList shown() const {
        QStringList rows;
        for (int r = 1; r <= TerminalScreen::Rows; ++r) {
            if (!frm->Vt1()->rowText(r).isEmpty())
                rows << frm->Vt1()->rowText(r);
        }
        return rows;
    }
    // Triggering the returned action runs the menu command as a click would, without opening the
    // menu.
    QAction* item(const char* name) const { return frm->menuItem(QString::fromLatin1(name)); }

    // The order of these members matters: the project is built on the session and the terminal on
    // the project. Destruction runs the other way round, so the terminal goes before the two it
    // was built from.
    Session session;
    clsPL2Project project{session};
    QTemporaryDir dir;
    std::unique_ptr<clsPL2Terminal> terminal;
    // Not owned here. It is null after closeWindow() and is set again by open(), so a test that
    // closes the window must not use it in between.
    frmTerminal* frm = nullptr;
};

} // namespace

// ---- line editing -----------------------------------------------------------------------------

// Which keys make the line: letters (with or without Shift, always upper case), digits without
// modifiers, the colon, "=" and "+" (unless Ctrl or Alt alone), keypad "+" and "-", and "-". A key
// that types nothing leaves nothing pending: the next key is taken as usual.
TEST_F(TerminalWindow, OnlyTheKeysOfACommandLineAreTaken) {
    // Each entry names a key, its modifiers and the text it should add to the line, with an empty
    // text for a key that is refused.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* taken;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, "A"},
        {Qt::Key_Z, Qt::ShiftModifier, "Z"},
        {Qt::Key_A, Qt::ControlModifier, ""},
        {Qt::Key_A, Qt::AltModifier, ""},
        {Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier, ""},
        {Qt::Key_1, Qt::NoModifier, "1"},
        {Qt::Key_1, Qt::ShiftModifier, ""},
        {Qt::Key_7, Qt::KeypadModifier, "7"},
        {Qt::Key_7, Qt::KeypadModifier | Qt::ShiftModifier, ""},
        {Qt::Key_Colon, Qt::ShiftModifier, ":"},
        {Qt::Key_Semicolon, Qt::NoModifier, ""},
        {Qt::Key_Equal, Qt::NoModifier, "="},
        {Qt::Key_Plus, Qt::ShiftModifier, "+"},
        {Qt::Key_Equal, Qt::ControlModifier, ""},
        {Qt::Key_Equal, Qt::AltModifier, ""},
        {Qt::Key_Plus, Qt::KeypadModifier, "+"},
        {Qt::Key_Plus, Qt::KeypadModifier | Qt::ShiftModifier, ""},
        {Qt::Key_Minus, Qt::NoModifier, "-"},
        {Qt::Key_Underscore, Qt::ShiftModifier, ""},
        {Qt::Key_Minus, Qt::KeypadModifier, "-"},
        {Qt::Key_Minus, Qt::KeypadModifier | Qt::ControlModifier, ""},
        {Qt::Key_Space, Qt::NoModifier, ""},
        {Qt::Key_Period, Qt::NoModifier, ""},
        {Qt::Key_Tab, Qt::NoModifier, ""},
        {Qt::Key_Left, Qt::NoModifier, ""},
        {Qt::Key_F5, Qt::NoModifier, ""},
    };
    for (const auto& c : cases) {
        // The trace gives key and modifiers in hexadecimal, which tells the table entry when a
        // check inside the loop fails.
        SCOPED_TRACE(QStringLiteral("key %1 modifiers %2")
                         .arg(c.key, 0, 16)
                         .arg(int(c.modifiers), 0, 16)
                         .toStdString());
        QTest::keyClick(frm->Vt1(), c.key, c.modifiers);
        // The plain B after the tested key shows that input still works. Shift+Z must give "ZB";
        // Ctrl+A must give just "B".
        QTest::keyClick(frm->Vt1(), Qt::Key_B);
        const QString expected = QString::fromLatin1(c.taken) + QStringLiteral("B");
        // Buffer and screen row are checked separately, since a key could be shown without
        // entering the line, as pasted text is.
        EXPECT_EQ(frm->Buffer(), expected);
        EXPECT_EQ(frm->Vt1()->rowText(frm->Vt1()->cursorRow()), expected);
        // Clear empties both the buffer and the screen. Without it the next entry would start
        // behind the text of this one.
        frm->menuItem(QStringLiteral("mnuEditClear"))->trigger();
    }
    // Enter was not pressed, so nothing may have reached the log.
    EXPECT_TRUE(frm->Log().isEmpty());
}

// The cursor column is checked along with the text, because the next character is placed there.
TEST_F(TerminalWindow, BackspaceRewritesTheLineFromColumnOne) {
    type(QStringLiteral("1pr"));
    QTest::keyClick(frm->Vt1(), Qt::Key_Backspace);
    EXPECT_EQ(frm->Buffer(), QStringLiteral("1P"));
    EXPECT_EQ(frm->Vt1()->rowText(1), QStringLiteral("1P"));
    // Two characters remain, so the cursor stands one past them, in column 3.
    EXPECT_EQ(frm->Vt1()->cursorColumn(), 3);

    // Two characters are left and three presses follow, so the last one meets an empty buffer. It
    // must stay in column 1 and must not climb to the row above.
    QTest::keyClick(frm->Vt1(), Qt::Key_Backspace);
    QTest::keyClick(frm->Vt1(), Qt::Key_Backspace);
    QTest::keyClick(frm->Vt1(), Qt::Key_Backspace); // on an empty line: one blank at column 1
    EXPECT_EQ(frm->Buffer(), QString());
    EXPECT_EQ(frm->Vt1()->rowText(1), QString());
    EXPECT_EQ(frm->Vt1()->cursorColumn(), 1);
    EXPECT_EQ(frm->Vt1()->cursorRow(), 1);
}

// An empty Enter moves two rows down and logs nothing; Enter on the last row clears the screen and
// goes on at row 1.
TEST_F(TerminalWindow, EnterAdvancesTheRowAndWrapsToAClearedScreen) {
    QTest::keyClick(frm->Vt1(), Qt::Key_Return);
    EXPECT_EQ(frm->Vt1()->cursorRow(), 3);
    EXPECT_TRUE(frm->Log().isEmpty());

    // OLD is a mark on row 3 that must be gone after the wrap. The cursor is then put at the start
    // of the last row so that the next Enter has no row below to go to.
    frm->Vt1()->write(QStringLiteral("OLD"));
    frm->Vt1()->setCursorRow(TerminalScreen::Rows);
    frm->Vt1()->setCursorColumn(1);
    // The digit 1 matches the axis set in SetUp, so the line passes the address check and is sent.
    // The link is closed, no reply comes, and the window shows the error text in its place.
    type(QStringLiteral("1ARES"));
    QTest::keyClick(frm->Vt1(), Qt::Key_Return);
    // The typed line stood on the last row and was cleared with the rest. Only the answer is left:
    // it takes row 1, and the cursor waits at the start of row 2.
    EXPECT_EQ(shown(), QStringList{QStringLiteral("> *** ERROR SENDING SERIAL RESPONSE! ***")});
    EXPECT_EQ(frm->Vt1()->rowText(1), QStringLiteral("> *** ERROR SENDING SERIAL RESPONSE! ***"));
    EXPECT_EQ(frm->Vt1()->cursorRow(), 2);
    EXPECT_EQ(frm->Vt1()->cursorColumn(), 1);
}

// The screen paints its characters itself; assistive technology reads them from it, as typed and
// as answered, with the cursor's place.
TEST_F(TerminalWindow, TheScreenIsReadableByAssistiveTechnology) {
    QAccessibleInterface* screen = QAccessible::queryAccessibleInterface(frm->Vt1());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->role(), QAccessible::Terminal);
    EXPECT_EQ(screen->text(QAccessible::Name), QStringLiteral("Terminal"));
    // Starting from the last row makes Enter clear the screen, so the answer is known to be the
    // first line of the value.
    frm->Vt1()->setCursorRow(TerminalScreen::Rows);
    frm->Vt1()->setCursorColumn(1);
    type(QStringLiteral("1ARES"));
    QTest::keyClick(frm->Vt1(), Qt::Key_Return);
    // The interface was fetched before anything was typed, so a match here means that it reads the
    // current screen and not a copy from that moment. Rows are separated by line feeds.
    EXPECT_EQ(screen->text(QAccessible::Value), frm->Vt1()->screenText());
    EXPECT_TRUE(screen->text(QAccessible::Value)
                    .startsWith(QStringLiteral("> *** ERROR SENDING SERIAL RESPONSE! ***\n")));
    EXPECT_EQ(screen->text(QAccessible::Description), QStringLiteral("Row 2  Col 1"));
}

// Normal mode: the axis digit is checked ("RUN" is no command here), the script words switch and
// answer without reaching the device.
TEST_F(TerminalWindow, NormalModeChecksTheAxisAndAnswersScriptWords) {
    // The axis is 1, so the 2 is refused. In "run" the first character is no digit at all, which
    // gives the same error.
    enter(QStringLiteral("2prm800"));
    enter(QStringLiteral("run"));
    // The log takes a line in upper case, followed by its answer.
    EXPECT_EQ(frm->Log(),
              (QStringList{QStringLiteral("2PRM800"), QStringLiteral("> *** ERROR WITH AXIS ADDRESS! ***"),
                           QStringLiteral("RUN"), QStringLiteral("> *** ERROR WITH AXIS ADDRESS! ***")}));

    enter(QStringLiteral("scripton"));
    EXPECT_TRUE(frm->ScriptMode());
    EXPECT_TRUE(item("mnuScriptOn")->isChecked());
    EXPECT_FALSE(item("mnuScriptOff")->isChecked());
    // The first four log entries belong to the two refused lines above, hence the offset.
    EXPECT_EQ(frm->Log().mid(4), (QStringList{QStringLiteral("SCRIPTON"), QStringLiteral("> SCRIPTING ON")}));
}

// Script mode keeps lines instead of sending them, lists and clears them; RUN of an empty memory
// says so; the Script menu does the same with the command word shown first.
TEST_F(TerminalWindow, ScriptModeKeepsListsAndClearsLines) {
    EXPECT_FALSE(frm->ScriptMode());
    EXPECT_TRUE(item("mnuScriptOff")->isChecked());
    item("mnuScriptOn")->trigger();
    EXPECT_TRUE(frm->ScriptMode());
    EXPECT_TRUE(item("mnuScriptOn")->isChecked());
    EXPECT_FALSE(item("mnuScriptOff")->isChecked());

    // A kept line is stored in upper case, like a line that is sent.
    enter(QStringLiteral("1jogp100"));
    enter(QStringLiteral("2PRM800")); // no axis check for a kept line
    EXPECT_EQ(frm->Script(), (QStringList{QStringLiteral("1JOGP100"), QStringLiteral("2PRM800")}));
    // List and clear are used both as typed words and as menu items, so that the log can show that
    // the two ways leave the same kind of entries.
    enter(QStringLiteral("scriptlist"));
    item("mnuScriptClearMemory")->trigger();
    enter(QStringLiteral("RUN"));
    item("mnuScriptListMemory")->trigger();
    enter(QStringLiteral("SCRIPTOFF"));
    EXPECT_FALSE(frm->ScriptMode());
    EXPECT_TRUE(item("mnuScriptOff")->isChecked());

    EXPECT_EQ(frm->Log(), (QStringList{
                              QStringLiteral("SCRIPTON"),
                              QStringLiteral("> SCRIPTING ON"),
                              QStringLiteral("1JOGP100"),
                              QStringLiteral("2PRM800"),
                              QStringLiteral("SCRIPTLIST"),
                              QStringLiteral("> CURRENT SCRIPT MEMORY:"),
                              QStringLiteral("> 1JOGP100"),
                              QStringLiteral("> 2PRM800"),
                              QStringLiteral("SCRIPTCLEAR"),
                              QStringLiteral("> SCRIPTING MEMORY CLEARED"),
                              QStringLiteral("RUN"),
                              QStringLiteral("> NO COMMANDS IN SCRIPT MEMORY TO EXECUTE!"),
                              QStringLiteral("SCRIPTLIST"),
                              QStringLiteral("> NO CONTENTS IN SCRIPT MEMORY!"),
                              QStringLiteral("SCRIPTOFF"),
                              QStringLiteral("> SCRIPTING OFF"),
                          }));
}

// Leaving by a typed word or File > Exit asks about the log: No closes without a file, Yes saves
// the log (the leaving word included) and closes. Either way the owner stores the settings.
TEST_F(TerminalWindow, LeavingAsksWhetherToSaveTheLog) {
    // The spy covers both ways of leaving, and its count adds up: 1 after the typed word, 2 after
    // the menu item. The terminal object stays the same while its window is replaced.
    QSignalSpy closed(KindSignals::of(terminal.get()), &KindSignals::closed);
    {
        // The block ends this script before open() sets up its own for the next window.
        ScriptedMessages script;
        script.answer(vb::vbNo);
        enter(QStringLiteral("quit"));
        EXPECT_EQ(script.texts(),
                  QStringList{QStringLiteral("Do you wish to save session log before exiting?")});
        EXPECT_EQ(script.boxes()[0].icon(), vb::vbQuestion);
        EXPECT_EQ(script.boxes()[0].buttons(), vb::vbYesNo);
        // After No, no file dialog may come up.
        EXPECT_TRUE(script.dialogs().isEmpty());
    }
    EXPECT_EQ(closed.count(), 1);
    // The window is unloaded but can still be asked at this point. The wait below gives the
    // terminal the chance to let go of it, which may need the event loop.
    EXPECT_FALSE(frm->IsLoaded());
    // The font was not changed, so this value can only be the default that closing wrote; SetUp
    // had removed the key.
    EXPECT_EQ(storedSetting(QStringLiteral("TerminalFontName")), QStringLiteral("fixedsys"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return terminal->frm() == nullptr; }));

    open();
    const QString log = dir.filePath(QStringLiteral("session.log"));
    enter(QStringLiteral("2A"));
    ScriptedMessages script;
    // Both answers are queued first because the trigger does not return until the question and the
    // save dialog have been dealt with.
    script.answer(vb::vbYes).choosePath(log);
    item("mnuFileExit")->trigger();
    // File > Exit adds no word to the log. The file holds the refused line and its answer, with CR
    // LF after both.
    EXPECT_EQ(contents(log), QByteArray("2A\r\n> *** ERROR WITH AXIS ADDRESS! ***\r\n"));
    EXPECT_EQ(closed.count(), 2);
    ASSERT_EQ(script.dialogs().size(), 1);
    EXPECT_TRUE(script.dialogs()[0].save);
    EXPECT_EQ(script.dialogs()[0].title, QStringLiteral("Save Log As"));
    EXPECT_EQ(script.dialogs()[0].filter, QStringLiteral("Log File (*.log)"));
}

// ---- the link check -----------------------------------------------------------------------------

// The check runs while the session is online and waits while it is offline; each failing check
// is shown and raised.
TEST_F(TerminalWindow, AFailedLinkCheckIsShownAndRaisedEveryTimeAndTheCheckRunsOnlyOnline) {
    // The fixture's session starts offline, so the timer is idle although the window is open.
    EXPECT_FALSE(frm->Timer1()->isActive());
    session.setIsOnline(true);
    EXPECT_TRUE(frm->Timer1()->isActive());
    QSignalSpy down(terminal.get(), &TerminalItem::CommunicationDown);
    // Calling the timer's handler directly runs a check at once, without waiting for the interval.
    frm->Timer1_Timer();
    frm->Timer1_Timer();
    EXPECT_EQ(down.count(), 2);
    // Two checks give two equal rows. The message goes to the screen alone and the log stays
    // empty, so a long outage does not fill a saved log.
    EXPECT_EQ(shown(), QStringList(2, QStringLiteral("> *** COMMUNICATIONS ERROR!  CANNOT COMMUNICATE WITH "
                                                     "HARDWARE! ***")));
    EXPECT_TRUE(frm->Log().isEmpty());
    // Failures do not stop the timer; going offline does.
    EXPECT_TRUE(frm->Timer1()->isActive());
    session.setIsOnline(false);
    EXPECT_FALSE(frm->Timer1()->isActive());
    // A line sent offline does not start it either.
    enter(QStringLiteral("1A"));
    EXPECT_FALSE(frm->Timer1()->isActive());
    closeWindow();
    // Closing the window must not raise the signal once more.
    EXPECT_EQ(down.count(), 2);
}

// ---- edit commands ------------------------------------------------------------------------------

TEST_F(TerminalWindow, CopyTakesTheSelectionAndPasteOnlyShowsText) {
    // The refused line stands on row 1 and its answer, "> *** ERROR WITH AXIS ADDRESS! ***", on
    // row 2. The selections below count on that.
    enter(QStringLiteral("2PRM800"));
    // Row, column, row, column, with both ends included: in row 2 the stars fill columns 3 to 5,
    // the blank is column 6 and E is column 7.
    frm->Vt1()->select(2, 3, 2, 7); // "*** E"
    item("mnuEditCopy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("*** E"));
    // Columns 6 and 7 of row 1 hold "00". The unused rest of the row is left out, a line feed
    // marks the row end, and the first two columns of row 2 follow.
    frm->Vt1()->select(1, 6, 2, 2); // across the line end
    item("mnuEditCopy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("00\n> "));

    type(QStringLiteral("1A"));
    // The text mixes printable characters with a tab, a line end and an escape sequence that
    // clears the screen on many terminals. The control characters must be dropped, which leaves
    // "[2J" as plain text.
    QApplication::clipboard()->setText(QStringLiteral("1SV\tON\r\n\x1b[2J"));
    item("mnuEditPaste")->trigger();
    EXPECT_EQ(frm->Vt1()->rowText(frm->Vt1()->cursorRow()), QStringLiteral("1A1SVON[2J"));
    // The pasted text is not part of the line, so Enter would act on 1A alone.
    EXPECT_EQ(frm->Buffer(), QStringLiteral("1A"));

    item("mnuEditClear")->trigger();
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(frm->Buffer(), QString());
}

TEST_F(TerminalWindow, TheContextMenuIsTheEditMenu) {
    QMenu* edit = frm->menu(QStringLiteral("mnuEdit"));
    // The signal is emitted directly. Its third argument is the mouse button: 1 must leave the
    // menu closed, 3 must open it.
    emit frm->Vt1()->Click(10, 10, 1, 0);
    EXPECT_FALSE(edit->isVisible());
    emit frm->Vt1()->Click(10, 10, 3, 0);
    EXPECT_TRUE(edit->isVisible());
    // The popup is closed here so that it is not still open when the window is torn down.
    edit->close();
}

// ---- view ---------------------------------------------------------------------------------------

// The window fits itself around a screen of 24 by 80 with its status line; without automatic
// resizing the screen takes the size it is given.
TEST_F(TerminalWindow, AutoResizeAndStatusLineFollowTheirCheckMarks) {
    TerminalScreen* screen = frm->Vt1();
    EXPECT_TRUE(item("mnuViewAutoResize")->isChecked());
    EXPECT_TRUE(item("mnuViewStatusLine")->isChecked());
    EXPECT_TRUE(screen->autoResize());
    EXPECT_TRUE(screen->statusLine());
    EXPECT_EQ(screen->size(), screen->sizeHint());
    // Taken before the switch, since the size hint itself changes with the status line.
    const int withStatus = screen->sizeHint().height();

    item("mnuViewStatusLine")->trigger();
    EXPECT_FALSE(screen->statusLine());
    EXPECT_LT(screen->sizeHint().height(), withStatus);
    // With automatic resizing on, the window follows the smaller hint, so size and hint must agree
    // again.
    EXPECT_EQ(screen->size(), screen->sizeHint());

    item("mnuViewAutoResize")->trigger();
    EXPECT_FALSE(screen->autoResize());
    // The window grows by 100 pixels each way. Resizing reaches the screen through events, so
    // these are processed before its width is read.
    frm->resize(frm->width() + 100, frm->height() + 100);
    QApplication::processEvents();
    EXPECT_GT(screen->width(), screen->sizeHint().width());
}

// ---- settings -----------------------------------------------------------------------------------

TEST_F(TerminalWindow, WithoutStoredSettingsTheDefaultsAreShownAndAllFiveStoredAtClosing) {
    EXPECT_EQ(frm->Vt1()->screenFont().family(), QStringLiteral("fixedsys"));
    EXPECT_EQ(frm->Vt1()->screenFont().pointSize(), 9);
    // Colours are numbers with red in the lowest byte, then green, then blue. 16777215 is
    // 0xFFFFFF, white; 8388608 is 0x800000, a blue of 0x80; 65535 is 0x00FFFF, red and green
    // together, which is yellow.
    EXPECT_EQ(frm->Vt1()->foreColor(), 16777215);
    EXPECT_EQ(frm->Vt1()->backColor(), 8388608);
    EXPECT_EQ(frm->Vt1()->boldColor(), 65535);
    EXPECT_EQ(TerminalScreen::toColor(8388608), QColor(0, 0, 0x80));
    EXPECT_EQ(TerminalScreen::toColor(65535), QColor(Qt::yellow));
    // The settings are written on closing, so the registry is read after it.
    closeWindow();
    // The values stand in the order of settingNames(), because the loop pairs the two lists by
    // index.
    const QStringList expected = {QStringLiteral("16777215"), QStringLiteral("8388608"),
                                  QStringLiteral("65535"), QStringLiteral("fixedsys"), QStringLiteral("9")};
    const QStringList names = clsPL2Terminal::settingNames();
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(storedSetting(names[i]), expected[i]) << names[i].toStdString();
}

// Stored settings reach the next project's window; one missing or unusable value gives the
// window all five defaults, while the owner keeps what it found.
TEST_F(TerminalWindow, StoredSettingsAreUsedOnlyWhenAllFiveAreThere) {
    // SetUp has already opened a window with the defaults. It goes first, as the rounds below make
    // their own terminal.
    closeWindow();
    const struct {
        const char* missing;
        const char* damaged;
        bool defaults;
    } cases[] = {
        {nullptr, nullptr, false},
        {"TerminalBoldColor", nullptr, true},
        {"TerminalFontSize", nullptr, true},
        {nullptr, "TerminalFontSize", true},
        {nullptr, "TerminalFontColor", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing ? c.missing : c.damaged ? c.damaged : "all present");
        // Closing the window of the round before stored a full set of values. Without this removal
        // a value meant to be missing would still be there.
        Registry::removeKey(Registry::CurrentUser, Registry::programKey());
        const QStringList values = {QStringLiteral("255"), QStringLiteral("0"), QStringLiteral("65280"),
                                    QStringLiteral("Monospace"), QStringLiteral("12")};
        const QStringList names = clsPL2Terminal::settingNames();
        for (int i = 0; i < names.size(); ++i) {
            if (!c.missing || names[i] != QLatin1String(c.missing))
                storeSetting(names[i], values[i]);
        }
        // "twelve" cannot be read as a number, so it spoils a size as well as a colour.
        if (c.damaged)
            storeSetting(QString::fromLatin1(c.damaged), QStringLiteral("twelve"));

        // A new terminal stands for the next project; the old one still has the settings of the
        // round before.
        terminal = std::make_unique<clsPL2Terminal>(project);
        open();
        const TerminalSettings defaults;
        if (c.defaults) {
            EXPECT_EQ(frm->Vt1()->screenFont().family(), defaults.NameFont);
            EXPECT_EQ(frm->Vt1()->screenFont().pointSize(), defaults.SizeFont);
            EXPECT_EQ(frm->Vt1()->foreColor(), 16777215);
            EXPECT_EQ(frm->Vt1()->boldColor(), 65535);
            // With the bold colour missing, for example, the window shows 16777215 while the
            // terminal still reports the stored 255. The check is skipped where the font colour
            // itself was damaged, since 255 was overwritten there.
            if (!c.damaged || QLatin1String(c.damaged) != QLatin1String("TerminalFontColor")) {
                EXPECT_EQ(terminal->ColorFont(), QStringLiteral("255"));
            }
        } else {
            EXPECT_EQ(frm->Vt1()->screenFont().family(), QStringLiteral("Monospace"));
            EXPECT_EQ(frm->Vt1()->screenFont().pointSize(), 12);
            EXPECT_EQ(frm->Vt1()->foreColor(), 255);
            EXPECT_EQ(frm->Vt1()->backColor(), 0);
            EXPECT_EQ(frm->Vt1()->boldColor(), 65280);
        }
        // The window must be gone before the next round replaces the terminal it belongs to.
        closeWindow();
    }
}

// The options dialog starts from the screen; OK puts the chosen font and colours on the screen at
// once and they are stored when the window closes (bold is not kept); Cancel changes nothing and
// the window's settings are taken from the unchanged screen.
TEST_F(TerminalWindow, TheOptionsDialogSetsTheScreen) {
    QFont chosen(QStringLiteral("Monospace"));
    chosen.setPointSizeF(12.5);
    chosen.setBold(true);
    // Stands in for the system font dialog: the font comes in as the starting choice and goes out
    // as the chosen one, and true means that the user accepted.
    frmTerminalOptions::setFontChooser([&](QFont& font, QWidget*) {
        EXPECT_EQ(font.family(), QStringLiteral("fixedsys"));
        font = chosen;
        return true;
    });
    // The colours are handed out from the front, so their order must match the clicks below: text,
    // background, bold.
    QList<QColor> colors = {QColor(Qt::green), QColor(Qt::black), QColor(Qt::red)};
    frmTerminalOptions::setColorChooser([&](QColor& color, QWidget*) {
        color = colors.takeFirst();
        return true;
    });
    // The menu item does not return while the options dialog is open. The steps are therefore
    // queued beforehand and run from the dialog's own event loop.
    QTimer::singleShot(0, [this] {
        auto* dialog = frm->findChild<frmTerminalOptions*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Terminal Options"));
        EXPECT_EQ(dialog->lblFont()->text(), QStringLiteral("Size 9 fixedsys"));
        EXPECT_EQ(dialog->cmbNatCharSet()->count(), 13);
        dialog->cmdFont_Click();
        EXPECT_EQ(dialog->lblFont()->text(), QStringLiteral("Size 12.5 Monospace"));
        dialog->cmdForeColor_Click();
        dialog->cmdBackColor_Click();
        dialog->cmdBoldColor_Click();
        EXPECT_EQ(frm->Vt1()->foreColor(), 16777215); // nothing before OK
        dialog->cmdOK_Click();
    });
    item("mnuViewOptions")->trigger();
    EXPECT_TRUE(frm->Vt1()->screenFont().bold());
    EXPECT_EQ(frm->Vt1()->screenFont().pointSizeF(), 12.5);
    // Red is the lowest byte, so pure green is 0x00FF00 and pure red is 0x0000FF, not 0xFF0000.
    EXPECT_EQ(frm->Vt1()->foreColor(), 0x00FF00);
    EXPECT_EQ(frm->Vt1()->backColor(), 0);
    EXPECT_EQ(frm->Vt1()->boldColor(), 0x0000FF);

    closeWindow();
    EXPECT_EQ(storedSetting(QStringLiteral("TerminalFontName")), QStringLiteral("Monospace"));
    EXPECT_EQ(storedSetting(QStringLiteral("TerminalFontSize")), QStringLiteral("12")); // 12.5 to even
    // The same colours in decimal: 0x00FF00 is 65280 and 0x0000FF is 255.
    EXPECT_EQ(storedSetting(QStringLiteral("TerminalFontColor")), QStringLiteral("65280"));
    EXPECT_EQ(storedSetting(QStringLiteral("TerminalBoldColor")), QStringLiteral("255"));

    // The reopened window starts from the stored whole number, so its size is 12 and no longer
    // 12.5.
    open();
    EXPECT_EQ(frm->Vt1()->screenFont().family(), QStringLiteral("Monospace"));
    EXPECT_EQ(frm->Vt1()->screenFont().pointSize(), 12);
    EXPECT_FALSE(frm->Vt1()->screenFont().bold());
}

TEST_F(TerminalWindow, OptionsCancelledLeaveTheScreenAndRefreshTheWindowSettings) {
    frmTerminalOptions::setFontChooser([](QFont& font, QWidget*) {
        font.setPointSize(20);
        return true;
    });
    // Three sizes tell the sources apart: 9 on the screen, 30 in the window's setting and 20 from
    // the font dialog. After Cancel the setting must read 9, which shows that it was taken from
    // the screen.
    frm->setSizeFont(30);
    // Queued before the trigger, because the dialog holds up the call until it is closed.
    QTimer::singleShot(0, [this] {
        auto* dialog = frm->findChild<frmTerminalOptions*>();
        ASSERT_NE(dialog, nullptr);
        dialog->cmdFont_Click();
        dialog->cmdCancel_Click();
    });
    item("mnuViewOptions")->trigger();
    EXPECT_EQ(frm->Vt1()->screenFont().pointSize(), 9);
    EXPECT_EQ(frm->SizeFont(), 9);
    EXPECT_EQ(frm->NameFont(), QStringLiteral("fixedsys"));
}

// ---- log and script files -----------------------------------------------------------------------

TEST_F(TerminalWindow, LogAndScriptFilesRoundTrip) {
    const QString log = dir.filePath(QStringLiteral("fresh.log"));
    ScriptedMessages script;
    script.choosePath(log);
    item("mnuFileSaveLog")->trigger();
    // An empty log still makes a file. An empty result means that it exists with no bytes; a
    // missing one would give the marker text.
    EXPECT_EQ(contents(log), QByteArray());

    item("mnuScriptOn")->trigger();
    enter(QStringLiteral("1PRM800"));
    enter(QStringLiteral("1ares"));
    const QString tsc = dir.filePath(QStringLiteral("two.tsc"));
    script.choosePath(tsc);
    item("mnuFileSaveScript")->trigger();
    // The lines are written as they are kept, in upper case, with CR LF after the last one too.
    EXPECT_EQ(contents(tsc), QByteArray("1PRM800\r\n1ARES\r\n"));
    EXPECT_EQ(script.dialogs().last().title, QStringLiteral("Save Script As"));
    EXPECT_EQ(script.dialogs().last().filter, QStringLiteral("Terminal Script File (*.tsc)"));
    EXPECT_TRUE(script.dialogs().last().confirmOverwrite);

    // Memory and mode are reset so that the lines and the mode checked below can only come from
    // opening the file.
    item("mnuScriptClearMemory")->trigger();
    item("mnuScriptOff")->trigger();
    script.answer(vb::vbYes).choosePath(tsc);
    item("mnuFileOpenScript")->trigger();
    EXPECT_EQ(frm->Script(), (QStringList{QStringLiteral("1PRM800"), QStringLiteral("1ARES")}));
    EXPECT_TRUE(frm->ScriptMode());
    // Loading turns script mode on and logs it as if SCRIPTON had been typed.
    EXPECT_EQ(frm->Log().mid(frm->Log().size() - 2),
              (QStringList{QStringLiteral("SCRIPTON"), QStringLiteral("> SCRIPTING ON")}));
    EXPECT_EQ(script.boxes().last().text, QStringLiteral("Script file will be loaded to replace existing "
                                                         "script memory!\rDo you wish to continue?"));
    EXPECT_EQ(script.dialogs().last().title, QStringLiteral("Open Script"));
    EXPECT_FALSE(script.dialogs().last().save);
}

// A script file is read line by line whatever ends its lines; blanks around entries and empty lines
// go; letter case stays.
TEST_F(TerminalWindow, AScriptFileLoadsItsNonEmptyLinesTrimmed) {
    const QString tsc = dir.filePath(QStringLiteral("mixed.tsc"));
    // The bytes hold CR LF, a lone CR and lone LFs as line ends, an empty line, a line of blanks
    // and a last line with no end. Four entries remain. "1ares" stays in lower case, unlike a
    // typed line.
    writeFile(tsc, "  1PRM800  \r\n\r\n1ares\rX\n\n   \n1svon");
    ScriptedMessages script;
    script.answer(vb::vbYes).choosePath(tsc);
    item("mnuFileOpenScript")->trigger();
    EXPECT_EQ(frm->Script(), (QStringList{QStringLiteral("1PRM800"), QStringLiteral("1ares"),
                                          QStringLiteral("X"), QStringLiteral("1svon")}));
    EXPECT_TRUE(frm->ScriptMode());
}

// No to the question, a cancelled dialog and an unreadable file leave the memory and the mode as
// they were; the unreadable file is reported.
TEST_F(TerminalWindow, AnOpenScriptThatDoesNotHappenChangesNothing) {
    // The memory is filled directly, without script mode, so that an unwanted change of either one
    // would show.
    frm->setScript({QStringLiteral("KEPT")});
    const QString missing = dir.filePath(QStringLiteral("missing.tsc"));
    ScriptedMessages script;
    // No ends the command at the question, before a file dialog.
    script.answer(vb::vbNo);
    item("mnuFileOpenScript")->trigger();
    EXPECT_TRUE(script.dialogs().isEmpty());
    // An empty path is what a cancelled file dialog gives.
    script.answer(vb::vbYes).choosePath(QString());
    item("mnuFileOpenScript")->trigger();
    script.answer(vb::vbYes).choosePath(missing).answer(vb::vbOK);
    item("mnuFileOpenScript")->trigger();
    // One question from the first try, one from the second, and a question plus the error from the
    // third.
    ASSERT_EQ(script.boxes().size(), 4);
    EXPECT_TRUE(
        script.texts()[3].startsWith(QStringLiteral("clsPL2Terminal.OpenScriptFile: Cannot read ") + missing))
        << script.texts()[3].toStdString();
    EXPECT_EQ(frm->Script(), QStringList{QStringLiteral("KEPT")});
    EXPECT_FALSE(frm->ScriptMode());
    // A load that succeeds logs SCRIPTON, so an empty log shows that none of the three tries got
    // that far.
    EXPECT_TRUE(frm->Log().isEmpty());
}

// A log that cannot be written is reported, and a file already there stays as it was.
TEST_F(TerminalWindow, AFailedSaveIsReported) {
    enter(QStringLiteral("2X"));
    const QString intoMissingFolder = dir.filePath(QStringLiteral("no/such/folder/a.log"));
    ScriptedMessages script;
    script.choosePath(intoMissingFolder).answer(vb::vbOK);
    item("mnuFileSaveLog")->trigger();
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_TRUE(script.texts()[0].startsWith(QStringLiteral("clsPL2Terminal.SaveLogToFile: Cannot write ")));
    // Saving does not create the missing folders on the way.
    EXPECT_FALSE(QFile::exists(intoMissingFolder));
    // With an empty path nothing is saved, and the result says so.
    EXPECT_FALSE(terminal->SaveLogToFile(QString()));
}

// Open Log: the editor named in the machine settings gets the file as one argument (blanks and all);
// without one the desktop opens the file; when neither can, a message says so.
TEST_F(TerminalWindow, OpenLogStartsTheEditorWithTheFileAsOneArgument) {
    // The blank in the file name is the point of the test: an editor started through an unquoted
    // command line would get two arguments.
    const QString log = dir.filePath(QStringLiteral("a session.log"));
    writeFile(log, "X\r\n");
    const QString recorded = dir.filePath(QStringLiteral("args.txt"));
    const QString editor = dir.filePath(QStringLiteral("editor.sh"));
    // The script prints its arguments with a bar after each. One argument gives "...a
    // session.log|", two would give "...a|session.log|". It writes to a temporary name and then
    // renames it, so the recorded file appears complete and the wait below cannot see half of it.
    writeFile(editor, QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                          .arg(recorded)
                          .toLocal8Bit());
    // Without the execute permission the script could not be started as a program.
    QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Registry::write(Registry::LocalMachine, Registry::programKey(), QStringLiteral("TextEditor"), editor);

    ScriptedMessages script;
    script.choosePath(log);
    item("mnuFileOpenLog")->trigger();
    // The editor is a process of its own and runs on after the menu item returns, so the test
    // waits for its file.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(recorded); }));
    EXPECT_EQ(contents(recorded), (log + QStringLiteral("|")).toLocal8Bit());
    EXPECT_EQ(script.dialogs().last().title, QStringLiteral("Open Log"));
    EXPECT_TRUE(script.boxes().isEmpty());

    // An editor that is named but cannot be started gets a message different from the one for no
    // editor at all.
    Registry::write(Registry::LocalMachine, Registry::programKey(), QStringLiteral("TextEditor"),
                    dir.filePath(QStringLiteral("no-editor")));
    script.choosePath(log).answer(vb::vbOK);
    item("mnuFileOpenLog")->trigger();
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.texts()[0], QStringLiteral("Log file could not be launched!"));
    EXPECT_EQ(script.boxes()[0].icon(), vb::vbCritical);

    // Removing the key takes the editor setting away, which leaves the desktop as the way to open
    // the file.
    Registry::removeKey(Registry::LocalMachine, Registry::programKey());
    QList<QUrl> opened;
    bool accepted = true;
    // The hook records the address and answers with the current value of accepted. That is
    // captured by reference, so the test changes the desktop's answer later without setting the
    // hook again; opener works the same way for the probe.
    Utility::Desktop::setOpenHook([&](const QUrl& url) {
        opened << url;
        return accepted;
    });
    // No editor of its own and no desktop opener: said before a file is asked for.
    bool opener = false;
    Utility::Desktop::setBrowserProbe([&] { return opener; });
    // The dialogs so far are counted, since the check is that this try adds none.
    const qsizetype dialogs = script.dialogs().size();
    script.answer(vb::vbOK);
    item("mnuFileOpenLog")->trigger();
    ASSERT_EQ(script.boxes().size(), 2);
    EXPECT_EQ(script.texts()[1],
              QStringLiteral("Registry cannot determine location of default text file editor!\r\n"
                             "Text file editor is required to view log file."));
    EXPECT_EQ(script.boxes()[1].icon(), vb::vbCritical);
    EXPECT_EQ(script.dialogs().size(), dialogs);
    EXPECT_TRUE(opened.isEmpty());
    // Starts the box count afresh, so the numbers below do not include the two messages above.
    script.clear();

    opener = true;
    script.choosePath(log);
    item("mnuFileOpenLog")->trigger();
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(log)});
    EXPECT_EQ(script.boxes().size(), 0);

    // The desktop turns the chosen file down: said after the choice.
    accepted = false;
    // The hook still records the file it turns down, so opened has two entries from here on.
    script.choosePath(log).answer(vb::vbOK);
    item("mnuFileOpenLog")->trigger();
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.texts()[0],
              QStringLiteral("Registry cannot determine location of default text file editor!\r\n"
                             "Text file editor is required to view log file."));

    // Cancelling the dialog must neither open a file nor show a message, so both counts stay as
    // they were.
    script.choosePath(QString());
    item("mnuFileOpenLog")->trigger();
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(script.boxes().size(), 1);
}

// Leaving with Yes: a cancelled save dialog still leaves; a log that cannot be written keeps the
// window (and its session) open after the reason was shown.
TEST_F(TerminalWindow, LeavingKeepsTheWindowWhenTheLogCannotBeWritten) {
    enter(QStringLiteral("2A"));
    ScriptedMessages script;
    // The answers follow the course of leaving: Yes to the question, a path that cannot be
    // written, then OK on the error.
    script.answer(vb::vbYes)
        .choosePath(dir.filePath(QStringLiteral("no/such/folder/a.log")))
        .answer(vb::vbOK);
    enter(QStringLiteral("EXIT"));
    ASSERT_EQ(script.boxes().size(), 2);
    EXPECT_TRUE(script.texts()[1].startsWith(QStringLiteral("clsPL2Terminal.SaveLogToFile: ")));
    EXPECT_TRUE(frm->IsLoaded());
    // The refused line, its answer and the word EXIT. The leaving word stays in the log although
    // the window did not close.
    EXPECT_EQ(frm->Log().size(), 3);

    // The spy is made after the failed try, so its count of 1 belongs to END alone.
    QSignalSpy closed(KindSignals::of(terminal.get()), &KindSignals::closed);
    // The empty path cancels the save dialog. Unlike a failed write, that does not hold the window
    // open.
    script.answer(vb::vbYes).choosePath(QString());
    enter(QStringLiteral("END"));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(frm->IsLoaded());
}
