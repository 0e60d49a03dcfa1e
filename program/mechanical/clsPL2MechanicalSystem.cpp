#include "mechanical/clsPL2MechanicalSystem.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "mechanical/MechanicalSystemRecord.h"
#include "mechanical/MechanicalSystemWindow.h"
#include "mechanical/qx410_utils.h"
#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/UtilityBinding.h"
#include "platform/Yield.h"
#include "project/MainModule.h"
#include "project/StartupDatabase.h"
#include "project/clsPL2Project.h"
#include "shared/Columns.h"
#include "shared/RowTransfer.h"
#include "shared/StoredValue.h"
#include "shared/TableRecords.h"
#include "shared/UnitConversion.h"

#include <QLocale>
#include <cmath>

namespace Rec = MechanicalSystemRecord;
namespace Col = ParameterColumn;

// ---- helpers ----------------------------------------------------------------------------------------

namespace {
const QString kProjectTable = QStringLiteral("tblParameters");

double roundHalfEven(double x) {
    return std::nearbyint(x);
}

/// Rounded to `decimals` decimals, a half going to the even neighbour.
double roundTo(double x, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return roundHalfEven(x * scale) / scale;
}

/// A field as text; a field holding no value gives the empty text.
QString fieldText(const Recordset& rs, const QString& field) {
    const QVariant v = rs.Fields(field);
    return v.isNull() ? QString() : v.toString();
}

// A record value that is no number can only come from a damaged project file, whose faults the
// project names when it opens: it reads as 0 here, or as -1 for a type code digit, which no list
// offers.
qint16 int16OrZero(const QString& text) {
    qint16 v = 0;
    return Rec::ToInt16(text, v) ? v : qint16(0);
}

float floatOrZero(const QString& text) {
    double v = 0;
    return Rec::ToNumber(text, v) ? static_cast<float>(v) : 0.0f;
}

qint16 codeDigit(const QString& code, int k) {
    const QString digit = Rec::CodeDigit(code, k);
    if (digit.size() != 1 || digit.at(0) < u'0' || digit.at(0) > u'9')
        return -1;
    return static_cast<qint16>(digit.at(0).unicode() - u'0');
}

/// Runs one store step: every error leaves it with the step's name in front of its text. The
/// step's database closes as its object goes out of scope on the way out.
template <class Work> bool storeStep(const char* name, Work work) {
    const QString prefix =
        QStringLiteral("clsMechanicalSystem.") + QLatin1String(name) + QStringLiteral(": ");
    try {
        return work();
    } catch (const RuntimeError& e) {
        throw RuntimeError(e.number(), e.source(), prefix + e.description());
    } catch (const std::exception& e) {
        throw RuntimeError(3000, QStringLiteral("clsPL2MechanicalSystem"),
                           prefix + QString::fromLocal8Bit(e.what()));
    }
}

QString fixedNumberText(double value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', QLocale::FloatingPointShortest);
}
} // namespace

// ---- construction ------------------------------------------------------------------------------------

clsPL2MechanicalSystem::clsPL2MechanicalSystem(clsPL2Project* project, QObject* parent)
    : MechanicalSystemItem(parent), m_project(project),
      frm(MechanicalSystemWindowMaker::maker()
              ? WindowOwner<MechanicalSystemWindow>::Maker(
                    [this, maker = MechanicalSystemWindowMaker::maker()] { return maker(*this); })
              : nullptr,
          [this](MechanicalSystemWindow& window) { connectWindow(window); }) {
    arBlockMatrix.resize(Col::Count, 0);
}

clsPL2MechanicalSystem::~clsPL2MechanicalSystem() {
    frm.destroy();
}

void clsPL2MechanicalSystem::connectWindow(MechanicalSystemWindow& window) {
    frm.forward(&window.events(), &ToolWindowEvents::ChangeAccepted, this,
                [this] { frm_MechanicalSystemChangeAccepted(); });
    frm.forward(&window.events(), &ToolWindowEvents::ChangeCanceled, this,
                [this] { frm_MechanicalSystemChangeCanceled(); });
    frm.forward(&window.events(), &ToolWindowEvents::WindowClosed, this,
                [this] { frm_MechanicalSystemClosed(); });
    frm.forward(&window.mechanicalEvents(), &MechanicalSystemWindowEvents::MechanicalSystemUnitsChanged, this,
                [this](bool blnIsMachineUnits) { frm_MechanicalSystemUnitsChanged(blnIsMachineUnits); });
}

// ---- code tables -------------------------------------------------------------------------------------

void clsPL2MechanicalSystem::setSelectedSystem(qint32 v) {
    enuSelectedSystem = v;
    if (v >= Leadscrew && v <= Other)
        strSelectedSystem = SystemName(v);
}

QString clsPL2MechanicalSystem::SystemName(qint32 eSystem) {
    static const QStringList names = {QStringLiteral("Leadscrew"), QStringLiteral("Tangential/Belt Drive"),
                                      QStringLiteral("Material Feeder"), QStringLiteral("Rotary Table"),
                                      QStringLiteral("Other")};
    return names.value(eSystem);
}

QString clsPL2MechanicalSystem::GetSystemMeasureDescription(qint32 eSystem) {
    static const QStringList names = {QStringLiteral("Lead"), QStringLiteral("Pitch Diameter"),
                                      QStringLiteral("Feed-roll Diameter"), QStringLiteral("Modulus"),
                                      QStringLiteral("Distance/Rev or Modulus")};
    return names.value(eSystem);
}

qint32 clsPL2MechanicalSystem::EncoderCountOf(qint32 iIndex) {
    switch (iIndex) {
    case 1:
        return 16384;
    case 2:
        return 32768;
    default:
        return 2048;
    }
}

QString clsPL2MechanicalSystem::GetDistanceUnitsFromIndex(qint32 iIndex) {
    static const QStringList units = {QStringLiteral("cm"), QStringLiteral("mm"),  QStringLiteral("inch"),
                                      QStringLiteral("ft"), QStringLiteral("deg"), QStringLiteral("rad")};
    return units.value(iIndex);
}

QString clsPL2MechanicalSystem::GetTimeUnitsFromIndex(qint32 iIndex) {
    static const QStringList units = {QStringLiteral("seconds"), QStringLiteral("minutes")};
    return units.value(iIndex);
}

QString clsPL2MechanicalSystem::SpeedUnitsOf(const QString& distanceUnits, const QString& timeUnits) {
    QString distance;
    if (distanceUnits == QLatin1String("inch"))
        distance = QStringLiteral("in/");
    else if (QStringList{"cm", "mm", "ft", "deg", "rad"}.contains(distanceUnits))
        distance = distanceUnits + QLatin1Char('/');
    return distance + timeUnits.left(3);
}

