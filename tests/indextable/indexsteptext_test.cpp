/*
 * Checks the text forms of an index step: labels, positions, output patterns, events, and the
 * conversion of device texts into table cells. The functions work on plain strings, so the tests
 * need no module, project or database and run in any order. Most tests walk a table of literal
 * cases, and the event table goes both ways: a text is built from a choice and timer, then parsed
 * back to the same choice.
 */
#include "indextable/IndexStepText.h"

#include <gtest/gtest.h>

using namespace IndexStep;

namespace {
// As std::string the text compares directly with a literal and prints readably when a check fails.
std::string s(const QString& text) {
    return text.toStdString();
}
} // namespace

TEST(IndexStepText, LabelLengthAndUploadedLabels) {
    EXPECT_TRUE(isLabelLengthValid(QString()));
    EXPECT_TRUE(isLabelLengthValid(QString(16, QLatin1Char('x'))));
    // Blanks around a label are not counted: this text has 2 + 16 + 1 = 19 characters, yet passes
    // because 16 remain between them.
    EXPECT_TRUE(
        isLabelLengthValid(QStringLiteral("  ") + QString(16, QLatin1Char('x')) + QStringLiteral(" ")));
    EXPECT_FALSE(isLabelLengthValid(QString(17, QLatin1Char('x'))));
    // Device steps count from 0 and labels from 1, so step 127 gives label128.
    EXPECT_EQ(s(uploadedLabel(0)), "label1");
    EXPECT_EQ(s(uploadedLabel(4)), "label5");
    EXPECT_EQ(s(uploadedLabel(127)), "label128");
}

TEST(IndexStepText, PositionTextsReadBack) {
    struct Case {
        const char* text;
        PositionChoice choice;
        // Null where the choice carries no distance; the loop then skips the distance check.
        const char* distance;
    };
    // A distance drops its plus sign but keeps its minus: "I+12.500" gives "12.500", "I-3.000"
    // gives "-3.000". A lone "-" means no move, while "-3", a minus with more behind it, reads as
    // infinite negative. Text that fits no form falls back to NoMove.
    const Case cases[] = {
        {"I-3.000", PositionChoice::Relative, "-3.000"},
        {"I+12.500", PositionChoice::Relative, "12.500"},
        {"A+7.25", PositionChoice::Absolute, "7.25"},
        {"A-1", PositionChoice::Absolute, "-1"},
        {"+INFINITE", PositionChoice::InfinitePositive, nullptr},
        {"-INFINITE", PositionChoice::InfiniteNegative, nullptr},
        {"-3", PositionChoice::InfiniteNegative, nullptr},
        {"-", PositionChoice::NoMove, nullptr},
        {"STOP", PositionChoice::Stop, nullptr},
        {"X12", PositionChoice::NoMove, nullptr},
        {"", PositionChoice::NoMove, nullptr},
    };
    for (const Case& c : cases) {
        const QString text = QLatin1String(c.text);
        EXPECT_EQ(positionChoiceOf(text), c.choice) << c.text;
        if (c.distance) {
            EXPECT_EQ(s(positionDistanceOf(text)), c.distance) << c.text;
        }
    }
}

TEST(IndexStepText, DeviceFormsOfPositions) {
    struct Case {
        const char* text;
        bool prefix;
        bool unchanged;
    };
    const Case cases[] = {
        {"A+1", true, false},  {"A-1", true, false},       {"I+1", true, false},       {"I-1", true, false},
        {"STOP", false, true}, {"+INFINITE", false, true}, {"-INFINITE", false, true}, {"-", false, true},
        {"-5", false, false},  {"12", false, false},       {"i+1", false, false},      {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hasDistancePrefix(QLatin1String(c.text)), c.prefix) << c.text;
        EXPECT_EQ(passesToDeviceUnchanged(QLatin1String(c.text)), c.unchanged) << c.text;
    }
}

TEST(IndexStepText, OutputPatterns) {
    // The leftmost character is the highest output: index i of the pattern is POUT(4 - i).
    const OutputPattern pattern = outputPatternOf(QStringLiteral("AZ:NN"));
    EXPECT_EQ(pattern[0], Output::Active);   // POUT4
    EXPECT_EQ(pattern[1], Output::Zone);     // POUT3
    EXPECT_EQ(pattern[2], Output::Previous); // POUT2
    EXPECT_EQ(pattern[3], Output::Inactive);
    EXPECT_EQ(pattern[4], Output::Inactive); // POUT0
    EXPECT_EQ(s(pOutText(pattern)), "AZ:NN");

    OutputPattern untouched;
    untouched.fill(Output::Inactive);
    EXPECT_EQ(s(pOutText(untouched)), "NNNNN");
    // Unknown or missing characters read as Inactive.
    EXPECT_EQ(s(pOutText(outputPatternOf(QStringLiteral("AxZ")))), "ANZNN");

    // This check is stricter than outputPatternOf, which accepts "AxZ" and fills it up: here the
    // text must have exactly five characters out of A, Z, ":" and N.
    for (const char* good : {"NNNNN", "AZ:NN", ":::::"})
        EXPECT_TRUE(isPOutText(QLatin1String(good))) << good;
    for (const char* bad : {"", "NNNN", "NNNNNN", "NNNNa", "NN NN"})
        EXPECT_FALSE(isPOutText(QLatin1String(bad))) << bad;
}

