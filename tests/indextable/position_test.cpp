/*
 * Checks the position table from number conversion through storage to its window. Cells hold text
 * in user units; a saved record holds that text beside controller fields in whole counts. The
 * storage tests fill rows or records, run one table operation, then compare cells, records and
 * flags. Grid rows start at 1 while record indexes and step numbers start at 0, so row 5 is record
 * 4. The window tests emit events from the window and check what the table saves, restores or
 * marks as dirty.
 */
#include "indextable/IndexConversions.h"
#include "indextable/PositionFixture.h"
#include "support/KindSignals.h"

#include "../utility/LocaleCases.h"

#include <QSignalSpy>

namespace {
// Makes comparisons with char literals compare contents and failures print readable text. A null
// and an empty QString both come out as "".
std::string s(const QString& text) {
    return text.toStdString();
}

// One value per column from Label to Next, in column order. The "-" in the RDST column counts as
// filled, so the step is complete.
const QStringList kCompleteStep = {
    QStringLiteral("Start"), QStringLiteral("A+12.500"), QStringLiteral("10.000"),
    QStringLiteral("-"),     QStringLiteral("1.000"),    QStringLiteral("AZ:NN"),
    QStringLiteral("IT100"), QStringLiteral("3"),        QStringLiteral("END")};
} // namespace

// ---- conversions ------------------------------------------------------------------------------------

class IndexConversionsTest : public UtilityTest {};

// With factor 1000, 12.5 gives 12500 counts. Distances outside ±99999999 counts and speeds outside
// 1 to 99999999 are pulled to the limit, which sets the clamped flag and rewrites the user text
// from the limited count: speed 0 becomes 1 count, and 1 / 60 is written back as 0.017.
TEST_F(IndexConversionsTest, UserTextsToCounts) {
    struct Case {
        qint16 resolution;
        double distanceFactor, speedFactor;
        UnitKind kind;
        const char* user;
        const char* counts;
        const char* rewritten; ///< the user text afterwards
        bool clamped;
    };
    // Halves round to the even count: 2.5 gives 2 but 3.5 gives 4. Text that is no number gives
    // "-" and is neither rewritten nor reported as clamped. The limit itself is still in range, so
    // -99999.999 converts without clamping.
    const Case cases[] = {
        {3, 1000, 60, UnitKind::Distance, "12.5", "12500", "12.5", false},
        {3, 1000, 60, UnitKind::Distance, "100000", "99999999", "99999.999", true},
        {3, 1000, 60, UnitKind::Distance, "-100000", "-99999999", "-99999.999", true},
        {3, 1000, 60, UnitKind::Distance, "-99999.999", "-99999999", "-99999.999", false},
        {3, 1000, 60, UnitKind::Speed, "10.000", "600", "10.000", false},
        {3, 1000, 60, UnitKind::Speed, "0", "1", "0.017", true},
        {3, 1000, 60, UnitKind::Speed, "-5", "1", "0.017", true},
        {3, 1000, 60, UnitKind::Speed, "2000000", "99999999", "1666666.650", true},
        {0, 1, 0.001, UnitKind::Distance, "2.5", "2", "2.5", false},
        {0, 1, 0.001, UnitKind::Distance, "3.5", "4", "3.5", false},
        {0, 1, 0.001, UnitKind::Distance, "-2.5", "-2", "-2.5", false},
        {3, 1000, 60, UnitKind::Distance, "-", "-", "-", false},
        {3, 1000, 60, UnitKind::Distance, "abc", "-", "abc", false},
        {3, 1000, 60, UnitKind::Speed, "", "-", "", false},
    };
    for (const Case& c : cases) {
        IndexConversions conv(c.resolution, c.distanceFactor, c.speedFactor);
        // The conversion may rewrite the text it is given, so each case works on its own copy,
        // checked after the call.
        QString user = QLatin1String(c.user);
        EXPECT_EQ(s(conv.unitsToCounts(user, c.kind)), c.counts) << c.user;
        EXPECT_EQ(s(user), c.rewritten) << c.user;
        EXPECT_EQ(conv.clamped(), c.clamped) << c.user;
    }
}