double clsPL2MechanicalSystem::GetMultiplierFactor() const {
    switch (enuSelectedSystem) {
    case Leadscrew:
    case RotaryTable:
    case Other:
        return 1;
    case TangentialBeltDrive:
    case MaterialFeeder:
        return Utility::constants()->Pi();
    default:
        return 0;
    }
}

// ---- conversions -------------------------------------------------------------------------------------

double clsPL2MechanicalSystem::factorOf(UnitKind eUnits) const {
    if (!m_project)
        return 0;
    switch (eUnits) {
    case UnitKind::Distance:
        return m_project->ConversionForDistance();
    case UnitKind::Speed:
        return m_project->ConversionForSpeed();
    case UnitKind::Acceleration:
        return m_project->ConversionForAcceleration();
    }
    return 0;
}

QString clsPL2MechanicalSystem::ConvertCountsToUnits(qint32 lngCount, UnitKind eUnits) const {
    const double factor = factorOf(eUnits);
    if (factor == 0)
        return QStringLiteral("0");
    // Plain decimal notation (never an exponent), exactly the quotient; the caller formats it.
    return fixedNumberText(lngCount / factor);
}

QString clsPL2MechanicalSystem::ConvertUnitsToCounts(const QString& strFloat, UnitKind eUnits) const {
    // The rows keep the counts as the product stands: no limit of their own, and 0 for a text that
    // is no number or a kind the project gives no factor.
    if (factorOf(eUnits) == 0)
        return QStringLiteral("0");
    const std::optional<double> counts =
        UnitConversion::wholeCounts(strFloat, eUnits, UnitConversion::UnitScale::of(*m_project));
    return counts ? QString::number(*counts, 'f', 0) : QStringLiteral("0");
}

// ---- members from the table ----------------------------------------------------------------------------

bool clsPL2MechanicalSystem::UpdateProjectMechanicalSystemValues() {
    try {
        for (int r = 1; r <= iRowsInArray && r <= arBlockMatrix.Rows(); ++r) {
            const QString& pn = arBlockMatrix.cell(Col::Pn, r);
            const QString& value = arBlockMatrix.cell(Col::Value, r);
            if (pn == QLatin1String("Pn82E.0")) {
                sDistanceUnits = value;
            } else if (pn == QLatin1String("Pn82E.1")) {
                sTimeUnits = value;
            } else if (pn == QLatin1String("Pn82D")) {
                intResolution = int16OrZero(value);
            } else if (pn == QLatin1String("Pn82C")) {
                intN2 = int16OrZero(value);
            } else if (pn == QLatin1String("Pn82B")) {
                intN1 = int16OrZero(value);
            } else if (pn == QLatin1String("Pn82F.0")) {
                sngD_Length = floatOrZero(value);
                dblFeedConstant = static_cast<double>(sngD_Length) * GetMultiplierFactor();
            }
        }
        sSpeedUnits = GetSpeedUnits();
        sAccelerationUnits = GetAccelerationUnits();
        return true;
    } catch (const RuntimeError& e) {
        MsgBox(QStringLiteral("clsPL2MechanicalSystem.UpdateProjectMechanicalSystemValues: ") +
                   e.description(),
               vb::vbOKOnly);
    }
    return false;
}

// ---- values shared with the parameter editor ----------------------------------------------------------

void clsPL2MechanicalSystem::UpdateBlockMatrix() {
    EditorItem* editor = m_project ? m_project->Editor() : nullptr;
    if (!editor)
        return;
    const BlockMatrix theirs = editor->GetBlockMatrix();
    for (int r = 1; r <= arBlockMatrix.Rows(); ++r) {
        const QString& pn = arBlockMatrix.cell(Col::Pn, r);
        for (int e = 1; e <= theirs.Rows(); ++e) {
            if (theirs.value(Col::Pn, e) == pn) {
                arBlockMatrix.setCell(Col::Value, r, theirs.value(Col::Value, e));
                break;
            }
        }
    }
}

void clsPL2MechanicalSystem::UpdateEditorBlockMatrix() {
    EditorItem* editor = m_project ? m_project->Editor() : nullptr;
    if (!editor)
        return;
    BlockMatrix theirs = editor->GetBlockMatrix();
    for (int r = 1; r <= arBlockMatrix.Rows(); ++r) {
        const QString& pn = arBlockMatrix.cell(Col::Pn, r);
        if (!Rec::isEditorPn(pn))
            continue;
        for (int e = 1; e <= theirs.Rows(); ++e) {
            if (theirs.value(Col::Pn, e) == pn) {
                theirs.setCell(Col::Value, e, arBlockMatrix.cell(Col::Value, r));
                break;
            }
        }
    }
    editor->LetBlockMatrix(theirs);
}

void clsPL2MechanicalSystem::UpdateOverTravel() {
    if (OverTravelItem* overTravel = m_project ? m_project->OverTravel() : nullptr)
        overTravel->UpdateOverTravel(intResolution, sngD_Length);
}

// ---- window ------------------------------------------------------------------------------------------

bool clsPL2MechanicalSystem::Show_() {
    try {
        if (!frm)
            return false;
        frm->setEncoderCount(lngEncoderCount);
        frm->setResolution(intResolution);
        frm->setDistanceUnits(sDistanceUnits);
        frm->setTimeUnits(sTimeUnits);
        return frm->ShowModal();
    } catch (const std::exception&) {
        return false;
    }
}

void clsPL2MechanicalSystem::Unload_() {
    frm.unload();
}

void clsPL2MechanicalSystem::takeWindowUnits() {
    intResolution = frm->Resolution();
    sTimeUnits = frm->TimeUnits();
    sDistanceUnits = frm->DistanceUnits();
    sSpeedUnits = GetSpeedUnits();
    sAccelerationUnits = GetAccelerationUnits();
}

