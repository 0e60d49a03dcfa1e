#include "shared/ChildKind.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <algorithm>

// Every list of kinds reads the table by index, so a row out of place would give one kind another
// kind's texts, menu item or window.
TEST(ChildKinds, EachRowStandsAtItsKindAndNamesItsOwnMenuItemAndWindow) {
    QSet<QString> menuItems;
    for (int k = 0; k < kChildKindCount; ++k) {
        const auto kind = static_cast<ChildKind>(k);
        const ChildKindRow& row = ChildKinds::row(kind);
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.kind, kind);
        EXPECT_FALSE(menuItems.contains(row.menuItemName()));
        menuItems << row.menuItemName();
        // The menus take the items' captions from here; an item without one would show blank.
        EXPECT_NE(row.menuCaption, nullptr);
        EXPECT_EQ(row.uploadCaption != nullptr, row.uploadMenuItem != nullptr);
        ChildKind found{};
        const QString caption = row.captionWord
                                    ? QLatin1String(row.captionWord) + QStringLiteral(" Configuration")
                                    : QStringLiteral("Any caption");
        ASSERT_TRUE(ChildKinds::byWindow(QLatin1String(row.windowType), caption, found));
        EXPECT_EQ(found, kind);
        // A kind with its own upload reopens its window on that key.
        if (row.uploadKey) {
            EXPECT_TRUE(row.transfers());
            EXPECT_TRUE(QString::fromLatin1(row.reopenKeys)
                            .split(QLatin1Char('|'))
                            .contains(QLatin1String(row.uploadKey)));
        }
    }
}

