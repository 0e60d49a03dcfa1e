#pragma once

#include "groups/PropertiesWindow.h"
#include "shared/BlockMatrix.h"
#include "shared/Columns.h"
#include "shared/ProjectChildren.h"
#include "shared/UnitKind.h"
#include "shared/WindowOwner.h"

#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class clsPL2Project;

/// What the four property-grid groups (flexible I/O, interface, over-travel, homing) share: a
/// ParameterColumn table of a fixed list of indexer parameters, read from the servo parameter
/// database's definitions and the project's `tblParameters`, saved back into `tblParameters`,
/// downloaded (rows marked "1") and uploaded (every row) on the shared row-transfer loop, kept in
/// step with the parameter editor's table by Pn, and shown on one property-grid window that the
/// group owns.
///
/// A group is a PropertyGroup<Kind> (below) over its kind interface; what one group does
/// differently it does in the hooks, whose defaults are the common behaviour:
/// - rows: the parameter list of its Identity; Units cells and stored texts (definitionRead,
///   storedToShown);
/// - values: the device value and shown text of rows without a choice list (numericDeviceValue,
///   numericShownValue), where over-travel and homing convert user units;
/// - records: whether a save adds the records `tblParameters` lacks (addsMissingRecords), whether
///   rows without a record show their default's item (fillsRowsWithoutRecord);
/// - transfers: a firmware question before the first row (beforeTransfer), rows passed over
///   without an exchange (heldBack), stored device values that must be whole numbers
///   (sendsWholeNumbers), a word just before a row is written (beforeWrite), the steps after the
///   last uploaded row (afterUpload);
/// - the window: before it shows (beforeShow) and after Apply or OK stored new values
///   (valuesApplied).
///
/// Error texts start with "cls" and the group's word ("clsFlexibleIO.SaveToDB: ").
class PropertyGroupFrame {
public:
    using WindowFactory = std::function<std::unique_ptr<PropertiesWindow>(ParameterGroup& group)>;

    struct Identity {
        /// "FlexibleIO", "Interface", "OverTravel" or "Homing": the window's FormType and the word
        /// of the error texts.
        QString word;
        /// The window caption, whose first word names the group ("Flexible I/O Configuration").
        QString caption;
        /// The parameter ids whose definitions become rows (exact text).
        QStringList parameters;
    };

    PropertyGroupFrame(const PropertyGroupFrame&) = delete;
    PropertyGroupFrame& operator=(const PropertyGroupFrame&) = delete;
    virtual ~PropertyGroupFrame();

    const Identity& identity() const { return m_identity; }
    clsPL2Project& Project() const { return m_project; }
    /// The group's window object, made on first use (it then lives as long as the group).
    PropertiesWindow* Window() const { return m_window.window(); }
    /// The window if it has been made; never makes it.
    PropertiesWindow* madeGroupWindow() const { return m_window.made(); }

    /// Replaces the table by a copy of `matrix` (a sibling group writing its shared rows back).
    void LetBlockMatrix(const BlockMatrix& matrix);
    /// Tells the window the table holds uploaded (or sibling-written) values: it redraws when open.
    void PostUpload();
    /// Writes every row into its `tblParameters` record: the shown value, the device value and,
    /// for rows edited in the window, the download flag "1". Then the parameter editor takes the
    /// shown values. False after a database error (shown as "cls<Word>.SaveToDB: ...").
    bool SaveToDB();
    /// The device value text of row `iIndex`: a list row's 0-based position of its shown text
    /// ("0" for a text that is no item), any other row's numericDeviceValue.
    QString GetSelectedComboListIndex(qint16 iIndex);
    /// The shown text of device value `lSelected` of row `iIndex`: the list item at that position
    /// (the last one past the end, "" below 0), or numericShownValue for a row without a list.
    QString GetSelectedComboListItem(qint16 iIndex, qint32 lSelected);
    /// Writes the shown values into the parameter editor's rows with the same Pn (the first
    /// match each).
    void UpdateEditorBlockMatrix();

    /// The frame of a project child that is a property-grid group; null for any other child
    /// (a test double).
    static PropertyGroupFrame* of(ProjectItem* item) { return dynamic_cast<PropertyGroupFrame*>(item); }

protected:
    /// `item` is the group itself (its kind interface); its window is made and connected on first
    /// use.
    PropertyGroupFrame(ParameterGroup& item, clsPL2Project& project, Identity identity,
                       const WindowFactory& makeWindow);

