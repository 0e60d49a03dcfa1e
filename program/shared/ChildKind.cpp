/*
 * One constant table holds a row for each kind of child window: how it is opened, named, uploaded,
 * downloaded, read, flagged, listed and reported. The functions below it are lookups that keep no
 * state of their own. A row is found by its enum value, by the window's type and caption, or by
 * its report category. Lists of kinds come from the order numbers in the rows: inOrder sorts by
 * one such number, and the menu and upload key lists filter its result by group. A new or moved
 * entry therefore changes those lists without any change to the functions.
 */
#include "shared/ChildKind.h"

#include "shared/DeviceCodes.h"

#include <QStringList>
#include <algorithm>

namespace {
using K = ChildKind;
using G = MenuGroup;
// clang-format off
const std::array<ChildKindRow, kChildKindCount> kRows = {{
    {
        .kind = K::ServoJog, .name = "ServoJog", .windowType = "frmServoJog",
        .menuItem = "mnuToolsServoJog", .menuCaption = "Servo &Jog", .menuModule = TestRun,
        .menuOnline = true, .menuGroup = G::ToolsFirst, .menuOrder = 1, .modal = true,
        .readOrder = 1,
    },
    {
        .kind = K::Tuning, .name = "Tuning", .windowType = "frmTuning",
        .menuItem = "mnuToolsTuning", .menuCaption = "&Gain Tuning", .menuModule = GainSetupTuning,
        .menuGroup = G::ToolsMore, .menuOrder = 1, .modal = true,
        .progressText = "Tuning Parameters: ", .unitWord = " Parameters", .statusLabel = "Tuning Parameters ",
        .uploadKey = "Tuning Parameters", .uploadMenuItem = "mnuToolsUploadParameterTuning",
        .uploadCaption = "&Gain Tuning Parameters", .uploadGroup = G::UploadParameters, .uploadOrder = 1,
        .uploadKeyOrder = 1,
        .reopenModule = GainSetupTuning, .reopenKeys = "All|All Parameters|Tuning Parameters",
        .downloadOrder = 6, .readOrder = 3, .flagOrder = 2, .dirtyName = "Gain and Tuning parameters",
        .listOrder = 3, .groupUpdateOrder = 5,
        .reportName = "Tuning", .reportTitle = "Gain Tuning Parameters",
    },
    {
        .kind = K::InertiaRatio, .name = "InertiaRatio", .windowType = "frmInertiaRatio",
        .menuItem = "mnuToolsInertiaRatio", .menuCaption = "Inertia Rati&o Setting",
        .menuModule = GainSetupTuning, .menuOnline = true, .menuGroup = G::ToolsMore, .menuOrder = 2,
        .modal = true,
    },
    {
        .kind = K::Editor, .name = "Editor", .windowType = "frmEditor",
        .menuItem = "mnuToolsEditor", .menuCaption = "Parameter &Editor", .menuModule = ParameterEditor,
        .menuGroup = G::ToolsLast, .menuOrder = 1, .modal = true,
        .progressText = "All Parameters: ", .unitWord = " Parameters", .statusLabel = "All Parameters ",
        .reopenModule = ParameterEditor, .reopenKeys = "All|All Parameters",
        .downloadOrder = 4, .downloadAll = true, .moduleReset = ParameterInit, .readOrder = 4, .flagOrder = 1,
        .dirtyName = "All parameters",
        .listOrder = 2, .resolutionOrder = 6, .systemOrder = 6, .choiceLists = true,
        .reportName = "Params", .reportTitle = "All Parameters",
    },
    {
        .kind = K::Monitoring, .name = "Monitoring", .windowType = "frmMonitoring",
        .menuItem = "mnuToolsMonitoring", .menuCaption = "&Monitoring",
        .menuModule = MonitoringTroubleshooting, .menuOnline = true, .menuGroup = G::ToolsMore,
        .menuOrder = 3,
    },
    {
        .kind = K::Terminal, .name = "Terminal", .windowType = "frmTerminal",
        .menuItem = "mnuToolsTerminal", .menuCaption = "&Terminal", .menuModule = MonitoringTroubleshooting,
        .menuOnline = true, .menuGroup = G::ToolsMore, .menuOrder = 4,
    },
    {
        .kind = K::MechanicalSystem, .name = "MechanicalSystem", .windowType = "frmMechanicalSystem",
        .menuItem = "mnuToolsIndexerMechanicalSystem", .menuCaption = "Mechanical &System",
        .menuModule = IndexerSetup, .menuGroup = G::IndexerSystem, .menuOrder = 1, .modal = true,
        .progressText = "Mechanical System Parameters: ", .unitWord = " Parameters",
        .statusLabel = "Mechanical System Parameters ",
        .uploadKey = "Mechanical System Parameters",
        .uploadMenuItem = "mnuToolsUploadParameterMechanicalSystem",
        .uploadCaption = "Mechanical &System Parameters", .uploadGroup = G::UploadParameters,
        .uploadOrder = 2, .uploadKeyOrder = 2,
        .reopenModule = IndexerSetup, .reopenKeys = "All Parameters|Mechanical System Parameters",
        .reopenOrder = 4,
        .downloadOrder = 5, .downloadAll = true, .moduleReset = ParameterInit, .readOrder = 2, .flagOrder = 3,
        .dirtyName = "Mechanical System",
        .listOrder = 1, .groupUpdateOrder = 6,
        .reportName = "MechanicalSystem", .reportTitle = "Mechanical System Settings",
    },
    {
        .kind = K::FlexibleIO, .name = "FlexibleIO", .windowType = "frmProperties", .captionWord = "Flexible",
        .menuItem = "mnuToolsIndexerFlexibleIO", .menuCaption = "&Flexible I/O", .menuModule = IndexerSetup,
        .menuGroup = G::IndexerParameters, .menuOrder = 2,
        .progressText = "Flexible I/O Parameters: ", .unitWord = " Parameters",
        .statusLabel = "Flexible I/O Parameters ",
        .uploadKey = "Flexible I/O Parameters", .uploadMenuItem = "mnuToolsUploadParameterFlexibleIO",
        .uploadCaption = "&Flexible I/O Parameters", .uploadGroup = G::UploadParameters, .uploadOrder = 4,
        .uploadKeyOrder = 4,
        .reopenModule = IndexerSetup, .reopenKeys = "All Parameters|Flexible I/O Parameters",
        .downloadOrder = 7, .readOrder = 5, .flagOrder = 4, .dirtyName = "Flexible I/O parameters",
        .listOrder = 5, .groupUpdateOrder = 2, .choiceLists = true,
        .reportName = "FlexibleIO", .reportTitle = "Flexible I/O Parameters",
    },
    {
        .kind = K::Homing, .name = "Homing", .windowType = "frmProperties", .captionWord = "Homing",
        .menuItem = "mnuToolsIndexerHoming", .menuCaption = "&Homing", .menuModule = IndexerSetup,
        .menuGroup = G::IndexerParameters, .menuOrder = 4,
        .progressText = "Homing Parameters: ", .unitWord = " Parameters", .statusLabel = "Homing Parameters ",
        .uploadKey = "Homing Parameters", .uploadMenuItem = "mnuToolsUploadParameterHoming",
        .uploadCaption = "&Homing Parameters", .uploadGroup = G::UploadParameters, .uploadOrder = 6,
        .uploadKeyOrder = 5,
        .reopenModule = IndexerSetup, .reopenKeys = "All Parameters|Homing Parameters", .reopenOrder = 1,
        .downloadOrder = 8, .readOrder = 6, .flagOrder = 5, .dirtyName = "Homing parameters",
        .listOrder = 7, .resolutionOrder = 4, .systemOrder = 4, .groupUpdateOrder = 4, .choiceLists = true,
        .reportName = "Homing", .reportTitle = "Homing Parameters",
    },
    {
        .kind = K::Interface, .name = "Interface", .windowType = "frmProperties", .captionWord = "Interface",
        .menuItem = "mnuToolsIndexerInterface", .menuCaption = "I&nterface", .menuModule = IndexerSetup,
        .menuGroup = G::IndexerParameters, .menuOrder = 1,
        .progressText = "Interface Parameters: ", .unitWord = " Parameters",
        .statusLabel = "Interface Parameters ",
        .uploadKey = "Interface Parameters", .uploadMenuItem = "mnuToolsUploadParameterInterface",
        .uploadCaption = "I&nterface Parameters", .uploadGroup = G::UploadParameters, .uploadOrder = 3,
        .uploadKeyOrder = 3,
        .reopenModule = IndexerSetup, .reopenKeys = "All Parameters|Interface Parameters", .reopenOrder = 2,
        .downloadOrder = 9, .readOrder = 7, .flagOrder = 6, .dirtyName = "Interface parameters",
        .listOrder = 4, .groupUpdateOrder = 1, .choiceLists = true,
        .reportName = "Interface", .reportTitle = "Interface Parameters",
    },
    {
        .kind = K::OverTravel, .name = "OverTravel", .windowType = "frmProperties", .captionWord = "Over",
        .menuItem = "mnuToolsIndexerOverTravel", .menuCaption = "&Over Travel", .menuModule = IndexerSetup,
        .menuGroup = G::IndexerParameters, .menuOrder = 3,
        .progressText = "Over Travel Parameters: ", .unitWord = " Parameters",
        .statusLabel = "Over Travel Parameters ",
        .uploadKey = "Over Travel Parameters", .uploadMenuItem = "mnuToolsUploadParameterOverTravel",
        .uploadCaption = "&Over Travel Parameters", .uploadGroup = G::UploadParameters, .uploadOrder = 5,
        .uploadKeyOrder = 6,
        .reopenModule = IndexerSetup, .reopenKeys = "All Parameters|Over Travel Parameters", .reopenOrder = 3,
        .downloadOrder = 10, .readOrder = 8, .flagOrder = 7, .dirtyName = "Over Travel parameters",
        .listOrder = 6, .resolutionOrder = 5, .systemOrder = 5, .groupUpdateOrder = 3, .choiceLists = true,
        .reportName = "OverTravel", .reportTitle = "Over Travel Parameters",
    },
    {
        .kind = K::Jog, .name = "Jog", .windowType = "frmJog",
        .menuItem = "mnuToolsIndexerJog", .menuCaption = "&Jog", .menuModule = IndexerSetup,
        .menuGroup = G::IndexerTables, .menuOrder = 2,
        .progressText = "Jog Table Row ", .unitWord = " Rows", .statusLabel = "Jog Table ",
        .uploadKey = "Jog Table", .uploadMenuItem = "mnuToolsUploadTableJog", .uploadCaption = "&Jog Table",
        .uploadGroup = G::UploadTables, .uploadOrder = 2, .uploadKeyOrder = 2,
        .reopenModule = IndexerSetup, .reopenKeys = "All Tables|Jog Table", .reopenOrder = 6,
        .downloadOrder = 2, .downloadAll = true, .tableStore = JogTableStore, .moduleReset = JogTableInit,
        .readOrder = 9, .flagOrder = 9,
        .dirtyName = "Jog table",
        .listOrder = 9, .resolutionOrder = 2, .systemOrder = 3,
        .reportName = "Jog", .reportTitle = "Jog Table",
    },
    {
        .kind = K::Position, .name = "Position", .windowType = "frmPosition",
        .menuItem = "mnuToolsIndexerPosition", .menuCaption = "&Index", .menuModule = IndexerSetup,
        .menuGroup = G::IndexerTables, .menuOrder = 1,
        .progressText = "Index Table Row ", .unitWord = " Rows", .statusLabel = "Index Table ",
        .uploadKey = "Index Table", .uploadMenuItem = "mnuToolsUploadTableIndex",
        .uploadCaption = "&Index Table", .uploadGroup = G::UploadTables, .uploadOrder = 1,
        .uploadKeyOrder = 1,
        .reopenModule = IndexerSetup, .reopenKeys = "All Tables|Index Table", .reopenOrder = 5,
        .downloadOrder = 1, .downloadAll = true, .tableStore = IndexTableStore,
        .moduleReset = IndexTableInit, .readOrder = 10,
        .flagOrder = 8, .dirtyName = "Index Position table",
        .listOrder = 8, .resolutionOrder = 1, .systemOrder = 1,
        .reportName = "Index", .reportTitle = "Index Table",
    },
    {
        .kind = K::Zone, .name = "Zone", .windowType = "frmZone",
        .menuItem = "mnuToolsIndexerZone", .menuCaption = "&Zone", .menuModule = IndexerSetup,
        .menuGroup = G::IndexerTables, .menuOrder = 3,
        .progressText = "Zone Table Row ", .unitWord = " Rows", .statusLabel = "Zone Table ",
        .uploadKey = "Zone Table", .uploadMenuItem = "mnuToolsUploadTableZone",
        .uploadCaption = "&Zone Table", .uploadGroup = G::UploadTables, .uploadOrder = 3, .uploadKeyOrder = 3,
        .reopenModule = IndexerSetup, .reopenKeys = "All Tables|Zone Table", .reopenOrder = 7,
        .downloadOrder = 3, .downloadAll = true, .tableStore = ZoneTableStore, .moduleReset = ZoneTableInit,
        .readOrder = 11,
        .flagOrder = 10, .dirtyName = "Zone table",
        .listOrder = 10, .resolutionOrder = 3, .systemOrder = 2,
        .reportName = "Zone", .reportTitle = "Zone Table",
    },
}};
// clang-format on
} // namespace