void clsPL2MechanicalSystem::frm_MechanicalSystemChangeAccepted() {
    const bool wasDirty = IsDirty();
    setIsDirty(frm->IsDirty());
    blnResolutionDirty = frm->ResolutionDirty();
    blnSystemDirty = frm->SystemDirty();
    // The change is recorded whole (the rows, and the values the new units give other counts or
    // another number of decimals), or not at all: a change the project did not record would leave
    // the windows in other units than the project file and the module, and a change half recorded
    // would leave a data set with the counts of the old units.
    const auto record = [this] {
        // The project merges the flags and reloads the members from the rows.
        emit MechanicalSystemOKed();
        takeWindowUnits();
        if (IsDirty() && !SaveToDB(true))
            return false;
        // The counts of another time base follow the saved rows; a new resolution re-expresses
        // every value once the project has taken the rows over.
        if (!blnResolutionDirty && m_project && !m_project->CarryFactorChange())
            return false;
        if (IsDirty()) {
            setNeedsSaving(true);
            // Again, so that the project now takes over NeedsSaving.
            emit MechanicalSystemOKed();
        }
        return !blnResolutionDirty || !m_project ||
               m_project->CarryResolutionChange(blnSystemDirty, sngD_Length);
    };
    if (!(m_project ? m_project->WriteAsOne(record) : record())) {
        setIsDirty(wasDirty);
        blnResolutionDirty = false;
        blnSystemDirty = false;
        frm->refuseChange();
        MsgBox(QStringLiteral("The mechanical system change has not been taken: the project could not "
                              "record it.\rPress OK again once the project can be written, or Cancel "
                              "to keep the values the project holds."),
               vb::vbExclamation);
        return;
    }
    if (blnResolutionDirty) {
        if (blnSystemDirty)
            emit SystemAndResolutionChanged(sngD_Length);
        else
            emit ResolutionChanged();
    }
    Yield::DoEvents();
    if (frm && frm->NeedUpdateOverTravel()) {
        UpdateOverTravel();
        frm->setNeedUpdateOverTravel(false);
    }
    blnResolutionDirty = false;
    blnSystemDirty = false;
    if (frm) {
        frm->setResolutionDirty(false);
        frm->setSystemDirty(false);
        frm->setEGRDirty(false);
    }
    // Last: the project carries a change of its conversion factors into every stored value.
    raiseApplied();
}

void clsPL2MechanicalSystem::frm_MechanicalSystemChangeCanceled() {
    // Every edit since the last acceptance is dropped, the encoder and system written at once
    // included. The members the read leaves alone (N1, N2, measure, feed constant) are reloaded
    // too, and the project takes the restored units back: the window's edits had already moved
    // its factors.
    ReadFromDB();
    UpdateProjectMechanicalSystemValues();
    emit MechanicalSystemUnitsChanged(false);
}

void clsPL2MechanicalSystem::frm_MechanicalSystemClosed() {
    raiseClosed();
}

void clsPL2MechanicalSystem::frm_MechanicalSystemUnitsChanged(bool blnIsMachineUnits) {
    takeWindowUnits();
    emit MechanicalSystemUnitsChanged(blnIsMachineUnits);
}

// ---- electronic gear ratio -----------------------------------------------------------------------------

bool clsPL2MechanicalSystem::IsGearRatioValid(float sD_Len, qint16 iN1, qint16 iN2, qint16 iRes,
                                              QString& strError) {
    if (iRes > 22) {
        strError = QStringLiteral("Invalid resolution value.");
        return false;
    }
    dblFeedConstant = static_cast<double>(sD_Len) * GetMultiplierFactor();
    double a = roundTo(std::pow(10.0, iRes) * dblFeedConstant * iN1, iRes);
    double b = 4.0 * lngEncoderCount * iN2;
    if (a < 1) {
        strError = QStringLiteral("A is less than 1.  A must be within the range from 1 to 65535.");
        return false;
    }
    if (b < 1) {
        strError = QStringLiteral("B is less than 1.  B must be within the range from 1 to 65535.");
        return false;
    }
    const double ratio = b / a;
    if (ratio < 0.01 || ratio > 100) {
        qint16 low = 0;
        qint16 high = 0;
        GetAllowableResolutionRange(static_cast<float>(ratio), iRes, low, high);
        strError = QStringLiteral("Selected resolution is out of range for described system.\r") +
                   QStringLiteral("Resolution for described system must be within the range from ") +
                   QString::number(low) + QStringLiteral(" to ") + QString::number(high) + QLatin1Char('.');
        return false;
    }
    const bool needsReducing = a > 65535 || b > 65535 || a != std::floor(a);
    if (needsReducing && !ReduceGearRatio(a, b)) {
        strError = QStringLiteral("A and B could not be reduced.");
        return false;
    }
    lngA = static_cast<qint32>(roundHalfEven(a));
    lngB = static_cast<qint32>(roundHalfEven(b));
    strError.clear();
    return true;
}

bool clsPL2MechanicalSystem::ReduceGearRatio(double& dblA, double& dblB) const {
    const double target = dblB / dblA;
    double bestA = 1;
    double bestError = 99999999999999.0;
    // Every denominator is tried; on equal errors the smaller one stays.
    for (int a = 1; a <= 65535; ++a) {
        const double b = roundHalfEven(a * target);
        const double error = std::fabs(b / a - target);
        if (error < bestError && b <= 65535) {
            bestA = a;
            bestError = error;
        }
    }
    const double b = roundHalfEven(target * bestA);
    if (b > 65535)
        return false;
    dblA = bestA;
    dblB = b;
    return true;
}

bool clsPL2MechanicalSystem::GetAllowableResolutionRange(float sngRatio, qint16 iRes, qint16& iResLow,
                                                         qint16& iResHigh) const {
    // A ratio of 0 or beyond float range would never reach the bounds by steps of ten.
    if (!(sngRatio > 0) || !std::isfinite(sngRatio))
        return false;
    const float upper = 100.0f;
    const float lower = 0.01f;
    float q = sngRatio;
    int r = iRes;
    if (sngRatio > upper) {
        while (q > upper) {
            q = q / 10.0f;
            ++r;
        }
        iResLow = static_cast<qint16>(r);
        while (q > lower) {
            q = q / 10.0f;
            ++r;
        }
        iResHigh = static_cast<qint16>(r - 1);
    } else if (sngRatio < lower) {
        while (q < lower) {
            q = q * 10.0f;
            --r;
        }
        iResHigh = static_cast<qint16>(r);
        while (q < upper) {
            q = q * 10.0f;
            --r;
        }
        iResLow = static_cast<qint16>(r + 1);
    } else {
        return false;
    }
    if (iResLow < 0)
        iResLow = 0;
    return iResHigh >= 0;
}

