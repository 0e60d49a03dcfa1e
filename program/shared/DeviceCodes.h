#pragma once

/// The argument-less device commands, by their index in the link's command table. Each is sent
/// with the write exchange.
enum SimpleCommand : int {
    AlarmReset = 0,            ///< "ARES"
    ServoOn = 1,               ///< "SVON"
    ServoOff = 2,              ///< "SVOFF"
    ParameterInit = 3,         ///< "PRMINIT" (15000 ms)
    JogTableInit = 4,          ///< "JSPDINIT"
    IndexTableInit = 5,        ///< "PGMINIT" (10000 ms)
    ZoneTableInit = 6,         ///< "ZONEINIT"
    JogTableStore = 7,         ///< "JSPDSTORE"
    IndexTableStore = 8,       ///< "PGMSTORE" (10000 ms)
    ZoneTableStore = 9,        ///< "ZONESTORE"
    AlarmHistoryClear = 10,    ///< "ALMTRCCLR"
    AbsoluteEncoderReset = 11, ///< "ABSPGRES" (15000 ms)
    JogStop = 12,              ///< "SKIP"
    ReturnToZero = 13,         ///< "ZRN" (sent by no operation)
    HardwareReset = 14,        ///< "RES" (10000 ms)
};

/// The monitor values read with peltaGetValue.
enum ValueCode : int {
    SpeedFeedback = 0,       ///< "NFB"
    PositionFeedback = 1,    ///< "PFB"
    TorqueReference = 2,     ///< "TREF"
    SpeedReference = 3,      ///< "NREF"
    PositionError = 4,       ///< "PER"
    Inputs1 = 5,             ///< "IN1" (bits)
    Inputs2 = 6,             ///< "IN2" (bits)
    Outputs1 = 7,            ///< "OUT1" (bits)
    Outputs2 = 8,            ///< "OUT2" (bits)
    Position = 9,            ///< "POS"
    Distance = 10,           ///< "DST"
    RegisteredPosition = 11, ///< "RPOS"
    RegisteredDistance = 12, ///< "RDST"
    Status = 13,             ///< "STS" (bits)
    PulseUnits = 14,         ///< "PUN"
    Rigidity = 15,           ///< "STIFF"
    InertiaRatio = 16,       ///< "INERTIA"
};

/// The device's information items read with peltaReadInfo.
enum InfoCode : int {
    InfoError = 0,           ///< "ERR" (value after a blank)
    InfoAlarm = 1,           ///< "ALM" (value after a blank)
    InfoServoType = 2,       ///< "SVTYPE"
    InfoServoVersion = 3,    ///< "SVVER"
    InfoServoYSpec = 4,      ///< "SVYSPEC"
    InfoMotorSize = 5,       ///< "MTSIZE"
    InfoMotorType = 6,       ///< "MTTYPE"
    InfoOptionType = 7,      ///< "TYPE"
    InfoOptionVersion = 8,   ///< "VER"
    InfoOptionYSpec = 9,     ///< "YSPEC"
    InfoEncoderType = 10,    ///< "PGTYPE"
    InfoEncoderVersion = 11, ///< "PGVER"
    InfoEncoderType2 = 12,   ///< "PGTYPE" again (used by no operation)
};
