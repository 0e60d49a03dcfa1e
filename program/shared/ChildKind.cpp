#include "shared/ChildKind.h"

#include "shared/DeviceCodes.h"

#include <QStringList>
#include <algorithm>

namespace {
using K = ChildKind;
using G = MenuGroup;
// clang-format off
const std::array<ChildKindRow, kChildKindCount> kRows = {{
    {K::ServoJog, "ServoJog", "frmServoJog", nullptr, "mnuToolsServoJog",
     "Servo &Jog", TestRun, true, G::ToolsFirst, 1, true,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, G::None, 0, 0, -1, nullptr, 0,
     0, false, 0, 1, 0, nullptr, 0, 0, 0, 0, false, nullptr, nullptr},
    {K::Tuning, "Tuning", "frmTuning", nullptr, "mnuToolsTuning",
     "&Gain Tuning", GainSetupTuning, false, G::ToolsMore, 1, true,
     "Tuning Parameters: ", " Parameters", "Tuning Parameters ",
     "Tuning Parameters", "mnuToolsUploadParameterTuning", "&Gain Tuning Parameters",
     G::UploadParameters, 1, 1, GainSetupTuning, "All|All Parameters|Tuning Parameters", 0,
     6, false, 0, 3, 2, "Gain and Tuning parameters", 3, 0, 0, 5, false,
     "Tuning", "Gain Tuning Parameters"},
    {K::InertiaRatio, "InertiaRatio", "frmInertiaRatio", nullptr, "mnuToolsInertiaRatio",
     "Inertia Rati&o Setting", GainSetupTuning, true, G::ToolsMore, 2, true,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, G::None, 0, 0, -1, nullptr, 0,
     0, false, 0, 0, 0, nullptr, 0, 0, 0, 0, false, nullptr, nullptr},
    {K::Editor, "Editor", "frmEditor", nullptr, "mnuToolsEditor",
     "Parameter &Editor", ParameterEditor, false, G::ToolsLast, 1, true,
     "All Parameters: ", " Parameters", "All Parameters ", nullptr, nullptr, nullptr, G::None, 0, 0,
     ParameterEditor, "All|All Parameters", 0,
     4, true, 0, 4, 1, "All parameters", 2, 6, 6, 0, true,
     "Params", "All Parameters"},
    {K::Monitoring, "Monitoring", "frmMonitoring", nullptr, "mnuToolsMonitoring",
     "&Monitoring", MonitoringTroubleshooting, true, G::ToolsMore, 3, false,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, G::None, 0, 0, -1, nullptr, 0,
     0, false, 0, 0, 0, nullptr, 0, 0, 0, 0, false, nullptr, nullptr},
    {K::Terminal, "Terminal", "frmTerminal", nullptr, "mnuToolsTerminal",
     "&Terminal", MonitoringTroubleshooting, true, G::ToolsMore, 4, false,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, G::None, 0, 0, -1, nullptr, 0,
     0, false, 0, 0, 0, nullptr, 0, 0, 0, 0, false, nullptr, nullptr},
    {K::MechanicalSystem, "MechanicalSystem", "frmMechanicalSystem", nullptr,
     "mnuToolsIndexerMechanicalSystem",
     "Mechanical &System", IndexerSetup, false, G::IndexerSystem, 1, true,
     "Mechanical System Parameters: ", " Parameters", "Mechanical System Parameters ",
     "Mechanical System Parameters", "mnuToolsUploadParameterMechanicalSystem",
     "Mechanical &System Parameters",
     G::UploadParameters, 2, 2, IndexerSetup, "All Parameters|Mechanical System Parameters", 4,
     5, true, 0, 2, 3, "Mechanical System", 1, 0, 0, 6, false,
     "MechanicalSystem", "Mechanical System Settings"},
    {K::FlexibleIO, "FlexibleIO", "frmProperties", "Flexible", "mnuToolsIndexerFlexibleIO",
     "&Flexible I/O", IndexerSetup, false, G::IndexerParameters, 2, false,
     "Flexible I/O Parameters: ", " Parameters", "Flexible I/O Parameters ",
     "Flexible I/O Parameters", "mnuToolsUploadParameterFlexibleIO", "&Flexible I/O Parameters",
     G::UploadParameters, 4, 4, IndexerSetup, "All Parameters|Flexible I/O Parameters", 0,
     7, false, 0, 5, 4, "Flexible I/O parameters", 5, 0, 0, 2, true,
     "FlexibleIO", "Flexible I/O Parameters"},
    {K::Homing, "Homing", "frmProperties", "Homing", "mnuToolsIndexerHoming",
     "&Homing", IndexerSetup, false, G::IndexerParameters, 4, false,
     "Homing Parameters: ", " Parameters", "Homing Parameters ",
     "Homing Parameters", "mnuToolsUploadParameterHoming", "&Homing Parameters",
     G::UploadParameters, 6, 5, IndexerSetup, "All Parameters|Homing Parameters", 1,
     8, false, 0, 6, 5, "Homing parameters", 7, 4, 4, 4, true,
     "Homing", "Homing Parameters"},
    {K::Interface, "Interface", "frmProperties", "Interface", "mnuToolsIndexerInterface",
     "I&nterface", IndexerSetup, false, G::IndexerParameters, 1, false,
     "Interface Parameters: ", " Parameters", "Interface Parameters ",
     "Interface Parameters", "mnuToolsUploadParameterInterface", "I&nterface Parameters",
     G::UploadParameters, 3, 3, IndexerSetup, "All Parameters|Interface Parameters", 2,
     9, false, 0, 7, 6, "Interface parameters", 4, 0, 0, 1, true,
     "Interface", "Interface Parameters"},
    {K::OverTravel, "OverTravel", "frmProperties", "Over", "mnuToolsIndexerOverTravel",
     "&Over Travel", IndexerSetup, false, G::IndexerParameters, 3, false,
     "Over Travel Parameters: ", " Parameters", "Over Travel Parameters ",
     "Over Travel Parameters", "mnuToolsUploadParameterOverTravel", "&Over Travel Parameters",
     G::UploadParameters, 5, 6, IndexerSetup, "All Parameters|Over Travel Parameters", 3,
     10, false, 0, 8, 7, "Over Travel parameters", 6, 5, 5, 3, true,
     "OverTravel", "Over Travel Parameters"},
    {K::Jog, "Jog", "frmJog", nullptr, "mnuToolsIndexerJog",
     "&Jog", IndexerSetup, false, G::IndexerTables, 2, false,
     "Jog Table Row ", " Rows", "Jog Table ", "Jog Table", "mnuToolsUploadTableJog", "&Jog Table",
     G::UploadTables, 2, 2, IndexerSetup, "All Tables|Jog Table", 6,
     2, true, JogTableStore, 9, 9, "Jog table", 9, 2, 3, 0, false,
     "Jog", "Jog Table"},
    {K::Position, "Position", "frmPosition", nullptr, "mnuToolsIndexerPosition",
     "&Index", IndexerSetup, false, G::IndexerTables, 1, false,
     "Index Table Row ", " Rows", "Index Table ", "Index Table", "mnuToolsUploadTableIndex", "&Index Table",
     G::UploadTables, 1, 1, IndexerSetup, "All Tables|Index Table", 5,
     1, true, IndexTableStore, 10, 8, "Index Position table", 8, 1, 1, 0, false,
     "Index", "Index Table"},
    {K::Zone, "Zone", "frmZone", nullptr, "mnuToolsIndexerZone",
     "&Zone", IndexerSetup, false, G::IndexerTables, 3, false,
     "Zone Table Row ", " Rows", "Zone Table ", "Zone Table", "mnuToolsUploadTableZone", "&Zone Table",
     G::UploadTables, 3, 3, IndexerSetup, "All Tables|Zone Table", 7,
     3, true, ZoneTableStore, 11, 10, "Zone table", 10, 3, 2, 0, false,
     "Zone", "Zone Table"},
}};
// clang-format on
} // namespace

