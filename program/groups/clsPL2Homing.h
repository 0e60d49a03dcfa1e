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
    bool OwesValues() const override { return m_owedOffset.has_value(); }
    void HomeOffsetRecordWritten() override { m_owedOffset.reset(); }
    /// An owed offset is written unless a newer one took its place in the record meanwhile.
    bool WriteOwedValues(bool settle) override;
    QString OwedValuesName() const override { return QStringLiteral("the home offset the drive took"); }
    /// An owed home offset is written first; while the working copy still refuses it, it is sent
    /// from memory before the marked rows, which then leave its record (the offset before) out.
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
    /// Pn81D while a home offset is owed and was sent from memory.
    bool sentApart(int row) const override;
    /// The records hold what the group shows: an owed offset is settled, or replaced by a newer one.
    void rowsSaved() override { m_owedOffset.reset(); }

private:
    /// A home offset the drive took that the working copy refused: Pn81D in counts and the
    /// offset as typed in the dialog, and what the record held then (its value, device value and
    /// mark). The writers of a newer Pn81D (the parameter editor, the homing window, an upload's
    /// commit) settle the debt when they write the record, even with the value it held before;
    /// any other write of the record (a resolution change) settles it once the record holds
    /// anything else, for the offset the project shows is then in it.
    struct OwedOffset {
        qint32 counts = 0;
        QString typed;
        QStringList recordBefore;
    };
    /// The Pn81D record's value, device value and mark; empty without one.
    QStringList offsetRecord();
    /// Forgets the owed offset once the record no longer holds what it held when the offset was
    /// owed; true while it is still owed.
    bool offsetStillOwed();
    /// Works the owed counts out again from the offset Pn81D shows, at the factors now in force
    /// (a resolution change): the drive is to hold the offset the project shows.
    void reexpressOwedOffset();
    /// Writes Pn81D (`counts`, marked) and the offset last set (`typed`) into the working copy;
    /// errors are thrown as RuntimeError.
    void writeHomeOffset(qint32 counts, const QString& typed);
    std::optional<OwedOffset> m_owedOffset;
    /// The unit kind of a row, by its Pn alone; none for the other rows.
    std::optional<UnitKind> kindOf(int row) const;
    bool isNumericRow(int row) const;
    UserUnits units() const { return UserUnits(Project()); }
    QString ConvertCountsToUnits(qint32 lngFloat, UnitKind eUnits) const;
    QString ConvertUnitsToCounts(QString& strFloat, UnitKind eUnits);
};
