/*
 * Runs the project report on a sample project and checks the finished document: which pages come
 * out, which texts stand on them, and whether the texts fit. Most tests hand a list of section
 * slots to the fixture's run() and read the result back with titlePages, rowsOf, headingsOn and
 * textsOn. The SectionReports tests skip the main report and drive one section directly, first
 * ActiveReport_ReportStart with a context, then Detail_Format until it returns false. The report's
 * clock is static, so the ProjectReport fixture sets it before a test and clears it afterwards.
 */
#include "ReportFixture.h"
#include "support/DetachedSession.h"

#include "reports/SectionReport.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <gtest/gtest.h>

using namespace ReportFixture;

namespace {

// The position in this list is the section's slot number: slot 0 is communications, slot 8 the
// index table, slot 10 the zone table. It is also the order in which the sections must follow each
// other in print, so a new section has to be entered at its own slot.
const QStringList kAllSections = {"rptPL2Communications",
                                  "rptPL2MechanicalSystem",
                                  "rptPL2Params",
                                  "rptPL2Tuning",
                                  "rptPL2Interface",
                                  "rptPL2FlexibleIO",
                                  "rptPL2OverTravel",
                                  "rptPL2Homing",
                                  "rptPL2Index",
                                  "rptPL2Jog",
                                  "rptPL2Zone"};

// Selects the full report, slots 0 to 10, one for each entry of kAllSections.
QList<int> allSlots() {
    QList<int> s;
    for (int k = 0; k < 11; ++k)
        s << k;
    return s;
}

// GoogleTest builds a new fixture for each test, so a test may change the units or tables of its
// sample without touching the next one.
class ProjectReport : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed time makes the printed date and time predictable; the first test compares them
        // on each page.
        rptPL2Main::setClock([] { return QDateTime(QDate(2026, 3, 4), QTime(15, 7, 9)); });
    }
    // The clock belongs to the class and not to a report object, so it would outlive the test if
    // it were not reset here.
    void TearDown() override { rptPL2Main::setClock({}); }
    SampleProject sample;
};

} // namespace

// Prints all eleven sections and checks the page breaks between them, then the header and footer
// texts of each page.
TEST_F(ProjectReport, EverySectionInCategoryOrderEachAfterTheFirstOnANewPage) {
    const ReportDocument doc = run(sample.project, allSlots());
    const QMap<QString, int> pages = titlePages(doc);
    ASSERT_EQ(pages.size(), 11);
    EXPECT_EQ(pages.value("rptPL2Communications"), 0);
    // Starts below the first page index, so that the first section passes the "greater than" check
    // on page 0.
    int previous = -1;
    for (const QString& section : kAllSections) {
        SCOPED_TRACE(section.toStdString());
        // A new page for each, in category order, and no other section's title on it.
        EXPECT_GT(pages.value(section), previous);
        // Iterating a QMap yields its values, here page numbers. A count of one means that this
        // section's title shares its page with no other title.
        EXPECT_EQ(std::count(pages.begin(), pages.end(), pages.value(section)), 1);
        previous = pages.value(section);
    }
    // The expected total is taken from the finished document, so "of m" must show the final page
    // count even on page 1, which is laid out before the later pages exist.
    const QString m = QString::number(doc.pages.size());
    // Expected texts go through the same system locale as the machine running the test, so the
    // check doesn't depend on one language's date format.
    const QString date = QLocale::system().toString(QDate(2026, 3, 4), QLocale::LongFormat);
    const QString time = QLocale::system().toString(QTime(15, 7, 9), QLocale::LongFormat);
    for (int p = 0; p < doc.pages.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(textsOn(doc, p, "projectName"), QStringList{sample.t.file});
        EXPECT_EQ(textsOn(doc, p, "txtPageNumber"), QStringList{QStringLiteral("Page %1").arg(p + 1)});
        EXPECT_EQ(textsOn(doc, p, "txtPageCount"), QStringList{QStringLiteral("of ") + m});
        EXPECT_EQ(textsOn(doc, p, "dateText"), QStringList{date});
        EXPECT_EQ(textsOn(doc, p, "timeText"), QStringList{time});
    }
    // The project is held for the run only.
    rptPL2Main report;
    report.setProject(&sample.project);
    report.setPrintCount(11);
    report.setPrintReportItems(QList<bool>(11, true));
    report.Run(kLetter);
    // After Run the report must have let go of the project, although setProject was called before
    // it and the report object still lives.
    EXPECT_TRUE(report.currProj.isNull());
}