bool clsPL2MechanicalSystem::GetResolutionRange(float sD_Len, qint16 iN1, qint16 iN2, qint16 iRes,
                                                qint16& iLow, qint16& iHigh, QString& strError) {
    if (iRes > 22) {
        strError = QStringLiteral("Invalid resolution value.");
        return false;
    }
    dblFeedConstant = static_cast<double>(sD_Len) * GetMultiplierFactor();
    const double a = roundTo(std::pow(10.0, iRes) * dblFeedConstant * iN1, iRes);
    const double b = 4.0 * lngEncoderCount * iN2;
    const float ratio = static_cast<float>(b / a);
    // A or B of 0 or below (a zero or negative measure, N1, N2 or encoder count) has no
    // resolution that brings the ratio into range.
    if (!(a > 0) || !(b > 0) || !(ratio > 0) || !std::isfinite(ratio)) {
        MsgBox(
            QStringLiteral("Error!  One or more positive Mechanical System values (N1, N2, or measure value) "
                           "may be zero!"),
            vb::vbOKOnly | vb::vbCritical);
        return false;
    }
    if (ratio > 100.0f || ratio < 0.01f)
        return GetAllowableResolutionRange(ratio, iRes, iLow, iHigh);
    float q = ratio;
    int r = iRes;
    while (q > 0.01f) {
        q = q / 10.0f;
        ++r;
    }
    iHigh = static_cast<qint16>(r - 1);
    q = ratio;
    r = iRes;
    while (q < 100.0f) {
        q = q * 10.0f;
        --r;
    }
    iLow = static_cast<qint16>(r + 1);
    if (iLow < 0)
        iLow = 0;
    return iHigh >= 0;
}

// ---- storage -------------------------------------------------------------------------------------------

void clsPL2MechanicalSystem::SetBlockMatrix(int intCol, int intRow, const QString& vntData) {
    arBlockMatrix.setCell(intCol, intRow, vntData);
}

int clsPL2MechanicalSystem::appendRow() {
    const int row = arBlockMatrix.Rows() + 1;
    arBlockMatrix.resize(Col::Count, row);
    return row;
}

bool clsPL2MechanicalSystem::ReadFromDB() {
    try {
        if (!ReadEditorPnsFromDB()) {
            MsgBox(QStringLiteral("Error reading parameters!"), vb::vbExclamation);
            return false;
        }
        if (!ReadOtherPnsFromDB()) {
            MsgBox(QStringLiteral("Error reading Mechanical System parameters from project!"),
                   vb::vbExclamation);
            return false;
        }
        SetUnits();
        SortBlockMatrix();
        return true;
    } catch (const std::exception& e) {
        TableRecords::showError("clsMechanicalSystem.ReadFromDB: ", e);
    }
    return false;
}

bool clsPL2MechanicalSystem::ReadEditorPnsFromDB() {
    return storeStep("ReadEditorPnsFromDB", [this] {
        arBlockMatrix.resize(Col::Count, 0);
        {
            Database db =
                Database::open(QString(), true, false,
                               QStringLiteral(";DATABASE=") + DatabasePath() + QStringLiteral(";PWD=") +
                                   StartupDatabase::parameterDatabasePassword());
            Recordset rs = db.OpenRecordset(ParametersTable());
            static const QMap<QString, QString> fixedDescriptions = {
                {QStringLiteral("Pn202"), QStringLiteral("Electronic Gear Ratio (B)")},
                {QStringLiteral("Pn203"), QStringLiteral("Electronic Gear Ratio (A)")},
                {QStringLiteral("Pn821"), QStringLiteral("In Position Window")},
                {QStringLiteral("Pn822"), QStringLiteral("Near Position Window")},
                {QStringLiteral("Pn81E"), QStringLiteral("Default Speed")},
            };
            static const QMap<QString, QString> unitWords = {
                {QStringLiteral("Pn821"), QStringLiteral("distance")},
                {QStringLiteral("Pn822"), QStringLiteral("distance")},
                {QStringLiteral("Pn81E"), QStringLiteral("speed")},
                {QStringLiteral("Pn81F"), QStringLiteral("acceleration")},
                {QStringLiteral("Pn820"), QStringLiteral("acceleration")},
            };
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
                const QString pn = fieldText(rs, QStringLiteral("user_constant"));
                if (!Rec::isEditorPn(pn))
                    continue;
                const int row = appendRow();
                SetBlockMatrix(Col::Pn, row, pn);
                SetBlockMatrix(Col::Description, row,
                               fixedDescriptions.value(pn, fieldText(rs, QStringLiteral("parameter_name"))));
                SetBlockMatrix(Col::Min, row, fieldText(rs, QStringLiteral("Min")));
                SetBlockMatrix(Col::Max, row, fieldText(rs, QStringLiteral("Max")));
                SetBlockMatrix(Col::Default, row, fieldText(rs, QStringLiteral("initial_value")));
                SetBlockMatrix(Col::Units, row, unitWords.value(pn));
            }
            rs.Close();
            db.Close();
        }
        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(kProjectTable);
        for (int row = 1; row <= arBlockMatrix.Rows(); ++row) {
            const QString& pn = arBlockMatrix.cell(Col::Pn, row);
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
                if (fieldText(rs, QStringLiteral("pn")) != pn)
                    continue;
                const QString value = fieldText(rs, QStringLiteral("value"));
                SetBlockMatrix(Col::Value, row,
                               value.isEmpty() ? arBlockMatrix.cell(Col::Default, row) : value);
                break;
            }
        }
        rs.Close();
        db.Close();
        return true;
    });
}

