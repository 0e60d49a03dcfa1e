// The checks of the mechanical system window: one entry when its edit ends, every row before
// Apply and OK, units against the system type, the range of the programming resolution, and the
// Units column after an edit.

#include "mechanical/MechanicalSystemRecord.h"
#include "mechanical/clsPL2MechanicalSystem.h"
#include "mechanical/frmMechanicalSystem.h"
#include "platform/MessageBox.h"
#include "platform/UtilityBinding.h"
#include "shared/BlockMatrixGrid.h"
#include "shared/Columns.h"
#include "shared/UnitConversion.h"

#include <QComboBox>
#include <QLocale>
#include <cmath>

namespace Rec = MechanicalSystemRecord;
namespace Col = ParameterColumn;

namespace {

/// The highest resolution the gear ratio can be computed for.
constexpr int MaxResolution = 22;

// The \r starts a new line in the message box. These texts are appended to an error that is
// already filled in.
const QString PreviousRestored = QStringLiteral("\rPrevious value will be restored!");
const QString RestorePrevious = QStringLiteral("\rRestore previous value?");

/// A 64-bit float as its general text, up to 15 significant digits.
QString generalText(double value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'G', 15);
}

/// Plain decimal notation (never an exponent), so that rounding to the resolution can read it.
QString fixedText(double value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // The shortest form that still reads back as the same double: 0.00001 stays "0.00001" where
    // the general format would give "1E-05".
    return locale.toString(value, 'f', QLocale::FloatingPointShortest);
}

QString rangeMessage(const QString& entry, const QString& min, const QString& max) {
    return "The value " + entry + " is out of the allowable range!\rValue must range from " + min + " to " +
           max + ".";
}

} // namespace

// Checks the text being edited, not the grid cell, and changes nothing but strError.
bool frmMechanicalSystem::ValidateWholeNumber(QString& strError) const {
    // The resolution may be 0, unlike N1 and N2; a text that is no number gets the same message as
    // theirs.
    double v = 0;
    if (!Rec::ToNumber(m_editText, v)) {
        // Called for the message it leaves in strError; its result is not looked at, since the
        // text is already refused.
        Utility::dataValidation()->IsPositiveInteger(m_editText, strError);
        return false;
    }
    // Comparing with the floor refuses fractions: 2.5 differs from 2. -1 and 23 fail the range,
    // while 0 and 22 pass.
    if (v != std::floor(v) || v < 0 || v > MaxResolution) {
        strError = QStringLiteral("Expecting a whole number in the range of [0 To %1].").arg(MaxResolution);
        return false;
    }
    return true;
}