// The reference is to the one static table, so it stays valid for the whole run and nothing is
// copied. Going through it visits the rows in table order, which is not the order of any menu,
// download or report; use inOrder for those.
const std::array<ChildKindRow, kChildKindCount>& ChildKinds::all() {
    return kRows;
}

// The enum value is used directly as the array index, and the row's own kind field is not
// compared. The table must therefore list its rows in the order of the enum's values: inserting a
// row in the wrong place makes this return another window's settings without any error. The index
// is not range-checked either, so a number cast to ChildKind must lie below kChildKindCount.
const ChildKindRow& ChildKinds::row(ChildKind kind) {
    return kRows[static_cast<size_t>(kind)];
}

// Finds the kind of a window from its type name and caption, ignoring case in both. The first row
// that fits wins. When none fits, the result is false and `kind` keeps the value the caller gave
// it, so it must not be used without checking the result.
bool ChildKinds::byWindow(const QString& windowType, const QString& caption, ChildKind& kind) {
    for (const ChildKindRow& r : kRows) {
        if (windowType.compare(QLatin1String(r.windowType), Qt::CaseInsensitive) != 0)
            continue;
        // Four kinds share the type frmProperties, and only the caption tells them apart. Rows
        // without a caption word have a type of their own and are settled by the type alone. Any
        // further kind that reuses a window type needs a caption word here, or the earlier row
        // would take all its windows.
        if (r.captionWord) {
            const qsizetype blank = caption.indexOf(QLatin1Char(' '));
            // The word is whatever stands before the first blank: "Over Travel" gives "Over" and
            // finds OverTravel. A caption with no blank matches none of these rows, so a bare
            // "Homing" is not recognised; a leading blank gives an empty word, which fails as
            // well.
            if (blank < 0 ||
                caption.left(blank).compare(QLatin1String(r.captionWord), Qt::CaseInsensitive) != 0)
                continue;
        }
        kind = r.kind;
        return true;
    }
    return false;
}