bool clsPL2MechanicalSystem::ReadOtherPnsFromDB() {
    return storeStep("ReadOtherPnsFromDB", [this] {
        QString code;
        QString firstHalf;
        QString secondHalf;
        QList<Rec::StoredRow> stored;
        setStoredValueFaults({});
        {
            Database db = Database::open(SaveDBPath());
            Recordset rs = db.OpenRecordset(kProjectTable);
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
                const QString pn = fieldText(rs, QStringLiteral("pn"));
                if (!Rec::isRecordPn(pn))
                    continue;
                const QString controllerValue = fieldText(rs, QStringLiteral("ControllerValue"));
                stored.append({pn, fieldText(rs, QStringLiteral("value")), controllerValue});
                const int row = appendRow();
                SetBlockMatrix(Col::Pn, row, pn);
                SetBlockMatrix(Col::Default, row, stored.last().value);
                SetBlockMatrix(Col::Value, row, controllerValue);
                SetBlockMatrix(Col::Max, row, QStringLiteral("99999999"));
                if (pn == QLatin1String("Pn82B") || pn == QLatin1String("Pn82C")) {
                    SetBlockMatrix(Col::Description, row,
                                   pn == QLatin1String("Pn82B") ? QStringLiteral("N1")
                                                                : QStringLiteral("N2"));
                    SetBlockMatrix(Col::Min, row, QStringLiteral("1"));
                } else if (pn == QLatin1String("Pn82D")) {
                    SetBlockMatrix(Col::Description, row, QStringLiteral("Resolution"));
                    SetBlockMatrix(Col::Min, row, QStringLiteral("0"));
                    intResolution = int16OrZero(controllerValue);
                } else {
                    SetBlockMatrix(Col::Description, row, fieldText(rs, QStringLiteral("Description")));
                    SetBlockMatrix(Col::Min, row, QStringLiteral("-99999999"));
                    if (pn == QLatin1String("Pn82E")) {
                        code = controllerValue.right(4);
                        SetBlockMatrix(Col::Value, row, code);
                    } else if (pn == QLatin1String("Pn82F")) {
                        firstHalf = controllerValue;
                    } else if (pn == QLatin1String("Pn830")) {
                        secondHalf = controllerValue;
                    }
                }
            }
            rs.Close();
            db.Close();
        }
        static const char* const descriptions[] = {"Machine Units Base", "Time Base", "System",
                                                   "Encoder Count"};
        static const char* const maxima[] = {"5", "1", "4", "2"};
        qint16 system = 0;
        for (int k = 0; k <= 3; ++k) {
            const qint16 digit = codeDigit(code, k);
            const int row = appendRow();
            SetBlockMatrix(Col::Pn, row, QStringLiteral("Pn82E.") + QString::number(k));
            SetBlockMatrix(Col::Description, row, QLatin1String(descriptions[k]));
            SetBlockMatrix(Col::Max, row, QLatin1String(maxima[k]));
            SetBlockMatrix(Col::Min, row, QStringLiteral("0"));
            SetBlockMatrix(Col::Default, row, QStringLiteral("0"));
            if (k == 0) {
                SetBlockMatrix(Col::Value, row, GetDistanceUnitsFromIndex(digit));
            } else if (k == 1) {
                SetBlockMatrix(Col::Value, row, GetTimeUnitsFromIndex(digit));
            } else if (k == 2) {
                SetBlockMatrix(Col::Value, row, QString::number(digit));
                enuSelectedSystem = digit; // the system's name is left as it is
                system = digit;
            } else {
                SetBlockMatrix(Col::Value, row, QString::number(digit));
                lngEncoderCount = EncoderCountOf(digit);
            }
        }
        const int row = appendRow();
        SetBlockMatrix(Col::Pn, row, QStringLiteral("Pn82F.0"));
        SetBlockMatrix(Col::Description, row, GetSystemMeasureDescription(system));
        // Halves that hold no number leave the measure empty rather than show a 0 they do not hold.
        bool decoded = false;
        const float measure = qx410_utils::Dec_To_Float(firstHalf + secondHalf, &decoded);
        SetBlockMatrix(Col::Value, row,
                       decoded && std::isfinite(measure) ? Rec::MeasureText(measure) : QString());
        SetBlockMatrix(Col::Min, row, QStringLiteral("0"));
        SetBlockMatrix(Col::Max, row, QStringLiteral("1E+16"));
        SetBlockMatrix(Col::Default, row, QStringLiteral("0"));
        iRowsInArray = static_cast<qint16>(arBlockMatrix.Rows());
        setStoredValueFaults(Rec::StoredRecordFaults(stored));
        return true;
    });
}

void clsPL2MechanicalSystem::SetUnits() {
    for (int r = 1; r <= iRowsInArray; ++r) {
        const QString& pn = arBlockMatrix.cell(Col::Pn, r);
        if (pn == QLatin1String("Pn82E.1"))
            sTimeUnits = arBlockMatrix.cell(Col::Value, r);
        else if (pn == QLatin1String("Pn82E.0"))
            sDistanceUnits = arBlockMatrix.cell(Col::Value, r);
    }
    sSpeedUnits = GetSpeedUnits();
    sAccelerationUnits = GetAccelerationUnits();
    for (int r = 1; r <= iRowsInArray; ++r) {
        const QString& units = arBlockMatrix.cell(Col::Units, r);
        if (units == QLatin1String("distance"))
            SetBlockMatrix(Col::Units, r, sDistanceUnits);
        else if (units == QLatin1String("speed"))
            SetBlockMatrix(Col::Units, r, sSpeedUnits);
        else if (units == QLatin1String("acceleration"))
            SetBlockMatrix(Col::Units, r, sAccelerationUnits);
    }
}

void clsPL2MechanicalSystem::SortBlockMatrix() {
    for (const char* pn : {"Pn82D", "Pn82C", "Pn82B", "Pn82F.0", "Pn82E.1", "Pn82E.0"})
        MoveToFrontOfBlockMatrix(QLatin1String(pn));
    MoveToEndOfBlockMatrix(QStringLiteral("Pn202"));
    MoveToEndOfBlockMatrix(QStringLiteral("Pn203"));
}

void clsPL2MechanicalSystem::MoveToFrontOfBlockMatrix(const QString& strPn) {
    const int found = Rec::FindRow(arBlockMatrix.copyOut(1, 1, Col::Count, iRowsInArray), strPn);
    if (!found)
        return;
    const QVector<QString> held = arBlockMatrix.rowCells(found);
    for (int r = found; r > 1; --r)
        arBlockMatrix.setRowCells(r, arBlockMatrix.rowCells(r - 1));
    arBlockMatrix.setRowCells(1, held);
}

void clsPL2MechanicalSystem::MoveToEndOfBlockMatrix(const QString& strPn) {
    const int found = Rec::FindRow(arBlockMatrix.copyOut(1, 1, Col::Count, iRowsInArray), strPn);
    if (!found)
        return;
    const QVector<QString> held = arBlockMatrix.rowCells(found);
    for (int r = found; r < iRowsInArray; ++r)
        arBlockMatrix.setRowCells(r, arBlockMatrix.rowCells(r + 1));
    arBlockMatrix.setRowCells(iRowsInArray, held);
}

bool clsPL2MechanicalSystem::SaveToDB(bool markNewCounts) {
    // An error of either step is shown with the step's name and ends the save; the caller (an
    // acceptance or a commit) goes on.
    try {
        if (!SaveEditorPnsToDB(markNewCounts)) {
            MsgBox(QStringLiteral("Error writing parameters to project file!"), vb::vbExclamation);
            return false;
        }
        if (!SaveOtherPnsToDB()) {
            MsgBox(QStringLiteral("Error writing Mechanical System parameters to project file!"),
                   vb::vbExclamation);
            return false;
        }
        return true;
    } catch (const RuntimeError& e) {
        MsgBox(e.description(), vb::vbExclamation);
    }
    return false;
}

