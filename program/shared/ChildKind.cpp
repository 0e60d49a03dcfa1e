#include "shared/ChildKind.h"

#include "shared/DeviceCodes.h"

#include <QStringList>
#include <algorithm>

namespace {
using K = ChildKind;
// clang-format off
const std::array<ChildKindRow, kChildKindCount> kRows = {{
    {K::ServoJog, "ServoJog", "frmServoJog", nullptr, "mnuToolsServoJog",
     "Servo &Jog", TestRun, true, true,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, -1, nullptr, 0,
     0, false, 0, 1, 0, nullptr, 0, 0, 0, false, nullptr, nullptr},
    {K::Tuning, "Tuning", "frmTuning", nullptr, "mnuToolsTuning",
     "&Gain Tuning", GainSetupTuning, false, true,
     "Tuning Parameters: ", " Parameters", "Tuning Parameters ",
     "Tuning Parameters", "mnuToolsUploadParameterTuning", "&Gain Tuning Parameters",
     GainSetupTuning, "All|All Parameters|Tuning Parameters", 0,
     6, false, 0, 3, 2, "Gain and Tuning parameters", 3, 0, 0, false,
     "Tuning", "Gain Tuning Parameters"},
    {K::InertiaRatio, "InertiaRatio", "frmInertiaRatio", nullptr, "mnuToolsInertiaRatio",
     "Inertia Rati&o Setting", GainSetupTuning, true, true,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, -1, nullptr, 0,
     0, false, 0, 0, 0, nullptr, 0, 0, 0, false, nullptr, nullptr},
    {K::Editor, "Editor", "frmEditor", nullptr, "mnuToolsEditor",
     "Parameter &Editor", ParameterEditor, false, true,
     "All Parameters: ", " Parameters", "All Parameters ", nullptr, nullptr, nullptr,
     ParameterEditor, "All|All Parameters", 0,
     4, true, 0, 4, 1, "All parameters", 2, 6, 6, true,
     "Params", "All Parameters"},
    {K::Monitoring, "Monitoring", "frmMonitoring", nullptr, "mnuToolsMonitoring",
     "&Monitoring", MonitoringTroubleshooting, true, false,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, -1, nullptr, 0,
     0, false, 0, 0, 0, nullptr, 0, 0, 0, false, nullptr, nullptr},
    {K::Terminal, "Terminal", "frmTerminal", nullptr, "mnuToolsTerminal",
     "&Terminal", MonitoringTroubleshooting, true, false,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, -1, nullptr, 0,
     0, false, 0, 0, 0, nullptr, 0, 0, 0, false, nullptr, nullptr},
    {K::MechanicalSystem, "MechanicalSystem", "frmMechanicalSystem", nullptr,
     "mnuToolsIndexerMechanicalSystem",
     "Mechanical &System", IndexerSetup, false, true,
     "Mechanical System Parameters: ", " Parameters", "Mechanical System Parameters ",
     "Mechanical System Parameters", "mnuToolsUploadParameterMechanicalSystem",
     "Mechanical &System Parameters",
     IndexerSetup, "All Parameters|Mechanical System Parameters", 4,
     5, true, 0, 2, 3, "Mechanical System", 1, 0, 0, false,
     "MechanicalSystem", "Mechanical System Settings"},
    {K::FlexibleIO, "FlexibleIO", "frmProperties", "Flexible", "mnuToolsIndexerFlexibleIO",
     "&Flexible I/O", IndexerSetup, false, false,
     "Flexible I/O Parameters: ", " Parameters", "Flexible I/O Parameters ",
     "Flexible I/O Parameters", "mnuToolsUploadParameterFlexibleIO", "&Flexible I/O Parameters",
     IndexerSetup, "All Parameters|Flexible I/O Parameters", 0,
     7, false, 0, 5, 4, "Flexible I/O parameters", 5, 0, 0, true,
     "FlexibleIO", "Flexible I/O Parameters"},
    {K::Homing, "Homing", "frmProperties", "Homing", "mnuToolsIndexerHoming",
     "&Homing", IndexerSetup, false, false,
     "Homing Parameters: ", " Parameters", "Homing Parameters ",
     "Homing Parameters", "mnuToolsUploadParameterHoming", "&Homing Parameters",
     IndexerSetup, "All Parameters|Homing Parameters", 1,
     8, false, 0, 6, 5, "Homing parameters", 7, 4, 4, true,
     "Homing", "Homing Parameters"},
    {K::Interface, "Interface", "frmProperties", "Interface", "mnuToolsIndexerInterface",
     "I&nterface", IndexerSetup, false, false,
     "Interface Parameters: ", " Parameters", "Interface Parameters ",
     "Interface Parameters", "mnuToolsUploadParameterInterface", "I&nterface Parameters",
     IndexerSetup, "All Parameters|Interface Parameters", 2,
     9, false, 0, 7, 6, "Interface parameters", 4, 0, 0, true,
     "Interface", "Interface Parameters"},
    {K::OverTravel, "OverTravel", "frmProperties", "Over", "mnuToolsIndexerOverTravel",
     "&Over Travel", IndexerSetup, false, false,
     "Over Travel Parameters: ", " Parameters", "Over Travel Parameters ",
     "Over Travel Parameters", "mnuToolsUploadParameterOverTravel", "&Over Travel Parameters",
     IndexerSetup, "All Parameters|Over Travel Parameters", 3,
     10, false, 0, 8, 7, "Over Travel parameters", 6, 5, 5, true,
     "OverTravel", "Over Travel Parameters"},
    {K::Jog, "Jog", "frmJog", nullptr, "mnuToolsIndexerJog",
     "&Jog", IndexerSetup, false, false,
     "Jog Table Row ", " Rows", "Jog Table ", "Jog Table", "mnuToolsUploadTableJog", "&Jog Table",
     IndexerSetup, "All Tables|Jog Table", 6,
     2, true, JogTableStore, 9, 9, "Jog table", 9, 2, 3, false,
     "Jog", "Jog Table"},
    {K::Position, "Position", "frmPosition", nullptr, "mnuToolsIndexerPosition",
     "&Index", IndexerSetup, false, false,
     "Index Table Row ", " Rows", "Index Table ", "Index Table", "mnuToolsUploadTableIndex", "&Index Table",
     IndexerSetup, "All Tables|Index Table", 5,
     1, true, IndexTableStore, 10, 8, "Index Position table", 8, 1, 1, false,
     "Index", "Index Table"},
    {K::Zone, "Zone", "frmZone", nullptr, "mnuToolsIndexerZone",
     "&Zone", IndexerSetup, false, false,
     "Zone Table Row ", " Rows", "Zone Table ", "Zone Table", "mnuToolsUploadTableZone", "&Zone Table",
     IndexerSetup, "All Tables|Zone Table", 7,
     3, true, ZoneTableStore, 11, 10, "Zone table", 10, 3, 2, false,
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
    // The Upload menu: everything, the parameters and their groups, the tables and each table.
    QStringList keys{QStringLiteral("All"), QStringLiteral("All Parameters")};
    for (ChildKind k :
         {K::Tuning, K::MechanicalSystem, K::Interface, K::FlexibleIO, K::Homing, K::OverTravel})
        keys << QLatin1String(row(k).uploadKey);
    keys << QStringLiteral("All Tables");
    for (ChildKind k : {K::Position, K::Jog, K::Zone})
        keys << QLatin1String(row(k).uploadKey);
    return keys;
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
