/*
 * Checks what message boxes show and return, and how ErrorReporter::guarded turns an exception
 * into such a box. Where a box comes up, a ScriptedMessages is created and given its answers
 * first, since the call under test takes its reply from there. The boxes it recorded are then read
 * back for title, text, icon and buttons. The default-button rule needs no box and is checked on a
 * bare MessageRecord.
 */
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(MessageLayer, DefaultTitleAndOwnTitles) {
    ScriptedMessages script;
    // Answers are used in the order given: the first box gets OK, the second No.
    script.answer(vb::vbOK).answer(vb::vbNo);
    EXPECT_EQ(MsgBox(QStringLiteral("Plain")), vb::vbOK);
    EXPECT_EQ(MsgBox(QStringLiteral("Sure?"), vb::vbYesNo | vb::vbQuestion, QStringLiteral("Warning")),
              vb::vbNo);
    // An assertion, not an expectation, because the indexing below needs both records to exist.
    ASSERT_EQ(script.boxes().size(), 2);
    EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Quindalore"));
    EXPECT_EQ(script.boxes()[1].title, QStringLiteral("Warning"));
    // The one style argument carried both icon and button set; each accessor must return its own
    // part without the other.
    EXPECT_EQ(script.boxes()[1].icon(), vb::vbQuestion);
    EXPECT_EQ(script.boxes()[1].buttons(), vb::vbYesNo);
}

TEST(MessageLayer, DefaultButtonFollowsTheStyle) {
    MessageRecord r;
    // The second of Yes, No and Cancel is No.
    r.style = vb::vbYesNoCancel | vb::vbDefaultButton2;
    EXPECT_EQ(r.defaultButton(), vb::vbNo);
    r.style = vb::vbYesNo;
    EXPECT_EQ(r.defaultButton(), vb::vbYes);
    // A position past the last button falls back to the first: there is no third button here, so
    // OK stays the default.
    r.style = vb::vbOKOnly | vb::vbDefaultButton3;
    EXPECT_EQ(r.defaultButton(), vb::vbOK);
}

TEST(ErrorReporter, UnexpectedErrorIsShownOnceAndSwallowed) {
    ScriptedMessages script;
    script.answer(vb::vbOK);
    const bool ok = ErrorReporter::guarded(QStringLiteral("frmMain.mnuFileOpen_Click"),
                                           [] { throw std::runtime_error("disk on fire"); });
    EXPECT_FALSE(ok);
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_TRUE(script.boxes()[0].text.contains(QStringLiteral("frmMain.mnuFileOpen_Click")));
    EXPECT_TRUE(script.boxes()[0].text.contains(QStringLiteral("disk on fire")));
    EXPECT_EQ(script.boxes()[0].icon(), vb::vbCritical);
}

TEST(ErrorReporter, AHandlerOfEveryRowNamesItsProcedureOnlyForAnError) {
    ScriptedMessages script;
    script.answer(vb::vbOK);
    int named = 0;
    // The name is passed as a callable, so building the string costs nothing on a row that
    // succeeds; the counter shows whether it was called.
    const auto name = [&named] {
        ++named;
        return QStringLiteral("clsPosition_PositionDownloading");
    };
    EXPECT_TRUE(ErrorReporter::guarded(name, [] {}));
    EXPECT_EQ(named, 0);
    EXPECT_FALSE(ErrorReporter::guarded(name, [] { throw std::runtime_error("row lost"); }));
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_TRUE(script.boxes()[0].text.contains(QStringLiteral("clsPosition_PositionDownloading")));
    EXPECT_TRUE(script.boxes()[0].text.contains(QStringLiteral("row lost")));
}

TEST(ErrorReporter, RuntimeErrorCarriesNumberAndSource) {
    ScriptedMessages script;
    script.answer(vb::vbOK);
    // The exception carries its number apart from its description, and the box text must contain
    // both.
    ErrorReporter::guarded(QStringLiteral("clsX.Do"), [] {
        throw RuntimeError(380, QStringLiteral("Utility"), QStringLiteral("Invalid value"));
    });
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_TRUE(script.boxes()[0].text.contains(QStringLiteral("380")));
    EXPECT_TRUE(script.boxes()[0].text.contains(QStringLiteral("Invalid value")));
}

// A box shown by a dialog's own OK, which then closes the dialog: the focus cannot return to the
// dialog, so the window the dialog belongs to takes it, and the user's keys go on reaching the
// program.
TEST(MessageLayer, ABoxWhoseWindowClosesMeanwhileLeavesTheWindowBeneathActive) {
    QWidget main;
    main.resize(300, 200);
    main.show();
    main.activateWindow();
    // Activation arrives through the event loop, so wait for it before the dialog takes over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }));
    QDialog dialog(&main);
    auto* field = new QLineEdit(&dialog);
    dialog.show();
    dialog.activateWindow();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }));

    ScriptedMessages script;
    script.answer(vb::vbOK);
    MsgBox(QStringLiteral("Software limits have been reset!"));
    // Hidden only after MsgBox has returned, so the box closes while its dialog is still visible
    // and activation must move on to main afterwards.
    dialog.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }));
}