const std::array<ChildKindRow, kChildKindCount>& ChildKinds::all() {
    return kRows;
}

const ChildKindRow& ChildKinds::row(ChildKind kind) {
    return kRows[static_cast<size_t>(kind)];
}

bool ChildKinds::byWindow(const QString& windowType, const QString& caption, ChildKind& kind) {
    for (const ChildKindRow& r : kRows) {
        if (windowType.compare(QLatin1String(r.windowType), Qt::CaseInsensitive) != 0)
            continue;
        if (r.captionWord) {
            const qsizetype blank = caption.indexOf(QLatin1Char(' '));
            if (blank < 0 ||
                caption.left(blank).compare(QLatin1String(r.captionWord), Qt::CaseInsensitive) != 0)
                continue;
        }
        kind = r.kind;
        return true;
    }
    return false;
}

QStringList ChildKinds::uploadKeys() {
    const auto keysOf = [](MenuGroup group) {
        QStringList keys;
        for (ChildKind k : inOrder(&ChildKindRow::uploadKeyOrder))
            if (row(k).uploadGroup == group)
                keys << QLatin1String(row(k).uploadKey);
        return keys;
    };
    return QStringList{QStringLiteral("All"), QStringLiteral("All Parameters")}
           << keysOf(MenuGroup::UploadParameters) << QStringLiteral("All Tables")
           << keysOf(MenuGroup::UploadTables);
}

QList<ChildKind> ChildKinds::inMenuGroup(MenuGroup group) {
    QList<ChildKind> kinds;
    if (group == MenuGroup::None)
        return kinds;
    for (ChildKind k : inOrder(&ChildKindRow::menuOrder))
        if (row(k).menuGroup == group)
            kinds << k;
    for (ChildKind k : inOrder(&ChildKindRow::uploadOrder))
        if (row(k).uploadGroup == group)
            kinds << k;
    return kinds;
}

QList<ChildKind> ChildKinds::inOrder(int ChildKindRow::*order) {
    QList<const ChildKindRow*> rows;
    for (const ChildKindRow& r : kRows)
        if (r.*order > 0)
            rows << &r;
    std::sort(rows.begin(), rows.end(),
              [order](const ChildKindRow* a, const ChildKindRow* b) { return a->*order < b->*order; });
    QList<ChildKind> kinds;
    for (const ChildKindRow* r : rows)
        kinds << r->kind;
    return kinds;
}

bool ChildKinds::byReportCategory(int category, ChildKind& kind) {
    for (const ChildKindRow& r : kRows) {
        if (r.listOrder > 0 && r.listOrder == category) {
            kind = r.kind;
            return true;
        }
    }
    return false;
}
