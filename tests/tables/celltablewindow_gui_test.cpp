// The zone and jog windows over a fresh copy of the project template: resolution 3, distances in
// mm and times in seconds (distance factor 1000, speed factor 60), and a main-window state without
// a frame, so each window shows on its own and takes its keys itself.

#include "mainwindow/MainWindowState.h"
#include "platform/Database.h"
#include "platform/WindowList.h"
#include "project/MainModule.h"
#include "project/ProjectChildFactory.h"
#include "project/clsPL2Project.h"
#include "shared/BlockMatrixGrid.h"
#include "shared/Columns.h"
#include "support/CloseBox.h"
#include "support/KindSignals.h"
#include "support/ScriptedMessages.h"
#include "support/TestEnvironment.h"
#include "support/UtilityFixture.h"
#include "support/WorkingCopy.h"
#include "tables/clsPL2Jog.h"
#include "tables/clsPL2Zone.h"
#include "tables/frmJog.h"
#include "tables/frmZone.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Turns a QString into a std::string, so that a check compares it with a plain literal and a
// failure prints readable text.
std::string s(const QString& text) {
    return text.toStdString();
}

// Each test gets its own project, database file and pair of windows. Typed text goes through a
// window's grid into the matrix of its clsPL2Zone or clsPL2Jog; Apply writes it to the file. The
// tests therefore look at three places in turn: the cell, the flags and the stored record.
class CellTableWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        UtilityFixture::install();
        // The window list is reached through static calls and so outlives a test; emptied here, a
        // lookup by type cannot find a window of an earlier test.
        WindowList::clear();
        ASSERT_TRUE(dir.isValid());
        databasePath = dir.filePath(QStringLiteral("axis.tmp"));
        ASSERT_TRUE(WorkingCopy::fromTemplate(databasePath));
        ProjectChildFactory factory;
        // The factory decides which classes the project creates, and each maker passes its
        // window's maker along. The factory has to be filled before the project is constructed
        // with it, and the casts below depend on these two choices.
        factory.set(ChildKind::Zone,
                    [](clsPL2Project& p) { return std::make_unique<clsPL2Zone>(p, frmZone::maker()); });
        factory.set(ChildKind::Jog,
                    [](clsPL2Project& p) { return std::make_unique<clsPL2Jog>(p, frmJog::maker()); });
        project = std::make_shared<clsPL2Project>(state.session(), factory, QStringLiteral("unused"));
        // Resolution and units come before GetConversionFactors. The rest of the file counts on
        // the resulting factors: a limit of 12.5 is stored as 12500 and a speed of 1.5 as 90.
        project->setResolution(3);
        project->setTimeUnits(QStringLiteral("seconds"));
        project->setDistanceUnits(QStringLiteral("mm"));
        project->setSpeedUnits(QStringLiteral("mm/sec"));
        project->GetConversionFactors();
        ASSERT_TRUE(state.setCurrentProject(project));
        // These static casts are unchecked; they hold because the factory above makes exactly
        // these two classes.
        zone = static_cast<clsPL2Zone*>(project->Zone());
        jog = static_cast<clsPL2Jog*>(project->Jog());
        // Both tables point at the same fresh copy, and the path has to be set before ReadFromDB
        // reads from it.
        zone->setDatabasePath(databasePath);
        jog->setDatabasePath(databasePath);
        ASSERT_TRUE(zone->ReadFromDB());
        ASSERT_TRUE(jog->ReadFromDB());
        // A window of another class gives null here, which the assertions below turn into a failed
        // set-up before a test body uses the pointer.
        zoneForm = dynamic_cast<frmZone*>(zone->window());
        jogForm = dynamic_cast<frmJog*>(jog->window());
        ASSERT_NE(zoneForm, nullptr);
        ASSERT_NE(jogForm, nullptr);
    }

    void TearDown() override {
        // Unload is called whether or not the test has already closed the window, and while the
        // project and its tables still exist.
        zoneForm->Unload();
        jogForm->Unload();
    }

    // Opens the window, or opens it again after a close, and returns its grid. It checks with
    // EXPECT because the ASSERT macros need a function that returns void.
    BlockMatrixGrid* showZone() {
        EXPECT_TRUE(zone->Show_Zone());
        activate(zoneForm);
        return zoneForm->vsFG();
    }
    BlockMatrixGrid* showJog() {
        EXPECT_TRUE(jog->Show_Jog());
        activate(jogForm);
        return jogForm->vsFG();
    }
    /// Makes the window the active one, so that its grid takes the focus and opens its editors.
    static void activate(QWidget* window) {
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // The matrix takes the column first and the row second, the reverse of the grid's enterText
    // and cellText. Both are integers, so a swapped pair still compiles.
    QString zoneCell(int col, int row) const { return zone->GetBlockMatrix().value(col, row); }
    QString jogCell(int col, int row) const { return jog->GetBlockMatrix().value(col, row); }
    /// Writes a zone straight into the table (as stored) and redraws.
    void putZone(int row, const char* lower, const char* upper, const char* mark = "0") {
        // Writing to the matrix goes round the entry check and the formatting, so the strings must
        // already look as stored, such as "1.000". An empty string leaves a limit out.
        BlockMatrix* m = zone->LoadFromProject();
        m->setCell(ZoneColumn::Lower, row, QLatin1String(lower));
        m->setCell(ZoneColumn::Upper, row, QLatin1String(upper));
        m->setCell(ZoneColumn::Dirty, row, QLatin1String(mark));
        // The grid does not learn of a direct write to the matrix, so it is redrawn here; tests
        // that write a cell themselves call RefreshGrid too.
        zoneForm->RefreshGrid();
    }
    /// A field of the record of device row `deviceRow`; a field without a value reads "<null>".
    QString stored(const char* table, int deviceRow, const char* field) const {
        // Three countings meet here: grid and matrix row 1 is device row 0, whose record has ID 1.
        // A test that edits grid row 2 thus passes 1.
        return WorkingCopy::stored(databasePath, table, "ID", deviceRow + 1, field);
    }
    /// The window's flags and the row's download mark, for comparing before and after.
    static QString flags(CellTableForm* frm, const BlockMatrix& m, int dirtyColumn, int row) {
        // Joining the four values in one string lets a test compare them at once, and a failure
        // shows which of them moved. The booleans print as 0 or 1.
        return QStringLiteral("dirty=%1 notCommitted=%2 apply=%3 mark=%4")
            .arg(frm->IsDirty())
            .arg(frm->NotCommitted())
            .arg(frm->cmdApply()->isEnabled())
            .arg(m.value(dirtyColumn, row));
    }
    QString zoneFlags(int row) const {
        return flags(zoneForm, zone->GetBlockMatrix(), ZoneColumn::Dirty, row);
    }
    QString jogFlags(int row) const { return flags(jogForm, jog->GetBlockMatrix(), JogColumn::Dirty, row); }

    /// The open in-place editor of a grid, or null.
    static QLineEdit* openEditor(BlockMatrixGrid* grid) {
        // The search takes in nested children, and the visibility check passes over a line edit
        // that exists but is hidden.
        for (QLineEdit* e : grid->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    /// Puts the cursor on a cell with no editor open, so keys reach the grid itself.
    static void onCell(BlockMatrixGrid* grid, int row, int col) {
        // Moving to a cell can open its editor by itself. Escape closes it without entering its
        // text, so the cell keeps its value.
        grid->setCurrentCell(row, col);
        if (QLineEdit* e = openEditor(grid))
            QTest::keyClick(e, Qt::Key_Escape);
        // A failed ASSERT leaves this helper but not the calling test, which goes on with its next
        // statement.
        ASSERT_EQ(openEditor(grid), nullptr);
    }
    // The cursor as row and column, in that order, to be compared with a Pos.
    static std::pair<int, int> at(BlockMatrixGrid* grid) {
        return {grid->currentGridRow(), grid->currentGridColumn()};
    }

    // Members are destroyed in reverse order, so the project and the state that was given it are
    // gone before the temporary folder is removed with the database in it.
    QTemporaryDir dir;
    QString databasePath;
    // Stands in for the message boxes: a test gives the reply with answer() before the step that
    // opens a box, then reads what was shown from boxes(), which keeps growing until clear().
    ScriptedMessages messages;
    MainWindowState state;
    std::shared_ptr<clsPL2Project> project;
    // Plain pointers to objects reached through the project; the fixture does not delete them.
    clsPL2Zone* zone = nullptr;
    clsPL2Jog* jog = nullptr;
    frmZone* zoneForm = nullptr;
    frmJog* jogForm = nullptr;
};

using Pos = std::pair<int, int>;

} // namespace

TEST_F(CellTableWindowTest, AZoneIsMarkedOnceBothLimitsAreTypedAndApplyStoresIt) {
    BlockMatrixGrid* grid = showZone();
    EXPECT_EQ(WindowList::findByType(QStringLiteral("frmZone")), zoneForm);
    EXPECT_EQ(s(zoneForm->windowTitle()), "Zone");
    EXPECT_FALSE(zoneForm->cmdApply()->isEnabled());

    // A lower limit alone is not yet a zone: formatted, but nothing is marked.
    const QString untouched = zoneFlags(1);
    // The text is formatted to three decimals at entry, 12.5 becoming 12.500, although the row
    // does not yet count as changed.
    ASSERT_TRUE(grid->enterText(1, ZoneColumn::Lower, QStringLiteral("12.5")));
    EXPECT_EQ(s(zoneCell(ZoneColumn::Lower, 1)), "12.500");
    EXPECT_EQ(zoneFlags(1), untouched);
    // The second limit completes the pair, and that is the moment the window turns dirty, Apply is
    // offered and the row gets its download mark.
    ASSERT_TRUE(grid->enterText(1, ZoneColumn::Upper, QStringLiteral("20")));
    EXPECT_EQ(s(zoneCell(ZoneColumn::Upper, 1)), "20.000");
    EXPECT_EQ(s(zoneFlags(1)), "dirty=1 notCommitted=1 apply=1 mark=1");

    // The device range in user units is inclusive at both ends.
    ASSERT_TRUE(grid->enterText(2, ZoneColumn::Lower, QStringLiteral("-99999.999")));
    ASSERT_TRUE(grid->enterText(2, ZoneColumn::Upper, QStringLiteral("99999.999")));
    EXPECT_TRUE(messages.boxes().isEmpty());

    // The spy has to exist before the click, since it counts just the signals sent after its
    // creation.
    QSignalSpy applied(KindSignals::of(zone), &KindSignals::applied);
    zoneForm->cmdApply()->click();
    EXPECT_EQ(applied.count(), 1);
    EXPECT_FALSE(zoneForm->cmdApply()->isEnabled());
    // Apply has written the records, yet the table still reports that it needs saving.
    EXPECT_TRUE(zone->NeedsSaving());
    // A record holds the limit twice: as the user's text, 12.500, and as device counts, 12.5 ×
    // 1000 = 12500.
    EXPECT_EQ(s(stored("tblZone", 0, "LowerLimit")), "12.500");
    EXPECT_EQ(s(stored("tblZone", 0, "ControllerLowerLimit")), "12500");
    EXPECT_EQ(s(stored("tblZone", 0, "ControllerUpperLimit")), "20000");
    EXPECT_EQ(s(stored("tblZone", 0, "Dirty")), "1");
    EXPECT_EQ(s(stored("tblZone", 1, "ControllerLowerLimit")), "-99999999");

    // Re-typing a limit with the text it shows leaves the row's mark as it was, in step or not.
    for (const char* mark : {"0", "1"}) {
        // The mark is forced to both values in turn, so the check would notice an entry that sets
        // it as well as one that clears it.
        zone->LoadFromProject()->setCell(ZoneColumn::Dirty, 1, QLatin1String(mark));
        const QString before = zoneFlags(1);
        // 12.5000 is formatted to 12.500, which the cell already holds, so the entry is accepted
        // without being a change.
        ASSERT_TRUE(grid->enterText(1, ZoneColumn::Lower, QStringLiteral("12.5000")));
        EXPECT_EQ(zoneFlags(1), before) << mark;
    }
}

TEST_F(CellTableWindowTest, RefusedValuesShowTheirMessageAndKeepTheCell) {
    showZone();
    showJog();
    // The zone gets two valid limits, so that a wrongly accepted value would show in the cell and
    // the flags instead of passing as half a zone.
    putZone(1, "1.000", "2.000");
    jog->LoadFromProject()->setCell(JogColumn::Speed, 1, QStringLiteral("5.000"));
    // The range is checked in user units but follows from device counts: 1666666.650 × 60 is
    // 99999999, and the lowest speed is 1/60, shown as 0.017. The texts are compared by their
    // beginning, so one case spells out the whole message and the others just the part that
    // differs.
    const struct {
        bool inZone;
        const char* typed;
        const char* message;
    } cases[] = {
        {true, "100000",
         "100000 is out of range!\rValue must be within the range from -99999.999 and 99999.999!\rPrevious "
         "value "
         "has been restored!"},
        {true, "-100000", "-100000 is out of range!\r"},
        {true, "abc", "Entered value is not a float number!\rPrevious value has been restored!"},
        {false, "0.01",
         "0.01 is out of range!\rValue must be within the range from 0.017 and 1666666.650!\rPrevious value "
         "has been "
         "restored!"},
        {false, "0", "0 is out of range!\r"},
        {false, "-5", "-5 is out of range!\r"},
        {false, "1x", "Entered value is not a float number!\r"},
    };
    for (const auto& c : cases) {
        messages.clear();
        // The reply is set up first because the box opens inside enterText, before that call
        // returns.
        messages.answer(vb::vbOK);
        BlockMatrixGrid* grid = c.inZone ? zoneForm->vsFG() : jogForm->vsFG();
        const int col = c.inZone ? int(ZoneColumn::Upper) : int(JogColumn::Speed);
        const QString before = c.inZone ? zoneFlags(1) : jogFlags(1);
        EXPECT_FALSE(grid->enterText(1, col, QLatin1String(c.typed))) << c.typed;
        // Fatal on purpose: the lines below read boxes()[0], which does not exist if no message
        // came.
        ASSERT_EQ(messages.boxes().size(), 1) << c.typed;
        EXPECT_TRUE(messages.boxes()[0].text.startsWith(QLatin1String(c.message)))
            << s(messages.boxes()[0].text);
        EXPECT_EQ(messages.boxes()[0].icon(), vb::vbExclamation);
        EXPECT_EQ(s(messages.boxes()[0].title), "Quindalore");
        EXPECT_EQ(s(c.inZone ? zoneCell(col, 1) : jogCell(col, 1)), c.inZone ? "2.000" : "5.000");
        EXPECT_EQ(c.inZone ? zoneFlags(1) : jogFlags(1), before) << c.typed;
    }
    // The smallest jog speed the device takes, as shown, is accepted.
    messages.clear();
    // 0.017 × 60 is 1.02, just over one count, while the refused 0.01 gives 0.6 and lies below it.
    EXPECT_TRUE(jogForm->vsFG()->enterText(1, JogColumn::Speed, QStringLiteral("0.017")));
    EXPECT_TRUE(messages.boxes().isEmpty());
}

// Every spelling of a number the check accepts is entered as the number it is: one that changes
// the value is shown, marked, offered for Apply and stored as that number, typed in the editor or
// entered otherwise; one that only spells the value shown again changes nothing; one the check
// does not take is refused and the cell keeps its text.
TEST_F(CellTableWindowTest, EverySpellingOfANumberIsEnteredAsThatNumberOrRefused) {
    // Describes one window for the shared loop: where to type, and in which table and fields the
    // result should be found.
    struct Window {
        const char* name;
        CellTableForm* form;
        ProjectItem* owner;
        int col;
        const char* table;
        const char* userField;
        const char* countField;
        // For zones 1000 × 1000 = 1000000, for speeds 1000 × 60 = 60000.
        const char* counts; // 1000 in device units
    };
    const Window windows[] = {
        {"zone", zoneForm, zone, ZoneColumn::Upper, "tblZone", "UpperLimit", "ControllerUpperLimit",
         "1000000"},
        {"jog", jogForm, jog, JogColumn::Speed, "tblJog", "Speed", "ControllerValue", "60000"},
    };
    // All of these come to 1000.000 at three decimals, including 10e2 and 1000.0004, whose last
    // digit is rounded away. Starting from 5.000, each is a real change.
    const char* const changing[] = {"1e3", "1E3", "1e+3", "+1e3", " 1e3 ", "1.0e3", "10e2", "1000.0004"};
    // Entered over a cell that already shows 1000.000; 1000.0002 differs as a number but not in
    // the text shown.
    const char* const same[] = {"1e3", "1000", "1.000e3", "1000.0002"};
    // Trailing letters, a missing mantissa or exponent, hexadecimal, a thousands separator, the
    // non-finite names, and 1e999, which is too large for a double.
    const char* const refused[] = {"1e3x", "e3", "1e", "0x10", "1,000", "inf", "nan", "1e999"};
    // Gives each spelling the same start: window closed, row 2 set to 5.000, window opened with
    // Apply disabled. Without it, the 1000.000 left by one spelling would make the next no change
    // at all.
    const auto fresh = [this](const Window& w) {
        if (w.form->isLoaded()) {
            // The Yes is for the question that Cancel asks if the previous step left changes
            // pending. The window is closed before the cell is written, because discarding reads
            // the table back and would overwrite the new start value.
            messages.answer(vb::vbYes);
            w.form->cmdCancel()->click();
        }
        if (w.form == zoneForm)
            putZone(2, "1.000", "5.000");
        else
            jog->LoadFromProject()->setCell(JogColumn::Speed, 2, QStringLiteral("5.000"));
        BlockMatrixGrid* grid = w.form == zoneForm ? showZone() : showJog();
        EXPECT_FALSE(w.form->cmdApply()->isEnabled());
        return grid;
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        for (const char* typed : changing) {
            SCOPED_TRACE(typed);
            BlockMatrixGrid* grid = fresh(w);
            // Drops what fresh() may have left behind, so the check for no boxes concerns this
            // entry alone.
            messages.clear();
            ASSERT_TRUE(grid->enterText(2, w.col, QLatin1String(typed)));
            EXPECT_TRUE(messages.boxes().isEmpty());
            EXPECT_EQ(s(grid->cellText(2, w.col)), "1000.000");
            EXPECT_TRUE(w.form->cmdApply()->isEnabled());
            w.form->cmdApply()->click();
            // The stored text is the formatted number and not the spelling typed, so 1e3 is read
            // back as 1000.000.
            EXPECT_EQ(s(stored(w.table, 1, w.userField)), "1000.000");
            EXPECT_EQ(s(stored(w.table, 1, w.countField)), w.counts);
            EXPECT_EQ(s(stored(w.table, 1, "Dirty")), "1");
        }
        // Typed in the cell's editor and left with Tab or Return, as the user enters it.
        for (const Qt::Key leave : {Qt::Key_Tab, Qt::Key_Return}) {
            BlockMatrixGrid* grid = fresh(w);
            grid->setFocus();
            // The cursor goes to row 3 first so that row 2 is entered by a real move; setting the
            // cell that is already current would change nothing.
            grid->setCurrentCell(3, w.col);
            grid->setCurrentCell(2, w.col);
            // The focused widget is looked up again for each character, because the focus can pass
            // from the grid to an editor while typing.
            for (const QChar c : QStringLiteral("1e3"))
                QTest::keyClicks(QApplication::focusWidget(), QString(c));
            QTest::keyClick(QApplication::focusWidget(), leave);
            // The editor may hand over its text only when the event loop runs again, as Qt does
            // after Return, so the test waits instead of checking at once.
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.form->cmdApply()->isEnabled(); })) << leave;
            EXPECT_EQ(s(grid->cellText(2, w.col)), "1000.000") << leave;
        }
        {
            BlockMatrixGrid* grid = fresh(w);
            // Entering and applying 1000 first makes 1000.000 the settled value, with Apply
            // disabled. If Apply comes on again in the loop, a mere respelling was taken for a
            // change.
            ASSERT_TRUE(grid->enterText(2, w.col, QStringLiteral("1000")));
            w.form->cmdApply()->click();
            ASSERT_FALSE(w.form->cmdApply()->isEnabled());
            for (const char* typed : same) {
                ASSERT_TRUE(grid->enterText(2, w.col, QLatin1String(typed))) << typed;
                EXPECT_EQ(s(grid->cellText(2, w.col)), "1000.000") << typed;
                EXPECT_FALSE(w.form->cmdApply()->isEnabled()) << typed;
            }
        }
        for (const char* typed : refused) {
            SCOPED_TRACE(typed);
            BlockMatrixGrid* grid = fresh(w);
            messages.clear();
            messages.answer(vb::vbOK);
            // The list mixes reasons for refusal, so this checks that one message came and not
            // which one.
            EXPECT_FALSE(grid->enterText(2, w.col, QLatin1String(typed)));
            EXPECT_EQ(messages.boxes().size(), 1);
            EXPECT_EQ(s(grid->cellText(2, w.col)), "5.000");
            EXPECT_FALSE(w.form->cmdApply()->isEnabled());
        }
    }
}