QString clsPL2MechanicalSystem::GetSelectedComboListIndex(int iIndex) const {
    const QString& pn = arBlockMatrix.cell(Col::Pn, iIndex);
    const QString& value = arBlockMatrix.cell(Col::Value, iIndex);
    UnitKind kind;
    return Rec::UnitKindOf(pn, kind) ? ConvertUnitsToCounts(value, kind) : value;
}

bool clsPL2MechanicalSystem::SaveEditorPnsToDB(bool markNewCounts) {
    return storeStep("SaveEditorPnsToDB", [this, markNewCounts] {
        EditorItem* editor = m_project ? m_project->Editor() : nullptr;
        BlockMatrix theirs = editor ? editor->GetBlockMatrix() : BlockMatrix();
        bool markEditor = false;
        {
            Database db = Database::open(SaveDBPath());
            Recordset rs = db.OpenRecordset(kProjectTable);
            for (int row = 1; row <= iRowsInArray; ++row) {
                const QString& pn = arBlockMatrix.cell(Col::Pn, row);
                if (pn.isEmpty())
                    continue;
                bool dirty = arBlockMatrix.cell(Col::Dirty, row) == QLatin1String("1");
                if (Rec::isEditorPn(pn)) {
                    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
                        if (fieldText(rs, QStringLiteral("pn")) != pn)
                            continue;
                        // A value kept as shown converts to other counts under another time base:
                        // the module must get them too.
                        const QString device = GetSelectedComboListIndex(row);
                        if (UnitKind kind; markNewCounts && Rec::UnitKindOf(pn, kind) &&
                                           device != fieldText(rs, QStringLiteral("ControllerValue")))
                            dirty = true;
                        rs.Edit();
                        rs.setField(QStringLiteral("value"), arBlockMatrix.cell(Col::Value, row));
                        rs.setField(QStringLiteral("ControllerValue"), device);
                        if (dirty) {
                            rs.setField(QStringLiteral("Dirty"), QStringLiteral("1"));
                            markEditor = true;
                        }
                        rs.Update();
                        break;
                    }
                }
                for (int e = 1; e <= theirs.Rows(); ++e) {
                    if (theirs.value(Col::Pn, e) != pn)
                        continue;
                    theirs.setCell(Col::Value, e, arBlockMatrix.cell(Col::Value, row));
                    if (dirty)
                        theirs.setCell(Col::Dirty, e, QStringLiteral("1"));
                    break;
                }
            }
            rs.Close();
            db.Close();
        }
        if (editor) {
            editor->LetBlockMatrix(theirs);
            if (markEditor)
                editor->setIsDirty(true);
        }
        return true;
    });
}

bool clsPL2MechanicalSystem::SaveOtherPnsToDB() {
    return storeStep("SaveOtherPnsToDB", [this] {
        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(kProjectTable);
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            const QString pn = fieldText(rs, QStringLiteral("pn"));
            if (!Rec::isRecordPn(pn))
                continue;
            for (int row = 1; row <= iRowsInArray; ++row) {
                if (arBlockMatrix.cell(Col::Pn, row) != pn)
                    continue;
                const QString& value = arBlockMatrix.cell(Col::Value, row);
                rs.Edit();
                rs.setField(QStringLiteral("value"), value);
                rs.setField(QStringLiteral("ControllerValue"), value);
                if (arBlockMatrix.cell(Col::Dirty, row) == QLatin1String("1"))
                    rs.setField(QStringLiteral("Dirty"), QStringLiteral("1"));
                rs.Update();
                break;
            }
        }
        rs.Close();
        db.Close();
        return true;
    });
}

// ---- transfer ------------------------------------------------------------------------------------------

bool clsPL2MechanicalSystem::ModuleWasReset() {
    try {
        const TableRecords::ResetMarks marks = TableRecords::markSendableRecords(
            SaveDBPath(), kProjectTable, QString(), [](const Recordset& rs) {
                return Rec::isRecordPn(fieldText(rs, QStringLiteral("pn"))) &&
                       TableRecords::holdsAll(rs, {QStringLiteral("ControllerValue")});
            });
        // The table's own cells are left as they are, as a download leaves them.
        marks.applyTo(*this);
        return true;
    } catch (const std::exception& e) {
        TableRecords::resetMarksOwed(*this);
        TableRecords::showError("clsMechanicalSystem.ModuleWasReset: ", e);
        return false;
    }
}

qint16 clsPL2MechanicalSystem::GetNumberOfNewRows() {
    Database db = Database::open(SaveDBPath());
    Recordset rs = db.OpenRecordset(kProjectTable);
    qint16 count = 0;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        if (Rec::isRecordPn(fieldText(rs, QStringLiteral("pn"))) &&
            fieldText(rs, QStringLiteral("Dirty")) == QLatin1String("1"))
            ++count;
    rs.Close();
    db.Close();
    return count;
}

bool clsPL2MechanicalSystem::Download(bool blnOverRide) {
    try {
        qint16 total = 0;
        if (blnOverRide) {
            for (int r = 1; r <= arBlockMatrix.Rows(); ++r)
                if (Rec::isRecordPn(arBlockMatrix.cell(Col::Pn, r)))
                    ++total;
        } else {
            total = GetNumberOfNewRows();
        }
        // The record rows go out in the order the project stores them; a row counts as sent once
        // its stored Dirty field is "0" (the table's own cells are left as they are).
        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(kProjectTable);
        struct Record {
            QString pn;
            bool dirty;
            QString controllerValue;
            qint64 recordId;
        };
        QVector<Record> records;
        QList<Rec::StoredRow> stored;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            records.push_back({fieldText(rs, QStringLiteral("pn")),
                               fieldText(rs, QStringLiteral("Dirty")) == QLatin1String("1"),
                               fieldText(rs, QStringLiteral("ControllerValue")), rs.recordId()});
            stored.append(
                {records.last().pn, fieldText(rs, QStringLiteral("value")), records.last().controllerValue});
        }
        // Judged as the open judged them, so a row named then is never sent.
        const QList<StoredValueFault> faults = Rec::StoredRecordFaults(stored);
        const auto faultOf = [this, &faults](const QString& pn) -> std::optional<StoredValueFault> {
            for (StoredValueFault fault : faults)
                if (fault.row == pn) {
                    if (const int row = Rec::FindRow(arBlockMatrix, pn))
                        fault.name = arBlockMatrix.cell(Col::Description, row);
                    return fault;
                }
            return std::nullopt;
        };
        clsPL2Pelta2* pelta2 = m_project ? m_project->session().Pelta2() : nullptr;
        RowTransfer transfer(*this, RowTransfer::Download, total);
        transfer.setRowName([&records](int row) { return records.at(row - 1).pn; });
        MarkBatch marks(SaveDBPath(), kProjectTable, {QStringLiteral("ControllerValue")});
        transfer.setMarks(marks,
                          [&](int row) {
                              const Record& r = records.at(row - 1);
                              return RowTransfer::Sent{r.recordId, {r.controllerValue}};
                          },
                          {});
        const bool sent = transfer.run(
            static_cast<int>(records.size()),
            [&](int row) {
                const Record& r = records.at(row - 1);
                return Rec::isRecordPn(r.pn) && (r.dirty || blnOverRide) ? RowTransfer::Row::send()
                                                                         : RowTransfer::Row::skip();
            },
            [&](int row) {
                const Record& r = records.at(row - 1);
                StoredValue::refuseToSend(faultOf(r.pn));
                return pelta2 ? pelta2->SetParameter(r.pn.right(3), r.controllerValue)
                              : Result::PortNotOpened;
            });
        rs.Close();
        db.Close();
        return sent;
    } catch (const StoredValue::Refused&) {
        // The caller composes the stop box: it knows what went before this data set.
        throw;
    } catch (const std::exception& e) {
        TableRecords::showError("clsMechanicalSystem.Download: ", e);
    }
    return false;
}