    // ---- raised by PropertyGroup<Kind>, the item itself ---------------------------------
    virtual void emitApplied() = 0;
    virtual void emitClosed() = 0;

    // ---- hooks: the common behaviour, which a group changes where it differs -------------------
    /// After the definition cells of row `row` were filled.
    virtual void definitionRead(int row) { Q_UNUSED(row); }
    /// The shown text of a row whose record holds the non-empty `stored` value.
    virtual QString storedToShown(int row, const QString& stored) {
        Q_UNUSED(row);
        return stored;
    }
    /// The shown text of a row whose record holds no value: its default as the device keeps it.
    virtual QString shownDefault(int row) { return cell(ParameterColumn::Default, row); }
    /// SetComboLists also gives a list row without a record its default's item.
    virtual bool fillsRowsWithoutRecord() const { return false; }
    /// SaveToDB adds a record, marked "1", for a row that `tblParameters` lacks.
    virtual bool addsMissingRecords() const { return false; }
    /// Device value of a row without a choice list (the shown text; may rewrite the Value cell).
    virtual QString numericDeviceValue(int row) { return cell(ParameterColumn::Value, row); }
    /// Shown text of a device value of a row without a choice list.
    virtual QString numericShownValue(int row, qint32 value) {
        Q_UNUSED(row);
        return QString::number(value);
    }
    /// Runs once before the first row of a download or upload.
    virtual void beforeTransfer() {}
    /// A row that the transfers pass over: a download counts and reports it without sending it
    /// (it stays marked), an upload reports it without reading it (it keeps its cells).
    virtual bool heldBack(int row) const {
        Q_UNUSED(row);
        return false;
    }
    /// A row whose record does not hold what the group shows and that the group has sent itself
    /// before the marked rows (a value the working copy refused): the download passes over it, so
    /// that the record's older value does not follow it.
    virtual bool sentApart(int row) const {
        Q_UNUSED(row);
        return false;
    }
    /// Every row was written into its record (SaveToDB).
    virtual void rowsSaved() {}
    /// The rows were read again from the definitions and the project's records.
    virtual void rowsRead() {}
    /// A download reads each stored device value as a whole number before it reports and sends
    /// the row; a value that is not one ends the download with the group's error text.
    virtual bool sendsWholeNumbers() const { return false; }
    /// Right before row `row` is written with `controllerValue` (after its progress event).
    virtual void beforeWrite(int row, const QString& controllerValue) {
        Q_UNUSED(row);
        Q_UNUSED(controllerValue);
    }
    /// After the last uploaded row, before "Upload Complete": the window takes the values and the
    /// parameter editor the shown values.
    virtual void afterUpload();
    /// After the caption is set and before the window shows.
    virtual void beforeShow() {}
    /// Apply or OK stored the rows `pns` with values the project did not hold before (each marked
    /// for download when the window changed it).
    virtual void valuesApplied(const QStringList& pns) { Q_UNUSED(pns); }

    // ---- the item's members, mapped to these by PropertyGroup<Kind> ----------------------------
    bool readFromDB();
    void setComboLists(const QStringList& colComboList);
    qint16 numberOfNewRows();
    bool download();
    bool upload();
    bool commitUploadedData(bool bState);
    void discardUploadedData();
    bool show();
    void unload();
    void bringToFront();
    void updateBlockMatrix();

    /// ConvertStoredValues of a group with user-unit rows: each row `unitOf` gives a unit and that
    /// holds a value and a record gets its device value worked out again with the project's
    /// factors; a changed one is stored and marked for download, and the group becomes dirty and
    /// needs saving. A value that had to be limited sets the group's Invalidated. An open window is
    /// redrawn. False after a database error (shown).
    bool convertStoredValues(ResolutionDependent& group,
                             const std::function<std::optional<UnitKind>(int row)>& unitOf);

