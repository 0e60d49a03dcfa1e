/*
 * Checks how clsPL2MechanicalSystem turns the description of a drive into the gear ratio A and B,
 * which resolutions it accepts and what it reports when it refuses. GearRatio::model() puts system
 * type and encoder count on a new model; the test then passes measure, N1, N2 and resolution to
 * IsGearRatioValid or GetResolutionRange. With N1 = 1 the cases follow B / A = (encoder * 4 * N2)
 * / (feed * 10^resolution). The last test looks up names, counts and unit texts by index.
 */
#include "mechanical/clsPL2MechanicalSystem.h"

#include "support/ScriptedMessages.h"
#include "support/UtilityFixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

using M = clsPL2MechanicalSystem;

// The cases fill this by position, so the order of the fields matters. The defaults alone give
// 8192 / 10 = 819.2, which is too large a ratio to be accepted.
struct Description {
    qint32 system = M::Leadscrew;
    qint32 encoder = 2048;
    float measure = 10;
    qint16 n1 = 1;
    qint16 n2 = 1;
    qint16 resolution = 0;
};

class GearRatio : public UtilityTest {
protected:
    /// A model without a project: the gear ratio needs only its system type and encoder.
    M& model(const Description& d) {
        // Destroys the model of the previous call, so a reference from that call must not be used
        // any more.
        m_model = std::make_unique<M>(nullptr);
        m_model->setSelectedSystem(d.system);
        m_model->setEncoderCount(d.encoder);
        return *m_model;
    }
    std::unique_ptr<M> m_model;
};

