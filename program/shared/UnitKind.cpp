/*
 * Looks a parameter id up in a fixed table and hands back the unit kind that belongs to it.
 */
#include "shared/UnitKind.h"

bool unitKindOfParameter(const QString& pn, UnitKind& kind) {
    static const struct {
        const char* pn;
        UnitKind kind;
    } parameters[] = {
        {"Pn81B", UnitKind::Distance}, {"Pn81C", UnitKind::Distance},     {"Pn81D", UnitKind::Distance},
        {"Pn821", UnitKind::Distance}, {"Pn822", UnitKind::Distance},     {"Pn828", UnitKind::Distance},
        {"Pn81E", UnitKind::Speed},    {"Pn825", UnitKind::Speed},        {"Pn826", UnitKind::Speed},
        {"Pn827", UnitKind::Speed},    {"Pn81F", UnitKind::Acceleration}, {"Pn820", UnitKind::Acceleration},
    };
    for (const auto& p : parameters)
        if (pn == QLatin1String(p.pn)) {
            kind = p.kind;
            return true;
        }
    // `kind` still has the caller's value here, so it may be used only after a true result.
    return false;
}
