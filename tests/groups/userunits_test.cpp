// The groups' user-unit conversion: counts and user texts at the project's factors, rounding of
// halves, the device range and what a text that is no number gives.

#include "groups/UserUnits.h"
#include "project/ProjectDoubles.h"
#include "project/clsPL2Project.h"
#include "support/DetachedSession.h"
#include "support/UtilityFixture.h"

#include <gtest/gtest.h>

namespace {

class UserUnitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        UtilityFixture::install();
        at(3);
    }
    /// The project at `digits` decimals, times in seconds.
    void at(qint16 digits) {
        project.setResolution(digits);
        project.setTimeUnits(QStringLiteral("seconds"));
        project.GetConversionFactors();
    }

    CallLog log;
    clsPL2Project project{detachedSession(), doublesFactory(log)};
    UserUnits units{project};
};

TEST_F(UserUnitsTest, UserTextsToCounts) {
    const struct {
        qint16 digits;
        const char* text;
        UnitKind kind;
        const char* counts;
    } cases[] = {
        {3, "12.345", UnitKind::Distance, "12345"},
        {3, "-12.345", UnitKind::Distance, "-12345"},
        // Halves go to the even neighbour.
        {3, "1.2345", UnitKind::Distance, "1234"},
        {3, "0.0035", UnitKind::Distance, "4"},
        {0, "2.5", UnitKind::Distance, "2"},
        {0, "3.5", UnitKind::Distance, "4"},
        {0, "-2.5", UnitKind::Distance, "-2"},
        // The bound itself is no clamp.
        {3, "99999.999", UnitKind::Distance, "99999999"},
        // 60 device speed units a user speed unit at three decimals and seconds.
        {3, "10.000", UnitKind::Speed, "600"},
        // No number: "0".
        {3, "abc", UnitKind::Distance, "0"},
        {3, "", UnitKind::Distance, "0"},
        {3, "12abc", UnitKind::Distance, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        at(c.digits);
        QString text = QString::fromLatin1(c.text);
        bool clamped = false;
        EXPECT_EQ(units.ConvertUnitsToCounts(text, c.kind, clamped), QLatin1String(c.counts));
        EXPECT_EQ(text, QLatin1String(c.text));
        EXPECT_FALSE(clamped);
    }
}

TEST_F(UserUnitsTest, ValuesBeyondTheDeviceRangeAreLimitedAndTheTextReplaced) {
    const struct {
        const char* text;
        const char* counts;
        const char* shown;
    } cases[] = {{"100000", "99999999", "99999.999"}, {"-100000", "-99999999", "-99999.999"}};
    for (const auto& c : cases) {
        QString text = QString::fromLatin1(c.text);
        bool clamped = false;
        EXPECT_EQ(units.ConvertUnitsToCounts(text, UnitKind::Distance, clamped), QLatin1String(c.counts));
        EXPECT_EQ(text, QLatin1String(c.shown));
        EXPECT_TRUE(clamped);
    }
    // A later conversion that does not limit leaves a raised flag alone.
    QString text = QStringLiteral("1");
    bool clamped = true;
    EXPECT_EQ(units.ConvertUnitsToCounts(text, UnitKind::Distance, clamped), "1000");
    EXPECT_TRUE(clamped);
}

TEST_F(UserUnitsTest, CountsToUserTextsAtTheProjectsCurrentFactors) {
    EXPECT_EQ(units.ConvertCountsToUnits(12345, UnitKind::Distance), "12.345");
    EXPECT_EQ(units.ConvertCountsToUnits(-12345, UnitKind::Distance), "-12.345");
    EXPECT_EQ(units.ConvertCountsToUnits(0, UnitKind::Distance), "0.000");
    EXPECT_EQ(units.ConvertCountsToUnits(600, UnitKind::Speed), "10.000");
    // Nothing is kept between calls: a new resolution applies to the next one.
    at(1);
    EXPECT_EQ(units.ConvertCountsToUnits(12345, UnitKind::Distance), "1234.5");
    QString text = QStringLiteral("1.25");
    bool clamped = false;
    EXPECT_EQ(units.ConvertUnitsToCounts(text, UnitKind::Distance, clamped), "12");
}

} // namespace