// Terms up to 65535 stay as they are, even with a common divisor: 10 * 10^3 = 10000 and 2048 * 4 =
// 8192 are kept. Larger ones are reduced: for the rotary table 360000 and 131072 * 100 = 13107200
// are divided by 1600, which gives 225 and 8192.
TEST_F(GearRatio, ValidDescriptionsGiveReducedAAndB) {
    struct Case {
        const char* name;
        Description d;
        qint32 a;
        qint32 b;
    };
    const Case cases[] = {
        {"leadscrew 10 at 3 decimals", {M::Leadscrew, 2048, 10, 1, 1, 3}, 10000, 8192},
        {"leadscrew 1000 at 0", {M::Leadscrew, 2048, 1000, 1, 1, 0}, 1000, 8192},
        {"A above 65535 is reduced", {M::Leadscrew, 2048, 100000, 1, 1, 0}, 3125, 256},
        {"rotary table, B above 65535", {M::RotaryTable, 32768, 360, 1, 100, 3}, 225, 8192},
        {"belt drive, A with decimals", {M::TangentialBeltDrive, 16384, 50, 1, 10, 2}, 79, 3296},
        {"ratio exactly 100 is accepted", {M::Leadscrew, 2048, 0.8192f, 1, 1, 2}, 1, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        M& m = model(c.d);
        // Not empty at the start, to prove that a valid description clears the message.
        QString error = QStringLiteral("stale");
        EXPECT_TRUE(m.IsGearRatioValid(c.d.measure, c.d.n1, c.d.n2, c.d.resolution, error))
            << error.toStdString();
        EXPECT_EQ(error, QString());
        EXPECT_EQ(m.A_Value(), c.a);
        EXPECT_EQ(m.B_Value(), c.b);
    }
}

TEST_F(GearRatio, InvalidDescriptionsSayWhyAndKeepTheLastRatio) {
    const QString outOfRange =
        QStringLiteral("Selected resolution is out of range for described system.\r"
                       "Resolution for described system must be within the range from ");
    struct Case {
        const char* name;
        Description d;
        QString error;
    };
    const Case cases[] = {
        {"ratio 819.2", {M::Leadscrew, 2048, 10, 1, 1, 0}, outOfRange + "1 to 4."},
        {"ratio 8192", {M::Leadscrew, 2048, 1, 1, 1, 0}, outOfRange + "2 to 5."},
        {"resolution 23", {M::Leadscrew, 2048, 10, 1, 1, 23}, "Invalid resolution value."},
        {"zero measure",
         {M::Leadscrew, 2048, 0, 1, 1, 3},
         "A is less than 1.  A must be within the range from 1 to 65535."},
        {"N2 of 0",
         {M::Leadscrew, 2048, 10, 1, 0, 3},
         "B is less than 1.  B must be within the range from 1 to 65535."},
        {"unknown system type: multiplier 0",
         {7, 2048, 10, 1, 1, 3},
         "A is less than 1.  A must be within the range from 1 to 65535."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        M& m = model(c.d);
        m.setA_Value(11);
        m.setB_Value(22);
        QString error;
        EXPECT_FALSE(m.IsGearRatioValid(c.d.measure, c.d.n1, c.d.n2, c.d.resolution, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(m.A_Value(), 11);
        EXPECT_EQ(m.B_Value(), 22);
    }
}

TEST_F(GearRatio, FeedConstantFollowsTheSystemTypeAlsoWhenTheCheckFails) {
    struct Case {
        qint32 system;
        float measure;
        double feed;
    };
    const Case cases[] = {
        {M::RotaryTable, 360, 360},
        {M::TangentialBeltDrive, 10, std::numbers::pi * 10},
        {M::MaterialFeeder, 2, std::numbers::pi * 2},
        {M::Other, 7, 7},
        {7, 10, 0},
    };
    for (const Case& c : cases) {
        M& m = model({c.system, 2048, c.measure, 1, 1, 3});
        QString error;
        // The result is not checked because type 7 is refused: its feed of 0 makes A less than 1.
        // The feed constant must be set all the same.
        m.IsGearRatioValid(c.measure, 1, 1, 3, error);
        EXPECT_NEAR(m.FeedConstant(), c.feed, 1e-9) << c.system;
    }
    // A code outside the table keeps the name of the last known one.
    M& m = model({M::RotaryTable});
    m.setSelectedSystem(7);
    EXPECT_EQ(m.SelectedSystem(), 7);
    EXPECT_EQ(m.SelectedSystemName(), QStringLiteral("Rotary Table"));
}

// The range holds the resolutions whose ratio lies strictly between 0.01 and 100. For measure
// 0.8192 the ratio is 100 at 2 decimals, 10 at 3, 0.1 at 5 and 0.01 at 6, so the range is 3 to 5,
// although IsGearRatioValid accepts 2.
TEST_F(GearRatio, ResolutionRangeOfADescription) {
    struct Case {
        const char* name;
        Description d;
        bool result;
        qint16 low;
        qint16 high;
    };
    const Case cases[] = {
        {"ratio 819.2", {M::Leadscrew, 2048, 10, 1, 1, 0}, true, 1, 4},
        {"ratio 8192", {M::Leadscrew, 2048, 1, 1, 1, 0}, true, 2, 5},
        {"ratio exactly 100: strict bounds", {M::Leadscrew, 2048, 0.8192f, 1, 1, 2}, true, 3, 5},
        {"in range at 3", {M::Leadscrew, 2048, 10, 1, 1, 3}, true, 1, 4},
        {"ratio below 0.01", {M::Leadscrew, 2048, 100000, 1, 1, 3}, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        M& m = model(c.d);
        // -7 cannot be a bound, so one that was never written shows up, also where 0 is expected.
        qint16 low = -7;
        qint16 high = -7;
        QString error;
        EXPECT_EQ(m.GetResolutionRange(c.d.measure, c.d.n1, c.d.n2, c.d.resolution, low, high, error),
                  c.result);
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
    }
}

// There are two ways of refusing: a description without a positive ratio raises a message box, a
// resolution of 23 is reported in the error text.
TEST_F(GearRatio, ResolutionRangeRefusesDescriptionsWithoutARatio) {
    ScriptedMessages boxes;
    const Description zeroes[] = {
        {M::Leadscrew, 2048, 10, 1, 0, 3},  // N2 = 0
        {M::Leadscrew, 2048, 0, 1, 1, 3},   // measure 0
        {M::Leadscrew, 2048, 10, -1, 1, 3}, // A and B of opposite signs
        {M::Leadscrew, 0, 10, 1, 1, 3},     // no encoder count
    };
    for (const Description& d : zeroes) {
        boxes.answer(vb::vbOK);
        M& m = model(d);
        qint16 low = 0;
        qint16 high = 0;
        QString error;
        EXPECT_FALSE(m.GetResolutionRange(d.measure, d.n1, d.n2, d.resolution, low, high, error));
    }
    ASSERT_EQ(boxes.boxes().size(), 4);
    EXPECT_EQ(
        boxes.boxes().first().text,
        QStringLiteral("Error!  One or more positive Mechanical System values (N1, N2, or measure value) "
                       "may be zero!"));
    EXPECT_EQ(boxes.boxes().first().icon(), vb::vbCritical);

    M& m = model({});
    qint16 low = 0;
    qint16 high = 0;
    QString error;
    EXPECT_FALSE(m.GetResolutionRange(10, 1, 1, 23, low, high, error));
    EXPECT_EQ(error, QStringLiteral("Invalid resolution value."));
}

// A resolution of 22 is still taken, so this reaches the search, with 8192 against pi * 3.4e38 *
// 10^22, about 1e61. The refusal must come from the range, not from an invalid resolution.
TEST_F(GearRatio, AnExtremeMeasureEndsTheSearchInsteadOfLooping) {
    // The ratio of the largest float measure at 22 decimals is below the smallest float.
    M& m = model({M::TangentialBeltDrive, 2048, 3.4e38f, 1, 1, 22});
    QString error;
    EXPECT_FALSE(m.IsGearRatioValid(3.4e38f, 1, 1, 22, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Selected resolution is out of range")))
        << error.toStdString();
}

// An index outside a list gives an empty text, except for the encoder count, which is then 2048.
TEST(MechanicalCodes, NamesCountsAndUnitTexts) {
    M m(nullptr);
    EXPECT_EQ(m.GetMechanicalSystemFromIndex(1), QStringLiteral("Tangential/Belt Drive"));
    EXPECT_EQ(m.GetMechanicalSystemFromIndex(5), QString());
    EXPECT_EQ(M::GetSystemMeasureDescription(4), QStringLiteral("Distance/Rev or Modulus"));
    EXPECT_EQ(M::GetSystemMeasureDescription(-1), QString());
    EXPECT_EQ(m.GetEncoderCountFromIndex(2), 32768);
    EXPECT_EQ(m.GetEncoderCountFromIndex(9), 2048);
    EXPECT_EQ(M::GetDistanceUnitsFromIndex(2), QStringLiteral("inch"));
    EXPECT_EQ(M::GetDistanceUnitsFromIndex(6), QString());
    EXPECT_EQ(M::GetTimeUnitsFromIndex(2), QString());
    const struct {
        const char* distance;
        const char* time;
        const char* speed;
    } units[] = {{"mm", "seconds", "mm/sec"},
                 {"inch", "minutes", "in/min"},
                 {"rad", "minutes", "rad/min"},
                 {"", "seconds", "sec"}};
    // Without a distance unit the slash is dropped too, which leaves just the time unit.
    for (const auto& u : units)
        EXPECT_EQ(M::SpeedUnitsOf(QLatin1String(u.distance), QLatin1String(u.time)), QLatin1String(u.speed));
    EXPECT_EQ(m.NumPns(), 15);
    EXPECT_EQ(m.NumMechSystemPns(), 8);
}

} // namespace
