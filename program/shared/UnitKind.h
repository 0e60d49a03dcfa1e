#pragma once

#include <QString>

/// The kind of a user-unit value; the words "distance", "speed" and "acceleration" in a
/// parameter's Units column mark the same kinds.
enum class UnitKind : int { Distance = 0, Speed = 1, Acceleration = 2 };

/// The kind named by a Units text, or false when the text names none.
bool unitKindFromText(const QString& text, UnitKind& kind);