// Builds the upload choices as one list: the two general keys, the parameter keys, "All Tables",
// then the table keys. With the present rows the parameter part runs Tuning, Mechanical System,
// Interface, Flexible I/O, Homing, Over Travel, and the table part Index, Jog, Zone.
QStringList ChildKinds::uploadKeys() {
    const auto keysOf = [](MenuGroup group) {
        QStringList keys;
        // Key order is separate from the upload menu's order: Homing is 5 and Over Travel 6 here,
        // while uploadOrder has them the other way round. Numbers start again at 1 in each group,
        // so Tuning and Index both carry 1; the group test below keeps such ties out of the same
        // list. Within one group the numbers must differ.
        for (ChildKind k : inOrder(&ChildKindRow::uploadKeyOrder))
            if (row(k).uploadGroup == group)
                keys << QLatin1String(row(k).uploadKey);
        return keys;
    };
    return QStringList{QStringLiteral("All"), QStringLiteral("All Parameters")}
           << keysOf(MenuGroup::UploadParameters) << QStringLiteral("All Tables")
           << keysOf(MenuGroup::UploadTables);
}

// Gives the kinds of one menu group in the order their items appear. For IndexerParameters that is
// Interface (1), FlexibleIO (2), OverTravel (3), Homing (4). A group that no row names gives an
// empty list.
QList<ChildKind> ChildKinds::inMenuGroup(MenuGroup group) {
    QList<ChildKind> kinds;
    // None stands for no menu, so it is answered before it can be compared with the group fields
    // of the rows.
    if (group == MenuGroup::None)
        return kinds;
    for (ChildKind k : inOrder(&ChildKindRow::menuOrder))
        if (row(k).menuGroup == group)
            kinds << k;
    // A kind can have two menu items, one that opens its window and one that uploads its data,
    // each with its own group and order number. In the table a group is used for one sort of item
    // only, so just one of the two loops adds anything; a group used for both would list its
    // window items first.
    for (ChildKind k : inOrder(&ChildKindRow::uploadOrder))
        if (row(k).uploadGroup == group)
            kinds << k;
    return kinds;
}

