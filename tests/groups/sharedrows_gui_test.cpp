// The flexible I/O and over-travel windows side by side: an edit of a shared row in one reaches
// the other once it is applied, and what the other window holds unapplied is still saved by its
// OK.

#include "groups/GroupFixture.h"
#include "groups/clsPL2FlexibleIO.h"
#include "groups/clsPL2OverTravel.h"
#include "platform/WindowList.h"
#include "shared/BlockMatrixGrid.h"

#include <QFile>
#include <QPushButton>

namespace {

class SharedRowsWindows : public GroupTest {
protected:
    clsPL2OverTravel* overTravel = nullptr;
    clsPL2FlexibleIO* flexible = nullptr;

    void SetUp() override {
        GroupTest::SetUp();
        WindowList::clear();
        writeDatabases(overTravelDefinitions(), overTravelRecords());
        overTravel = &makeProject<clsPL2OverTravel>(
            [](clsPL2Project& p) { return std::make_unique<clsPL2OverTravel>(p); },
            [this](ProjectChildFactory& f) {
                f.set(ChildKind::FlexibleIO, [this](clsPL2Project& p) -> std::unique_ptr<FlexibleIOItem> {
                    auto g = std::make_unique<clsPL2FlexibleIO>(p);
                    flexible = g.get();
                    return g;
                });
            });
        flexible->setDatabasePath(za);
        flexible->setSaveDBPath(work);
        flexible->setParametersTable(QStringLiteral("uparameter"));
        read(*overTravel);
        overTravel->InitOverTravelLimits();
        read(*flexible);
    }
    void TearDown() override {
        GroupTest::TearDown();
        WindowList::clear();
    }
    static frmProperties& windowOf(PropertyGroupFrame& group) {
        return *static_cast<frmProperties*>(group.Window());
    }
};

// Pn80C changed in one window and left unapplied there never reaches the other group: an
// unrelated Apply in the other window stores the value the project holds, Cancel leaves both
// tables as the project holds them, and only Apply or OK hands the value, stored with its mark, to
// the other window.
TEST_F(SharedRowsWindows, AnEditReachesTheOtherWindowOnlyOnceAppliedAndAlwaysWithItsMark) {
    enum class Ending { Cancel, Apply, OK };
    struct Case {
        const char* name;
        bool editInFlexibleIO;
        Ending ending;
    };
    const Case cases[] = {
        {"flexible I/O, Cancel", true, Ending::Cancel}, {"flexible I/O, Apply", true, Ending::Apply},
        {"flexible I/O, OK", true, Ending::OK},         {"over-travel, Cancel", false, Ending::Cancel},
        {"over-travel, Apply", false, Ending::Apply},   {"over-travel, OK", false, Ending::OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        QFile::remove(za);
        QFile::remove(work);
        SetUp();
        const qsizetype boxesBefore = messages.boxes().size();
        ASSERT_TRUE(flexible->Show_FlexibleIO());
        ASSERT_TRUE(overTravel->Show_OverTravel());
        PropertyGroupFrame& editing = c.editInFlexibleIO ? static_cast<PropertyGroupFrame&>(*flexible)
                                                         : static_cast<PropertyGroupFrame&>(*overTravel);
        PropertyGroupFrame& other = c.editInFlexibleIO ? static_cast<PropertyGroupFrame&>(*overTravel)
                                                       : static_cast<PropertyGroupFrame&>(*flexible);
        ProjectItem& editingItem = c.editInFlexibleIO ? static_cast<ProjectItem&>(*flexible)
                                                      : static_cast<ProjectItem&>(*overTravel);
        ProjectItem& otherItem = c.editInFlexibleIO ? static_cast<ProjectItem&>(*overTravel)
                                                    : static_cast<ProjectItem&>(*flexible);
        frmProperties& edit = windowOf(editing);
        frmProperties& look = windowOf(other);
        // An unrelated row of the other window, edited and applied while Pn80C is pending.
        const QString otherPn = c.editInFlexibleIO ? QStringLiteral("Pn81B") : QStringLiteral("Pn803");
        const QString otherRecord =
            c.editInFlexibleIO ? QStringLiteral("20.000|20000|1") : QStringLiteral("9.000|9.000|1");
        const int lookRow = row(otherItem, "Pn80C");

        ASSERT_TRUE(edit.vsFG()->enterText(row(editingItem, "Pn80C"), frmProperties::ValueColumn, "Off"));
        EXPECT_EQ(look.vsFG()->cellText(lookRow, frmProperties::ValueColumn), "On");
        EXPECT_EQ(cell(otherItem, PC::Value, "Pn80C"), "On");

        ASSERT_TRUE(look.vsFG()->enterText(row(otherItem, otherPn), frmProperties::ValueColumn,
                                           c.editInFlexibleIO ? "20" : "9"));
        look.cmdApply()->click();
        EXPECT_EQ(record(otherPn), otherRecord);
        EXPECT_EQ(record("Pn80C"), "On|1|0");

        switch (c.ending) {
        case Ending::Cancel:
            messages.answer(vb::vbYes);
            edit.cmdCancel()->click();
            break;
        case Ending::Apply:
            edit.cmdApply()->click();
            break;
        case Ending::OK:
            edit.cmdOK()->click();
            break;
        }
        const QString shown = c.ending == Ending::Cancel ? QStringLiteral("On") : QStringLiteral("Off");
        const QString stored =
            c.ending == Ending::Cancel ? QStringLiteral("On|1|0") : QStringLiteral("Off|0|1");
        EXPECT_EQ(record("Pn80C"), stored);
        EXPECT_EQ(cell(editingItem, PC::Value, "Pn80C"), shown);
        EXPECT_EQ(cell(otherItem, PC::Value, "Pn80C"), shown);
        EXPECT_EQ(look.vsFG()->cellText(lookRow, frmProperties::ValueColumn), shown);

        // A later OK in the other window keeps both the value and its mark.
        ASSERT_TRUE(look.vsFG()->enterText(row(otherItem, otherPn), frmProperties::ValueColumn,
                                           c.editInFlexibleIO ? "21" : "8"));
        look.cmdOK()->click();
        EXPECT_EQ(record("Pn80C"), stored);
        EXPECT_EQ(messages.boxes().size() - boxesBefore, c.ending == Ending::Cancel ? 1 : 0)
            << messages.texts().join(u'|').toStdString();
    }
}

} // namespace
