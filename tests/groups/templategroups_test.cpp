// The three groups on a project made from the shipped template and the shipped servo parameter
// database: their rows, the limits in the template's user units, and the over-travel rows
// following the real mechanical model to a rotary table.

#include "groups/GroupFixture.h"
#include "groups/clsPL2FlexibleIO.h"
#include "groups/clsPL2Interface.h"
#include "groups/clsPL2OverTravel.h"
#include "mechanical/TemplateProject.h"

namespace {

std::unique_ptr<PropertiesWindow> windowDouble(ParameterGroup&) {
    return std::make_unique<FakePropertiesWindow>();
}

class TemplateGroups : public ::testing::Test {
protected:
    CallLog log;
    ProjectChildFactory children = [this] {
        ProjectChildFactory f = doublesFactory(log);
        f.set(ChildKind::MechanicalSystem,
              [](clsPL2Project& p) { return std::make_unique<clsPL2MechanicalSystem>(&p); });
        f.set(ChildKind::FlexibleIO,
              [](clsPL2Project& p) { return std::make_unique<clsPL2FlexibleIO>(p, windowDouble); });
        f.set(ChildKind::Interface,
              [](clsPL2Project& p) { return std::make_unique<clsPL2Interface>(p, windowDouble); });
        f.set(ChildKind::OverTravel,
              [](clsPL2Project& p) { return std::make_unique<clsPL2OverTravel>(p, windowDouble); });
        return f;
    }();
    MechanicalFixture::TemplateProject t{true, nullptr, &children};

    static QString value(const ProjectItem& item, const QString& pn) {
        const BlockMatrix m = item.GetBlockMatrix();
        for (int r = 1; r <= m.Rows(); ++r)
            if (m.value(PC::Pn, r) == pn)
                return m.value(PC::Value, r);
        return QStringLiteral("<no row>");
    }
};

TEST_F(TemplateGroups, TheShippedDefinitionsGiveEveryRowAndTheLimitsFollowTheMachine) {
    clsPL2Project& project = *t.project;
    EXPECT_EQ(project.FlexibleIO()->RowsInArray(), 24);
    EXPECT_EQ(project.Interface()->RowsInArray(), 3);
    ASSERT_EQ(project.OverTravel()->RowsInArray(), 6);

    // The template's limits in its own units, at its resolution.
    const qint16 digits = project.Resolution();
    const QString upper = value(*project.OverTravel(), "Pn81B");
    EXPECT_EQ(upper.section(QLocale().decimalPoint(), 1).size(), digits) << upper.toStdString();
    EXPECT_EQ(t.stored("Pn81B").controllerValue, "99999999");

    // A rotary table of one revolution: the axis type and the limits follow.
    t.mech->setSelectedSystem(3);
    project.OverTravel()->UpdateOverTravel(3, 360.0f);
    EXPECT_EQ(value(*project.OverTravel(), "Pn81A").left(6), "Rotary");
    EXPECT_EQ(value(*project.OverTravel(), "Pn81B"), "359.999");
    EXPECT_EQ(value(*project.OverTravel(), "Pn81C"), "0.000");
    EXPECT_EQ(t.stored("Pn81B").dirty, "1");
    EXPECT_TRUE(project.OverTravel()->NeedsSaving());
}

} // namespace
