#pragma once

#include <QLatin1String>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>

/// The module the user works in; decides which Tools commands are offered and which tool windows
/// come back after an upload.
enum ModuleKind : std::int32_t {
    TestRun = 0,
    IndexerSetup = 1,
    GainSetupTuning = 2,
    MonitoringTroubleshooting = 3,
    ParameterEditor = 4,
};

/// The fourteen kinds of project child, in the order the project makes (and releases) them.
enum class ChildKind : int {
    ServoJog,
    Tuning,
    InertiaRatio,
    Editor,
    Monitoring,
    Terminal,
    MechanicalSystem,
    FlexibleIO,
    Homing,
    Interface,
    OverTravel,
    Jog,
    Position,
    Zone,
};
inline constexpr int kChildKindCount = 14;

/// A place in the Tools menu, or in its Upload submenu, that holds items of kinds. The menu bar's
/// table names each group once, where it stands; the group's kinds follow there by their order.
enum class MenuGroup : int {
    None,
    ToolsFirst,        ///< Tools, before the Indexer Setup submenu
    IndexerSystem,     ///< Indexer Setup, at its head
    IndexerParameters, ///< Indexer Setup, the property groups
    IndexerTables,     ///< Indexer Setup, the tables
    ToolsMore,         ///< Tools, after the Indexer Setup submenu
    ToolsLast,         ///< Tools, the last tool window, after Product Information
    UploadParameters,  ///< Upload, after All Parameters
    UploadTables,      ///< Upload, after All Tables
};

/// What varies by kind of project child, in one row per kind. Every list of kinds in the program
/// reads this table, so a new kind is one row here and one maker in the folder that holds its class.
/// A row names the fields it sets; a field it leaves out keeps the default given here, which leaves
/// the kind out of what that field is about.
struct ChildKindRow {
    ChildKind kind;
    /// The kind's name in handler names of error reports ("clsProject_PositionStatus") and in
    /// the owner's Show_/Unload_ procedures.
    const char* name;
    /// The window's type name, as the window list records it ("frmPosition"); the four property
    /// groups share "frmProperties".
    const char* windowType;
    /// First word of the window's caption, which tells the property groups apart ("Flexible");
    /// null for a kind with a window of its own type.
    const char* captionWord = nullptr;
    /// The Tools menu item that opens the window, its caption, the module in which the menu
    /// offers it and whether it is offered only while online; its group in the menu and its
    /// place in the group (counted from 1).
    const char* menuItem;
    const char* menuCaption;
    ModuleKind menuModule;
    bool menuOnline = false;
    MenuGroup menuGroup = MenuGroup::None;
    int menuOrder = 0;
    /// The window is modal: its opener returns when it has closed.
    bool modal = false;
    /// Texts of the transfer events; null for a kind that transfers nothing.
    const char* progressText = nullptr; ///< after "Downloading " / "Uploading ": "Index Table Row "
    const char* unitWord = nullptr;     ///< after the counts: " Rows"
    const char* statusLabel = nullptr;  ///< after "System Status: ": "Index Table "
    /// The key of its own Upload command ("Index Table"), that command's menu item, the item's
    /// caption, its group in the Upload submenu and its place in the group; null (and
    /// MenuGroup::None, 0) for a kind without one.
    const char* uploadKey = nullptr;
    const char* uploadMenuItem = nullptr;
    const char* uploadCaption = nullptr;
    MenuGroup uploadGroup = MenuGroup::None;
    int uploadOrder = 0;
    /// The key's place in its group of the list of upload keys (uploadKeys), which puts homing
    /// before over-travel where the menu has them the other way round.
    int uploadKeyOrder = 0;
    /// The module in which an upload brings the window back (-1: none), the upload keys that do
    /// ("|"-separated, matched exactly) and the place of the window among those an upload of
    /// several items brings back.
    int reopenModule = -1;
    const char* reopenKeys = nullptr;
    int reopenOrder = 0;

    // The project's sequences over its data sets. An order is the kind's place in a sequence,
    // counted from 1; 0 leaves the kind out of it.
    /// Download New sends the changed data sets in this order; Download All sends those marked
    /// `downloadAll`, in the same order. The device receives them in this order.
    int downloadOrder = 0;
    bool downloadAll = false;
    /// The code that has the device store the table it has just received; 0 for no table.
    std::int32_t tableStore = 0;
    /// The factory reset (its command code) that clears the data set in the module; 0 for none.
    std::int32_t moduleReset = 0;
    /// Opening a project reads the kinds in this order, and names the stored values they found
    /// invalid in it.
    int readOrder = 0;
    /// The data sets whose download and save flags the project sets, clears and merges.
    int flagOrder = 0;
    /// The name in the list of data sets not yet downloaded.
    const char* dirtyName = nullptr;
    /// The data set's place in the lists the user reads them in: the list of those not yet
    /// downloaded, and the print window's categories and the report's sections (counted from 1;
    /// the print window's category 0 is the communication settings, which are no kind).
    int listOrder = 0;
    /// Re-expressed after a change of resolution; those that had to limit a value are named by
    /// their upload key, in this order.
    int resolutionOrder = 0;
    /// What each data set does when the machine type and the resolution change together, in
    /// this order: the tables that lose their meaning are emptied before the others adapt.
    int systemOrder = 0;
    /// The parameter groups that take the editor's shown values after it stored them, in this
    /// order.
    int groupUpdateOrder = 0;
    /// The kind's window offers the session's choice lists.
    bool choiceLists = false;
    /// The report section's and its control's name ending ("Index": "rptPL2Index", "srptIndex")
    /// and the section's title.
    const char* reportName = nullptr;
    const char* reportTitle = nullptr;

    bool transfers() const { return progressText != nullptr; }
    QString menuItemName() const { return QLatin1String(menuItem); }
};

namespace ChildKinds {
/// Every row, in ChildKind order.
const std::array<ChildKindRow, kChildKindCount>& all();
const ChildKindRow& row(ChildKind kind);
inline int index(ChildKind kind) {
    return static_cast<int>(kind);
}
/// The kind a window of type `windowType` with caption `caption` shows; false for any other
/// window (the property-grid window tells its group by its caption's first word).
bool byWindow(const QString& windowType, const QString& caption, ChildKind& kind);
/// The upload keys the upload commands pass on: everything, the parameters, each parameter
/// group, the tables, each table.
QStringList uploadKeys();
/// The kinds whose Tools item, or whose Upload item, stands in `group`, by their place in it.
QList<ChildKind> inMenuGroup(MenuGroup group);
/// The kinds whose `order` column is set, by that order.
QList<ChildKind> inOrder(int ChildKindRow::*order);
/// The kind whose report section is of print category `category` (its `listOrder`); false
/// when none is.
bool byReportCategory(int category, ChildKind& kind);
} // namespace ChildKinds
