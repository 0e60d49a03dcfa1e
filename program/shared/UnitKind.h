#pragma once

#include <QString>

/// The kind of a user-unit value; the words "distance", "speed" and "acceleration" in a
/// parameter's Units column mark the same kinds.
enum class UnitKind : int { Distance = 0, Speed = 1, Acceleration = 2 };

/// The kind of one of the twelve option-module parameters kept in user units (distance Pn81B,
/// Pn81C, Pn81D, Pn821, Pn822, Pn828; speed Pn81E, Pn825, Pn826, Pn827; acceleration Pn81F,
/// Pn820), or false for any other parameter id. The id is compared exactly.
bool unitKindOfParameter(const QString& pn, UnitKind& kind);
