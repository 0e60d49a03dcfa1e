#pragma once

/// Column layouts of the tables held in a BlockMatrix (1-based).
namespace ParameterColumn {
enum : int {
    Category = 1,
    Pn = 2,
    Description = 3,
    Value = 4,
    Min = 5,
    Max = 6,
    Default = 7,
    Units = 8,
    ListID = 9,
    ListItem = 10,
    Dirty = 11,
    Size = 12,
};
constexpr int Count = 12;
} // namespace ParameterColumn

namespace IndexColumn {
enum : int {
    Step = 1,
    Label = 2,
    Position = 3,
    Speed = 4,
    RDST = 5,
    RSPD = 6,
    POut = 7,
    Event = 8,
    Loop = 9,
    Next = 10,
    Dirty = 11,
};
constexpr int Count = 11;
constexpr int Rows = 128;
} // namespace IndexColumn

namespace ZoneColumn {
enum : int { Lower = 1, Upper = 2, P4 = 3, P3 = 4, P2 = 5, P1 = 6, P0 = 7, Dirty = 8 };
constexpr int Count = 8;
constexpr int Rows = 32;
} // namespace ZoneColumn

namespace JogColumn {
enum : int { Speed = 1, J3 = 2, J2 = 3, J1 = 4, J0 = 5, Dirty = 6 };
constexpr int Count = 6;
constexpr int Rows = 16;
} // namespace JogColumn
