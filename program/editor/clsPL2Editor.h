#pragma once

#include "editor/EditorEntryRules.h"
#include "editor/EditorWindow.h"
#include "shared/BlockMatrix.h"
#include "shared/ProjectChildren.h"
#include "shared/UnitConversion.h"
#include "shared/WindowOwner.h"

#include <QStringList>
#include <QVector>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class clsPL2Project;
class Recordset;

/// What the parameter definition says of one row of the editor's table, read once when the table
/// is read, so that conversions and checks never parse cells.
struct EditorRowInfo {
    /// How the row's shown value relates to the device value.
    enum class Kind {
        List,      ///< a choice list: shown as the item text, sent as its 0-based position
        Unit,      ///< one of the twelve option-module parameters in user units
        Indexer,   ///< any other option-module parameter: shown and sent as the same text
        Amplifier, ///< a parameter of the amplifier: shown and sent as the number or hex digits
    };

    QString pn;
    Kind kind = Kind::Amplifier;
    /// The option module's own parameters (Category "QX410" or empty).
    bool indexer = false;
    /// Meaningful for Kind::Unit only.
    UnitKind unitKind = UnitKind::Distance;
    /// Limits and default in device units; a limit that is empty or not a number reads as 0.
    /// Hex-digit rows keep their default as four hexadecimal digits, so defaultValue is 0 there.
    qint32 min = 0;
    qint32 max = 0;
    qint32 defaultValue = 0;
    /// Number of the row's choice list (0: none) and its items; empty when the list is missing.
    qint16 listId = 0;
    QStringList items;
    /// Hex-digit rule-set number (0: not a hex-digit parameter), the position of that rule set
    /// (the first one when none has the number), the allowed-value count of digits 0 to 3, and the
    /// fixed-digit mask (four characters, "1" where a digit may not be changed, digit 0 last).
    qint32 nibbleId = 0;
    int ruleSet = 0;
    std::array<qint32, 4> allowed{};
    QString fixedMask = QStringLiteral("0000");

    bool isHex() const { return nibbleId != 0; }
};

/// The parameter editor: every device parameter of the axis in one ParameterColumn table, the
/// hub that the other parameter groups copy their rows' Value cells from and back into by Pn.
///
/// The table is read from the servo parameter database (definitions, hex-digit rules) and the
/// project's `tblParameters` (shown values); SaveToDB writes the shown value, the device value
/// (`ControllerValue`) and the download flag back. The twelve user-unit parameters go through
/// the project's conversion factors (UnitConversion).
///
/// The project is reached through the reference given at creation; the window (frmEditor) is made
/// by the window factory, when one is given, on first use, and lives as long as the editor.
class clsPL2Editor : public EditorItem {
    Q_OBJECT
public:
    using WindowFactory = std::function<std::unique_ptr<EditorWindow>(clsPL2Editor& editor)>;

    explicit clsPL2Editor(clsPL2Project& project, const WindowFactory& makeWindow = {});
    ~clsPL2Editor() override;

    // ---- reading --------------------------------------------------------------------------
    /// Rebuilds the table, its row count and the hex-digit rules from the servo parameter
    /// database and the shown values from `tblParameters`. An error stops the read and shows
    /// "clsEditor.ReadToDB: " with its description; a malformed definition (a limit that is
    /// empty or not a number) does not stop it: the first one is named in the same box.
    bool ReadFromDB() override;
    /// Fills the ListItem cell of every list row from `colComboList` (item k = list k) and shows
    /// a row that has no stored value as the item at its default position. A list number past the
    /// lists gives a row without a list (named once in the "clsEditor.ReadToDB: " box).
    void SetComboLists(const QStringList& colComboList) override;

    qint16 RowsInArray() const override { return m_rowsInArray; }
    /// Per row (entry r - 1 for row r): the hex-digit rule-set number, 0 for other rows.
    QVector<qint32> IsNibble() const;
    /// Per rule set (entry s for rule set s): its number.
    QVector<qint32> NibbleID() const;
    /// Per rule set: the allowed-value count of digits 0 to 3 (digit 0 is the rightmost).
    QVector<std::array<qint32, 4>> NibbleAllowed() const;
    /// Per row (entry r - 1): the fixed-digit mask, "1" where the digit may not be changed.
    QStringList NibbleFixed() const;
    /// The typed view of row r (1-based); every row has one after a complete read.
    const EditorRowInfo& RowInfo(int row) const;

