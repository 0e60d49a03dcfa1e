#include "UtilityClasses.h"

#include <cmath>

namespace Utility {

// The roots as the decimal text of their handles read as signed 32-bit numbers.
QString clsConstants::HKEY_CLASSES_ROOT() {
    return QString::number(qint32(0x80000000u));
}
QString clsConstants::HKEY_LOCAL_MACHINE() {
    return QString::number(qint32(0x80000002u));
}
double clsConstants::Pi() {
    return 4.0 * std::atan(1.0);
}
QString clsConstants::RegRootBorvena() {
    return QStringLiteral("Software\\BORVENA Electric Corp.\\");
}
QString clsConstants::MsgTitle() {
    return QStringLiteral("Quindalore");
}
QString clsConstants::PeltaIIKey() {
    return QStringLiteral("Quindalore");
}

const std::vector<Member<_clsConstants>>& clsConstants::members() const {
    static const std::vector<Member<_clsConstants>> table = {
        {"HKEY_CLASSES_ROOT",
         [](_clsConstants& o, QVariantList&) { return QVariant(o.HKEY_CLASSES_ROOT()); }},
        {"HKEY_LOCAL_MACHINE",
         [](_clsConstants& o, QVariantList&) { return QVariant(o.HKEY_LOCAL_MACHINE()); }},
        {"Pi", [](_clsConstants& o, QVariantList&) { return QVariant(o.Pi()); }},
        {"RegRootBorvena", [](_clsConstants& o, QVariantList&) { return QVariant(o.RegRootBorvena()); }},
        {"MsgTitle", [](_clsConstants& o, QVariantList&) { return QVariant(o.MsgTitle()); }},
        {"PeltaIIKey", [](_clsConstants& o, QVariantList&) { return QVariant(o.PeltaIIKey()); }},
    };
    return table;
}

// The free-resources limit exists only on the Windows 95 family; this platform is not one of
// them, so another document may always be opened.
bool clsResources::CheckSystemResourcesForLimit() {
    return true;
}

const std::vector<Member<_clsResources>>& clsResources::members() const {
    static const std::vector<Member<_clsResources>> table = {
        {"CheckSystemResourcesForLimit",
         [](_clsResources& o, QVariantList&) { return QVariant(o.CheckSystemResourcesForLimit()); }},
    };
    return table;
}

const std::vector<Member<_clsEnumerator>>& clsEnumerator::members() const {
    static const std::vector<Member<_clsEnumerator>> table;
    return table;
}

} // namespace Utility