// Judges m_editText by the Pn of the edited row and, when it is accepted, carries the change into
// the record, the dirty flags and the events. An accepted text may be rewritten in place. On
// false, strError holds the message: with blnRestore true it ends in a question to the user, with
// blnRestore false `refused` tells what becomes of the text.
bool frmMechanicalSystem::ValidateValue(QString& strError, bool& blnRestore, Restore& refused) {
    const QString pn = pnOf(m_editRow);
    BlockMatrix& t = *table();
    if (pn == QLatin1String("Pn82E.0")) {
        if (!ValidateUnits(strError)) {
            blnRestore = false;
            // A unit that does not fit the system type stays in the cell, unlike a refused number,
            // which goes back to the previous value.
            refused = Restore::KeepText;
            return false;
        }
        setDistanceUnits(m_editText);
        if (Rec::UpdateMachineUnitsBit(t, DistanceUnits()))
            setIsDirty(true);
        // The argument is true for a change of distance units and false for one of time units or
        // resolution.
        emit mechanicalEvents().MechanicalSystemUnitsChanged(true);
        return true;
    }
    if (pn == QLatin1String("Pn82E.1")) {
        setTimeUnits(m_editText);
        if (Rec::UpdateTimeUnitsBit(t, TimeUnits()))
            setIsDirty(true);
        emit mechanicalEvents().MechanicalSystemUnitsChanged(false);
        return true;
    }
    if (pn == QLatin1String("Pn82B") || pn == QLatin1String("Pn82C") || pn == QLatin1String("Pn82D")) {
        const bool resolution = pn == QLatin1String("Pn82D");
        const bool valid = resolution ? ValidateWholeNumber(strError)
                                      : Utility::dataValidation()->IsPositiveInteger(m_editText, strError);
        if (!valid) {
            strError += PreviousRestored;
            refused = Restore::Previous;
            blnRestore = false;
            return false;
        }
        qint16 value = 0;
        Rec::ToInt16(m_editText, value);
        // The text is rebuilt from the parsed number before the gear ratio check, so the later
        // steps work on its plain form.
        m_editText = QString::number(value);
        // Comes before any setter or dirty flag, so an entry that drives the ratio out of range
        // leaves the window's state as it was.
        if (!IsGearRatioWithinRange(strError)) {
            strError += RestorePrevious;
            blnRestore = true;
            return false;
        }
        SetEGR();
        setIsDirty(true);
        setNotCommitted(true);
        SetApplyButton();
        // N1 and N2 end here. A new resolution must be stored before the values are updated,
        // because the conversions read it through Resolution().
        if (resolution) {
            setResolution(value);
            UpdateValuesWithResolution();
            emit mechanicalEvents().MechanicalSystemUnitsChanged(false);
            setResolutionDirty(true);
            setNeedUpdateOverTravel(true);
        }
        return true;
    }
    UnitKind kind;
    if (Rec::UnitKindOf(pn, kind)) {
        if (!Utility::dataValidation()->IsPositiveFloat(m_editText, strError)) {
            strError += PreviousRestored;
            refused = Restore::Previous;
            blnRestore = false;
            return false;
        }
        if (!IsValueWithinUnitsRange(m_editRow, strError, pn)) {
            strError += RestorePrevious;
            blnRestore = true;
            return false;
        }
        // Shown as the device gets it, in whole device units.
        UnitConversion::UnitScale scale;
        // The factors turn user units into device counts.
        scale.distance = factorOf(UnitKind::Distance);
        scale.speed = factorOf(UnitKind::Speed);
        scale.acceleration = factorOf(UnitKind::Acceleration);
        scale.resolution = Resolution();
        m_editText = UnitConversion::shownAsSent(m_editText, kind, scale);
        return true;
    }
    if (pn == QLatin1String("Pn82F.0")) {
        if (!Utility::dataValidation()->IsPositiveFloat(m_editText, strError)) {
            // Adds its own line to the message the float check left, then the notice that the old
            // value comes back.
            strError += "\rPlease enter a positive float value." + PreviousRestored;
            refused = Restore::Previous;
            blnRestore = false;
            return false;
        }
        // The range of the row is tested first; the gear ratio is looked at only when that passes,
        // so strError explains the first failure.
        if (!IsValueWithinRange(m_editRow, strError) || !IsGearRatioWithinRange(strError)) {
            strError += RestorePrevious;
            blnRestore = true;
            return false;
        }
        SetEGR();
        // With a rotary table, a new measure also calls for an update of the overtravel.
        if (m_cmbSystem->currentIndex() == clsPL2MechanicalSystem::RotaryTable)
            setNeedUpdateOverTravel(true);
        setIsDirty(true);
        setNotCommitted(true);
        SetApplyButton();
        m_editText = Utility::utility()->ChangeIndividualResolution(m_editText, Resolution());
        double measure = 0;
        Rec::ToNumber(m_editText, measure);
        // The record keeps the measure in single precision, hence the narrowing from double.
        if (Rec::UpdateMeasure(t, static_cast<float>(measure)))
            setIsDirty(true);
        return true;
    }
    // Rows with another Pn are accepted as typed.
    return true;
}