// The way back divides by the factor and prints three decimals here: 600 / 60 gives 10.000. A plus
// sign and leading zeros are accepted, so +00012500 reads as 12.500.
TEST_F(IndexConversionsTest, CountsToUserTexts) {
    struct Case {
        UnitKind kind;
        const char* counts;
        const char* user; ///< null: not a number
    };
    const Case cases[] = {
        {UnitKind::Speed, "600", "10.000"},   {UnitKind::Distance, "99999999", "99999.999"},
        {UnitKind::Distance, "-1", "-0.001"}, {UnitKind::Distance, "+00012500", "12.500"},
        {UnitKind::Speed, "1", "0.017"},      {UnitKind::Distance, "12x", nullptr},
        {UnitKind::Distance, "", nullptr},    {UnitKind::Speed, "-", nullptr},
    };
    const IndexConversions conv(3, 1000, 60);
    for (const Case& c : cases) {
        // The preset text proves that a failed conversion returns false and leaves its output
        // untouched.
        QString user = QStringLiteral("unchanged");
        EXPECT_EQ(conv.countsToUnits(QLatin1String(c.counts), c.kind, user), c.user != nullptr) << c.counts;
        EXPECT_EQ(s(user), c.user ? c.user : "unchanged") << c.counts;
    }
}

TEST_F(IndexConversionsTest, PositionsBothWays) {
    struct Case {
        const char* cell;
        const char* device;
        const char* cellAfter;
    };
    // The prefix and sign are kept and the number behind them is converted and clamped, with the
    // cell rewritten when clamped. An unreadable number leaves the prefix followed by "-", so
    // A+abc gives A+-. A bare 12 is converted too, to 12000, while the words and the empty cell
    // pass through.
    const Case toDevice[] = {
        {"A+12.5", "A+12500", "A+12.5"},
        {"I-0.001", "I-1", "I-0.001"},
        {"I+0.000", "I+0", "I+0.000"},
        {"A+100000", "A+99999999", "A+99999.999"},
        {"A-100000", "A-99999999", "A-99999.999"},
        {"STOP", "STOP", "STOP"},
        {"+INFINITE", "+INFINITE", "+INFINITE"},
        {"-INFINITE", "-INFINITE", "-INFINITE"},
        {"-", "-", "-"},
        {"A+abc", "A+-", "A+abc"},
        {"A+", "A+-", "A+"},
        {"12", "12000", "12"},
        {"", "", ""},
    };
    IndexConversions conv(3, 1000, 60);
    for (const Case& c : toDevice) {
        QString cell = QLatin1String(c.cell);
        EXPECT_EQ(s(conv.positionToCounts(cell)), c.device) << c.cell;
        EXPECT_EQ(s(cell), c.cellAfter) << c.cell;
    }

    // The first member plays no part in this direction. A null cellAfter marks device text that
    // must be refused: A+1x returns false and leaves the cell alone.
    const Case fromDevice[] = {
        {nullptr, "A+12500", "A+12.500"},    {nullptr, "I-1", "I-0.001"}, {nullptr, "STOP", "STOP"},
        {nullptr, "+INFINITE", "+INFINITE"}, {nullptr, "-", "-"},         {nullptr, "A+1x", nullptr},
    };
    for (const Case& c : fromDevice) {
        QString cell = QStringLiteral("unchanged");
        EXPECT_EQ(conv.countsToPosition(QLatin1String(c.device), cell), c.cellAfter != nullptr) << c.device;
        EXPECT_EQ(s(cell), c.cellAfter ? c.cellAfter : "unchanged") << c.device;
    }
}

class IndexConversionsLocale : public InLocale<UtilityTest> {};

TEST_P(IndexConversionsLocale, NumbersFollowTheLocale) {
    IndexConversions conv(3, 1000, 60);
    // The typed text carries the locale's decimal sign, for example 12,5 where that is a comma,
    // while the counts must be the same 12500 in each locale.
    QString typed = GetParam().spell(QStringLiteral("12.5"));
    EXPECT_EQ(s(conv.unitsToCounts(typed, UnitKind::Distance)), "12500");
    // Values kept in the project file with a full stop read back in the user's locale.
    EXPECT_EQ(conv.storedPositionToCell(QStringLiteral("A+12.500")),
              QStringLiteral("A+") + GetParam().spell("12.500"));
    EXPECT_EQ(conv.storedNumberToCell(QStringLiteral("10.000")), GetParam().spell("10.000"));
    EXPECT_EQ(s(conv.storedPositionToCell(QStringLiteral("STOP"))), "STOP");
    QString user;
    ASSERT_TRUE(conv.countsToUnits(QStringLiteral("99999999"), UnitKind::Distance, user));
    EXPECT_EQ(user, GetParam().spell("99999.999"));
}

