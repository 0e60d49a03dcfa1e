// The index window's widths on a screen of 1280x800 (the screen this test binary runs on), where
// the window has room to grow for its steps' texts.

#include "indextable/PositionWindowFixture.h"
#include "support/GridTexts.h"

#include <QScreen>

using namespace PositionWindowFixture;
using Col = IndexRowRules::GridColumn;

TEST_F(PositionWindowTest, LongLabelsAndLoopCountsWidenTheirColumnsWhenTheWindowLoads) {
    for (int row = 1; row <= 12; ++row)
        putStep(row, {QStringLiteral("STATION_PICK_%1").arg(row, 3, 10, QLatin1Char('0')), "A-12345.678",
                      "1000.000", "-", "1000.000", "NNNNN", "IT99999", "99999",
                      QStringLiteral("STATION_PICK_%1").arg(row + 1, 3, 10, QLatin1Char('0'))});
    const int designed = frm->width();
    frm->Unload();
    ASSERT_TRUE(table->Show_Position());
    EXPECT_GT(frm->width(), designed);
    EXPECT_LT(frm->width(), frm->screen()->availableGeometry().width());
    const QStringList wrong = textsCutWithoutReason(grid, frm);
    EXPECT_TRUE(wrong.isEmpty()) << s(wrong.join(u'\n'));
    // The window keeps its width while a step is typed that is longer still.
    const int loaded = frm->width();
    EXPECT_TRUE(grid->enterText(13, Col::Label, QStringLiteral("WWWWWWWWWWWWWWWW")));
    EXPECT_EQ(frm->width(), loaded);
}