TEST_F(CellTableWindowTest, AJogSpeedIsMarkedAtOnceAndEmptyingAValueIsStoredWithoutAMark) {
    BlockMatrixGrid* grid = showJog();
    EXPECT_EQ(s(jogForm->windowTitle()), "Jog");
    // A speed is complete by itself, so a single entry sets the mark, where a zone has to wait for
    // its second limit.
    ASSERT_TRUE(grid->enterText(3, JogColumn::Speed, QStringLiteral("1.5")));
    EXPECT_EQ(s(jogCell(JogColumn::Speed, 3)), "1.500");
    EXPECT_EQ(s(jogFlags(3)), "dirty=1 notCommitted=1 apply=1 mark=1");
    QSignalSpy applied(KindSignals::of(jog), &KindSignals::applied);
    jogForm->cmdApply()->click();
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(s(stored("tblJog", 2, "Speed")), "1.500");
    // 1.5 × 60 = 90 counts.
    EXPECT_EQ(s(stored("tblJog", 2, "ControllerValue")), "90");

    // Emptying the speed: Apply takes the row out of the project; the row cannot be sent, so its
    // mark is left alone.
    jog->LoadFromProject()->setCell(JogColumn::Dirty, 3, QStringLiteral("0"));
    ASSERT_TRUE(grid->enterText(3, JogColumn::Speed, QString()));
    EXPECT_EQ(s(jogFlags(3)), "dirty=1 notCommitted=1 apply=1 mark=0");
    jogForm->cmdApply()->click();
    // The second signal shows that Apply acts on the emptied row although its mark is 0.
    EXPECT_EQ(applied.count(), 2);
    // An emptied speed is stored as a null field, not as zero or an empty text.
    EXPECT_EQ(s(stored("tblJog", 2, "Speed")), "<null>");
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(CellTableWindowTest, EmptyingOneLimitOfAnIncompleteZoneIsNoChange) {
    BlockMatrixGrid* grid = showZone();
    // Row 4 has just a lower limit, so it is no zone before the entry and none after it. That is
    // why the flags stay put, unlike when a limit of a complete zone is removed.
    putZone(4, "3.000", "");
    const QString before = zoneFlags(4);
    ASSERT_TRUE(grid->enterText(4, ZoneColumn::Lower, QString()));
    EXPECT_EQ(s(zoneCell(ZoneColumn::Lower, 4)), "");
    EXPECT_EQ(zoneFlags(4), before);
}

TEST_F(CellTableWindowTest, CopyCutAndPasteAreEditsCheckedAndMarkedLikeTypedText) {
    BlockMatrixGrid* grid = showZone();
    putZone(1, "1.000", "2.000");
    putZone(2, "", "5.000");
    // Written to the matrix directly, since the entry check would refuse this text.
    zone->LoadFromProject()->setCell(ZoneColumn::Upper, 3, QStringLiteral("n/a")); // a damaged cell
    zoneForm->RefreshGrid();

    // Ctrl+C copies without changing anything; with Shift as well the key does nothing.
    onCell(grid, 1, ZoneColumn::Upper);
    EXPECT_TRUE(zone->CanCopyCell());
    const QString before = zoneFlags(1);
    // The Shift variant comes first, while the buffer is still empty; after a real copy
    // CanPasteCell would be true either way.
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(zone->CanPasteCell());
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(zone->CanPasteCell());
    EXPECT_EQ(zoneFlags(1), before);

    // A paste completes zone 1's neighbour: marked like typed text.
    onCell(grid, 2, ZoneColumn::Lower);
    // Row 2 already has the upper limit 5.000, so the pasted 2.000 makes the zone complete and
    // sets all four flags.
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(s(zoneCell(ZoneColumn::Lower, 2)), "2.000");
    EXPECT_EQ(s(zoneFlags(2)), "dirty=1 notCommitted=1 apply=1 mark=1");

    // A buffer that is no number is refused at the paste; the cell keeps its value.
    onCell(grid, 3, ZoneColumn::Upper);
    // Copying takes the text as it is, "n/a" included; the check comes when the text is pasted.
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    onCell(grid, 1, ZoneColumn::Lower);
    messages.answer(vb::vbOK);
    // Whatever the name suggests, this call takes the buffer's text to the current cell and runs
    // the same number check as typing.
    zone->PasteCellContentsIntoBuffer();
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(s(messages.boxes()[0].text),
              "Entered value is not a float number!\rPrevious value has been restored!");
    EXPECT_EQ(s(zoneCell(ZoneColumn::Lower, 1)), "1.000");

    // Cut empties a limit of zone 1 (stored at Apply without a mark) and fills the buffer; the
    // buffer pastes into any number of cells.
    zone->LoadFromProject()->setCell(ZoneColumn::Dirty, 1, QStringLiteral("0"));
    onCell(grid, 1, ZoneColumn::Upper);
    // The cut replaces the "n/a" in the buffer with 2.000, the text the cell had, which both
    // pastes below then use.
    QTest::keyClick(grid, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(s(zoneCell(ZoneColumn::Upper, 1)), "");
    EXPECT_EQ(s(zoneCell(ZoneColumn::Dirty, 1)), "0");
    for (const int row : {5, 6}) {
        onCell(grid, row, ZoneColumn::Upper);
        QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(s(zoneCell(ZoneColumn::Upper, row)), "2.000");
        EXPECT_EQ(s(zoneCell(ZoneColumn::Dirty, row)), "0"); // Lower still empty: not yet a zone
    }
    QSignalSpy applied(KindSignals::of(zone), &KindSignals::applied);
    zoneForm->cmdApply()->click();
    EXPECT_EQ(applied.count(), 1);
    // Zone 1 lost its upper limit and so has a null there, while zone 2, completed by the paste,
    // is stored whole with 5 × 1000 = 5000 counts.
    EXPECT_EQ(s(stored("tblZone", 0, "UpperLimit")), "<null>");
    EXPECT_EQ(s(stored("tblZone", 1, "LowerLimit")), "2.000");
    EXPECT_EQ(s(stored("tblZone", 1, "ControllerUpperLimit")), "5000");

    // The jog window's buffer is its own.
    BlockMatrixGrid* jogGrid = showJog();
    // The zone buffer still holds 2.000 at this point, so a shared buffer would make this true.
    EXPECT_FALSE(jog->CanPasteCell());
    jog->LoadFromProject()->setCell(JogColumn::Speed, 1, QStringLiteral("7.000"));
    jogForm->RefreshGrid();
    onCell(jogGrid, 1, JogColumn::Speed);
    QTest::keyClick(jogGrid, Qt::Key_C, Qt::ControlModifier);
    onCell(jogGrid, 2, JogColumn::Speed);
    QTest::keyClick(jogGrid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(s(jogCell(JogColumn::Speed, 2)), "7.000");
    EXPECT_EQ(s(jogFlags(2)), "dirty=1 notCommitted=1 apply=1 mark=1");
}

TEST_F(CellTableWindowTest, TheZoneEditorPassesTheBufferKeysToTheCellBufferTheJogEditorKeepsThem) {
    // Entering a zone cell opens its editor at once; the keys still work the cell buffer.
    BlockMatrixGrid* grid = showZone();
    putZone(1, "1.000", "2.000");
    putZone(2, "", "");
    grid->setCurrentCell(1, ZoneColumn::Upper);
    QLineEdit* editor = openEditor(grid);
    ASSERT_NE(editor, nullptr);
    // The editor's text is made to differ from the cell's 2.000, so the paste further down shows
    // which of the two was copied.
    editor->setText(QStringLiteral("9"));
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(zone->CanPasteCell());

    grid->setCurrentCell(2, ZoneColumn::Lower);
    editor = openEditor(grid);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(s(zoneCell(ZoneColumn::Lower, 2)), "2.000"); // the cell's text, not the editor's
    // The paste went to the cell, and the editor that passed the key on is closed.
    EXPECT_EQ(openEditor(grid), nullptr);

    grid->setCurrentCell(1, ZoneColumn::Lower);
    editor = openEditor(grid);
    ASSERT_NE(editor, nullptr);
    // The buffer now holds 1.000 instead of 2.000, which the paste into row 3 confirms.
    QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(s(zoneCell(ZoneColumn::Lower, 1)), "");
    grid->setCurrentCell(3, ZoneColumn::Upper);
    editor = openEditor(grid);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(s(zoneCell(ZoneColumn::Upper, 3)), "1.000");

    // The jog editor keeps the keys for its own text.
    BlockMatrixGrid* jogGrid = showJog();
    jog->LoadFromProject()->setCell(JogColumn::Speed, 1, QStringLiteral("7.000"));
    jogForm->RefreshGrid();
    onCell(jogGrid, 1, JogColumn::Speed);
    QTest::keyClick(jogGrid, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(jog->CanPasteCell());
    // onCell closed the editor so that Ctrl+C reached the grid; it is opened again here by hand to
    // see what it does with the same kind of key.
    jogGrid->edit(jogGrid->cellIndex(1, JogColumn::Speed));
    editor = openEditor(jogGrid);
    ASSERT_NE(editor, nullptr);
    // A line edit cuts just its selection, so the whole text is selected first.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(s(editor->text()), "");
    EXPECT_EQ(s(jogCell(JogColumn::Speed, 1)), "7.000");
    // Escape drops the emptied text, so the cut in the editor does not reach the cell.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(s(jogCell(JogColumn::Speed, 1)), "7.000");
}

TEST_F(CellTableWindowTest, TabWalksTheZoneLimitsAndAClickBesideThemLandsOnOne) {
    BlockMatrixGrid* grid = showZone();
    grid->setFocus();
    // Starts on another cell so that the move to the first zone's Lower really changes the cursor
    // and opens an editor there.
    grid->setCurrentCell(2, ZoneColumn::Upper);
    grid->setCurrentCell(1, ZoneColumn::Lower);
    // Sends Tab or Shift+Tab to the open editor, not to the grid. A missing editor is reported
    // with the cursor's place, since the walk relies on each stop opening one.
    const auto tab = [grid](bool back) {
        QLineEdit* editor = openEditor(grid);
        ASSERT_NE(editor, nullptr) << "no editor at " << grid->currentGridRow() << ","
                                   << grid->currentGridColumn();
        QTest::keyClick(editor, back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
    };
    // Each step starts where the one before ended: Upper of zone 1, Lower of zone 2, back over
    // both limits of zone 1, and a last Shift+Tab that has nowhere to go and stays.
    const struct {
        bool back;
        Pos to;
    } walk[] = {
        {false, {1, ZoneColumn::Upper}}, {false, {2, ZoneColumn::Lower}}, {true, {1, ZoneColumn::Upper}},
        {true, {1, ZoneColumn::Lower}},  {true, {1, ZoneColumn::Lower}},
    };
    for (const auto& step : walk) {
        tab(step.back);
        EXPECT_EQ(at(grid), step.to);
    }
    // The last zone's Upper goes back to its Lower.
    grid->setCurrentCell(32, ZoneColumn::Upper);
    tab(false);
    EXPECT_EQ(at(grid), Pos(32, ZoneColumn::Lower));

    // A click on a picture cell lands on that row's Lower, or on its Upper after a Shift+Tab.
    const auto click = [grid](int row, int col) {
        // The cell has to be scrolled into view before its rectangle is taken, because the click
        // is sent to a point of the viewport.
        grid->scrollTo(grid->cellIndex(row, col));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->cellIndex(row, col)).center());
    };
    // (Tab out of an Upper above the last zone ends what the Shift+Tab began.)
    grid->setCurrentCell(3, ZoneColumn::Upper);
    // Goes from zone 3's Upper to zone 4's Lower and so clears the backward direction left by the
    // walk above.
    tab(false);
    click(5, ZoneColumn::P2);
    EXPECT_EQ(at(grid), Pos(5, ZoneColumn::Lower));
    EXPECT_TRUE(zone->CanCopyCell());
    // Shift+Tab from Lower of zone 5 reaches Upper of zone 4. The direction is remembered, so the
    // next two clicks land on Upper, the second of them on the ID column.
    tab(true);
    EXPECT_EQ(at(grid), Pos(4, ZoneColumn::Upper));
    click(5, ZoneColumn::P2);
    EXPECT_EQ(at(grid), Pos(5, ZoneColumn::Upper));
    click(6, 0);
    EXPECT_EQ(at(grid), Pos(6, ZoneColumn::Upper));
    // Leaves Upper of zone 6 forwards, which ends the backward direction; the click that follows
    // lands on Lower again.
    tab(false);
    click(8, ZoneColumn::P0);
    EXPECT_EQ(at(grid), Pos(8, ZoneColumn::Lower));

    // A refused entry keeps the cursor on its cell.
    QLineEdit* editor = openEditor(grid);
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("abc"));
    messages.answer(vb::vbOK);
    // The check runs before the cursor moves, so the refused text holds it on the cell.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(at(grid), Pos(8, ZoneColumn::Lower));
    EXPECT_EQ(s(zoneCell(ZoneColumn::Lower, 8)), "");
}

TEST_F(CellTableWindowTest, TabAndShiftTabMoveOneJogSpeed) {
    BlockMatrixGrid* grid = showJog();
    grid->setFocus();
    grid->setCurrentCell(1, JogColumn::Speed);
    grid->setCurrentCell(2, JogColumn::Speed);
    // Starts from row 2: forward to 3, back to 2 and 1, and a last Shift+Tab that stays on the
    // first speed.
    const struct {
        bool back;
        int row;
    } walk[] = {{false, 3}, {true, 2}, {true, 1}, {true, 1}};
    for (const auto& step : walk) {
        QLineEdit* editor = openEditor(grid);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, step.back ? Qt::Key_Backtab : Qt::Key_Tab,
                        step.back ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(at(grid), Pos(step.row, JogColumn::Speed));
    }
    // Without an open editor Tab walks the same way; the last speed keeps the cursor.
    onCell(grid, 16, JogColumn::Speed);
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(at(grid), Pos(16, JogColumn::Speed));
    onCell(grid, 9, JogColumn::Speed);
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(at(grid), Pos(8, JogColumn::Speed));
    // Any other column sends the cursor to the speed.
    grid->setCurrentCell(5, JogColumn::J1);
    EXPECT_EQ(at(grid), Pos(5, JogColumn::Speed));
}

TEST_F(CellTableWindowTest, CancelAsksWhileChangesArePendingAndClosesAtOnceWithoutThem) {
    BlockMatrixGrid* grid = showZone();
    ASSERT_TRUE(grid->enterText(1, ZoneColumn::Lower, QStringLiteral("1")));
    ASSERT_TRUE(grid->enterText(1, ZoneColumn::Upper, QStringLiteral("2")));
    // The boxes are not cleared in this test, so their number adds up: one after No, two after
    // Yes, and still two once Cancel and OK close without asking.
    messages.answer(vb::vbNo);
    zoneForm->cmdCancel()->click();
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(s(messages.boxes()[0].text),
              "Modified values will be lost if changes are cancelled!\rDo you wish to discard changes?");
    EXPECT_EQ(messages.boxes()[0].buttons(), vb::vbYesNo);
    EXPECT_EQ(messages.boxes()[0].icon(), vb::vbQuestion);
    EXPECT_TRUE(zoneForm->isLoaded());
    // After No the typed 1 is still there, in its formatted form.
    EXPECT_EQ(s(zoneCell(ZoneColumn::Lower, 1)), "1.000");

    messages.answer(vb::vbYes);
    zoneForm->cmdCancel()->click();
    EXPECT_FALSE(zoneForm->isLoaded());
    EXPECT_EQ(s(zoneCell(ZoneColumn::Lower, 1)), ""); // read back from the project
    EXPECT_FALSE(zoneForm->NotCommitted());
    EXPECT_FALSE(zone->IsDirty());

    // Nothing pending: Cancel closes at once. OK accepts and closes.
    showZone();
    zoneForm->cmdCancel()->click();
    EXPECT_FALSE(zoneForm->isLoaded());
    EXPECT_EQ(messages.boxes().size(), 2);
    grid = showZone();
    ASSERT_TRUE(grid->enterText(2, ZoneColumn::Lower, QStringLiteral("1")));
    ASSERT_TRUE(grid->enterText(2, ZoneColumn::Upper, QStringLiteral("2")));
    QSignalSpy applied(KindSignals::of(zone), &KindSignals::applied);
    // OK does the work of Apply and then closes: one applied signal, and the record is written.
    zoneForm->cmdOK()->click();
    EXPECT_EQ(applied.count(), 1);
    EXPECT_FALSE(zoneForm->isLoaded());
    EXPECT_EQ(s(stored("tblZone", 1, "UpperLimit")), "2.000");
}

// The close box does what Cancel does: with changes pending it asks; No keeps the window and its
// changes, Yes drops them, and the window opens again on what the project holds. The table's
// download flag follows the project, not what the window showed.
TEST_F(CellTableWindowTest, TheCloseBoxAsksAsCancelDoesAndDropsTheChangesOnYes) {
    // Known values are written and saved before a window opens, so that dropping the edits has
    // something to return to: 6.000 for the zone and 7.000 for the speed.
    putZone(3, "5.000", "6.000");
    ASSERT_TRUE(zone->SaveToDB());
    jog->LoadFromProject()->setCell(JogColumn::Speed, 4, QStringLiteral("7.000"));
    ASSERT_TRUE(jog->SaveToDB());
    // Both flags start as false, so if IsDirty or NeedsSaving reads true after Yes, it comes from
    // the discarded edit.
    zone->setIsDirty(false);
    jog->setIsDirty(false);
    // One row per window: the value typed, how it is shown, and the value held by the project that
    // must come back. The function is kept here because the two windows are opened by different
    // calls.
    const struct {
        const char* name;
        ProjectItem* owner;
        CellTableForm* form;
        std::function<BlockMatrixGrid*()> show;
        int row;
        int col;
        const char* typed;
        const char* shown;
        const char* held;
    } windows[] = {
        {"zone", zone, zoneForm, [this] { return showZone(); }, 3, ZoneColumn::Upper, "130", "130.000",
         "6.000"},
        {"jog", jog, jogForm, [this] { return showJog(); }, 4, JogColumn::Speed, "1e3", "1000.000", "7.000"},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        // The box count starts again for each window, so the totals 1 and 2 below hold for both.
        messages.clear();
        QSignalSpy closed(KindSignals::of(w.owner), &KindSignals::closed);
        BlockMatrixGrid* grid = w.show();
        ASSERT_TRUE(grid->enterText(w.row, w.col, QLatin1String(w.typed)));
        ASSERT_TRUE(w.form->cmdApply()->isEnabled());

        messages.answer(vb::vbNo);
        // After No the window has to turn the close request down: it stays loaded and visible and
        // sends no closed signal.
        ASSERT_TRUE(CloseBox::press(w.form));
        ASSERT_EQ(messages.boxes().size(), 1);
        EXPECT_EQ(s(messages.boxes()[0].text),
                  "Modified values will be lost if changes are cancelled!\rDo you wish to discard changes?");
        EXPECT_EQ(messages.boxes()[0].style, vb::vbYesNo | vb::vbQuestion);
        EXPECT_TRUE(w.form->isLoaded());
        EXPECT_TRUE(w.form->isVisible());
        EXPECT_EQ(closed.count(), 0);
        EXPECT_EQ(s(grid->cellText(w.row, w.col)), w.shown);
        EXPECT_TRUE(w.form->cmdApply()->isEnabled());

        messages.answer(vb::vbYes);
        ASSERT_TRUE(CloseBox::press(w.form));
        EXPECT_EQ(messages.boxes().size(), 2);
        EXPECT_FALSE(w.form->isLoaded());
        EXPECT_EQ(closed.count(), 1);
        EXPECT_FALSE(w.owner->IsDirty());
        EXPECT_FALSE(w.owner->NeedsSaving());

        // Opening again shows whether the matrix was really read back: the grid has to show the
        // held value, not the typed one.
        grid = w.show();
        EXPECT_EQ(s(grid->cellText(w.row, w.col)), w.held);
        EXPECT_FALSE(w.form->cmdApply()->isEnabled());
        EXPECT_FALSE(w.form->NotCommitted());

        // Nothing pending: the close box closes without a question, and what the window showed
        // without it being a change (one limit of a zone) goes too.
        if (w.form == zoneForm) {
            ASSERT_TRUE(grid->enterText(6, ZoneColumn::Lower, QStringLiteral("9")));
        }
        ASSERT_TRUE(CloseBox::press(w.form));
        // Still the two boxes from before, so this close asked nothing.
        EXPECT_EQ(messages.boxes().size(), 2);
        EXPECT_FALSE(w.form->isLoaded());
        if (w.form == zoneForm) {
            EXPECT_EQ(s(zoneCell(ZoneColumn::Lower, 6)), "");
        }
    }
}

TEST_F(CellTableWindowTest, AfterAnUploadApplyIsOfferedButNothingIsSaved) {
    showJog();
    // The value is put into the matrix directly, as if it had come from the device, with no typing
    // in the window.
    jog->LoadFromProject()->setCell(JogColumn::Speed, 1, QStringLiteral("4.000"));
    jogForm->PostUpload();
    // The window has something to commit but is not dirty, and the row is not marked for download.
    EXPECT_EQ(s(jogFlags(1)), "dirty=0 notCommitted=1 apply=1 mark=0");
    // No RefreshGrid was called here, so PostUpload itself redraws the grid.
    EXPECT_EQ(s(jogForm->vsFG()->cellText(1, JogColumn::Speed)), "4.000");
    QSignalSpy applied(KindSignals::of(jog), &KindSignals::applied);
    jogForm->cmdApply()->click();
    // Apply withdraws its offer without a signal, and the record stays null: with the window not
    // dirty there is nothing to write.
    EXPECT_EQ(applied.count(), 0);
    EXPECT_FALSE(jogForm->cmdApply()->isEnabled());
    EXPECT_EQ(s(stored("tblJog", 0, "Speed")), "<null>");
    jogForm->PostUpload();
    // Ends the offer in the other way, without a click on Apply.
    jogForm->PostUploadCommitted();
    EXPECT_FALSE(jogForm->cmdApply()->isEnabled());
}

TEST_F(CellTableWindowTest, EachWindowKeepsItsWidthAndHeightLimitsAndShowsUnitsPicturesAndHelp) {
    const struct {
        CellTableForm* frm;
        int maximumHeight;
        QStringList captions;
        int dirtyColumn;
        int pictureColumn;
        const char* topic;
    } windows[] = {
        {zoneForm,
         9480,
         {"ID", "Lower (mm)", "Upper (mm)", "P4", "P3", "P2", "P1", "P0"},
         ZoneColumn::Dirty,
         ZoneColumn::P0,
         "/topic9.html"},
        {jogForm,
         5640,
         {"ID", "Speed (mm/sec)", "J3", "J2", "J1", "J0"},
         JogColumn::Dirty,
         JogColumn::J0,
         "/topic8.html"},
    };
    // A picture column holds its state as text in the matrix. Matrix row 1 is model row 0, where
    // the loop reads it back.
    zone->LoadFromProject()->setCell(ZoneColumn::P0, 1, QStringLiteral("Inactive"));
    jog->LoadFromProject()->setCell(JogColumn::J0, 1, QStringLiteral("Inactive"));
    for (const auto& w : windows) {
        ASSERT_TRUE(w.frm->Show());
        BlockMatrixGrid* grid = w.frm->vsFG();
        // Equal minimum and maximum fix the width; the next check gives its lower bound, 5550 / 15
        // = 370.
        EXPECT_EQ(w.frm->minimumWidth(), w.frm->maximumWidth());
        EXPECT_GE(w.frm->width(), (5670 - 120) / 15);
        // A height of 10 is far too small and is raised to 1890 / 15 = 126. The 5000 further down
        // is cut to 605 for zones and 349 for jog speeds.
        w.frm->resize(w.frm->width(), 10);
        EXPECT_EQ(w.frm->height(), (2295 - 405) / 15);
        w.frm->resize(w.frm->width(), 5000);
        EXPECT_EQ(w.frm->height(), (w.maximumHeight - 405) / 15);

        QHeaderView* header = grid->horizontalHeader();
        for (int col = 0; col < w.captions.size(); ++col) {
            EXPECT_EQ(grid->model()->headerData(col, Qt::Horizontal).toString(), w.captions[col]);
            // The captions contain the unit, so the columns have to be wide enough for the text as
            // shown now.
            EXPECT_GE(grid->columnWidth(col), header->fontMetrics().horizontalAdvance(w.captions[col]))
                << col;
        }
        // The ID column counts device rows from 0; the download mark cannot be read.
        EXPECT_EQ(s(grid->model()->index(0, 0).data().toString()), "0");
        const QModelIndex mark = grid->model()->index(0, w.dirtyColumn);
        // The mark is kept in a grid column but drawn in the colour of its background, and the
        // next line checks that it cannot be edited.
        EXPECT_EQ(mark.data(Qt::ForegroundRole), mark.data(Qt::BackgroundRole));
        EXPECT_FALSE(grid->model()->flags(mark) & Qt::ItemIsEditable);
        // Everything sits inside the window.
        for (QWidget* control :
             {static_cast<QWidget*>(w.frm->cmdHelp()), static_cast<QWidget*>(w.frm->cmdOK())}) {
            // A button's own position is relative to its parent, so it is mapped to the window
            // before being compared with the window's size.
            const QRect r(control->mapTo(w.frm, QPoint(0, 0)), control->size());
            EXPECT_LE(r.right(), w.frm->width());
            EXPECT_LE(r.bottom(), w.frm->height());
        }
        EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, w.pictureColumn)) & Qt::ItemIsEditable);
        EXPECT_EQ(s(grid->model()->index(0, w.pictureColumn).data().toString()), "Inactive");

        w.frm->cmdHelp()->click();
        // Fatal, because last() on an empty list is not allowed.
        ASSERT_FALSE(UtilityFixture::openedUrls().isEmpty());
        EXPECT_TRUE(UtilityFixture::openedUrls().last().path().endsWith(QLatin1String(w.topic)));
    }
    EXPECT_NE(CellTableForm::activePicture().toImage(), CellTableForm::inactivePicture().toImage());

    project->setDistanceUnits(QStringLiteral("inch"));
    // A change of unit in the project reaches the headings through this call.
    zone->UpdateUnitsDisplayed();
    EXPECT_EQ(s(zoneForm->vsFG()->model()->headerData(2, Qt::Horizontal).toString()), "Upper (inch)");
}