// The caller chooses the sequence by passing a pointer to one of the row's order fields, so one
// function serves them all. For systemOrder the result is Position, Zone, Jog, Homing, OverTravel,
// Editor.
QList<ChildKind> ChildKinds::inOrder(int ChildKindRow::*order) {
    QList<const ChildKindRow*> rows;
    // A number of zero or less means the kind takes no part in this sequence. The loop variable
    // has to be a reference: the addresses kept here must point into the static table, not at a
    // copy that ends with each pass.
    for (const ChildKindRow& r : kRows)
        if (r.*order > 0)
            rows << &r;
    // std::sort does not keep equal elements in their table order, so two rows with the same
    // number may come out either way round. Sequences used without a group filter need distinct
    // numbers.
    std::sort(rows.begin(), rows.end(),
              [order](const ChildKindRow* a, const ChildKindRow* b) { return a->*order < b->*order; });
    QList<ChildKind> kinds;
    for (const ChildKindRow* r : rows)
        kinds << r->kind;
    return kinds;
}

// The category is the row's listOrder number, counted from 1: 2 gives Editor and 8 gives Position.
// Renumbering listOrder thus also changes which kind a category stands for. An unknown category
// returns false and leaves `kind` untouched.
bool ChildKinds::byReportCategory(int category, ChildKind& kind) {
    for (const ChildKindRow& r : kRows) {
        // The test for a positive number keeps category 0 from matching a row whose listOrder is
        // 0, that is, a kind with no place in the list.
        if (r.listOrder > 0 && r.listOrder == category) {
            kind = r.kind;
            return true;
        }
    }
    return false;
}