// Checks what choosing sections does to the controls of the detail band. In the full layout slot k
// stands at 90 + 450 * k, so slot 8 is at 3690. The first chosen control moves up to 90 and starts
// no new page; later ones keep their place and do. Choosing 2 and 8 therefore gives tops 90 and
// 3690.
TEST_F(ProjectReport, TheFirstChosenSectionMovesUpAndStartsThePage) {
    struct Case {
        QList<int> chosen;
        QStringList controls; // the detail band after the start
        QList<int> tops;
        QList<bool> newPage;
    };
    const Case cases[] = {
        {{10}, {"srptZone"}, {90}, {false}},
        {{2, 8}, {"srptParams", "srptIndex"}, {90, 3690}, {false, true}},
        {allSlots(),
         {"srptCommunications", "srptMechanicalSystem", "srptParams", "srptTuning", "srptInterface",
          "srptFlexibleIO", "srptOverTravel", "srptHoming", "srptIndex", "srptJog", "srptZone"},
         {90, 540, 990, 1440, 1890, 2340, 2790, 3240, 3690, 4140, 4590},
         {false, true, true, true, true, true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controls.join(' ').toStdString());
        rptPL2Main report;
        // Before the run the controls of all eleven slots are there; the run leaves only the
        // chosen ones, which the comparison of names below relies on.
        EXPECT_EQ(report.Controls().size(), 11);
        report.setProject(&sample.project);
        report.setPrintCount(11);
        // One flag per slot, the index being the slot number. The print count stays 11 however few
        // flags are set.
        QList<bool> items(11, false);
        for (int k : c.chosen)
            items[k] = true;
        report.setPrintReportItems(items);
        const ReportDocument doc = report.Run(kLetter);
        QStringList names;
        QList<int> tops;
        QList<bool> newPage;
        for (const rptPL2Main::Control* control : report.Controls()) {
            names << control->name;
            tops << control->top;
            newPage << control->report->NewPage();
        }
        EXPECT_EQ(names, c.controls);
        EXPECT_EQ(tops, c.tops);
        EXPECT_EQ(newPage, c.newPage);
        // The first section's title is the first thing below the page header of page 1.
        const QString first = report.Controls().first()->report->Name();
        // The default of -1 keeps a missing title from passing as page 0.
        EXPECT_EQ(titlePages(doc).value(first, -1), 0);
        // Label2 is the name of a section's title text. Its top must equal the top margin plus the
        // page header plus the control's own 90, so nothing of the skipped sections leaves a gap
        // above it.
        for (const ReportText& t : doc.pages[0].texts)
            if (t.name == QLatin1String("Label2") && t.section == first) {
                EXPECT_EQ(t.rect.top(), rptPL2Main::TopMargin + rptPL2Main::PageHeaderHeight + 90);
            }
    }
}

// Checks the row counts and the first and last rows of the long tables, which shows that no row is
// lost at a page break. Row numbers print from 0, so 128 index rows end at "127", 16 jog rows at
// "15" and 32 zone rows at "31".
TEST_F(ProjectReport, TablesPrintEveryRowWithTheirUnitHeadings) {
    const ReportDocument doc = run(sample.project, {0, 8, 9, 10});
    const QMap<QString, int> pages = titlePages(doc);

    EXPECT_EQ(
        rowsOf(doc, "rptPL2Communications"),
        (QList<QStringList>{{"Echo", "Yes"}, {"Baud Rate", "19200"}, {"COM Port", "1"}, {"Axis", "3"}}));
    EXPECT_EQ(headingsOn(doc, pages.value("rptPL2Communications"), "rptPL2Communications"),
              (QStringList{"Description", "Value"}));

    const QList<QStringList> index = rowsOf(doc, "rptPL2Index");
    // The size is asserted first because first() and last() need a list that isn't empty.
    ASSERT_EQ(index.size(), 128);
    EXPECT_EQ(index.first().mid(0, 3), (QStringList{"0", "Start", "12.500"}));
    EXPECT_EQ(index.last().first(), "127");
    EXPECT_EQ(index.last().last(), "End");
    EXPECT_EQ(headingsOn(doc, pages.value("rptPL2Index"), "rptPL2Index"),
              (QStringList{"Step", "Label", "Position(deg)", "Speed(deg/min)", "RDST(deg)", "RSPD(deg/min)",
                           "POut", "Event", "Loop", "Next"}));

    const QList<QStringList> jog = rowsOf(doc, "rptPL2Jog");
    ASSERT_EQ(jog.size(), 16);
    EXPECT_EQ(jog.last(), (QStringList{"15", "7.000"}));
    EXPECT_EQ(headingsOn(doc, pages.value("rptPL2Jog"), "rptPL2Jog"),
              (QStringList{"Row ID", "Speed (deg/min)"}));

    const QList<QStringList> zone = rowsOf(doc, "rptPL2Zone");
    ASSERT_EQ(zone.size(), 32);
    EXPECT_EQ(zone.last().first(), "31");
    EXPECT_EQ(zone.last().last(), "3.250");
    EXPECT_EQ(headingsOn(doc, pages.value("rptPL2Zone"), "rptPL2Zone"),
              (QStringList{"Row ID", "Lower Limit (deg)", "Upper Limit (deg)"}));
}

// Seconds are shortened to fit the column; minutes keep their unit whole, as "in/m" would read as
// per metre.
TEST_F(ProjectReport, TheIndexTableHeadsItsSpeedsInTheProjectsUnit) {
    const struct {
        const char* units;
        const char* speed;
        const char* rspd;
    } cases[] = {{"mm/sec", "Speed(mm/s)", "RSPD(mm/s)"},
                 {"in/sec", "Speed(in/s)", "RSPD(in/s)"},
                 {"in/min", "Speed(in/min)", "RSPD(in/min)"},
                 {"mm/min", "Speed(mm/min)", "RSPD(mm/min)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        // The same sample is used for all four units; each run starts a new report, so the
        // headings must follow the unit set just before it.
        sample.project.setSpeedUnits(QLatin1String(c.units));
        const ReportDocument doc = run(sample.project, {8});
        const QStringList headings = headingsOn(doc, titlePages(doc).value("rptPL2Index"), "rptPL2Index");
        // Headings 3 and 5 are the two speed columns of the index table, counted from 0. "mm/sec"
        // must come out as "mm/s" in both, while "mm/min" stays as it is.
        EXPECT_EQ(headings.value(3), QLatin1String(c.speed));
        EXPECT_EQ(headings.value(5), QLatin1String(c.rspd));
    }
}

TEST_F(ProjectReport, ALongSectionRepeatsItsHeadingsOnEveryFollowingPage) {
    const ReportDocument doc = run(sample.project, {8});
    // At least three pages are needed, so that the loop sees a middle page as well as the first
    // and the last.
    ASSERT_GT(doc.pages.size(), 2);
    for (int p = 0; p < doc.pages.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(headingsOn(doc, p, "rptPL2Index").value(3), "Speed(deg/min)");
        // Nothing prints into the footer band.
        const int footerTop = kLetter.height() - rptPL2Main::BottomMargin - rptPL2Main::PageFooterHeight;
        // Only texts that belong to a section are held to this limit; those without a section name
        // are skipped.
        for (const ReportText& t : doc.pages[p].texts)
            if (!t.section.isEmpty()) {
                EXPECT_LE(t.rect.bottom(), footerTop);
            }
    }
    // The title prints once, on the first page, whereas the column headings checked above come
    // back on each page.
    EXPECT_EQ(textsOn(doc, 0, "Label2"), QStringList{"Index Table"});
    EXPECT_TRUE(textsOn(doc, 1, "Label2").isEmpty());
}

// The parameter tables must show the project's own units, here mm, mm/sec and mm/sec^2, while
// fixed units such as Hz and ms pass through unchanged. The interface and flexible I/O sections
// have no unit column, so their rows hold three cells and not four.
TEST_F(ProjectReport, ParameterSectionsNameTheProjectUnitsAndTuningKeepsItsRows) {
    sample.setUnits("mm", "mm/sec", "mm/sec^2");
    const ReportDocument doc = run(sample.project, {2, 3, 4, 5, 6, 7});
    EXPECT_EQ(rowsOf(doc, "rptPL2Params"), (QList<QStringList>{
                                               {"Pn000", "Function Selection", "0", ""},
                                               {"Pn100", "Speed Loop Gain", "40.0", "Hz"},
                                               {"Pn81B", "Forward Software Limit", "100.000", "mm"},
                                               {"Pn101", "Speed Loop Integral Time", "20.00", "ms"},
                                               {"Pn820", "Feed Speed", "10.000", "mm/sec"},
                                               {"Pn409", "Torque Filter", "100", "Hz"},
                                               {"Pn821", "Acceleration", "5.000", "mm/sec^2"},
                                           }));
    // The tuning rows in the editor's order, their unit cells as the editor holds them.
    EXPECT_EQ(rowsOf(doc, "rptPL2Tuning"),
              (QList<QStringList>{{"Pn100", "Speed Loop Gain", "40.0", "Hz"},
                                  {"Pn101", "Speed Loop Integral Time", "20.00", "ms"},
                                  {"Pn409", "Torque Filter", "100", "Hz"}}));
    EXPECT_EQ(rowsOf(doc, "rptPL2Interface"),
              (QList<QStringList>{{"Pn800", "Serial Settings", "RS422"}, {"Pn801", "Baud Rate", "19200"}}));
    EXPECT_EQ(rowsOf(doc, "rptPL2FlexibleIO"), (QList<QStringList>{{"Pn80A", "Input 1", "START"}}));
    EXPECT_EQ(rowsOf(doc, "rptPL2OverTravel"),
              (QList<QStringList>{{"Pn81B", "Forward Software Limit", "100.000", "mm"}}));
    EXPECT_EQ(rowsOf(doc, "rptPL2Homing"),
              (QList<QStringList>{{"Pn81E", "Homing Speed", "2.000", "mm/sec"}}));
    const QMap<QString, int> pages = titlePages(doc);
    EXPECT_EQ(headingsOn(doc, pages.value("rptPL2Params"), "rptPL2Params"),
              (QStringList{"Number", "Description", "Value", "Units"}));
    EXPECT_EQ(headingsOn(doc, pages.value("rptPL2Interface"), "rptPL2Interface"),
              (QStringList{"Number", "Description", "Value"}));
}

// The tuning section takes its rows from the parameter editor's table. That table is replaced here
// by a single row, Pn000, which isn't a tuning row, so nothing is left to print below the four
// headings.
TEST_F(ProjectReport, AnEditorWithoutTuningRowsGivesTitleAndHeadingsOnly) {
    *Children(sample.project).editor->LoadFromProject() =
        parameterRows({{"Pn000", "Function Selection", "0", ""}});
    const ReportDocument doc = run(sample.project, {3});
    EXPECT_EQ(textsOn(doc, 0, "Label2"), QStringList{"Gain Tuning Parameters"});
    EXPECT_EQ(headingsOn(doc, 0, "rptPL2Tuning").size(), 4);
    EXPECT_TRUE(rowsOf(doc, "rptPL2Tuning").isEmpty());
}

// The system type and encoder rows come first and show a name or a count in place of the stored
// index. A number from the list below may be absent for two reasons: its row is left out, or its
// row prints with an empty number cell, as the first two do.
TEST_F(ProjectReport, MechanicalSystemPrintsTypeAndEncoderFirstAndLeavesStoredRowsOut) {
    const ReportDocument doc = run(sample.project, {1});
    const QList<QStringList> rows = rowsOf(doc, "rptPL2MechanicalSystem");
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows[0].mid(0, 3), (QStringList{"", "System", "Rotary Table"}));
    EXPECT_EQ(rows[1].mid(0, 3), (QStringList{"", "Encoder Count", "16384"}));
    QStringList numbers;
    for (const QStringList& r : rows)
        numbers << r[0];
    for (const char* pn : {"Pn829", "Pn82A", "Pn82E", "Pn82F", "Pn830", "Pn82B", "Pn82C", "Pn82D", "Pn82E.0",
                           "Pn82E.1", "Pn82E.2", "Pn82E.3", "Pn82F.0"})
        EXPECT_FALSE(numbers.contains(QLatin1String(pn))) << pn;
    // Every source row but the five stored-only ones prints once.
    const BlockMatrix source = sample.project.MechanicalSystem()->GetBlockMatrix();
    // Ties the printed rows to the source table, so a row lost or printed twice by the move to the
    // top shows up even if its number cell is blank.
    EXPECT_EQ(rows.size(), source.Rows() - 5);
    EXPECT_EQ(textsOn(doc, 0, "Label2"), QStringList{"Mechanical System Settings"});
}

// Covers the translation of the two index cells. Index 2 names the encoder 32768 and index 1 names
// 16384; blanks around a number are ignored, so " 4 " still reads as 4. A cell that isn't a number
// prints empty, but an encoder number outside the list prints 2048.
TEST_F(ProjectReport, MechanicalIndexCellsThatAreNoKnownIndexPrintNoValue) {
    struct Case {
        const char* system;
        const char* encoder;
        const char* systemText;
        const char* encoderText;
    };
    const Case cases[] = {
        {"0", "2", "Leadscrew", "32768"},
        {"7", "9", "", "2048"}, // outside the lists: no type, the basic encoder
        {"", "x", "", ""},      // damaged cells name nothing
        {" 4 ", "1", "Other", "16384"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.systemText);
        BlockMatrix& mech = sample.t.table();
        // Matrix rows count from 1. Both cells are rewritten for each case, so nothing of the
        // previous case remains in the shared sample table.
        for (int r = 1; r <= mech.Rows(); ++r) {
            if (mech.cell(ParameterColumn::Pn, r) == QLatin1String("Pn82E.2"))
                mech.setCell(ParameterColumn::Value, r, QLatin1String(c.system));
            if (mech.cell(ParameterColumn::Pn, r) == QLatin1String("Pn82E.3"))
                mech.setCell(ParameterColumn::Value, r, QLatin1String(c.encoder));
        }
        const QList<QStringList> rows = rowsOf(run(sample.project, {1}), "rptPL2MechanicalSystem");
        ASSERT_GE(rows.size(), 2);
        EXPECT_EQ(rows[0].value(2), QLatin1String(c.systemText));
        EXPECT_EQ(rows[1].value(2), QLatin1String(c.encoderText));
    }
}

// The source puts "SYSTEM" last and in capitals, yet it must print first, with "Encoder Count"
// second. The checksum row is dropped, the gear ratio loses only its number, and Pn900 keeps its
// number while its DISTANCE unit becomes the project's "inch".
TEST(SectionReports, MechanicalRowsMoveToTheTopByDescriptionInAnyCase) {
    CallLog log;
    clsPL2Project project(detachedSession(), doublesFactory(log), QStringLiteral("za"));
    project.setDistanceUnits(QStringLiteral("inch"));
    // The cast relies on doublesFactory having made the project's children, which gives access to
    // the double's table for filling.
    auto* mech = static_cast<MechanicalSystemDouble*>(project.MechanicalSystem());
    *mech->LoadFromProject() = parameterRows({{"Pn829", "Checksum", "1234", ""},
                                              {"Pn82B", "Gear Ratio", "2", ""},
                                              {"Pn900", "Stroke", "5", "DISTANCE"},
                                              {"Pn82E.3", "Encoder Count", "2", ""},
                                              {"Pn82E.2", "SYSTEM", "1", ""}});
    auto section = makeSectionReport(1);
    ReportContext context;
    context.project = &project;
    section->ActiveReport_ReportStart(context);
    QList<QStringList> rows;
    QStringList cells;
    // Each successful call delivers one row in cells; false means that the rows are used up and
    // cells must not be added.
    while (section->Detail_Format(cells))
        rows << cells;
    EXPECT_EQ(rows, (QList<QStringList>{{"", "SYSTEM", "Tangential/Belt Drive", ""},
                                        {"", "Encoder Count", "32768", ""},
                                        {"", "Gear Ratio", "2", ""},
                                        {"Pn900", "Stroke", "5", "inch"}}));
}

// Language 1 switches the listed fields to the Symbol font; languages 2 and 3 leave them in Arial.
// Which fields switch differs by section: both in slot 0, none in slot 9.
TEST(SectionReports, LanguageOnePrintsValueFieldsInSymbol) {
    CallLog log;
    clsPL2Project project(detachedSession(), doublesFactory(log), QStringLiteral("za"));
    struct Case {
        int slot;
        QStringList symbolFields;
        QStringList arialFields;
    };
    const Case cases[] = {
        {2, {"Field2", "Field3", "Field4"}, {"Field1"}},
        {4, {"Field2", "Field3"}, {"Field1"}},
        {8, {"Field2", "Field10"}, {"Field1", "Field3", "Field4"}},
        {9, {}, {"Field1", "Field2"}},
        {0, {"Field1", "Field2"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        for (int language : {1, 2, 3}) {
            // The fonts are checked after ActiveReport_ReportStart, so each language gets a
            // section of its own that carries nothing over from the one before.
            auto section = makeSectionReport(c.slot);
            ReportContext context;
            context.project = &project;
            context.language = language;
            section->ActiveReport_ReportStart(context);
            for (const QString& f : c.symbolFields)
                EXPECT_EQ(section->FieldFont(f), language == 1 ? "Symbol" : "Arial") << f.toStdString();
            for (const QString& f : c.arialFields)
                EXPECT_EQ(section->FieldFont(f), "Arial") << f.toStdString();
        }
    }
}

// A project whose factory supplies no children must still let the sections start, with no rows to
// deliver.
TEST(SectionReports, ShortSpeedUnitsAndAbsentChildrenPrintEmpty) {
    CallLog log;
    ProjectChildFactory none;
    clsPL2Project project(detachedSession(), none, QStringLiteral("za"));
    project.setSpeedUnits(QStringLiteral("m"));
    project.setDistanceUnits(QStringLiteral("mm"));
    for (int slot = 1; slot <= 10; ++slot) {
        SCOPED_TRACE(slot);
        auto section = makeSectionReport(slot);
        ReportContext context;
        context.project = &project;
        section->ActiveReport_ReportStart(context);
        QStringList cells;
        EXPECT_FALSE(section->Detail_Format(cells));
        // The index table builds its captions even without data. A unit as short as "m" has
        // nothing left after shortening, hence "Speed()", while the distance unit goes in whole.
        if (slot == 8) {
            EXPECT_EQ(section->Columns()[3].caption, "Speed()");
            EXPECT_EQ(section->Columns()[2].caption, "Position(mm)");
        }
    }
}

// Fills the tables with very long entries and measures each clipped text in the font the painter
// would use. A wider column text, a narrower column or a changed font size shows up here first.
TEST_F(ProjectReport, EveryTextOfAFilledProjectFitsItsColumnInArialsWidths) {
    sample.setUnits("mm", "mm/sec", "mm/sec^2");
    Children c(sample.project);
    *c.interfaceGroup->LoadFromProject() = parameterRows(
        {{"Pn800", "Communication Protocol", "RS422 + Echoback (RS232 + RS422 Multi-Drop Network)", ""},
         {"Pn801", "Baud Rate Selection For The Serial Communication Port", "38400", ""}});
    // A reference to the project's own table, so the run below prints these cells; a copy would
    // leave the report unchanged.
    BlockMatrix& index = *sample.project.Position()->LoadFromProject();
    for (int r = 1; r <= index.Rows(); ++r) {
        index.setCell(IndexColumn::Label, r, QStringLiteral("Label %1 of the step").arg(r));
        index.setCell(IndexColumn::Position, r, QStringLiteral("I+-2147483.647"));
        index.setCell(IndexColumn::Speed, r, QStringLiteral("99999.999"));
        index.setCell(IndexColumn::RDST, r, QStringLiteral("-2147483.647"));
        index.setCell(IndexColumn::RSPD, r, QStringLiteral("99999.999"));
        index.setCell(IndexColumn::POut, r, QStringLiteral("NNNNN"));
        index.setCell(IndexColumn::Event, r, QStringLiteral("T65535"));
        index.setCell(IndexColumn::Loop, r, QStringLiteral("65535"));
        index.setCell(IndexColumn::Next, r, QStringLiteral("127"));
    }
    const ReportDocument doc = run(sample.project, allSlots());
    ASSERT_EQ(titlePages(doc).size(), 11);

    int checked = 0;
    for (int p = 0; p < doc.pages.size(); ++p) {
        for (const ReportText& t : doc.pages[p].texts) {
            SCOPED_TRACE(
                QStringLiteral("page %1 %2 %3 \"%4\"").arg(p).arg(t.section, t.name, t.text).toStdString());
            // The painter chooses this font for the text and may make it smaller than the design
            // size to fit the column.
            const QFont font = ReportPainter::textFont(t);
            if (t.fontName == QLatin1String("Arial")) {
                // Liberation Sans has the same character widths as Arial, so the measurements hold
                // for Arial too. With another substitute font they would prove nothing.
                EXPECT_EQ(QFontInfo(font).family(), "Liberation Sans");
            }
            // Texts that aren't clipped may run past their area, so their width has no limit to
            // check.
            if (!t.clip)
                continue;
            EXPECT_LE(QFontMetricsF(font).horizontalAdvance(t.text), ReportPainter::textArea(t).width());
            // A text that fits keeps its design size.
            QFont design = font;
            // Twenty units make one point, so a 10-point text has a design height of 200.
            design.setPixelSize(qRound(t.pointSize * 20));
            // Guards against needless shrinking: where the design size already fits, the painter's
            // font must have exactly that size.
            if (QFontMetricsF(design).horizontalAdvance(t.text) <= ReportPainter::textArea(t).width()) {
                EXPECT_EQ(font.pixelSize(), design.pixelSize());
            }
            ++checked;
        }
    }
    // Makes sure the loop measured something. The index table alone has 128 rows of 10 cells, and
    // the headings and other sections come on top.
    EXPECT_GT(checked, 128 * 10);

    // "Page n" and "of m" stand a blank apart.
    const ReportPage& last = doc.pages.last();
    // Finds a text by name on the last page. The name has to be there, since the search result is
    // used directly.
    const auto field = [&](const char* name) {
        return *std::find_if(last.texts.begin(), last.texts.end(),
                             [&](const ReportText& t) { return t.name == QLatin1String(name); });
    };
    const ReportText number = field("txtPageNumber");
    const ReportText count = field("txtPageCount");
    // With right alignment the number ends at the right edge of its area, so the distance from
    // there to the count's area can stand for the gap the reader sees.
    EXPECT_TRUE(number.alignment & Qt::AlignRight);
    EXPECT_GE(ReportPainter::textArea(count).left() - ReportPainter::textArea(number).right(),
              QFontMetricsF(ReportPainter::textFont(number)).horizontalAdvance(QLatin1Char(' ')));
}