TEST(ChildKinds, ThePropertyWindowTellsItsGroupByTheFirstWordOfItsCaptionOnly) {
    struct Case {
        const char* caption;
        bool found;
        ChildKind kind;
    };
    const Case cases[] = {
        {"Flexible I/O Configuration", true, ChildKind::FlexibleIO},
        {"Over Travel Configuration", true, ChildKind::OverTravel},
        {"Homing Routine Configuration", true, ChildKind::Homing},
        {"Interface Configuration", true, ChildKind::Interface},
        {"Homing", false, ChildKind::Homing}, // no blank: no first word
        {"Overtravel Configuration", false, ChildKind::OverTravel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        ChildKind found{};
        EXPECT_EQ(ChildKinds::byWindow(QStringLiteral("frmProperties"), QLatin1String(c.caption), found),
                  c.found);
        if (c.found) {
            EXPECT_EQ(found, c.kind);
        }
    }
}

// A sequence read from an order column runs in that column's order; two kinds sharing a place, or
// a gap, would leave the order of the wire or of a message to the sort.
TEST(ChildKinds, EachOrderColumnNumbersItsKindsFromOneWithoutGapsOrTies) {
    const struct {
        const char* column;
        int ChildKindRow::*order;
    } columns[] = {
        {"downloadOrder", &ChildKindRow::downloadOrder},
        {"readOrder", &ChildKindRow::readOrder},
        {"flagOrder", &ChildKindRow::flagOrder},
        {"listOrder", &ChildKindRow::listOrder},
        {"resolutionOrder", &ChildKindRow::resolutionOrder},
        {"systemOrder", &ChildKindRow::systemOrder},
        {"groupUpdateOrder", &ChildKindRow::groupUpdateOrder},
    };
    for (const auto& c : columns) {
        SCOPED_TRACE(c.column);
        const QList<ChildKind> kinds = ChildKinds::inOrder(c.order);
        for (qsizetype k = 0; k < kinds.size(); ++k)
            EXPECT_EQ(ChildKinds::row(kinds[k]).*c.order, k + 1) << ChildKinds::row(kinds[k]).name;
    }
}

// The project's data sets: each is sent, flagged and named in the list of what is not yet
// downloaded; a table is stored after its download; what Download All sends is sent by Download New.
TEST(ChildKinds, TheDataSetsAreTheSameInEverySequenceOverThem) {
    for (const ChildKindRow& row : ChildKinds::all()) {
        SCOPED_TRACE(row.name);
        const bool data = row.downloadOrder > 0;
        EXPECT_EQ(row.flagOrder > 0, data);
        EXPECT_EQ(row.listOrder > 0, data);
        EXPECT_EQ(row.dirtyName != nullptr, data);
        EXPECT_EQ(row.reportName != nullptr && row.reportTitle != nullptr, data);
        if (row.downloadAll || row.tableStore != 0 || row.resolutionOrder > 0 || row.choiceLists) {
            EXPECT_TRUE(data);
        }
        if (row.tableStore != 0) {
            EXPECT_TRUE(row.downloadAll);
        }
        // Both sequences run over the data sets in user units, which the project calls as such.
        EXPECT_EQ(row.systemOrder > 0, row.resolutionOrder > 0);
    }
    ChildKind kind{};
    EXPECT_FALSE(ChildKinds::byReportCategory(0, kind));
    EXPECT_FALSE(ChildKinds::byReportCategory(11, kind));
}

// Each kind has its Tools item in a group of the Tools menu and, with an upload of its own, its
// Upload item in a group of the Upload submenu; within a group, two kinds sharing a place or a
// gap would leave the menu's order to the sort.
TEST(ChildKinds, EachMenuGroupNumbersItsKindsFromOneWithoutGapsOrTies) {
    const auto toolsGroup = [](MenuGroup g) {
        return g >= MenuGroup::ToolsFirst && g <= MenuGroup::ToolsLast;
    };
    const auto uploadGroup = [](MenuGroup g) {
        return g == MenuGroup::UploadParameters || g == MenuGroup::UploadTables;
    };
    int placed = 0;
    for (const ChildKindRow& row : ChildKinds::all()) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(toolsGroup(row.menuGroup));
        if (row.uploadKey) {
            EXPECT_TRUE(uploadGroup(row.uploadGroup));
        } else {
            EXPECT_EQ(row.uploadGroup, MenuGroup::None);
        }
        placed += 1 + (row.uploadKey ? 1 : 0);
    }
    int listed = 0;
    for (int g = static_cast<int>(MenuGroup::ToolsFirst); g <= static_cast<int>(MenuGroup::UploadTables);
         ++g) {
        const auto group = static_cast<MenuGroup>(g);
        SCOPED_TRACE(g);
        const QList<ChildKind> kinds = ChildKinds::inMenuGroup(group);
        EXPECT_FALSE(kinds.isEmpty());
        QList<int> keyPlaces;
        for (qsizetype k = 0; k < kinds.size(); ++k) {
            const ChildKindRow& row = ChildKinds::row(kinds[k]);
            EXPECT_EQ(uploadGroup(group) ? row.uploadOrder : row.menuOrder, k + 1) << row.name;
            keyPlaces << row.uploadKeyOrder;
        }
        // The upload keys of a group have an order of their own, numbered the same way.
        if (uploadGroup(group)) {
            std::sort(keyPlaces.begin(), keyPlaces.end());
            for (qsizetype k = 0; k < keyPlaces.size(); ++k)
                EXPECT_EQ(keyPlaces[k], k + 1);
        }
        listed += int(kinds.size());
    }
    EXPECT_EQ(listed, placed);
    EXPECT_TRUE(ChildKinds::inMenuGroup(MenuGroup::None).isEmpty());
}

// The upload commands pass these keys on; the tool windows an upload brings back are matched on
// them. Homing comes before over-travel here, after it in the menu.
TEST(ChildKinds, TheUploadKeysComeInTheirOwnOrder) {
    EXPECT_EQ(
        ChildKinds::uploadKeys(),
        (QStringList{"All", "All Parameters", "Tuning Parameters", "Mechanical System Parameters",
                     "Interface Parameters", "Flexible I/O Parameters", "Homing Parameters",
                     "Over Travel Parameters", "All Tables", "Index Table", "Jog Table", "Zone Table"}));
}
