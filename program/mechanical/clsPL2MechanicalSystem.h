#pragma once

#include "mechanical/MechanicalSystemWindow.h"
#include "shared/ProjectChildren.h"
#include "shared/UnitKind.h"
#include "shared/WindowOwner.h"

#include <QString>
#include <functional>
#include <memory>

class clsPL2Project;

/// The machine the axis drives: system type, measure, gear ratio N1:N2, encoder, distance unit,
/// time base and programming resolution. From it follow the project's resolution and unit texts,
/// the feed constant and the electronic gear ratio A:B (Pn203, Pn202).
///
/// The table (ParameterColumn layout) holds twenty rows: seven shared with the parameter editor
/// (Pn202, Pn203, Pn81E, Pn81F, Pn820, Pn821, Pn822), the eight-parameter record the device keeps
/// (Pn829..Pn830, checksum protected; see MechanicalSystemRecord.h) and five pseudo rows
/// ("Pn82E.0".."Pn82E.3", "Pn82F.0") holding the decoded type-code digits and measure for the
/// window. Only `ReadFromDB` builds the table; the window edits it in place.
///
/// The window is modal and made by MechanicalSystemWindowMaker; the model handles its events:
/// accepted (OKed once, or twice with changed values, then the resolution events and the
/// over-travel update), canceled (the table and members read back from the project), closed and
/// units changed.
class clsPL2MechanicalSystem : public MechanicalSystemItem {
    Q_OBJECT
public:
    /// System type codes (the digit 2 of Pn82E and the window's list positions).
    enum MechanicalSystemType : qint32 {
        Leadscrew = 0,
        TangentialBeltDrive = 1,
        MaterialFeeder = 2,
        RotaryTable = 3,
        Other = 4,
    };

    /// `project` is the owner: its factors convert user values, its editor and over-travel group
    /// share values with this item. The window is made on first use by the maker installed now.
    explicit clsPL2MechanicalSystem(clsPL2Project* project, QObject* parent = nullptr);
    ~clsPL2MechanicalSystem() override;

    // ---- properties ---------------------------------------------------------------------------
    /// Gear ratio A (for Pn203) last accepted by IsGearRatioValid.
    qint32 A_Value() const { return lngA; }
    void setA_Value(qint32 v) { lngA = v; }
    QString AccelerationUnits() const override { return sAccelerationUnits; }
    void setAccelerationUnits(const QString& v) { sAccelerationUnits = v; }
    /// Gear ratio B (for Pn202) last accepted by IsGearRatioValid.
    qint32 B_Value() const { return lngB; }
    void setB_Value(qint32 v) { lngB = v; }
    QString DistanceUnits() const override { return sDistanceUnits; }
    void setDistanceUnits(const QString& v) { sDistanceUnits = v; }
    /// Encoder counts per motor revolution (2048, 16384, 32768).
    qint32 EncoderCount() const { return lngEncoderCount; }
    void setEncoderCount(qint32 v) { lngEncoderCount = v; }
    double FeedConstant() const override { return dblFeedConstant; }
    qint16 NumPns() const override { return intNumPns; }
    qint16 NumMechSystemPns() const override { return intNumMechSystemPns; }
    qint16 Resolution() const override { return intResolution; }
    void setResolution(qint16 v) { intResolution = v; }
    bool ResolutionDirty() const { return blnResolutionDirty; }
    bool SystemDirty() const { return blnSystemDirty; }
    void setSystemDirty(bool v) { blnSystemDirty = v; }
    qint16 RowsInArray() const override { return iRowsInArray; }
    /// The system type code. Writing stores the code and, for codes 0 to 4 only, its name.
    qint16 SelectedSystem() const override { return static_cast<qint16>(enuSelectedSystem); }
    void setSelectedSystem(qint32 v);
    QString SelectedSystemName() const { return strSelectedSystem; }
    QString SpeedUnits() const override { return sSpeedUnits; }
    void setSpeedUnits(const QString& v) { sSpeedUnits = v; }
    QString TimeUnits() const override { return sTimeUnits; }
    void setTimeUnits(const QString& v) { sTimeUnits = v; }
    /// Measure of the system (lead, pitch diameter, ... per system type).
    float D_Length() const { return sngD_Length; }
    qint16 N1() const { return intN1; }
    qint16 N2() const { return intN2; }

    // ---- project item -------------------------------------------------------------------------
    bool ReadFromDB() override;
    bool Download(bool blnOverRide) override;
    qint16 GetNumberOfNewRows() override;
    bool Upload() override;
    /// The stored record Pn829..Pn830 is marked not downloaded: the module's parameters were reset.
    bool ModuleWasReset() override;
    bool CommitUploadedData(bool bState) override;
    void DiscardUploadedData() override;
    BlockMatrix GetBlockMatrix() const override { return arBlockMatrix; }
    BlockMatrix* LoadFromProject() override { return &arBlockMatrix; }
    bool Show_() override;
    void Unload_() override;
    void Unload_MechanicalSystem() { Unload_(); }
    /// The window is modal: nothing to bring forward.
    void BringToFront() override {}
    void UpdateBlockMatrix() override;
    bool UpdateProjectMechanicalSystemValues() override;