    // ---- the table ------------------------------------------------------------------------
    BlockMatrix GetBlockMatrix() const override { return m_matrix; }
    /// Replaces the whole table; the row count stays, so a caller hands back what it received.
    void LetBlockMatrix(const BlockMatrix& matrix) override { m_matrix = matrix; }
    QString GetParameterValue(const QString& strPn) const override;
    /// The table itself, for the window's grid to edit in place.
    BlockMatrix* LoadFromProject() override { return &m_matrix; }
    /// Nothing to take: the editor's table is the source the groups copy from.
    void UpdateBlockMatrix() override {}

    // ---- saving and conversion --------------------------------------------------------------
    /// Writes every row into `tblParameters`: the device value first, then the shown value (so a
    /// limited value is stored as limited), and the flag "1" for rows marked changed, new records
    /// and rows whose value cannot become a device value; then the groups take the values.
    bool SaveToDB();
    QString ConvertCountsToUnitsPublic(qint32 lngFloat, UnitKind eUnits) const override;
    /// The device value of row `iIndex` as `ControllerValue` stores it: a list row's 0-based
    /// position ("0" for a text that is no item), a user-unit row's counts (limited, with the
    /// shown value rewritten and Invalidated set; the empty text and the overflow box when the
    /// shown text is not a number), any other row's shown text.
    QString GetSelectedComboListIndex(qint16 iIndex);
    /// The text to show for device value `lSelected` of row `iIndex`: the list item at that
    /// position (the last one past the end, "" below 0), user units, or the number.
    QString GetSelectedComboListItem(qint16 iIndex, qint32 lSelected) const;
    /// The text to show for a device reply: hex-digit rows its last four characters, other
    /// option-module rows outside lists and units the reply trimmed (leading zeros kept), every
    /// other row as the number the reply holds. `ok` is false (and the reply comes back trimmed)
    /// when a row that needs a number got none.
    QString GetSelectedComboListItem(qint16 iIndex, const QString& strReply, bool* ok = nullptr) const;
    /// Re-rounds the twelve user-unit parameters to `intDigits` decimals, marks them for download
    /// and stores them with counts at the project's current factors.
    bool ChangeResolution(qint16 intDigits) override;
    bool ConvertStoredValues() override;
    /// After machine type and resolution changed together: derives the software limits Pn81B and
    /// Pn81C anew (a rotary table: the measure less one step and 0; otherwise their defaults).
    bool ResetDefaults(qint16 intDigits, float sngD_Length) override;
    /// Every other parameter group of the project takes the editor's Value cells by Pn.
    void UpdateIndexerBlockMatrices();
    bool CommitUploadedData(bool bState) override;
    void DiscardUploadedData() override;
    bool CommitUploadedDataKeeping(const QStringList& pnsKept) override;
    /// Every row a download writes (it has a record with a device value and is not one of the
    /// never-downloaded parameters) is marked not downloaded: the module's parameters were reset.
    bool ModuleWasReset() override;

    // ---- transfers ------------------------------------------------------------------------
    /// Writes the rows whose stored flag is "1" (every row with `blnOverRide`) in table order and
    /// clears the flag of each row the device accepted. Never writes the parameters the device
    /// keeps for itself (NotNonDownloadPns), nor Pn833/Pn834 when the option firmware lacks them;
    /// Pn000 goes with the main window's axis digit; EditorDownloadPn801 comes before Pn801 is
    /// written. Reports through EditorStatus; an unexpected error is shown as
    /// "clsEditor.Download: ..." without a status.
    bool Download(bool blnOverRide) override;
    QStringList HeldBack() const override { return m_heldBack; }
    /// Rows whose stored flag is "1" (also those Download does not write).
    qint16 GetNumberOfNewRows() override;
    /// Reads every row into the table (in memory only) and hands the values to the window and the
    /// groups. A reply that is not a number where one belongs fails the upload; a failed or
    /// stopped upload leaves the table as it was.
    bool Upload() override;
    /// False for the parameters that are read but never downloaded.
    static bool NotNonDownloadPns(const QString& strPn);
    /// The parameters that no window of the program lets the user change.
    static const QStringList& UnchangeablePns();
    QList<DefaultTaken> TakeDefaultsForUnchangeableValues() override;
    /// The stored Pn000 value with the axis digit (second from the left) replaced by `axis`;
    /// a value shorter than four characters is padded with zeros first.
    static QString GetCurrentPn000Value(const QString& strValue, const QString& axis);