TEST_F(CellTableWindowTest, OkEntersTheValueStillInTheEditorAndARefusedOneKeepsTheWindow) {
    BlockMatrixGrid* grid = showJog();
    grid->setFocus();
    // Moves away and back so that the editor on row 1 is opened by a real change of cell.
    grid->setCurrentCell(2, JogColumn::Speed);
    grid->setCurrentCell(1, JogColumn::Speed);
    QLineEdit* editor = openEditor(grid);
    ASSERT_NE(editor, nullptr);
    // 0.001 × 60 is 0.06, less than one count, so the text is refused when OK tries to enter it.
    editor->setText(QStringLiteral("0.001"));
    messages.answer(vb::vbOK);
    jogForm->cmdOK()->click();
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_TRUE(messages.boxes()[0].text.startsWith(QLatin1String("0.001 is out of range!")));
    EXPECT_TRUE(jogForm->isLoaded());

    // After the refusal the cursor leaves and returns, to get a newly opened editor; the old
    // pointer must not be used again.
    grid->setCurrentCell(2, JogColumn::Speed);
    grid->setCurrentCell(1, JogColumn::Speed);
    editor = openEditor(grid);
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("2"));
    QSignalSpy applied(KindSignals::of(jog), &KindSignals::applied);
    jogForm->cmdOK()->click();
    // One signal from the second OK: the editor's text was entered first, then applied, and the
    // window closed after that.
    EXPECT_EQ(applied.count(), 1);
    EXPECT_FALSE(jogForm->isLoaded());
    EXPECT_EQ(s(stored("tblJog", 0, "Speed")), "2.000");
}