INSTANTIATE_TEST_SUITE_P(Locales, IndexConversionsLocale, testing::ValuesIn(kLocales), localeName);

// ---- table rules ------------------------------------------------------------------------------------

TEST_F(PositionTest, ControllerNextFindsTheUpperRowWithTheExactLabel) {
    // Rows 3 and 9 share a label and row 5 differs from it in case alone. The search respects
    // case, takes the upper match and returns its zero-based step, so row 3 gives "2". An unknown
    // label falls back to END.
    setCell(IndexColumn::Label, 3, QStringLiteral("label3"));
    setCell(IndexColumn::Label, 5, QStringLiteral("Label3"));
    setCell(IndexColumn::Label, 9, QStringLiteral("label3"));
    EXPECT_EQ(s(table->GetControllerNext(QStringLiteral("label3"))), "2");
    EXPECT_EQ(s(table->GetControllerNext(QStringLiteral("Label3"))), "4");
    EXPECT_EQ(s(table->GetControllerNext(QStringLiteral("nowhere"))), "END");
    EXPECT_EQ(s(table->GetControllerNext(QStringLiteral("END"))), "END");
}

TEST_F(PositionTest, CompletenessIgnoresTheLabelAndSelEventsAreFoundAnywhere) {
    setStep(7, kCompleteStep);
    EXPECT_TRUE(table->IsDataSetComplete(7));
    setCell(IndexColumn::Label, 7, QString());
    EXPECT_TRUE(table->IsDataSetComplete(7));
    // Blanks one column at a time and restores it, so a failure points to a single column. The
    // loop starts after Label because a missing label leaves the step complete.
    for (int column = IndexColumn::Position; column <= IndexColumn::Next; ++column) {
        const QString kept = cell(column, 7);
        setCell(column, 7, QString());
        EXPECT_FALSE(table->IsDataSetComplete(7)) << column;
        setCell(column, 7, kept);
    }
    EXPECT_FALSE(table->TableHasSelEvents());
    // Row 128 is the last one, so a search that stopped early would miss it. No other cell of the
    // row is set: the event counts even in an incomplete step.
    setCell(IndexColumn::Event, 128, QStringLiteral("SEL6T99999"));
    EXPECT_TRUE(table->TableHasSelEvents());
}

// ---- storage ----------------------------------------------------------------------------------------

