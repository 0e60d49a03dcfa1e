#pragma once

#include "groups/PropertyGroup.h"
#include "groups/UserUnits.h"

#include <optional>

/// The indexer's homing settings: Pn81D (the home offset), Pn823 (the homing method), Pn824 and
/// the speeds and distance Pn825 to Pn828 on the property-grid window. The home-position dialog
/// shows and sets the same home offset, Pn81D; the offset last set through it is also kept as
/// typed (`tblMisc` "homing offset").
///
/// - Pn81D and Pn828 are distances, Pn825 to Pn827 speeds: shown and typed in user units at the
///   project's resolution, stored and sent as device counts. A value beyond the device range is
///   limited to it, the cell shows the limit and Invalidated is set (the project reads and clears
///   it). A numeric row of neither kind sends its shown text.
/// - After an upload the window enables the rows that the uploaded homing method uses.
class clsPL2Homing : public PropertyGroup<HomingItem> {
public:
    explicit clsPL2Homing(clsPL2Project& project, const WindowFactory& makeWindow = {});

    /// Gives every non-empty distance and speed `intDigits` decimals (the number is kept), marks
    /// it for download and writes each numeric row's record (device value, then shown value),
    /// never its download flag. False after an error (shown), the flags unchanged.
    bool ChangeResolution(qint16 intDigits) override;
    bool ConvertStoredValues() override;
    /// Sets every numeric row that has a record to its default written with `intDigits` decimals
    /// and writes the record; marks the group not downloaded. False after an error (shown).
    bool ResetDefaults(qint16 intDigits);
    void UpdateUnitsDisplayed() override;

    /// Reads the rows, then names a stored home offset that is no finite number (the dialog
    /// refuses such an entry) among the faults the project shows when it opens.
    bool ReadFromDB() override;

    /// Pn81D's value as the project holds it (not an edit of the window not yet applied), with
    /// the mechanical system's decimals; the stored "homing offset" only for a group without a
    /// Pn81D row.
    QString GetHomingOffset() override;
    bool SetHomingOffset(const QString& strValue) override;
    /// Reads Pn81D from the device: the row (and the open window) shows it in user units, marked
    /// for download, its record holds it and the parameter editor takes it. False, changing
    /// nothing, when the read fails or the reply is not a whole number.
    bool UploadHomingOffset() override;
    bool TakeHomeOffset(qint32 counts, const QString& typed, QString& error) override;
    std::optional<OwedOffset> OwedHomeOffset() const override { return m_owedOffset; }
    void RestoreOwedHomeOffset(const std::optional<OwedOffset>& owed) override { m_owedOffset = owed; }
    void HomeOffsetWritten(const QString& counts) override;
    void HomeOffsetSent(qint32 counts) override;
    /// An owed offset the working copy has not recorded yet.
    bool OwesValues() const override { return m_owedOffset && !m_owedOffset->recorded; }
    /// Records the owed offset (Pn81D, marked while still to be sent, and the offset last set).
    bool WriteOwedValues(bool settle) override;
    QString OwedValuesName() const override { return QStringLiteral("the home offset the drive took"); }
    /// An owed offset still to be sent goes first, from memory, whatever its record holds; the
    /// marked rows follow without Pn81D.
    bool Download(bool blnOverRide) override;

    /// Moves the first row whose Pn is `strPn` to the top, the rows above it one down.
    void MoveToFrontOfBlockMatrix(const QString& strPn);

protected:
    void definitionRead(int row) override;
    QString storedToShown(int row, const QString& stored) override;
    QString shownDefault(int row) override;
    QString numericDeviceValue(int row) override;
    QString numericShownValue(int row, qint32 value) override;
    void afterUpload() override;
    /// Pn81D while a home offset is owed: it goes from memory, never from its record.
    bool sentApart(int row) const override;
    /// An owed offset gives way to a Pn81D applied or committed after it with another value.
    void rowsSaved() override;
    /// Pn81D shows an owed offset, marked while it is still to be sent, whatever the record holds.
    void rowsRead() override;

private:
    /// The one place the owed home offset lives: every reader (the rows, the parameter editor's
    /// table, the dialog) shows it and every download sends it, whatever the records hold, until
    /// it is both sent and recorded, or a newer Pn81D replaces it. "Newer" is a Pn81D written by
    /// the user or an upload after the drive took the offset; a download's clearing of a record's
    /// mark, a reread of the rows (Cancel, a declined upload) and a change of units or resolution
    /// (which re-expresses it) leave it owed.
    std::optional<OwedOffset> m_owedOffset;
    /// The running download sent Pn81D before the marked rows.
    bool m_offsetSentApart = false;
    /// Clears Pn81D's mark where its record holds `counts`, just sent.
    void clearOffsetMark(qint32 counts);
    /// The Pn81D row; 0 without one.
    int offsetRow() const;
    /// Shows `shown` as Pn81D in the group, its open window and the parameter editor's table.
    void showOffset(const QString& shown, bool marked);
    /// Settles the owed offset once it is both sent and recorded.
    void settleIfDone();
    /// Works the owed counts out again from the owed offset at the factors and resolution now in
    /// force (a change of them): the drive is to hold the offset the project shows.
    void reexpressOwedOffset(qint16 digits);
    /// Writes Pn81D (`counts`, marked with `marked`) and the offset last set (`typed`) into the
    /// working copy; errors are thrown as RuntimeError.
    void writeHomeOffset(qint32 counts, const QString& typed, bool marked);
    /// The unit kind of a row, by its Pn alone; none for the other rows.
    std::optional<UnitKind> kindOf(int row) const;
    bool isNumericRow(int row) const;
    UserUnits units() const { return UserUnits(Project()); }
    QString ConvertCountsToUnits(qint32 lngFloat, UnitKind eUnits) const;
    QString ConvertUnitsToCounts(QString& strFloat, UnitKind eUnits);
};