bool frmMechanicalSystem::ValidateUnits(QString& strError) const {
    QString units = m_editText;
    // With no text being edited, as may be the case when the whole grid is checked, the unit is
    // taken from the Pn82E.0 row itself.
    if (units.isEmpty()) {
        for (int row = 1; row <= m_vsFG->rows(); ++row)
            if (pnOf(row) == QLatin1String("Pn82E.0"))
                units = cell(Col::Value, row);
    }
    const int system = m_cmbSystem->currentIndex();
    const bool rotaryUnits = units == QLatin1String("deg") || units == QLatin1String("rad");
    const bool linearUnits = QStringList{"cm", "mm", "inch", "ft"}.contains(units);
    // Relies on the linear system types being consecutive values from Leadscrew to MaterialFeeder.
    // A type outside this range and other than RotaryTable accepts both kinds of unit.
    if (system >= clsPL2MechanicalSystem::Leadscrew && system <= clsPL2MechanicalSystem::MaterialFeeder &&
        rotaryUnits) {
        strError = QStringLiteral("Selected system cannot have rotary units!");
        return false;
    }
    if (system == clsPL2MechanicalSystem::RotaryTable && linearUnits) {
        strError = QStringLiteral("Selected system cannot have linear units!");
        return false;
    }
    return true;
}

// Refreshes the Min and Max cells of the resolution row and pulls the resolution into that range.
// It corrects instead of refusing, so the result is true on every path.
bool frmMechanicalSystem::ValidateResolution() {
    const int row = rowOf(QStringLiteral("Pn82D"));
    // A system type no list item stands for (a damaged record) has no feed constant to take a
    // range from: the resolution is left alone until a type is chosen.
    if (!row || m_cmbSystem->currentIndex() < 0)
        return true;
    qint16 iLow = 0;
    qint16 iHigh = 0;
    QString strError;
    GetResolutionRange(iLow, iHigh, strError);
    // A description whose ratio stays out of range even at resolution 0 has no valid resolution;
    // the resolution still never goes below 0.
    iHigh = qMax<qint16>(iHigh, 0);
    // iHigh has to be settled first, because it is the upper bound here. A computed range of 5 to
    // 3 becomes 3 to 3, and one of -2 to -1 becomes 0 to 0.
    iLow = qBound<qint16>(0, iLow, iHigh);
    setCell(Col::Min, row, QString::number(iLow));
    setCell(Col::Max, row, QString::number(iHigh));
    if (Resolution() >= iLow && Resolution() <= iHigh)
        return true;
    // Goes to the maximum, whichever side was passed: with a range of 0 to 5, a resolution of 8
    // becomes 5.
    setResolution(iHigh);
    setCell(Col::Value, row, QString::number(iHigh));
    resolutionCorrected();
    return true;
}

// Takes the bounds from the row but the value from m_editText. Both bounds are inclusive, and a
// bound or value that does not read as a number counts as out of range.
bool frmMechanicalSystem::IsValueWithinRange(int iRow, QString& strError) const {
    const QString minText = cell(Col::Min, iRow);
    const QString maxText = cell(Col::Max, iRow);
    double min = 0, max = 0, x = 0;
    if (Rec::ToNumber(minText, min) && Rec::ToNumber(maxText, max) && Rec::ToNumber(m_editText, x) &&
        min <= x && x <= max) {
        strError.clear();
        return true;
    }
    strError = rangeMessage(m_editText, minText, maxText);
    return false;
}

// Like IsValueWithinRange, for rows whose Min and Max cells hold device counts while the entry is
// in user units.
bool frmMechanicalSystem::IsValueWithinUnitsRange(int iRow, QString& strError, const QString& strPn) const {
    UnitKind kind;
    if (!Rec::UnitKindOf(strPn, kind))
        return true;
    const double factor = factorOf(kind);
    double min = 0, max = 0, x = 0;
    // A factor of 0 makes the bounds unusable: nothing is divided, the value is refused and the
    // message shows the cells as they stand.
    const bool bounds =
        factor != 0 && Rec::ToNumber(cell(Col::Min, iRow), min) && Rec::ToNumber(cell(Col::Max, iRow), max);
    if (bounds) {
        // The bounds are brought to the user's units, not the entry to counts. With a factor of
        // 1000, a maximum of 50000 counts becomes 50, which is also what the message shows.
        min /= factor;
        max /= factor;
    }
    if (bounds && Rec::ToNumber(m_editText, x) && min <= x && x <= max) {
        strError.clear();
        return true;
    }
    strError = bounds ? rangeMessage(m_editText, generalText(min), generalText(max))
                      : rangeMessage(m_editText, cell(Col::Min, iRow), cell(Col::Max, iRow));
    return false;
}