bool clsPL2MechanicalSystem::UpdateBlockMatrixUnits() {
    for (int r = 1; r <= arBlockMatrix.Rows(); ++r) {
        const QString& pn = arBlockMatrix.cell(Col::Pn, r);
        UnitKind kind;
        if (!Rec::UnitKindOf(pn, kind))
            continue;
        SetBlockMatrix(Col::Units, r,
                       kind == UnitKind::Speed          ? sSpeedUnits
                       : kind == UnitKind::Acceleration ? sAccelerationUnits
                                                        : sDistanceUnits);
    }
    return true;
}

void clsPL2MechanicalSystem::restoreAfterUpload(const std::function<void()>& putTableBack) {
    putTableBack();
    qint16 system = 0;
    qint16 encoder = 0;
    if (const int row = Rec::FindRow(arBlockMatrix, QStringLiteral("Pn82E.2")))
        Rec::ToInt16(arBlockMatrix.cell(Col::Value, row), system);
    if (const int row = Rec::FindRow(arBlockMatrix, QStringLiteral("Pn82E.3")))
        Rec::ToInt16(arBlockMatrix.cell(Col::Value, row), encoder);
    enuSelectedSystem = system;
    lngEncoderCount = EncoderCountOf(encoder);
    UpdateProjectMechanicalSystemValues();
    emit MechanicalSystemUnitsChanged(false);
}

namespace {
/// The record and the shared parameters as read from the device, decoded before anything is
/// taken over. Devices that drop leading zeros are read as if they had kept them.
struct UploadedRecord {
    qint16 resolution = 0;
    qint16 n1 = 0;
    qint16 n2 = 0;
    QString code;
    int digits[4] = {0, 0, 0, 0};
    QString measureHigh;
    QString measureLow;
    QString checksumHigh;
    QString checksumLow;
    QMap<QString, qint32> counts; ///< Pn202, Pn203, Pn81E..Pn822 as whole numbers

    /// False when a number or a digit of the record is not one.
    bool decode(const BlockMatrix& m, int rows) {
        bool ok = true;
        auto whole16 = [&ok](const QString& text, qint16& out) { ok = Rec::ToInt16(text, out) && ok; };
        for (int r = 1; r <= rows; ++r) {
            const QString& pn = m.cell(Col::Pn, r);
            const QString& value = m.cell(Col::Value, r);
            if (pn == QLatin1String("Pn82D")) {
                whole16(value, resolution);
            } else if (pn == QLatin1String("Pn82B")) {
                whole16(value, n1);
            } else if (pn == QLatin1String("Pn82C")) {
                whole16(value, n2);
            } else if (pn == QLatin1String("Pn82E")) {
                code = Rec::PadLeft(value, 4).right(4);
            } else if (pn == QLatin1String("Pn82F")) {
                measureHigh = Rec::PadLeft(value, 8).right(8);
            } else if (pn == QLatin1String("Pn830")) {
                measureLow = Rec::PadLeft(value, 8).right(8);
            } else if (pn == QLatin1String("Pn829")) {
                checksumHigh = Rec::PadLeft(value, 8).right(8);
            } else if (pn == QLatin1String("Pn82A")) {
                checksumLow = Rec::PadLeft(value, 8).right(8);
            } else if (Rec::isEditorPn(pn)) {
                double v = 0;
                if (Rec::ToNumber(value, v) && v >= -2147483648.0 && v <= 2147483647.0)
                    counts[pn] = static_cast<qint32>(std::nearbyint(v));
                else
                    ok = false;
            }
        }
        for (int k = 0; k < 4; ++k) {
            const QString digit = Rec::CodeDigit(code, k);
            if (digit.size() != 1 || !digit.at(0).isDigit())
                return false;
            digits[k] = digit.toInt();
        }
        return ok;
    }
};

bool readsAsZero(const QString& half) {
    double v = 0;
    return Rec::ToNumber(half, v) && v == 0;
}
} // namespace

