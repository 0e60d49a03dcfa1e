#pragma once

#include "indextable/PositionWindow.h"
#include "shared/BlockMatrix.h"
#include "shared/ProjectChildren.h"
#include "shared/ResultCode.h"
#include "shared/TableRecords.h"
#include "shared/WindowedTable.h"

#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class clsPL2Project;
class Database;
class IndexConversions;
class Recordset;

/// The index table: the positioning program of 128 steps that the QX410 module runs, held in the
/// IndexColumn layout (row r is device step r - 1) and stored in the project's `tblPosition`. A
/// table's window, marks and transfers are as ProjectTable describes; its editor window comes from
/// the PositionWindows::maker() of when the object was made, and its buffer holds one row.
class clsPL2Position : public WindowedTable<PositionItem, PositionWindow> {
    Q_OBJECT
public:
    explicit clsPL2Position(clsPL2Project& project,
                            const PositionWindows::Maker& windowMaker = PositionWindows::maker(),
                            QObject* parent = nullptr);
    ~clsPL2Position() override;

    /// Whether the window may copy or paste a row (ignored without a window).
    void setCanCopyRow(bool value);
    void setCanPasteRow(bool value);

    /// Re-expresses the table at `intDigits` decimals, marks the changed rows not downloaded,
    /// rewrites the device values of every complete step in the working copy (clamping sets
    /// Invalidated) and redraws an open window. Marks the table dirty and needing saving.
    bool ChangeResolution(qint16 intDigits) override;
    bool ConvertStoredValues() override;
    /// Empties every step in memory and in the working copy; every record that held a step is
    /// marked not downloaded (a download sends a step that does nothing in its place) and the
    /// table is dirty.
    bool ClearData() override;
    bool ModuleWasReset() override;

    /// Fills the table from `tblPosition`. A step without a Position reads as empty; a missing
    /// field of a stored step reads as an empty cell. Errors are shown; false then. A record whose
    /// step number is not the one its place gives first takes that one in the working copy, marked
    /// for download (StoredDefaultsTaken), and the table is dirty and needs saving.
    bool ReadFromDB() override;
    /// Writes every complete step with its device values into `tblPosition` and empties the
    /// others in both places; an emptied record that held a step is marked, as the module may
    /// still hold it. Flags are left to the callers.
    bool SaveToDB() override;

    /// A marked step the project holds empty goes as a step that does nothing.
    bool Download(bool blnOverRide) override;
    bool TableStored() override;
    qint16 GetNumberOfNewRows() override;
    bool Upload() override;
    /// The window takes the upload over; with `bState` the table is saved as the project's, every
    /// record's mark cleared (the device holds it) but for the steps the upload kept in place of
    /// the module's, NeedsSaving set and IsDirty cleared (unless a kept step is to be sent).
    bool CommitUploadedData(bool bState) override;

    bool CanCopy() const override;
    bool CanPaste() const override;
    void CopyContentsIntoBuffer() override;
    void CutContentsIntoBuffer() override;
    void PasteContentsIntoBuffer() override;

    /// The device step of the first row (from the top) whose label is exactly `strNext`, as text;
    /// "END" for "END" and for a label no row carries.
    QString GetControllerNext(const QString& strNext) const;
    /// All eight cells Position, Speed, RDST, RSPD, POut, Event, Loop and Next of row `iRow` hold
    /// text (the label does not count).
    bool IsDataSetComplete(int iRow) const;
    /// Some step's Event uses SEL5 or SEL6.
    bool TableHasSelEvents() const;

private:
    /// After stored values were worked out again: the open window shows them and the project
    /// must be saved.
    void storedValuesChanged();

    /// `afterUpload`: the steps left incomplete are in step with the module too.
    bool saveToDB(bool afterUpload);
    /// A record of the table as a download read it before its first step.
    struct StoredStep;
    /// The user texts of a step in the order Label, Position, Speed, RDST, RSPD, POut, Event,
    /// Loop, Next.
    using StepTexts = std::array<QString, 9>;
    /// The rules a stored step is held to, made once for a whole table.
    struct StepChecks;
    StepChecks stepChecks() const;
    /// The user texts of the current record as stored.
    static StepTexts userTextsOf(const Recordset& rs);
    /// Stored user texts as the read shows them in the table.
    static StepTexts shownTexts(const StepTexts& user, const IndexConversions& conv);
    /// The first value of a stored step that breaks its rule: the user texts (`shown`, as the read
    /// shows them) as the window's checks take a typed cell, the device texts as the program
    /// writes them.
    static std::optional<StoredValueFault> storedStepFault(const StoredStep& step, const StepChecks& checks,
                                                           const StepTexts& shown);
    /// The step of the current record; throws when its step number is not a step.
    static StoredStep storedStepOf(const Recordset& rs);
    static std::vector<StoredStep> readStoredSteps(const Database& db);
    /// Gives each record of the table's places the step number its place gives it, where it holds
    /// another or none, and marks it for download; the numbers replaced.
    static QList<DefaultTaken> mendStepNumbers(Database& db);
    /// Reads device step `row` - 1 into matrix row `row`; a text that cannot be read fails the
    /// step. A step that a download would refuse to send leaves the row as the project holds it,
    /// marked when it is complete, and is added to `notTaken`.
    ResultCode uploadStep(int row, const StepChecks& checks, QList<UntakenValue>& notTaken);
    Database openDatabase() const;
    IndexConversions conversions(qint16 resolution) const;
    void clearStepCells(int row);
    /// Writes the device values and user texts of Position, Speed, RDST and RSPD of complete row
    /// `row` into the record being edited; a clamped value is stored and shown clamped.
    void writeStepNumbers(Recordset& rs, int row, IndexConversions& conv);
    /// Shows "<prefix><description>" for an error of a table operation.
    static void showError(const char* prefix, const std::exception& e);

    /// The steps of the last download that wait for the module's store.
    TableRecords::AcceptedRows m_accepted;
};
