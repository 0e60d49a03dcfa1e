#include "shared/ChildKind.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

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
