#pragma once

#include "shared/UnitKind.h"

#include <QString>

#include <optional>

/// The one conversion pair between what the user types for a distance, speed or acceleration and
/// the device counts the indexer keeps. Every window and group that shows a user-unit value goes
/// through it; each caller decides what a failed or limited conversion means for it.
namespace UnitConversion {

/// Device counts of a user-unit value are limited to this, with either sign (eight nines, not the
/// 32-bit range).
constexpr qint32 CountLimit = 99999999;

/// What a conversion needs of the project: device counts per user unit for each kind, and the
/// number of decimals of user texts.
struct UnitScale {
    double distance = 1;
    double speed = 1;
    double acceleration = 1;
    qint16 resolution = 0;

    double factor(UnitKind kind) const;
    /// The factors and resolution the project holds now (a template so that this layer needs
    /// nothing of the project but these four calls).
    template <class Project> static UnitScale of(const Project& project) {
        UnitScale scale;
        scale.distance = project.ConversionForDistance();
        scale.speed = project.ConversionForSpeed();
        scale.acceleration = project.ConversionForAcceleration();
        scale.resolution = project.Resolution();
        return scale;
    }
};

/// The outcome of reading a user text as device counts. Limiting is reported apart from the
/// counts so that a caller can tell the user the value it stored is not the one typed.
struct CountsResult {
    enum Outcome { Converted, Clamped, NotANumber };
    Outcome outcome = NotANumber;
    /// The counts; 0 and meaningless for NotANumber.
    qint32 counts = 0;
    /// The user text as it stands after the conversion: the input unchanged, or the limit in user
    /// units when Clamped.
    QString text;

    bool ok() const { return outcome != NotANumber; }
    bool clamped() const { return outcome == Clamped; }
};

/// A user value the project stored, worked out again with the project's factors (after another
/// time base or mechanical system): the value stays as the user sees it; its counts follow, and
/// the value itself changes only when its counts had to be limited.
struct Recount {
    /// The stored text as the project shows it: the locale's decimal separator, the scale's
    /// decimals.
    QString shown;
    /// What the project keeps: `shown`, or the limit in user units when the counts were limited.
    QString value;
    /// The device counts of `value`, as text; empty when the stored text is no number.
    QString counts;
    CountsResult::Outcome outcome = CountsResult::NotANumber;

    bool ok() const { return outcome != CountsResult::NotANumber; }
    bool clamped() const { return outcome == CountsResult::Clamped; }
    /// The record must be written and marked for download: the value or its counts differ from
    /// what is stored (`storedCounts`). A value that is no number never changes: it is named when
    /// the project opens and never sent.
    bool changes(const QString& storedCounts) const {
        return ok() && (value != shown || counts != storedCounts);
    }
    /// A text the module takes as it stands ("-", a word): kept, and its own counts.
    static Recount unchanged(const QString& text) { return {text, text, text, CountsResult::Converted}; }
};

/// The one conversion of a stored user text (the project file's form) with the scale's factors
/// and decimals; the counts are limited to `lowest`..CountLimit as unitsToCounts does.
Recount recount(const QString& storedText, UnitKind kind, const UnitScale& scale,
                qint32 lowest = -CountLimit);

/// User text (the locale's decimal separator) to counts as the product stands: value x factor,
/// rounded to a whole number with a half going to the even neighbour, with no limit (a data set
/// that keeps its own limits, or none, applies them). An empty text, or one the utility library's
/// IsFloat refuses, gives none.
std::optional<double> wholeCounts(const QString& userText, UnitKind kind, const UnitScale& scale);

/// User text (the locale's decimal separator) to counts: value x factor, limited to
/// `lowest`..CountLimit (speeds of the index and jog tables start at 1), rounded to a whole number
/// with a half going to the even neighbour. An empty text, or one the utility library's IsFloat
/// refuses, gives NotANumber.
CountsResult unitsToCounts(const QString& userText, UnitKind kind, const UnitScale& scale,
                           qint32 lowest = -CountLimit);

/// The text form of a number that the utility library reads back: up to 15 significant digits,
/// the locale's decimal separator, no grouping.
QString numberText(double value);

/// A user value as another resolution shows it: the same number with `digits` decimals (the
/// utility library's fixed-decimal form). Every data set re-expresses its values so when the
/// resolution changes, and then works out their counts with unitsToCounts.
QString withDecimals(const QString& userText, qint16 digits);

/// Counts to user text: counts / factor with the scale's number of decimals (the utility
/// library's fixed-decimal form). A zero factor raises run-time error 11 "Division by zero".
QString countsToUnits(qint32 counts, UnitKind kind, const UnitScale& scale);

/// The text an accepted entry of a user-unit value is shown with: the entry with the scale's
/// decimals, then the user text of the whole counts the device gets for it. A speed or
/// acceleration unit need not be a power of ten of the device's (60 device units a speed unit at
/// three decimals in seconds), so 12.3456 shows as 12.350, the 741 units sent. A text that is no
/// number, or a kind without a factor, only gets the decimals; a value beyond the device range
/// shows the limit it is stored at.
QString shownAsSent(const QString& userText, UnitKind kind, const UnitScale& scale);

} // namespace UnitConversion