    // ---- code tables --------------------------------------------------------------------------
    QString GetMechanicalSystemFromIndex(qint16 iIndex) const override { return SystemName(iIndex); }
    qint32 GetEncoderCountFromIndex(qint16 iIndex) const override { return EncoderCountOf(iIndex); }
    static QString SystemName(qint32 eSystem);
    /// Name of the measure of a system type ("Lead", "Pitch Diameter", ...; "" for other codes).
    static QString GetSystemMeasureDescription(qint32 eSystem);
    static qint32 EncoderCountOf(qint32 iIndex);
    static QString GetDistanceUnitsFromIndex(qint32 iIndex);
    static QString GetTimeUnitsFromIndex(qint32 iIndex);
    /// Speed text from a distance unit and a time base: "mm/sec", "in/min", "sec" for an unknown
    /// unit.
    static QString SpeedUnitsOf(const QString& distanceUnits, const QString& timeUnits);

    // ---- electronic gear ratio ----------------------------------------------------------------
    /// True when the description gives a ratio B/A from 0.01 to 100 that reduces to A and B of at
    /// most 65535; then A_Value and B_Value hold it and `strError` is empty. Always sets the feed
    /// constant.
    bool IsGearRatioValid(float sD_Len, qint16 iN1, qint16 iN2, qint16 iRes, QString& strError);
    /// The lowest and highest resolution at which the description's ratio is in range; true when
    /// `iHigh` is 0 or more. A description whose A or B is not above zero shows a critical box
    /// and gives false.
    bool GetResolutionRange(float sD_Len, qint16 iN1, qint16 iN2, qint16 iRes, qint16& iLow, qint16& iHigh,
                            QString& strError);

    /// The project that owns this item; its factors convert the user values the window shows.
    clsPL2Project* Project() const { return m_project; }
    /// The window of this model (made now if it was not yet); null when no maker was installed.
    MechanicalSystemWindow* Window() const { return frm.window(); }
    ToolWindow* madeWindow() const override { return frm.made(); }

private:
    // model
    double GetMultiplierFactor() const;
    QString GetSpeedUnits() const { return SpeedUnitsOf(sDistanceUnits, sTimeUnits); }
    QString GetAccelerationUnits() const { return GetSpeedUnits() + QStringLiteral("^2"); }
    QString ConvertCountsToUnits(qint32 lngCount, UnitKind eUnits) const;
    QString ConvertUnitsToCounts(const QString& strFloat, UnitKind eUnits) const;
    double factorOf(UnitKind eUnits) const;
    void UpdateEditorBlockMatrix();
    void UpdateOverTravel();
    void connectWindow(MechanicalSystemWindow& window);
    void frm_MechanicalSystemChangeAccepted();
    void frm_MechanicalSystemChangeCanceled();
    void frm_MechanicalSystemClosed();
    void frm_MechanicalSystemUnitsChanged(bool blnIsMachineUnits);
    void takeWindowUnits();

    // gear ratio
    bool ReduceGearRatio(double& dblA, double& dblB) const;
    bool GetAllowableResolutionRange(float sngRatio, qint16 iRes, qint16& iResLow, qint16& iResHigh) const;

    // storage
    bool ReadEditorPnsFromDB();
    bool ReadOtherPnsFromDB();
    void SetUnits();
    void SortBlockMatrix();
    void MoveToFrontOfBlockMatrix(const QString& strPn);
    void MoveToEndOfBlockMatrix(const QString& strPn);
    /// `markNewCounts` (changes accepted in the window): a shared parameter whose shown value now
    /// converts to other counts than the project stored is marked for download too.
    bool SaveToDB(bool markNewCounts = false);
    bool SaveEditorPnsToDB(bool markNewCounts);
    bool SaveOtherPnsToDB();
    QString GetSelectedComboListIndex(int iIndex) const;
    void SetBlockMatrix(int intCol, int intRow, const QString& vntData);
    int appendRow();

    // transfer
    bool UpdateBlockMatrixUnits();
    /// Puts the table back (through `putTableBack`) and the members and project units with it.
    void restoreAfterUpload(const std::function<void()>& putTableBack);

    clsPL2Project* m_project;
    BlockMatrix arBlockMatrix;
    qint16 iRowsInArray = 0;
    const qint16 intNumPns = 15;
    const qint16 intNumMechSystemPns = 8;
    bool blnResolutionDirty = false;
    bool blnSystemDirty = false;
    qint32 lngEncoderCount = 2048;
    QString sDistanceUnits;
    QString sTimeUnits;
    QString sSpeedUnits;
    QString sAccelerationUnits;
    qint32 lngA = 0;
    qint32 lngB = 0;
    double dblFeedConstant = 0;
    qint32 enuSelectedSystem = Leadscrew;
    QString strSelectedSystem;
    float sngD_Length = 0;
    qint16 intN1 = 0;
    qint16 intN2 = 0;
    qint16 intResolution = 0;
    WindowOwner<MechanicalSystemWindow> frm;
};
