#pragma once

#include "groups/PropertyGroup.h"
#include "groups/UserUnits.h"

/// The axis's over-travel handling: Pn80C, Pn80D, Pn819, Pn81A (axis type), Pn81B and Pn81C (the
/// software position limits) on the property-grid window.
///
/// - Every value without a choice list is a distance: shown and typed in user units at the
///   project's resolution, stored and sent as counts. A value beyond the device range is limited
///   to it, the cell shows the limit and Invalidated is set (the project reads and clears it).
/// - The axis type and the limits follow the mechanical system (UpdateOverTravel, ResetDefaults,
///   ChangeResolution): a rotary table gets one revolution, an axis that becomes linear the limits
///   remembered from the parameter defaults when the project was read (InitOverTravelLimits); an
///   axis that stays linear keeps its limits where they are on the axis.
/// - Pn80C and Pn80D are also rows of the flexible I/O group: an edit here reaches that group's
///   table once Apply or OK stored it (a cancelled edit never leaves this window), an upload at
///   once; that group's window is then redrawn.
class clsPL2OverTravel : public PropertyGroup<OverTravelItem> {
public:
    explicit clsPL2OverTravel(clsPL2Project& project, const WindowFactory& makeWindow = {});

    /// Gives every non-empty numeric value `intDigits` decimals (the number is kept, not
    /// converted) and marks it for download; writes every numeric row that has a record. False
    /// after an error (shown), the flags unchanged.
    bool ChangeResolution(qint16 intDigits) override;
    /// After a change of system and resolution: on a rotary table Pn81B becomes the measure less
    /// one step and Pn81C 0, elsewhere every non-empty numeric value becomes its default; each
    /// numeric row with a record is written marked "1". The rows' Dirty cells are not changed.
    /// False after an error (shown), the flags unchanged.
    bool ResetDefaults(qint16 intDigits, float sngD_Length) override;
    void UpdateUnitsDisplayed() override;
    void InitOverTravelLimits() override;
    /// Adapts the axis type (Pn81A) and the limits to the mechanical system, marking the rows it
    /// changes; limits equal as numbers are left alone, and so are the limits of an axis that was
    /// linear already. Then saves (UpdateEditorBlockMatrixPostMechSys).
    void UpdateOverTravel(qint16 intResolution, float sngD_Length) override;
    /// Saves every row, hands the shown values to the parameter editor and sets both flags.
    void UpdateEditorBlockMatrixPostMechSys();

    void LetBlockMatrix(const BlockMatrix& matrix) override;
    /// Redraws the open window after the flexible I/O group changed the shared rows; edits not
    /// yet applied in the window stay pending.
    void PostUpload() override;

    /// The linear limits remembered when the project was read (user units).
    const QString& OldPn81B() const { return strOldPn81B; }
    const QString& OldPn81C() const { return strOldPn81C; }

protected:
    void definitionRead(int row) override;
    QString storedToShown(int row, const QString& stored) override;
    QString shownDefault(int row) override;
    QString numericDeviceValue(int row) override;
    QString numericShownValue(int row, qint32 value) override;
    bool sendsWholeNumbers() const override { return true; }
    void afterUpload() override;
    void valuesApplied(const QStringList& pns) override;

private:
    UserUnits units() const { return UserUnits(Project()); }
    QString ConvertCountsToUnits(qint32 lngFloat) const;
    QString ConvertUnitsToCounts(QString& strFloat);
    void GetOverTravelLimits();
    void UpdateFlexibleIOBlockMatrix();
    void UpdateOtherBlockMatrices();
    bool isNumericRow(int row) const;
    bool isRotaryTable() const;
    /// Redraws the window when the main window has it open.
    void redrawWhenOpen();

    QString strOldPn81B;
    QString strOldPn81C;
};
