#pragma once

#include "groups/PropertyGroup.h"
#include "groups/UserUnits.h"

#include <optional>
#include <utility>

/// The axis's over-travel handling: Pn80C, Pn80D, Pn819, Pn81A (axis type), Pn81B and Pn81C (the
/// software position limits) on the property-grid window.
///
/// - Every value without a choice list is a distance: shown and typed in user units at the
///   project's resolution, stored and sent as counts. A value beyond the device range is limited
///   to it, the cell shows the limit and Invalidated is set (the project reads and clears it).
/// - The axis type and the limits follow the mechanical system (UpdateOverTravel, ResetDefaults,
///   ChangeResolution): a rotary table gets one revolution; an axis that turns rotary keeps its
///   linear limits in the project (`tblMisc` "linear positive limit" and "linear negative limit",
///   plain numbers in user units, given new decimals with every other position) and gets them
///   back when it turns linear again. Where none are known it gets the parameter defaults in user
///   units, and the user is told the limits were reset. An axis that stays linear keeps its
///   limits where they are on the axis.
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
    bool ConvertStoredValues() override;
    /// After a change of system and resolution: an axis turning rotary or linear follows the
    /// system as UpdateOverTravel does (the axis type stored too, the rows it changes marked);
    /// otherwise on a rotary table Pn81B becomes the measure less one step and Pn81C 0, elsewhere
    /// every non-empty numeric value becomes its default, the rows' Dirty cells unchanged. Each
    /// numeric row with a record is written marked "1". False after an error (shown), the flags
    /// unchanged.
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

    /// The default limits in user units, as last worked out (when the project was read, and
    /// whenever an axis turns linear).
    const QString& OldPn81B() const { return strOldPn81B; }
    const QString& OldPn81C() const { return strOldPn81C; }
    /// The limits the axis had as a linear one before it turned rotary (user units), each unset
    /// when not known.
    std::pair<std::optional<double>, std::optional<double>> LinearLimits() const;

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
    /// The trimmed Pn81A value; "" without the row.
    QString axisType() const;
    /// The Value of the row `pn` (Pn81B, Pn81C); "" without the row.
    QString limitValue(const QString& pn) const;
    /// The axis type says linear on a rotary table, or rotary on any other machine.
    bool turnsWithSystem() const;
    /// The axis type and limits for the mechanical system, marking the rows it changes; an axis
    /// turning rotary keeps its linear limits, one turning linear takes them back. True when no
    /// linear limits were known and the defaults took their place.
    bool followSystem(qint16 intResolution, float sngD_Length);
    /// Keeps `upper` and `lower` (shown texts; one that is no number is kept as not known).
    void StoreLinearLimits(const QString& upper, const QString& lower);
    /// The kept linear limits with `intDigits` decimals.
    void roundLinearLimits(qint16 intDigits);
    /// Says the limits of an axis turned linear were reset to the defaults.
    void tellLimitsReset();
    /// Redraws the window when the main window has it open.
    void redrawWhenOpen();

    QString strOldPn81B;
    QString strOldPn81C;
};
