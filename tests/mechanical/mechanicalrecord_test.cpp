/*
 * Exercises the MechanicalSystemRecord functions on tables held in memory. The record is spread
 * over rows of a BlockMatrix: N1, N2, the resolution, a four-digit type code (Pn82E), the measure
 * as shown text (Pn82F.0) and as two halves (Pn82F, Pn830), and a checksum in two halves (Pn829,
 * Pn82A). A test typically fills sampleTable(), calls a writer and compares cells, dirty marks and
 * checksum with values worked out afresh. The writers of type code and measure must leave the
 * checksum in step with the other rows.
 */
#include "mechanical/MechanicalFixture.h"

#include "support/UtilityFixture.h"

#include <gtest/gtest.h>

namespace Rec = MechanicalSystemRecord;
using namespace MechanicalFixture;

namespace {

/// Every writer leaves a record whose stored checksum is the one computed from the stored
/// N1, N2, resolution, type code and measure halves.
void expectConsistent(const BlockMatrix& m) {
    EXPECT_EQ(valueOf(m, "Pn829") + valueOf(m, "Pn82A"), checksumOfRecord(m));
}

// Positions count from the right: 0 is the machine unit, 1 the time unit, 2 the system type, 3 the
// encoder. Seconds therefore turns 0213 into 0203 and leaves the other digits alone. Choosing the
// value already there still marks the code and both checksum rows.
TEST(MechanicalRecord, TypeCodeDigitsAreRewrittenByPosition) {
    // Code 0213: encoder 0, Material Feeder, minutes, ft.
    struct Case {
        const char* name;
        std::function<void(BlockMatrix&)> write;
        const char* code;
        QStringList dirty;
    };
    qint32 count = 2048;
    // The committed system, equal to the digit 2 in the code 0213. With -1 the call would
    // overwrite it.
    qint16 oldIndex = 2;
    Rec::SystemChange change;
    const Case cases[] = {
        {"third encoder",
         [&](BlockMatrix& m) { Rec::UpdateEncoder(m, 2, count); },
         "2213",
         {"Pn829", "Pn82A", "Pn82E"}},
        {"seconds",
         [](BlockMatrix& m) { Rec::UpdateTimeUnitsBit(m, "seconds"); },
         "0203",
         {"Pn829", "Pn82A", "Pn82E"}},
        {"minutes again",
         [](BlockMatrix& m) { Rec::UpdateTimeUnitsBit(m, "minutes"); },
         "0213",
         {"Pn829", "Pn82A", "Pn82E"}},
        {"other system",
         [&](BlockMatrix& m) { Rec::UpdateSystem(m, 4, oldIndex, true, change); },
         "0413",
         {"Pn829", "Pn82A", "Pn82E"}},
        {"inch",
         [](BlockMatrix& m) { Rec::UpdateMachineUnitsBit(m, "inch"); },
         "0212",
         {"Pn829", "Pn82A", "Pn82E"}},
        {"unknown machine units are cm",
         [](BlockMatrix& m) { Rec::UpdateMachineUnitsBit(m, "furlong"); },
         "0210",
         {"Pn829", "Pn82A", "Pn82E"}},
        {"unknown time base is seconds",
         [](BlockMatrix& m) { Rec::UpdateTimeUnitsBit(m, ""); },
         "0203",
         {"Pn829", "Pn82A", "Pn82E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockMatrix m = sampleTable(QStringLiteral("0213"));
        c.write(m);
        EXPECT_EQ(valueOf(m, "Pn82E"), QLatin1String(c.code));
        EXPECT_EQ(dirtyPns(m), c.dirty);
        expectConsistent(m);
    }
}

TEST(MechanicalRecord, EncoderChoiceSetsItsDigitRowAndCount) {
    BlockMatrix m = sampleTable(QStringLiteral("0213"));
    qint32 count = 2048;
    // The count comes back through the reference. The result does not tell whether the index is in
    // the list: it is true for 7 as well.
    EXPECT_TRUE(Rec::UpdateEncoder(m, 2, count));
    EXPECT_EQ(count, 32768);
    EXPECT_EQ(valueOf(m, "Pn82E.3"), QStringLiteral("2"));
    // An index outside the list keeps the count.
    EXPECT_TRUE(Rec::UpdateEncoder(m, 7, count));
    EXPECT_EQ(count, 32768);
}

// Changes are judged against oldIndex, not against the digit in the table: 3->4 counts as leaving
// the rotary table although the sample's own digit is 0. Over-travel is affected when index 3 is
// on one side of the change and the first load is over.
TEST(MechanicalRecord, SystemChoiceReportsDirtAndRotaryMovesAgainstTheCommittedSystem) {
    struct Case {
        qint16 committed;
        int chosen;
        bool notFirstLoad;
        bool systemDirty;
        bool overTravel;
    };
    const Case cases[] = {
        {0, 0, true, false, false}, // same system
        {0, 1, true, true, false},  // between two linear types
        {0, 3, true, true, true},   // to the rotary table
        {3, 4, true, true, true},   // from it
        {0, 3, false, true, false}, // during the first load nothing moves the over-travel group
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.committed << "->" << c.chosen);
        BlockMatrix m = sampleTable();
        qint16 oldIndex = c.committed;
        Rec::SystemChange change;
        Rec::UpdateSystem(m, c.chosen, oldIndex, c.notFirstLoad, change);
        EXPECT_EQ(change.systemDirty, c.systemDirty);
        EXPECT_EQ(change.needUpdateOverTravel, c.overTravel);
        EXPECT_EQ(oldIndex, c.committed); // the committed system is the window's to change
        EXPECT_EQ(valueOf(m, "Pn82E.2"), QString::number(c.chosen));
    }
    // Before the list is filled the committed system is taken from the choice.
    BlockMatrix m = sampleTable();
    qint16 oldIndex = -1;
    Rec::SystemChange change;
    // Committed system and choice are both 3 after this call, so nothing counts as changed, yet
    // the measure row still gets its new description.
    Rec::UpdateSystem(m, 3, oldIndex, false, change);
    EXPECT_EQ(oldIndex, 3);
    EXPECT_FALSE(change.systemDirty);
    const int measureRow = Rec::FindRow(m, QStringLiteral("Pn82F.0"));
    EXPECT_EQ(m.cell(ParameterColumn::Description, measureRow), QStringLiteral("Modulus"));
}

TEST(MechanicalRecord, PendingEditsEnterTheChecksumBeforeTheyReachTheirCell) {
    BlockMatrix m = sampleTable();
    const int n1Row = Rec::FindRow(m, QStringLiteral("Pn82B"));
    // The text passed in takes the place of the cell: N1 is summed as 3 while the table says 1.
    // The caller must store the same text afterwards, or cell and checksum disagree.
    EXPECT_TRUE(Rec::UpdateCheckSum(m, n1Row, QStringLiteral("3")));
    EXPECT_EQ(valueOf(m, "Pn82B"), QStringLiteral("1")); // the cell still holds the old text
    EXPECT_EQ(valueOf(m, "Pn829") + valueOf(m, "Pn82A"),
              qx410_utils::Mech_System_Checksum(3, 1, 3, 10.0f, QStringLiteral("0001")));

    // An edited measure rewrites its halves too; they decode to exactly the float entered.
    m = sampleTable();
    const int measureRow = Rec::FindRow(m, QStringLiteral("Pn82F.0"));
    // 0.1 has no exact binary form, so comparing the decoded halves with 0.1f shows that no bit is
    // lost on the way through the two texts.
    EXPECT_TRUE(Rec::UpdateCheckSum(m, measureRow, QStringLiteral("0.1")));
    EXPECT_EQ(dirtyPns(m), (QStringList{"Pn829", "Pn82A", "Pn82F", "Pn830"}));
    EXPECT_EQ(qx410_utils::Dec_To_Float(valueOf(m, "Pn82F") + valueOf(m, "Pn830")), 0.1f);
    EXPECT_EQ(valueOf(m, "Pn829") + valueOf(m, "Pn82A"),
              qx410_utils::Mech_System_Checksum(1, 1, 3, 0.1f, QStringLiteral("0001")));
}

TEST(MechanicalRecord, MeasureAndChecksumAlwaysAgree) {
    // A measure written on its own, and a measure shortened by fewer decimals and then checked,
    // both leave halves and checksum describing the same record.
    BlockMatrix m = sampleTable(QStringLiteral("0001"), 12.3456f);
    EXPECT_TRUE(Rec::UpdateMeasure(m, 2.5f));
    EXPECT_EQ(qx410_utils::Dec_To_Float(valueOf(m, "Pn82F") + valueOf(m, "Pn830")), 2.5f);
    expectConsistent(m);

    m = sampleTable(QStringLiteral("0001"), 12.3456f);
    // Changes just the shown text; the halves still hold 12.3456. UpdateCheckSum has to rewrite
    // them from the text, or the sum would cover a measure that is no longer shown.
    setValue(m, "Pn82F.0", "12.3");
    Rec::UpdateCheckSum(m);
    EXPECT_EQ(qx410_utils::Dec_To_Float(valueOf(m, "Pn82F") + valueOf(m, "Pn830")), 12.3f);
    expectConsistent(m);

    // Text that is no number counts as 0 and never fails half way through the record.
    m = sampleTable();
    setValue(m, "Pn82B", "abc");
    Rec::UpdateCheckSum(m);
    EXPECT_EQ(valueOf(m, "Pn829") + valueOf(m, "Pn82A"),
              qx410_utils::Mech_System_Checksum(0, 1, 3, 10.0f, QStringLiteral("0001")));
}

// The single row is part of the gear ratio, not of the record. The writers report the missing rows
// with false and must not mark anything on the way.
TEST(MechanicalRecord, WritersWithoutARecordChangeNothing) {
    BlockMatrix m(ParameterColumn::Count, 1);
    m.setCell(ParameterColumn::Pn, 1, QStringLiteral("Pn202"));
    EXPECT_FALSE(Rec::UpdateMachineUnitsBit(m, QStringLiteral("mm")));
    EXPECT_FALSE(Rec::UpdateTimeUnitsBit(m, QStringLiteral("minutes")));
    EXPECT_FALSE(Rec::UpdateCheckSum(m));
    EXPECT_EQ(dirtyPns(m), QStringList());
}

// The seven digits are counted across the decimal point: 123456.789 becomes 123456.8.
TEST(MechanicalRecord, MeasureTextHasSevenSignificantDigits) {
    const struct {
        float measure;
        const char* text;
    } cases[] = {{10.0f, "10"},
                 {0.8192f, "0.8192"},
                 {1.0f / 3.0f, "0.3333333"},
                 {1e16f, "1E+16"},
                 {123456.789f, "123456.8"}};
    for (const auto& c : cases)
        EXPECT_EQ(Rec::MeasureText(c.measure), QLatin1String(c.text)) << c.measure;
}

// CodeDigit counts from the right. PadLeft never shortens: five characters stay five at a width of
// 4.
TEST(MechanicalRecord, CodeDigitsAndPaddingOfDeviceTexts) {
    EXPECT_EQ(Rec::CodeDigit(QStringLiteral("2013"), 0), QStringLiteral("3"));
    EXPECT_EQ(Rec::CodeDigit(QStringLiteral("2013"), 3), QStringLiteral("2"));
    EXPECT_EQ(Rec::CodeDigit(QStringLiteral("0"), 0), QString()); // too short: no digit
    EXPECT_EQ(Rec::PadLeft(QStringLiteral("13"), 4), QStringLiteral("0013"));
    EXPECT_EQ(Rec::PadLeft(QStringLiteral("12345"), 4), QStringLiteral("12345"));
}

class MechanicalRecordUtility : public UtilityTest {};

TEST_F(MechanicalRecordUtility, ValuesShownWithTheResolutionAndLeadingZero) {
    BlockMatrix m = sampleTable();
    setValue(m, "Pn81E", "1000");
    setValue(m, "Pn82F.0", "12.34567");
    // Rounds 12.34567 to 12.35 and fills 1000 up to 1000.00. No row may become dirty, because a
    // different display is not an edit.
    Rec::UpdateValuesWithResolution(m, 2);
    EXPECT_EQ(valueOf(m, "Pn81E"), QStringLiteral("1000.00"));
    EXPECT_EQ(valueOf(m, "Pn82F.0"), QStringLiteral("12.35"));
    EXPECT_EQ(valueOf(m, "Pn82B"), QStringLiteral("1")); // not a user-unit value
    EXPECT_EQ(dirtyPns(m), QStringList());

    const int row = Rec::FindRow(m, QStringLiteral("Pn821"));
    // True means that the cell was written. For 1.5 the result is false and the cell stays at 0.5,
    // so storing a text that needs no zero is left to the caller.
    EXPECT_TRUE(Rec::AppendLeadingZeroIfRequired(m, row, QStringLiteral(".5")));
    EXPECT_EQ(valueOf(m, "Pn821"), QStringLiteral("0.5"));
    EXPECT_FALSE(Rec::AppendLeadingZeroIfRequired(m, row, QStringLiteral("1.5")));
    EXPECT_EQ(valueOf(m, "Pn821"), QStringLiteral("0.5"));
}

} // namespace
