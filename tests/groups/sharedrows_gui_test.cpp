// The flexible I/O and over-travel windows side by side: an edit of a shared row in one shows in
// the other at once, and what the other window holds unapplied is still saved by its OK.

#include "groups/GroupFixture.h"
#include "groups/clsPL2FlexibleIO.h"
#include "groups/clsPL2OverTravel.h"
#include "mainwindow/WindowList.h"
#include "shared/BlockMatrixGrid.h"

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
                f.flexibleIO = [this](clsPL2Project& p) -> std::unique_ptr<FlexibleIOItem> {
                    auto g = std::make_unique<clsPL2FlexibleIO>(p);
                    flexible = g.get();
                    return g;
                };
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

TEST_F(SharedRowsWindows, AnEditShowsInTheOtherWindowWhoseOwnEditsStayPending) {
    ASSERT_TRUE(flexible->Show_FlexibleIO());
    ASSERT_TRUE(overTravel->Show_OverTravel());
    frmProperties& io = windowOf(*flexible);
    frmProperties& ot = windowOf(*overTravel);

    // An edit in the over-travel window, not yet applied.
    ASSERT_TRUE(ot.vsFG()->enterText(row(*overTravel, "Pn81B"), frmProperties::ValueColumn, "20"));
    ASSERT_TRUE(ot.IsDirty());

    // Pn80C changed in the flexible I/O window shows in the over-travel window at once.
    const int ioRow = row(*flexible, "Pn80C");
    ASSERT_TRUE(io.vsFG()->enterText(ioRow, frmProperties::ValueColumn, "Off"));
    EXPECT_EQ(ot.vsFG()->cellText(row(*overTravel, "Pn80C"), frmProperties::ValueColumn), "Off");
    EXPECT_EQ(cell(*overTravel, PC::Value, "Pn80C"), "Off");
    EXPECT_FALSE(overTravel->IsDirty());

    // The over-travel window's OK still saves its own edit (the shared row travels with it).
    ot.cmdOK()->click();
    EXPECT_EQ(record("Pn81B"), "20.000|20000|1");
    EXPECT_TRUE(overTravel->IsDirty());

    // And the other way round, into the still open flexible I/O window.
    ASSERT_TRUE(overTravel->Show_OverTravel());
    ASSERT_TRUE(ot.vsFG()->enterText(row(*overTravel, "Pn80D"), frmProperties::ValueColumn, "On"));
    EXPECT_EQ(io.vsFG()->cellText(row(*flexible, "Pn80D"), frmProperties::ValueColumn), "On");
    EXPECT_TRUE(messages.boxes().isEmpty());
}

} // namespace
