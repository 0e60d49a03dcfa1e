#include "shared/UnitKind.h"

bool unitKindFromText(const QString& text, UnitKind& kind) {
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("distance"))
        kind = UnitKind::Distance;
    else if (word == QLatin1String("speed"))
        kind = UnitKind::Speed;
    else if (word == QLatin1String("acceleration"))
        kind = UnitKind::Acceleration;
    else
        return false;
    return true;
}
