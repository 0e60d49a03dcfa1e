#include "shared/ChildKind.h"

#include <QStringList>

namespace {
using K = ChildKind;
// clang-format off
const std::array<ChildKindRow, kChildKindCount> kRows = {{
    {K::ServoJog, "ServoJog", "frmServoJog", nullptr, "mnuToolsServoJog", true,
     nullptr, nullptr, nullptr, nullptr, nullptr, -1, nullptr, 0},
    {K::Tuning, "Tuning", "frmTuning", nullptr, "mnuToolsTuning", true,
     "Tuning Parameters: ", " Parameters", "Tuning Parameters ",
     "Tuning Parameters", "mnuToolsUploadParameterTuning",
     GainSetupTuning, "All|All Parameters|Tuning Parameters", 0},
    {K::InertiaRatio, "InertiaRatio", "frmInertiaRatio", nullptr, "mnuToolsInertiaRatio", true,
     nullptr, nullptr, nullptr, nullptr, nullptr, -1, nullptr, 0},
    {K::Editor, "Editor", "frmEditor", nullptr, "mnuToolsEditor", true,
     "All Parameters: ", " Parameters", "All Parameters ", nullptr, nullptr,
     ParameterEditor, "All|All Parameters", 0},
    {K::Monitoring, "Monitoring", "frmMonitoring", nullptr, "mnuToolsMonitoring", false,
     nullptr, nullptr, nullptr, nullptr, nullptr, -1, nullptr, 0},
    {K::Terminal, "Terminal", "frmTerminal", nullptr, "mnuToolsTerminal", false,
     nullptr, nullptr, nullptr, nullptr, nullptr, -1, nullptr, 0},
    {K::MechanicalSystem, "MechanicalSystem", "frmMechanicalSystem", nullptr,
     "mnuToolsIndexerMechanicalSystem", true,
     "Mechanical System Parameters: ", " Parameters", "Mechanical System Parameters ",
     "Mechanical System Parameters", "mnuToolsUploadParameterMechanicalSystem",
     IndexerSetup, "All Parameters|Mechanical System Parameters", 4},
    {K::FlexibleIO, "FlexibleIO", "frmProperties", "Flexible", "mnuToolsIndexerFlexibleIO", false,
     "Flexible I/O Parameters: ", " Parameters", "Flexible I/O Parameters ",
     "Flexible I/O Parameters", "mnuToolsUploadParameterFlexibleIO",
     IndexerSetup, "All Parameters|Flexible I/O Parameters", 0},
    {K::Homing, "Homing", "frmProperties", "Homing", "mnuToolsIndexerHoming", false,
     "Homing Parameters: ", " Parameters", "Homing Parameters ",
     "Homing Parameters", "mnuToolsUploadParameterHoming",
     IndexerSetup, "All Parameters|Homing Parameters", 1},
    {K::Interface, "Interface", "frmProperties", "Interface", "mnuToolsIndexerInterface", false,
     "Interface Parameters: ", " Parameters", "Interface Parameters ",
     "Interface Parameters", "mnuToolsUploadParameterInterface",
     IndexerSetup, "All Parameters|Interface Parameters", 2},
    {K::OverTravel, "OverTravel", "frmProperties", "Over", "mnuToolsIndexerOverTravel", false,
     "Over Travel Parameters: ", " Parameters", "Over Travel Parameters ",
     "Over Travel Parameters", "mnuToolsUploadParameterOverTravel",
     IndexerSetup, "All Parameters|Over Travel Parameters", 3},
    {K::Jog, "Jog", "frmJog", nullptr, "mnuToolsIndexerJog", false,
     "Jog Table Row ", " Rows", "Jog Table ", "Jog Table", "mnuToolsUploadTableJog",
     IndexerSetup, "All Tables|Jog Table", 6},
    {K::Position, "Position", "frmPosition", nullptr, "mnuToolsIndexerPosition", false,
     "Index Table Row ", " Rows", "Index Table ", "Index Table", "mnuToolsUploadTableIndex",
     IndexerSetup, "All Tables|Index Table", 5},
    {K::Zone, "Zone", "frmZone", nullptr, "mnuToolsIndexerZone", false,
     "Zone Table Row ", " Rows", "Zone Table ", "Zone Table", "mnuToolsUploadTableZone",
     IndexerSetup, "All Tables|Zone Table", 7},
}};
// clang-format on
} // namespace

const std::array<ChildKindRow, kChildKindCount>& ChildKinds::all() {
    return kRows;
}

const ChildKindRow& ChildKinds::row(ChildKind kind) {
    return kRows[static_cast<size_t>(kind)];
}

bool ChildKinds::byMenuItem(const QString& menuItem, ChildKind& kind) {
    for (const ChildKindRow& r : kRows) {
        if (menuItem == QLatin1String(r.menuItem)) {
            kind = r.kind;
            return true;
        }
    }
    return false;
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