TEST_F(PositionTest, SaveAndReadRoundTripAFixtureOfSteps) {
    ASSERT_TRUE(table->ReadFromDB());
    setStep(1, kCompleteStep);
    // Relative move with a registration distance, no label, pointing back to the first step.
    setStep(2, {"", "I-3.000", "5.000", "2.500", "1.000", "NNNNN", "SEL3T0", "1", "Start"}, "0");
    // Clamped both ways: position beyond the device range, speed below one count.
    setStep(3, {"far", "A+100000", "0", "-", "1.000", "NNNNN", ":", "7", "missing"});
    // Label without an event: incomplete, emptied by the save, label included.
    setStep(4, {"lonely", "STOP", "1.000", "-", "1.000", "NNNNN", "", "1", "END"}, "0");
    // The label "far" belongs to row 3, so ControllerNext becomes 2.
    setStep(5, {"", "+INFINITE", "1.000", "-", "1.000", "NNNNN", "T500", "1", "far"});
    ASSERT_TRUE(table->SaveToDB());
    // Reports that the save had to clamp something, here in row 3. The cells are rewritten as
    // well, so the grid shows what was stored.
    EXPECT_TRUE(table->Invalidated());
    EXPECT_EQ(s(cell(IndexColumn::Position, 3)), "A+99999.999");
    EXPECT_EQ(s(cell(IndexColumn::Speed, 3)), "0.017");
    for (int column = IndexColumn::Label; column <= IndexColumn::Next; ++column)
        EXPECT_EQ(s(cell(column, 4)), "") << column;

    struct Stored {
        int index;
        const char* field;
        const char* value;
    };
    // Indexes are row minus one. Row 3 shows the two forms side by side: Position A+99999.999 and
    // ControllerPosition A+99999999. Its Next keeps the text "missing" although no row has that
    // label, while ControllerNext falls back to END. An RSPD of 1.000 gives 60 counts, as speeds
    // do.
    const Stored records[] = {
        {0, "ControllerPosition", "A+12500"},
        {0, "ControllerSpeed", "600"},
        {0, "ControllerRDST", "-"},
        {0, "ControllerRSPD", "60"},
        {0, "ControllerNext", "END"},
        {0, "Label", "Start"},
        {0, "Dirty", "1"},
        {1, "ControllerPosition", "I-3000"},
        {1, "ControllerRDST", "2500"},
        {1, "ControllerNext", "0"},
        {1, "Label", "<null>"},
        {1, "Dirty", "0"},
        {2, "ControllerPosition", "A+99999999"},
        {2, "Position", "A+99999.999"},
        {2, "ControllerSpeed", "1"},
        {2, "Speed", "0.017"},
        {2, "ControllerNext", "END"},
        {2, "Next", "missing"},
        {3, "Label", "<null>"},
        {3, "Position", "<null>"},
        {3, "ControllerSpeed", "<null>"},
        {4, "ControllerPosition", "+INFINITE"},
        {4, "ControllerNext", "2"},
    };
    for (const Stored& r : records)
        EXPECT_EQ(s(stored(r.index, r.field)), r.value) << r.index << " " << r.field;

    // Taken after the save, because saving rewrites clamped cells and empties incomplete rows; an
    // earlier copy could not match what a second table reads from the same file.
    const BlockMatrix saved = table->GetBlockMatrix();
    clsPL2Position reread(*project, {});
    reread.setDatabasePath(databasePath);
    ASSERT_TRUE(reread.ReadFromDB());
    EXPECT_EQ(reread.GetBlockMatrix(), saved);
    EXPECT_EQ(s(reread.GetBlockMatrix().cell(IndexColumn::Step, 128)), "127");
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(PositionTest, ReadingKeepsStoredMarksSoTheNextSaveDoesNotDropThem) {
    // Record 4 appears in row 5. If reading dropped its mark, the following save would write the
    // loss back and the step would no longer count as a new row.
    store(4, {{"Position", "A+1.000"},
              {"Speed", "1.000"},
              {"RDST", "-"},
              {"RSPD", "1.000"},
              {"POut", "NNNNN"},
              {"Event", "IT0"},
              {"Loop", "1"},
              {"Next", "END"},
              {"Dirty", "1"}});
    ASSERT_TRUE(table->ReadFromDB());
    EXPECT_EQ(s(cell(IndexColumn::Dirty, 5)), "1");
    EXPECT_EQ(s(cell(IndexColumn::Dirty, 6)), "0");
    ASSERT_TRUE(table->SaveToDB());
    EXPECT_EQ(s(stored(4, "Dirty")), "1");
    EXPECT_EQ(table->GetNumberOfNewRows(), 1);
}

TEST_F(PositionTest, AStoredStepWithAMissingFieldReadsAsEmptyCellsAndTheReadGoesOn) {
    // A null Speed gives one empty cell and an incomplete step, but the Position beside it is
    // still shown.
    store(0, {{"Position", "A+1.000"},
              {"Speed", QVariant()},
              {"RDST", "-"},
              {"RSPD", "1.000"},
              {"POut", "NNNNN"},
              {"Event", "IT0"},
              {"Loop", "1"},
              {"Next", "END"}});
    store(1, {{"Position", "I+2.000"},
              {"Speed", "3.000"},
              {"RDST", "-"},
              {"RSPD", "1.000"},
              {"POut", "NNNNN"},
              {"Event", "IT0"},
              {"Loop", "1"},
              {"Next", "END"}});
    // Without a Position the step is empty, whatever else the record holds.
    store(2, {{"Label", "ghost"}, {"Speed", "3.000"}, {"Event", "IT0"}});
    ASSERT_TRUE(table->ReadFromDB());
    EXPECT_EQ(s(cell(IndexColumn::Position, 1)), "A+1.000");
    EXPECT_EQ(s(cell(IndexColumn::Speed, 1)), "");
    EXPECT_FALSE(table->IsDataSetComplete(1));
    EXPECT_EQ(s(cell(IndexColumn::Speed, 2)), "3.000");
    EXPECT_TRUE(table->IsDataSetComplete(2));
    EXPECT_EQ(s(cell(IndexColumn::Label, 3)), "");
    EXPECT_EQ(s(cell(IndexColumn::Speed, 3)), "");
    EXPECT_TRUE(messages.boxes().isEmpty());
}

// Reading the table names the first value of each stored step that breaks its rule; a record
// whose step number is not its place's takes that one and is named.
TEST_F(PositionTest, ReadingNamesBadStoredValuesAndMendsADamagedStepNumber) {
    const QList<std::pair<const char*, QVariant>> written = {{"Position", "A+1.000"},
                                                             {"Speed", "1.000"},
                                                             {"RDST", "-"},
                                                             {"RSPD", "1.000"},
                                                             {"POut", "NNNNN"},
                                                             {"Event", "IT0"},
                                                             {"Loop", "1"},
                                                             {"Next", "END"},
                                                             {"ControllerPosition", "A+1000"},
                                                             {"ControllerSpeed", "60"},
                                                             {"ControllerRDST", "-"},
                                                             {"ControllerRSPD", "60"},
                                                             {"ControllerNext", "END"}};
    // Ten good records come first, so each change below accounts for its own fault. Record 0 stays
    // as it is and must not be named.
    for (int index = 0; index <= 9; ++index)
        store(index, written);
    // 1e309 is beyond the range of a double, so the text is shaped like a number but has no finite
    // value.
    store(1, {{"Position", "A+1e309"}});
    store(2, {{"Speed", "abc"}, {"Loop", "0"}}); // the first bad value of a step is named
    store(3, {{"Label", "seventeen letters"}});
    store(4, {{"ControllerSpeed", "0"}});
    store(5, {{"Next", "a next of seventeen"}});
    // Four decimals in Speed and spaces around the dash in RDST are accepted, so the first fault
    // of this step is its Loop.
    store(6, {{"Loop", "0"}, {"Speed", "1.2345"}, {"RDST", " - "}});
    // Without a Position the step reads as empty: its long label is not named and row 8 shows
    // none. ControllerNext is checked all the same.
    store(7, {{"Position", QVariant()}, {"Label", "seventeen letters"}, {"ControllerNext", "x"}});
    store(8, {{"Speed", "1.2345"}, {"RDST", " - "}, {"Position", "I-0.500"}}); // taken as typed
    // A null ControllerSpeed is no fault, unlike the "0" in record 4, and the event keeps its
    // leading zero.
    store(9, {{"Event", "IT0100"}, {"ControllerSpeed", QVariant()}});
    ASSERT_TRUE(table->ReadFromDB());
    QStringList named;
    for (const StoredValueFault& fault : table->StoredValueFaults())
        named << fault.describe();
    EXPECT_EQ(s(named.join(u'|')), "tblPosition, step 1, field Position: \"A+1e309\"|"
                                   "tblPosition, step 2, field Speed: \"abc\"|"
                                   "tblPosition, step 3, field Label: \"seventeen letters\"|"
                                   "tblPosition, step 4, field ControllerSpeed: \"0\"|"
                                   "tblPosition, step 5, field Next: \"a next of seventeen\"|"
                                   "tblPosition, step 6, field Loop: \"0\"|"
                                   "tblPosition, step 7, field ControllerNext: \"x\"");
    // Naming a fault does not change the cell: row 3 still shows abc. This copy is also the
    // yardstick for the rereads below.
    const BlockMatrix shown = table->GetBlockMatrix();
    EXPECT_EQ(s(shown.cell(IndexColumn::Speed, 3)), "abc");
    EXPECT_EQ(s(shown.cell(IndexColumn::Position, 9)), "I-0.500");
    EXPECT_EQ(s(shown.cell(IndexColumn::Speed, 9)), "1.2345");
    EXPECT_EQ(s(shown.cell(IndexColumn::RDST, 9)), " - ");
    EXPECT_EQ(s(shown.cell(IndexColumn::Event, 10)), "IT0100");
    EXPECT_EQ(s(shown.cell(IndexColumn::Label, 8)), "");

    // Steps run from 0 to 127, so 500, -1 and 128 are out of range and "x" is no number. The
    // invalid QVariant turns into empty text, so the expected message then has nothing between its
    // quotes.
    const QVariant damages[] = {QVariant(500), QVariant(-1), QVariant(128), QVariant(QStringLiteral("x")),
                                QVariant()};
    // A record whose step number is not the one its place gives takes that one, marked for
    // download, and is named; the other steps are checked as before.
    for (const QVariant& damage : damages) {
        SCOPED_TRACE(s(damage.toString()));
        // ID 12 belongs to step 11, shown in row 12. Dirty goes back to 0 each round, so the mark
        // expected below must come from this round's read.
        WorkingCopy::store(databasePath, "tblPosition", "ID", 12, {{"Index", damage}, {"Dirty", "0"}});
        clsPL2Position reread(*project, {});
        reread.setDatabasePath(databasePath);
        ASSERT_TRUE(reread.ReadFromDB());
        ASSERT_EQ(reread.StoredDefaultsTaken().size(), 1);
        EXPECT_EQ(reread.StoredDefaultsTaken()[0].fault.named(),
                  QStringLiteral("step 11 holds \"") + damage.toString() +
                      QStringLiteral("\" (tblPosition, field Index)"));
        EXPECT_EQ(s(reread.StoredDefaultsTaken()[0].value), "11");
        // The mended number is already in the file when the read returns; it does not wait for a
        // save.
        EXPECT_EQ(s(WorkingCopy::stored(databasePath, "tblPosition", "ID", 12, "Index")), "11");
        QStringList renamed;
        for (const StoredValueFault& fault : reread.StoredValueFaults())
            renamed << fault.describe();
        EXPECT_EQ(renamed, named);
        // Apart from the new mark in row 12, the grid must equal the undamaged one.
        BlockMatrix marked = shown;
        marked.setCell(IndexColumn::Dirty, 12, QStringLiteral("1"));
        EXPECT_EQ(reread.GetBlockMatrix(), marked);
        EXPECT_TRUE(reread.IsDirty());
        EXPECT_TRUE(reread.NeedsSaving());
    }
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(PositionTest, StorageErrorsShowTheirPrefixAndReturnFalse) {
    messages.acceptAll();
    // There is no such file, so the four storage operations below each fail, return false and show
    // one box, in call order.
    table->setDatabasePath(dir.filePath(QStringLiteral("missing.tmp")));
    EXPECT_FALSE(table->ReadFromDB());
    EXPECT_FALSE(table->SaveToDB());
    // Cleared first, so the check below shows that a failed ChangeResolution or ClearData does not
    // mark the table dirty.
    table->setIsDirty(false);
    EXPECT_FALSE(table->ChangeResolution(2));
    EXPECT_FALSE(table->ClearData());
    EXPECT_FALSE(table->IsDirty());
    EXPECT_FALSE(table->NeedsSaving());
    const QStringList texts = messages.texts();
    ASSERT_EQ(texts.size(), 4);
    EXPECT_TRUE(texts.at(0).startsWith(QStringLiteral("clsPosition.ReadToDB: "))) << s(texts.at(0));
    EXPECT_TRUE(texts.at(1).startsWith(QStringLiteral("clsPosition.SaveToDB: ")));
    EXPECT_TRUE(texts.at(2).startsWith(QStringLiteral("clsPosition.ChangeResolution: ")));
    EXPECT_TRUE(texts.at(3).startsWith(QStringLiteral("clsPosition.ClearData: ")));
    EXPECT_EQ(messages.boxes().at(0).title, QStringLiteral("Quindalore"));
}

TEST_F(PositionTest, ChangeResolutionReformatsCellsAndRewritesCompleteSteps) {
    ASSERT_TRUE(table->ReadFromDB());
    setStep(1, {"", "A-1.234", "10.000", "-", "1.000", "NNNNN", "IT0", "1", "END"}, "0");
    setStep(2, {"", "I+2", "1.000", "2.375", "1.000", "NNNNN", "IT0", "1", "END"}, "0");
    setStep(3, {"", "STOP", "1.000", "-", "1.000", "NNNNN", "IT0", "1", "END"}, "0");
    ASSERT_TRUE(table->SaveToDB());
    // Set after the save, which would have emptied this incomplete row. Its record gets a
    // different Position, so an unwanted rewrite would be noticed.
    setStep(4, {"", "+INFINITE", "", "-", "", "", "", "", ""}, "0");
    store(3, {{"Position", "kept"}});
    // RefreshGrid is expected below because the window counts as open; the next test leaves this
    // out and expects no refresh.
    state.setOpened(ChildKind::Position, true);

    setResolution(2);
    ASSERT_TRUE(table->ChangeResolution(2));
    struct Cell {
        int row, column;
        const char* text;
    };
    // Numbers are rounded to two decimals: 2.375 becomes 2.38 and I+2 gains its zeros. Complete
    // steps are marked, even row 3 whose STOP does not change, while incomplete row 4 keeps its 0.
    const Cell cells[] = {
        {1, IndexColumn::Position, "A-1.23"},
        {1, IndexColumn::Speed, "10.00"},
        {1, IndexColumn::RDST, "-"},
        {2, IndexColumn::Position, "I+2.00"},
        {2, IndexColumn::RDST, "2.38"},
        {3, IndexColumn::Position, "STOP"},
        {4, IndexColumn::Position, "+INFINITE"},
        {1, IndexColumn::Dirty, "1"},
        {3, IndexColumn::Dirty, "1"},
        {4, IndexColumn::Dirty, "0"},
    };
    for (const Cell& c : cells)
        EXPECT_EQ(s(cell(c.column, c.row)), c.text) << c.row << "/" << c.column;
    // Distance factor 100, speed factor 0.6 now.
    EXPECT_EQ(s(stored(0, "ControllerPosition")), "A-123");
    // At three decimals a speed of 10.000 is saved as 600 counts; at two it is 60, so stored
    // counts must be rewritten along with the text.
    EXPECT_EQ(s(stored(0, "ControllerSpeed")), "60");
    EXPECT_EQ(s(stored(0, "Position")), "A-1.23");
    EXPECT_EQ(s(stored(0, "Dirty")), "1");
    EXPECT_EQ(s(stored(1, "ControllerRDST")), "238");
    // An incomplete step keeps its record as it was.
    EXPECT_EQ(s(stored(3, "Position")), "kept");
    EXPECT_EQ(s(stored(3, "Dirty")), "0");
    EXPECT_EQ(window->Resolution(), 2);
    EXPECT_TRUE(window->calls.contains(QStringLiteral("RefreshGrid")));
    EXPECT_TRUE(table->IsDirty());
    EXPECT_TRUE(table->NeedsSaving());
    // Nothing left the device range here, so rounding alone does not invalidate the table.
    EXPECT_FALSE(table->Invalidated());
}

TEST_F(PositionTest, ChangeResolutionClampsAndLeavesAClosedWindowAlone) {
    ASSERT_TRUE(table->ReadFromDB());
    setStep(1, {"", "I+99999.9", "1.000", "-", "1.000", "NNNNN", "IT0", "1", "END"}, "0");
    // 99999.9 at 4 decimals is 999999000 counts: beyond the device range.
    setResolution(4);
    ASSERT_TRUE(table->ChangeResolution(4));
    // The largest count, 99999999, reads as 9999.9999 at four decimals, so the position shrinks
    // about tenfold and this flag reports it.
    EXPECT_TRUE(table->Invalidated());
    EXPECT_EQ(s(cell(IndexColumn::Position, 1)), "I+9999.9999");
    EXPECT_EQ(s(stored(0, "ControllerPosition")), "I+99999999");
    EXPECT_FALSE(window->calls.contains(QStringLiteral("RefreshGrid")));
}

// A step that held values may be in the module and goes as one that does nothing; a step never
// filled stays out of the module, its mark as it was.
TEST_F(PositionTest, ClearDataEmptiesEveryStepAndMarksTheStepsThatHeldOne) {
    ASSERT_TRUE(table->ReadFromDB());
    setStep(1, kCompleteStep, "0");
    ASSERT_TRUE(table->SaveToDB());
    // Lowered after the save, so the last check proves that ClearData does not raise it.
    table->setNeedsSaving(false);
    const QString neverFilled = stored(127, "Dirty");
    // If the mark were already 1, the comparison after clearing could not tell an untouched record
    // from a marked one.
    ASSERT_NE(neverFilled, QStringLiteral("1"));
    ASSERT_TRUE(table->ClearData());
    EXPECT_EQ(s(cell(IndexColumn::Position, 1)), "");
    EXPECT_EQ(s(cell(IndexColumn::Label, 1)), "");
    EXPECT_EQ(s(cell(IndexColumn::Step, 1)), "0");
    EXPECT_EQ(s(cell(IndexColumn::Dirty, 1)), "0");
    EXPECT_EQ(s(stored(0, "ControllerPosition")), "<null>");
    EXPECT_EQ(s(stored(0, "Label")), "<null>");
    // The record carries the mark while the cell in row 1 shows 0, and the step still counts as a
    // new row.
    EXPECT_EQ(s(stored(0, "Dirty")), "1");
    EXPECT_EQ(stored(127, "Dirty"), neverFilled);
    EXPECT_EQ(table->GetNumberOfNewRows(), 1);
    EXPECT_TRUE(table->IsDirty());
    EXPECT_FALSE(table->NeedsSaving());
}

// ---- window -----------------------------------------------------------------------------------------

TEST_F(PositionTest, WindowCallsAndTheRowBuffer) {
    // These are the same limits the conversions clamp to.
    EXPECT_EQ(window->MaximumControllerValue(), 99999999);
    EXPECT_EQ(window->MinimumControllerValuePosition(), -99999999);
    EXPECT_EQ(window->MinimumControllerValueSpeed(), 1);
    EXPECT_TRUE(table->Show_Position());
    // The table passes on the window's answer; the refused attempt still appears as the second
    // "Show" in the calls.
    window->showResult = false;
    EXPECT_FALSE(table->Show_Position());
    table->setCanCopyRow(true);
    EXPECT_TRUE(table->CanCopyRow());
    EXPECT_FALSE(table->CanPasteRow());
    // The active row is taken at the time of each call: 17 for copy and cut, 3 for paste.
    window->activeRow = 17;
    table->CopyRowContentsIntoBuffer();
    table->CutRowContentsIntoBuffer();
    window->activeRow = 3;
    table->PasteRowContentsIntoBuffer();
    table->UpdateUnitsDisplayed();
    table->BringToFront();
    table->Unload_Position();
    EXPECT_EQ(window->calls, (QStringList{"Show", "Show", "Copy 17", "Cut 17", "Paste 3",
                                          "UpdateUnitsInHeader", "BringToFront", "Unload"}));

    // Without a window both permissions read as false although they were set, and the row calls
    // must return without needing one.
    clsPL2Position windowless(*project, {});
    windowless.setCanCopyRow(true);
    windowless.setCanPasteRow(true);
    EXPECT_FALSE(windowless.Show_Position());
    EXPECT_FALSE(windowless.CanCopyRow());
    EXPECT_FALSE(windowless.CanPasteRow());
    windowless.CopyRowContentsIntoBuffer();
    windowless.PasteRowContentsIntoBuffer();
}

TEST_F(PositionTest, AcceptingSavesOnlyWhatTheWindowChanged) {
    ASSERT_TRUE(table->ReadFromDB());
    QSignalSpy applied(KindSignals::of(table), &KindSignals::applied);
    // Changes the grid but not the window's dirty flag, so the first acceptance saves nothing and
    // raises no signal.
    setStep(1, kCompleteStep);
    emit window->events().ChangeAccepted();
    EXPECT_EQ(applied.count(), 0);
    EXPECT_FALSE(table->IsDirty());
    EXPECT_EQ(s(stored(0, "Position")), "<null>");

    window->setIsDirty(true);
    emit window->events().ChangeAccepted();
    EXPECT_EQ(applied.count(), 1);
    EXPECT_TRUE(table->IsDirty());
    EXPECT_TRUE(table->NeedsSaving());
    EXPECT_EQ(s(stored(0, "Position")), "A+12.500");
    // The project merges the flags on Applied.
    EXPECT_TRUE(project->NeedsSaving());
}

TEST_F(PositionTest, CancellingReadsTheStoredTableBack) {
    ASSERT_TRUE(table->ReadFromDB());
    // Cancelling discards the edit by reading storage again, where step 9 was never saved.
    const BlockMatrix before = table->GetBlockMatrix();
    setStep(9, kCompleteStep);
    emit window->events().ChangeCanceled();
    EXPECT_EQ(table->GetBlockMatrix(), before);
}

// Closing keeps a pending download and adds nothing of what the window showed and did not hand
// over: the flag follows what the project holds.
TEST_F(PositionTest, ClosingKeepsAPendingDownloadAndAddsNone) {
    struct Case {
        bool tableDirty, windowDirty, after;
    };
    // The result equals tableDirty in each combination; windowDirty has no say.
    const Case cases[] = {
        {false, false, false}, {false, true, false}, {true, false, true}, {true, true, true}};
    for (const Case& c : cases) {
        table->setIsDirty(c.tableDirty);
        window->setIsDirty(c.windowDirty);
        // Starts as the opposite of the expected value, so the check also fails when the closed
        // signal is not raised.
        bool dirtyWhenRaised = !c.tableDirty;
        // The lambda writes to a local of this round. Destroying guard at the end of the round
        // cuts the connection, so a later signal cannot reach a dead variable.
        QObject guard;
        QObject::connect(KindSignals::of(table), &KindSignals::closed, &guard,
                         [&] { dirtyWhenRaised = table->IsDirty(); });
        emit window->events().WindowClosed();
        EXPECT_EQ(dirtyWhenRaised, c.tableDirty);
        EXPECT_EQ(table->IsDirty(), c.after) << c.tableDirty << c.windowDirty;
    }
}