bool clsPL2MechanicalSystem::Upload() {
    clsPL2Pelta2* pelta2 = m_project ? m_project->session().Pelta2() : nullptr;
    setOutOfRangeValues({});
    // The project's values, for a shared parameter the device holds outside its range.
    const BlockMatrix before = arBlockMatrix;
    RowTransfer transfer(*this, RowTransfer::Upload, intNumMechSystemPns);
    transfer.setRestoreOnFailure(&arBlockMatrix);
    transfer.setBeforeComplete([this, &transfer, &before] {
        const auto restore = [this, &transfer] {
            restoreAfterUpload([&transfer] { transfer.restoreTable(); });
        };
        UploadedRecord rec;
        if (!rec.decode(arBlockMatrix, iRowsInArray)) {
            // Nothing has been taken over yet: the table goes back as it was.
            transfer.restoreTable();
            raiseStatus(RowTransfer::statusText(RowTransfer::Upload, RowTransfer::Ending::Failed));
            return RowTransfer::Finish::FailWithoutStatus;
        }
        // The record and the pseudo rows; the members that give the units.
        intResolution = rec.resolution;
        enuSelectedSystem = rec.digits[2];
        lngEncoderCount = EncoderCountOf(rec.digits[3]);
        sTimeUnits = GetTimeUnitsFromIndex(rec.digits[1]);
        sDistanceUnits = GetDistanceUnitsFromIndex(rec.digits[0]);
        sngD_Length = qx410_utils::Dec_To_Float(rec.measureHigh + rec.measureLow);
        dblFeedConstant = static_cast<double>(sngD_Length) * GetMultiplierFactor();
        for (int r = 1; r <= iRowsInArray; ++r) {
            const QString& pn = arBlockMatrix.cell(Col::Pn, r);
            if (pn == QLatin1String("Pn82D"))
                SetBlockMatrix(Col::Value, r, QString::number(rec.resolution));
            else if (pn == QLatin1String("Pn82E"))
                SetBlockMatrix(Col::Value, r, rec.code);
            else if (pn == QLatin1String("Pn82F"))
                SetBlockMatrix(Col::Value, r, rec.measureHigh);
            else if (pn == QLatin1String("Pn830"))
                SetBlockMatrix(Col::Value, r, rec.measureLow);
            else if (pn == QLatin1String("Pn82E.3") || pn == QLatin1String("Pn82E.2"))
                SetBlockMatrix(Col::Value, r, QString::number(rec.digits[pn.right(1).toInt()]));
            else if (pn == QLatin1String("Pn82E.1"))
                SetBlockMatrix(Col::Value, r, sTimeUnits);
            else if (pn == QLatin1String("Pn82E.0"))
                SetBlockMatrix(Col::Value, r, sDistanceUnits);
            else if (pn == QLatin1String("Pn82F.0"))
                SetBlockMatrix(Col::Value, r, Rec::MeasureText(sngD_Length));
        }
        sSpeedUnits = GetSpeedUnits();
        sAccelerationUnits = GetAccelerationUnits();
        UpdateBlockMatrixUnits();
        // The project takes the uploaded units now, so the shared parameters below convert with
        // them.
        emit MechanicalSystemUnitsChanged(false);
        QList<UntakenValue> outOfRangeRead;
        QList<int> keptRows;
        for (int r = 1; r <= iRowsInArray; ++r) {
            const QString& pn = arBlockMatrix.cell(Col::Pn, r);
            if (Rec::isEditorPn(pn)) {
                UnitKind kind;
                const bool inUnits = Rec::UnitKindOf(pn, kind);
                const qint32 counts = rec.counts.value(pn);
                const QString value = inUnits ? ConvertCountsToUnits(counts, kind) : QString::number(counts);
                std::optional<UntakenValue> refused =
                    m_project ? m_project->OutOfRange(pn, value, QString::number(counts)) : std::nullopt;
                if (!refused) {
                    SetBlockMatrix(Col::Value, r, value);
                    continue;
                }
                // The project's value stays, to be sent: the module holds another.
                const int was = Rec::FindRow(before, pn);
                refused->kept = was ? before.cell(Col::Value, was) : QString();
                SetBlockMatrix(Col::Value, r, refused->kept);
                outOfRangeRead << *refused;
                keptRows << r;
            } else if (pn == QLatin1String("Pn829"))
                SetBlockMatrix(Col::Value, r, rec.checksumHigh);
            else if (pn == QLatin1String("Pn82A"))
                SetBlockMatrix(Col::Value, r, rec.checksumLow);
            else if (pn == QLatin1String("Pn82B"))
                SetBlockMatrix(Col::Value, r, QString::number(rec.n1));
            else if (pn == QLatin1String("Pn82C"))
                SetBlockMatrix(Col::Value, r, QString::number(rec.n2));
        }
        intN1 = rec.n1;
        intN2 = rec.n2;

        const QString checksum =
            qx410_utils::Mech_System_Checksum(intN1, intN2, intResolution, sngD_Length, rec.code);
        const bool zeroRecord = sngD_Length == 0 || intN1 == 0 || intN2 == 0;
        if (checksum != rec.checksumHigh + rec.checksumLow) {
            if (zeroRecord) {
                restore();
                emit MechanicalSystemZeroSystem();
                return RowTransfer::Finish::FailWithoutStatus;
            }
            // The device's values stay in the table; the user may still commit them.
            for (int r : std::as_const(keptRows))
                SetBlockMatrix(Col::Dirty, r, QStringLiteral("1"));
            setOutOfRangeValues(outOfRangeRead);
            emit MechanicalSystemCheckSumFailed();
            return RowTransfer::Finish::SucceedWithoutStatus;
        }
        if (readsAsZero(rec.checksumHigh) && readsAsZero(rec.checksumLow)) {
            restore();
            emit MechanicalSystemNoCheckSum();
            return RowTransfer::Finish::FailWithoutStatus;
        }
        if (zeroRecord) {
            restore();
            emit MechanicalSystemZeroSystem();
            return RowTransfer::Finish::FailWithoutStatus;
        }
        UpdateProjectMechanicalSystemValues();
        for (int r = 1; r <= arBlockMatrix.Rows(); ++r)
            SetBlockMatrix(Col::Dirty, r, keptRows.contains(r) ? QStringLiteral("1") : QStringLiteral("0"));
        setOutOfRangeValues(outOfRangeRead);
        if (frm)
            frm->PostUpload();
        UpdateEditorBlockMatrix();
        emit MechanicalSystemUnitsChanged(false);
        return RowTransfer::Finish::Complete;
    });
    return transfer.run(
        iRowsInArray,
        [this](int row) {
            const QString& pn = arBlockMatrix.cell(Col::Pn, row);
            if (pn.size() != 5)
                return RowTransfer::Row::skip();
            // Only the record rows count towards the progress; the shared ones are read along.
            return Rec::isRecordPn(pn) ? RowTransfer::Row::send() : RowTransfer::Row::sendUncounted();
        },
        [this, pelta2](int row) {
            QString value;
            const ResultCode rc = pelta2
                                      ? pelta2->GetParameter(arBlockMatrix.cell(Col::Pn, row).right(3), value)
                                      : Result::PortNotOpened;
            if (rc == Result::Success)
                SetBlockMatrix(Col::Value, row, value);
            return rc;
        });
}

void clsPL2MechanicalSystem::DiscardUploadedData() {
    setOutOfRangeValues({});
    // The upload gave the project the device's units; it takes the stored ones back.
    ReadFromDB();
    UpdateProjectMechanicalSystemValues();
    emit MechanicalSystemUnitsChanged(false);
    if (frm)
        frm->PostUpload();
    UpdateEditorBlockMatrix();
    if (frm)
        frm->PostUploadCommitted();
}

bool clsPL2MechanicalSystem::CommitUploadedData(bool bState) {
    if (frm)
        frm->PostUploadCommitted();
    return !bState || commitUploaded([this] { return SaveToDB(); });
}