    QString cell(int column, int row) const { return arBlockMatrix.value(column, row); }
    /// Sets one cell from a field's value; no value gives the empty text.
    void SetBlockMatrix(int intCol, int intRow, const QVariant& vntData);
    /// "cls<Word>.<procedure>: "
    QString errorPrefix(const char* procedure) const;
    /// `table` (a ParameterColumn table of another group) with this group's shown values written
    /// into its rows of the same Pn, the first match each; nothing else changes.
    BlockMatrix withOwnValues(BlockMatrix table) const;
    /// Writes the shown values of the rows `pns` into `sibling`'s rows of the same Pn and redraws
    /// its window, when one of them changes. The values come from the records just stored, which
    /// carry their download marks, so the sibling's rows need none of their own.
    template <class Sibling> void passValuesTo(Sibling* sibling, const QStringList& pns) const {
        if (!sibling)
            return;
        BlockMatrix table = sibling->GetBlockMatrix();
        if (!copyValuesInto(table, &pns))
            return;
        sibling->LetBlockMatrix(table);
        sibling->PostUpload();
    }
    ParameterGroup& item() const { return m_item; }
    /// The marked rows the last download held back (heldBack), by Pn.
    const QStringList& heldBackRows() const { return m_heldBackRows; }

    BlockMatrix arBlockMatrix;
    qint16 iRowsInArray = 0;

private:
    /// Writes the Value cells (of the rows in `only`, when given) into the first rows of `table`
    /// with the same Pn; true when a cell of `table` changed.
    bool copyValuesInto(BlockMatrix& table, const QStringList* only = nullptr) const;
    /// ReadFromDB and SetComboLists with the program's choice lists.
    void rereadFromProject();
    /// SaveToDB, listing in `changedValues` the rows whose stored value it changed or added.
    bool saveRows(QStringList* changedValues);

    void frm_PropertiesChangeAccepted();
    void frm_PropertiesChangeCanceled();
    void frm_PropertiesClosed();

    ParameterGroup& m_item;
    clsPL2Project& m_project;
    Identity m_identity;
    WindowOwner<PropertiesWindow> m_window;
    /// Rows whose record holds no value: they show their default, a list row its default's item.
    QVector<bool> m_fromDefault;
    QStringList m_heldBackRows;
};

/// One property-grid group over its kind interface (FlexibleIOItem, InterfaceItem,
/// OverTravelItem or HomingItem): the kind's members and events, the frame's behaviour.
///
/// @code
///   class clsPL2Interface : public PropertyGroup<InterfaceItem> {
///   public:
///       explicit clsPL2Interface(clsPL2Project& project, const WindowFactory& makeWindow = {})
///           : PropertyGroup(project, {"Interface", "Interface Configuration",
///                                     {"Pn800", "Pn801", "Pn802"}}, makeWindow) {}
///   protected:
///       bool sendsWholeNumbers() const override { return true; }
///       void beforeWrite(int row, const QString& value) override { ... InterfaceDownloadPn801 ... }
///   };
/// @endcode
/// Without a window factory the group makes the program's property-grid window (frmProperties).
/// The groups take Download's override argument and ignore it: they always send their marked rows.
template <class Kind> class PropertyGroup : public Kind, public PropertyGroupFrame {
    static_assert(std::is_same_v<Kind, FlexibleIOItem> || std::is_same_v<Kind, InterfaceItem> ||
                      std::is_same_v<Kind, OverTravelItem> || std::is_same_v<Kind, HomingItem>,
                  "a property-grid group is one of the four kinds");

public:
    PropertyGroup(clsPL2Project& project, Identity identity, const WindowFactory& makeWindow = {})
        : Kind(), PropertyGroupFrame(*this, project, std::move(identity), makeWindow) {}

    bool ReadFromDB() override { return readFromDB(); }
    void SetComboLists(const QStringList& colComboList) override { setComboLists(colComboList); }
    qint16 RowsInArray() const override { return iRowsInArray; }
    void UpdateBlockMatrix() override { updateBlockMatrix(); }

    bool Download(bool blnOverRide) override {
        Q_UNUSED(blnOverRide);
        return download();
    }
    QStringList HeldBack() const override { return heldBackRows(); }
    qint16 GetNumberOfNewRows() override { return numberOfNewRows(); }
    bool Upload() override { return upload(); }
    bool CommitUploadedData(bool bState) override { return commitUploadedData(bState); }
    void DiscardUploadedData() override { discardUploadedData(); }

    BlockMatrix GetBlockMatrix() const override { return arBlockMatrix; }
    BlockMatrix* LoadFromProject() override { return &arBlockMatrix; }
    ToolWindow* madeWindow() const override { return madeGroupWindow(); }

    bool Show_() override { return show(); }
    void Unload_() override { unload(); }
    void BringToFront() override { bringToFront(); }

protected:
    void emitApplied() override { this->raiseApplied(); }
    void emitClosed() override { this->raiseClosed(); }
};