    // ---- window ---------------------------------------------------------------------------
    bool Show_() override;
    void Unload_() override;
    void BringToFront() override;
    /// The owned window (made now if it was not yet), or null when the editor was made without one.
    EditorWindow* Window() const { return m_window.window(); }
    ToolWindow* madeWindow() const override { return m_window.made(); }
    clsPL2Project& Project() const { return m_project; }

private:
    struct DeviceValue {
        QString text;
        bool failed = false;
    };
    DeviceValue deviceValue(int row);
    UnitConversion::UnitScale scale() const;
    QString cell(int column, int row) const { return m_matrix.value(column, row); }
    void SetBlockMatrix(int intCol, int intRow, const QVariant& vntData);
    void ReplaceNibbleLimits();

public:
    std::optional<StoredValueFault> StoredParameterFault(const QString& pn, const QString& value,
                                                         const QString& controllerValue) const override;
    std::optional<UntakenValue> OutOfRange(const QString& pn, const QString& value,
                                           const QString& controllerValue) const override;

private:
    /// The first value of a parameter's record that breaks its rule: the shown value as the
    /// window takes a typed one, the device value as the program writes it.
    std::optional<StoredValueFault> storedRowFault(int row, const QString& value,
                                                   const QString& controllerValue) const;
    /// The same with the rules of entry made beforehand (entryRules()), for a pass over many rows.
    std::optional<StoredValueFault> storedRowFault(int row, const QString& value,
                                                   const QString& controllerValue,
                                                   const EditorEntryRules& rules) const;
    /// Row `row`'s value read from the module, named with the row's range when it breaks the row's
    /// rule (see OutOfRange).
    std::optional<UntakenValue> outOfRange(int row, const QString& value, const QString& controllerValue,
                                           const EditorEntryRules& rules) const;
    /// The range of row `row` as the user reads it: "1..2000", user units for the user-unit rows,
    /// the choice positions of a list row, the digits of a hex-digit row.
    QString rangeText(int row, const EditorEntryRules& rules) const;
    /// The rules a typed value is held to, over the table and the nibble rules as they stand now.
    EditorEntryRules entryRules() const;
    QList<StoredValueFault> storedFaults() const;
    void noteMalformed(const QString& description);
    void showMalformed();
    /// Writes one row into its record (or a new one) of the open `tblParameters`.
    void writeRecord(Recordset& rs, int row, bool markDirty);
    int rowOf(const QString& pn) const;
    /// The Pn81D record was written from the table: the homing group's owed offset gives way to
    /// another value.
    void homeOffsetWritten();
    /// The home offset the drive took and the project still owes, when `pn` is Pn81D.
    std::optional<HomingItem::OwedOffset> owedOffsetFor(const QString& pn) const;

    void frm_PropertiesChangeAccepted();
    void frm_PropertiesChangeCanceled();
    void frm_PropertiesClosed();

    clsPL2Project& m_project;
    WindowOwner<EditorWindow> m_window;
    BlockMatrix m_matrix;
    qint16 m_rowsInArray = 0;
    QVector<EditorRowInfo> m_rows;
    QVector<qint32> m_nibbleId;
    QVector<std::array<qint32, 4>> m_nibbleAllowed;
    /// Rows shown at their default because the project holds no value for them.
    QVector<bool> m_fromDefault;
    QString m_malformed;
    bool m_malformedShown = false;
    /// Pn833 and Pn834 when the last download was to send them but the firmware was not new.
    QStringList m_heldBack;
};
