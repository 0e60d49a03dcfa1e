#pragma once

#include "shared/UnitConversion.h"
#include "shared/UnitKind.h"

#include <QString>

class clsPL2Project;

/// Conversions between the index table's user-unit texts and the values the module takes, for one
/// resolution and one pair of conversion factors. Device value = user value x factor, worked out
/// by UnitConversion::unitsToCounts with the index table's limits; user text = device value /
/// factor as fixed-decimal text with the resolution's decimals (the utility library's form).
///
/// A value beyond the device limits is clamped, never refused: the device value becomes the limit,
/// the caller's text is rewritten with the limit in user units, and clamped() turns true.
class IndexConversions {
public:
    IndexConversions(qint16 resolution, double distanceFactor, double speedFactor);
    /// The project's current resolution and its distance and speed factors.
    static IndexConversions of(const clsPL2Project& project);

    /// The device value of a user text: "-" stays "-", a text that is no number in the current
    /// locale gives "-", a number gives its counts as a plain whole number. Distances are limited
    /// to -99999999..99999999, speeds to 1..99999999; a clamp rewrites `userText`.
    QString unitsToCounts(QString& userText, UnitKind kind);
    /// The user text of a device value (a number in the module's plain notation). False when the
    /// text is not a number; `user` is then untouched.
    bool countsToUnits(const QString& counts, UnitKind kind, QString& user) const;

    /// The device text of a Position cell: "" stays ""; after "A+", "A-", "I+" or "I-" the rest
    /// becomes counts (the cell rewritten when it clamped); "STOP", "+INFINITE", "-INFINITE" and
    /// "-" pass unchanged; any other text is converted whole as a distance.
    QString positionToCounts(QString& position);
    /// The Position cell of a device text: after one of the four prefixes the counts become user
    /// units; any other text passes unchanged. False when the counts are not a number.
    bool countsToPosition(const QString& device, QString& position) const;

    /// A user number read back from the project file, re-written in the current locale with the
    /// resolution's decimals (texts with letters or "-" stay as they are).
    QString storedNumberToCell(const QString& stored) const;
    /// A Position read back from the project file: the number after one of the four prefixes as
    /// storedNumberToCell; other texts unchanged.
    QString storedPositionToCell(const QString& stored) const;
    /// A user number with `digits` decimals (the fixed-decimal form at another resolution).
    static QString withDecimals(const QString& user, qint16 digits);

    /// Some conversion since construction had to clamp a value.
    bool clamped() const { return m_clamped; }
    qint16 resolution() const { return m_scale.resolution; }
    /// The lowest counts the module takes for a step value of `kind`.
    static qint32 lowest(UnitKind kind);

private:
    UnitConversion::UnitScale m_scale;
    bool m_clamped = false;
};
