#pragma once

#include "shared/BlockMatrix.h"
#include "shared/Columns.h"
#include "shared/ProjectChildren.h"
#include "shared/ResultCode.h"
#include "shared/StoredValue.h"
#include "shared/TableRecords.h"
#include "shared/UnitKind.h"
#include "shared/WindowedTable.h"
#include "tables/CellTableWindow.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

class clsPL2Pelta2;
class clsPL2Project;
class Database;
class Session;
class Recordset;

/// One user value of a row: its matrix column, the field that keeps the text the user saw and the
/// field that keeps its device counts.
struct CellTableValue {
    int column;
    const char* userField;
    const char* controllerField;
};

/// A picture-state column and the template field it is loaded from (never written).
struct CellTablePicture {
    int column;
    const char* field;
};

/// The zone table: 32 zones of a lower and an upper limit in user distance units.
struct ZoneLayout {
    using Item = ZoneItem;
    static constexpr int Columns = ZoneColumn::Count;
    static constexpr int Rows = ZoneColumn::Rows;
    static constexpr int DirtyColumn = ZoneColumn::Dirty;
    static constexpr UnitKind Kind = UnitKind::Distance;
    /// Counts of a zone limit run from -99999999 to 99999999.
    static constexpr std::int32_t MinimumCounts = -99999999;
    static constexpr const char* Table = "tblZone";
    /// The field holding the device's number of a record's row (0..31).
    static constexpr const char* DeviceRowField = "Zone";
    /// A row as the download's completion names it, before its number.
    static constexpr const char* RowName = "Zone";
    static constexpr CellTableValue Values[] = {
        {ZoneColumn::Lower, "LowerLimit", "ControllerLowerLimit"},
        {ZoneColumn::Upper, "UpperLimit", "ControllerUpperLimit"},
    };
    static constexpr CellTablePicture Pictures[] = {
        {ZoneColumn::P4, "POut4"}, {ZoneColumn::P3, "POut3"}, {ZoneColumn::P2, "POut2"},
        {ZoneColumn::P1, "POut1"}, {ZoneColumn::P0, "POut0"},
    };
    static constexpr const char* ReadPrefix = "clsZone.ReadToDB: ";
    static constexpr const char* SavePrefix = "clsZone.SaveToDB: ";
    static constexpr const char* ChangeResolutionPrefix = "clsZone.ChangeResolution: ";
    static constexpr const char* ConvertPrefix = "clsZone.ConvertStoredValues: ";
    static constexpr const char* ClearDataPrefix = "clsZone.ClearData: ";
    static constexpr const char* ResetPrefix = "clsZone.ModuleWasReset: ";
    static constexpr const char* DownloadPrefix = "clsZone.Download: ";

    static bool windowOpened(const Session& session);
    /// Sends one zone: `counts` holds the lower and the upper limit.
    static ResultCode write(clsPL2Pelta2& device, std::int16_t row, const QStringList& counts);
    /// Reads one zone into `counts` (lower, upper).
    static ResultCode read(clsPL2Pelta2& device, std::int16_t row, QStringList& counts);
};

/// The jog speed table: 16 speeds in user speed units.
struct JogLayout {
    using Item = JogItem;
    static constexpr int Columns = JogColumn::Count;
    static constexpr int Rows = JogColumn::Rows;
    static constexpr int DirtyColumn = JogColumn::Dirty;
    static constexpr UnitKind Kind = UnitKind::Speed;
    /// A jog speed of the device is at least 1.
    static constexpr std::int32_t MinimumCounts = 1;
    static constexpr const char* Table = "tblJog";
    static constexpr const char* DeviceRowField = "Jog";
    static constexpr const char* RowName = "Jog speed";
    static constexpr CellTableValue Values[] = {
        {JogColumn::Speed, "Speed", "ControllerValue"},
    };
    static constexpr CellTablePicture Pictures[] = {
        {JogColumn::J3, "Jog3"},
        {JogColumn::J2, "Jog2"},
        {JogColumn::J1, "Jog1"},
        {JogColumn::J0, "Jog0"},
    };
    static constexpr const char* ReadPrefix = "clsJog.ReadToDB: ";
    static constexpr const char* SavePrefix = "clsJog.SaveToDB: ";
    static constexpr const char* ChangeResolutionPrefix = "clsPL2Jog.ChangeResolution: ";
    static constexpr const char* ConvertPrefix = "clsPL2Jog.ConvertStoredValues: ";
    static constexpr const char* ClearDataPrefix = "clsJog.ClearData: ";
    static constexpr const char* ResetPrefix = "clsJog.ModuleWasReset: ";
    static constexpr const char* DownloadPrefix = "clsJog.Download: ";

    static bool windowOpened(const Session& session);
    static ResultCode write(clsPL2Pelta2& device, std::int16_t row, const QStringList& counts);
    static ResultCode read(clsPL2Pelta2& device, std::int16_t row, QStringList& counts);
};