TEST(IndexStepText, EventTextsOfEachChoice) {
    struct Case {
        int choice;
        const char* timer;
        const char* text;
    };
    // The SEL number is the choice less 3, so choice 6 gives SEL3. The ":" event drops its timer,
    // here 250, and an empty timer is written as 0.
    const Case cases[] = {
        {0, "100", "IT100"}, {1, "5", "NT5"},     {2, "0", "DT0"},
        {3, "0", "SEL0T0"},  {6, "0", "SEL3T0"},  {9, "99999", "SEL6T99999"},
        {10, "250", ":"},    {11, "500", "T500"}, {0, "", "IT0"},
    };
    for (const Case& c : cases) {
        const QString text = eventText(static_cast<EventChoice>(c.choice), QLatin1String(c.timer));
        EXPECT_EQ(s(text), c.text);
        EXPECT_EQ(static_cast<int>(eventChoiceOf(text)), c.choice) << c.text;
        EXPECT_TRUE(isEventText(text)) << c.text;
    }
    EXPECT_EQ(s(eventTimerOf(QStringLiteral("SEL3T250"))), "250");
    EXPECT_EQ(s(eventTimerOf(QStringLiteral(":"))), "0");
}

TEST(IndexStepText, EventGrammar) {
    // A timer has one to five digits with no sign, point or leading zero, so IT99999 passes and
    // IT100000 does not. SEL needs a number from 0 to 6, and ":" stands alone.
    for (const char* bad : {"", "I", "IT", "IT-1", "IT+5", "IT007", "IT100000", "SEL7T0", "SELT0", "XT0",
                            "it100", ":T0", "IT1.5"})
        EXPECT_FALSE(isEventText(QLatin1String(bad))) << bad;
    for (const char* good : {"T0", "IT99999", "SEL5T20", ":"})
        EXPECT_TRUE(isEventText(QLatin1String(good))) << good;

    EXPECT_TRUE(needsNewFirmware(QStringLiteral("SEL5T100")));
    EXPECT_TRUE(needsNewFirmware(QStringLiteral("SEL6T99999")));
    EXPECT_FALSE(needsNewFirmware(QStringLiteral("SEL4T100")));
    EXPECT_FALSE(needsNewFirmware(QStringLiteral("IT5")));
}

TEST(IndexStepText, DeviceTextsBecomeCells) {
    struct Case {
        // Returns false when the device text is refused, and otherwise writes the cell text to the
        // second argument.
        bool (*convert)(const QString&, QString&);
        const char* device;
        const char* cell; ///< null: refused
    };
    // Leading zeros go, but a lone zero stays: T00000 becomes T0. A step number becomes the label
    // one higher, so 127 gives label128 and 128 is refused.
    const Case cases[] = {
        {eventFromDevice, "IT00100", "IT100"},
        {eventFromDevice, "SEL5T0020", "SEL5T20"},
        {eventFromDevice, "T00000", "T0"},
        {eventFromDevice, "IT100", "IT100"}, // already without leading zeros
        {eventFromDevice, "T0", "T0"},
        {eventFromDevice, "SEL3T05", "SEL3T5"},
        {eventFromDevice, ":", ":"},
        {eventFromDevice, "ITx", nullptr},
        {eventFromDevice, "IT", nullptr},
        {loopFromDevice, "00003", "3"},
        {loopFromDevice, "99999", "99999"},
        {loopFromDevice, "", nullptr},
        {loopFromDevice, "3.5", nullptr},
        {loopFromDevice, "-1", nullptr},
        {nextFromDevice, "END", "END"},
        {nextFromDevice, "5", "label6"},
        {nextFromDevice, "0", "label1"},
        {nextFromDevice, "127", "label128"},
        {nextFromDevice, "128", nullptr},
        {nextFromDevice, "end", nullptr},
        {nextFromDevice, "", nullptr},
        // A count or timer beyond every limit shows as sent, so the row checks can name it.
        {loopFromDevice, "0012345678901234", "12345678901234"},
        {eventFromDevice, "NT0099999999999", "NT99999999999"},
    };
    for (const Case& c : cases) {
        // The preset text shows that a refused conversion leaves its output argument alone.
        QString cell = QStringLiteral("unchanged");
        const bool ok = c.convert(QLatin1String(c.device), cell);
        EXPECT_EQ(ok, c.cell != nullptr) << c.device;
        EXPECT_EQ(s(cell), c.cell ? c.cell : "unchanged") << c.device;
    }
}