QString frmMechanicalSystem::ConvertCountsToUnits(qint32 lngFloat, UnitKind eUnits) const {
    const double factor = factorOf(eUnits);
    // The factor is a double, so the division keeps its fraction: 2500 counts at a factor of 1000
    // give 2.5. A factor of 0 gives "0" instead of a division by zero.
    const QString text = factor == 0 ? QStringLiteral("0") : fixedText(lngFloat / factor);
    return Utility::utility()->ChangeIndividualResolution(text, Resolution());
}

// Checks the grid row by row and puts numbers that are out of range right. It returns false after
// a correction too, with the corrected rows named in strError, so the user can look at them before
// going on.
bool frmMechanicalSystem::ValidateProperties(QString& strError) {
    QStringList corrected;
    for (int row = 1; row <= m_vsFG->rows(); ++row) {
        const QString pn = pnOf(row);
        double min = 0, max = 0;
        UnitKind kind;
        if (pn == QLatin1String("Pn82E.0")) {
            if (!ValidateUnits(strError))
                return false;
            continue;
        }
        if (pn == QLatin1String("Pn82D")) {
            // Without readable bounds there is nothing to compare with, so the row is left alone.
            if (!Rec::ToNumber(cell(Col::Min, row), min) || !Rec::ToNumber(cell(Col::Max, row), max))
                continue;
        } else if (Rec::UnitKindOf(pn, kind)) {
            // The bounds go through the same conversion and rounding as counts shown to the user,
            // so a limit is compared in the form it has on screen.
            double minCounts = 0, maxCounts = 0;
            if (!Rec::ToNumber(cell(Col::Min, row), minCounts) ||
                !Rec::ToNumber(cell(Col::Max, row), maxCounts) ||
                !Rec::ToNumber(ConvertCountsToUnits(static_cast<qint32>(minCounts), kind), min) ||
                !Rec::ToNumber(ConvertCountsToUnits(static_cast<qint32>(maxCounts), kind), max))
                continue;
        } else {
            continue;
        }
        double value = 0;
        // A cell that does not read as a number fails this test as well and is replaced by the
        // minimum.
        if (Rec::ToNumber(cell(Col::Value, row), value) && min <= value && value <= max)
            continue;
        // Put right to the minimum, whichever bound was passed.
        if (pn == QLatin1String("Pn82D")) {
            // A negative minimum is lifted to 0, the lowest resolution there is.
            const qint16 resolution = static_cast<qint16>(qMax(0.0, min));
            setResolution(resolution);
            setCell(Col::Value, row, QString::number(resolution));
            resolutionCorrected();
        } else {
            setCell(Col::Value, row,
                    Utility::utility()->ChangeIndividualResolution(fixedText(min), Resolution()));
            markRow(row);
            setIsDirty(true);
            setNotCommitted(true);
            SetApplyButton();
        }
        corrected << cell(Col::Description, row);
    }
    if (corrected.isEmpty())
        return true;
    // Runs once after the loop, when the last row has been corrected.
    afterCorrection();
    strError = "The following properties were out of range and have been corrected:\r" +
               corrected.join(QStringLiteral(", ")) + "\r\rPlease check values before proceeding.";
    return false;
}

// Rewrites the Units column, telling the kind of unit from the shape of the old text: no slash is
// a distance, a slash with "^2" at the end an acceleration, another slash a speed. With mm and
// min, "inch/sec^2" becomes "mm/min^2".
void frmMechanicalSystem::MatchUnitsDisplay() {
    // The accepted entry of a units row is already the window's unit text.
    const QString time = TimeUnits().left(3);
    const QString distance = DistanceUnits();
    int row = 1;
    try {
        for (; row <= m_vsFG->rows(); ++row) {
            const QString units = cell(Col::Units, row);
            if (units.isEmpty())
                continue;
            if (!units.contains(QLatin1Char('/')))
                setCell(Col::Units, row, distance);
            else if (units.endsWith(QLatin1String("^2")))
                setCell(Col::Units, row, distance + "/" + time + "^2");
            else
                setCell(Col::Units, row, distance + "/" + time);
        }
    } catch (const std::exception& e) {
        MsgBox("frmMechanicalSystem_MatchUnitsDisplay: " + QString::fromLocal8Bit(e.what()), vb::vbOKOnly);
    }
}