/// A small device table (the zone and the jog speed table), one row per device row; `Layout`
/// (ZoneLayout, JogLayout) names its columns, fields, limits and events. A table's window, marks
/// and transfers are as ProjectTable describes; its buffer holds one cell. A row is complete when
/// every value cell holds text; only complete rows are stored with counts and sent.
///
/// Every database operation opens the working copy for itself and closes it before it returns, so
/// a save or reload during a download of the same table works on a connection of its own.
template <class Layout> class CellTable : public WindowedTable<typename Layout::Item, CellTableWindow> {
    using Table = WindowedTable<typename Layout::Item, CellTableWindow>;

public:
    static constexpr int ValueCount = static_cast<int>(std::size(Layout::Values));

    ~CellTable() override;

    /// Whether the window may copy or paste a cell (ignored without a window).
    void setCanCopyCell(bool vNewValue);
    void setCanPasteCell(bool vNewValue);

    /// Re-expresses every value at `intDigits` decimals and marks its row not downloaded; the
    /// record of every complete row gets its counts at the project's (already changed) factor.
    /// A value that had to be limited sets Invalidated. Marks the table dirty and needing saving.
    bool ChangeResolution(qint16 intDigits) override;
    bool ConvertStoredValues() override;
    /// Empties every row's values in memory and in the working copy and marks every record that
    /// held values not downloaded; the table becomes dirty. The device keeps its rows until they
    /// are complete again, and every download names them (KeptByModule).
    bool ClearData() override;
    bool ModuleWasReset() override;

    /// Fills the values and picture cells from the working copy. A record missing a value reads as
    /// an empty row. Errors are shown; false then.
    bool ReadFromDB() override;
    /// Writes every complete row with its counts and empties the others in both places. A complete
    /// row's stored mark follows its Dirty cell; an emptied record that held values is marked, as
    /// the module may still hold them. Flags are left to the callers.
    bool SaveToDB() override;

    /// A marked row that is not complete is counted in the progress but not sent.
    bool Download(bool blnOverRide) override;
    bool TableStored() override;
    QStringList KeptByModule() const override { return m_kept; }
    qint16 GetNumberOfNewRows() override;
    /// Reads every device row into the table in memory; a failed or stopped upload leaves the
    /// table as it was.
    bool Upload() override;
    /// The window takes the upload over; with `bState` the table is saved as the project's,
    /// NeedsSaving set and IsDirty cleared.
    bool CommitUploadedData(bool bState) override;

    bool CanCopy() const override;
    bool CanPaste() const override;
    void CopyContentsIntoBuffer() override;
    void CutContentsIntoBuffer() override;
    void PasteContentsIntoBuffer() override;

    /// Every value cell of row `iRow` (1..Rows) holds text.
    bool IsDataSetComplete(int iRow) const;
    /// Device counts as the user sees them: counts / the project's factor with the project's
    /// decimals.
    QString ConvertCountsToUnits(std::int32_t lngFloat) const;
    /// A cell's user text as device counts (plain whole number). A text that is no number gives
    /// "0" and stays as it is; a value beyond the device range is limited, `value` is rewritten
    /// with the limit in user units and Invalidated is set.
    QString ConvertUnitsToCounts(QString& value);

protected:
    /// `makeWindow` makes the editor window, which is then handed the device limits.
    CellTable(clsPL2Project& project, WindowOwner<CellTableWindow>::Maker makeWindow, QObject* parent);

private:
    /// After stored values were worked out again: the open window shows them and the project
    /// must be saved.
    void storedValuesChanged();
    /// A record of the working copy as a download reads it before the first row is sent.
    struct StoredRow {
        QVariant id;
        qint64 recordId = 0;
        std::int16_t deviceRow = 0;
        bool marked = false;
        QStringList counts;
        QStringList user;
        bool complete() const;
        /// The values as read, in the order of guardFields().
        QStringList guard() const { return counts + user; }
    };
    /// The fields that must still hold a row as it was sent for its mark to be cleared.
    static QStringList guardFields();

    Database openDatabase() const;
    std::vector<StoredRow> readStoredRows() const;
    /// The first value of a stored row that breaks its rule: the user texts as the window takes a
    /// typed cell, the counts as the program writes them.
    std::optional<StoredValueFault> storedRowFault(const StoredRow& row) const;
    /// Reads device row `row` - 1 into matrix row `row`; a row that a download would refuse to
    /// send leaves the project's row and is added to m_notTaken.
    ResultCode uploadRow(int row);
    /// Writes the counts and texts of complete row `row` into the current record (being edited),
    /// the counts first so that a limited value is stored limited in both fields. True when a
    /// limited value rewrote a cell.
    bool writeValues(Recordset& rs, int row);
    void clearValueCells(int row);

    using Table::m_matrix;
    using Table::m_project;
    using Table::m_window;
    /// The rows of the last download that wait for the module's store.
    TableRecords::AcceptedRows m_accepted;
    /// The values of the running upload that a download would refuse, in the order read.
    QList<UntakenValue> m_notTaken;
    /// The rows the last download passed over that the module may still hold (KeptByModule).
    QStringList m_kept;
};

extern template class CellTable<ZoneLayout>;
extern template class CellTable<JogLayout>;
