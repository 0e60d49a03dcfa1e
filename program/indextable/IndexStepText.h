#pragma once

#include <QString>
#include <array>
#include <cstdint>

/// The texts of one index step (one row of the index table in the IndexColumn layout): how each
/// cell is written, read back and turned into the form the module takes. The table window, its
/// cell dialogs and row checks, the table object and its transfers share these, so a step has one
/// grammar everywhere.
///
/// Numbers inside a cell (distances, speeds) are fixed-decimal texts in the current locale, made
/// by the utility library for the project's resolution; the functions here take them as made.
namespace IndexStep {

/// Device limits in counts: distances lie in MinimumControllerValuePosition..MaximumControllerValue,
/// speeds in MinimumControllerValueSpeed..MaximumControllerValue.
constexpr std::int32_t MaximumControllerValue = 99999999;
constexpr std::int32_t MinimumControllerValuePosition = -99999999;
constexpr std::int32_t MinimumControllerValueSpeed = 1;

constexpr int MaxLabelLength = 16;
constexpr int MaxLoop = 99999;
constexpr int MaxEventTimer = 99999;
constexpr int Steps = 128;

// ---- Label ------------------------------------------------------------------------------------

/// True when the trimmed label has at most 16 characters (the empty label is allowed: no label).
bool isLabelLengthValid(const QString& label);
/// The label an upload gives device step `step` (0..127): "label1" .. "label128".
QString uploadedLabel(int step);

// ---- Position ---------------------------------------------------------------------------------

/// The position dialog's choices, in its order.
enum class PositionChoice : int {
    Relative = 0,
    Absolute = 1,
    InfinitePositive = 2,
    InfiniteNegative = 3,
    NoMove = 4,
    Stop = 5,
};

/// The choice a Position text reads back as, judged by its first character; an unknown text gives
/// NoMove. A "-" alone is NoMove, a longer text that begins with "-" is InfiniteNegative.
PositionChoice positionChoiceOf(const QString& text);
/// The signed distance of a Position text: from the third character on, or from the second when
/// that is a "-" ("I-3.000" gives "-3.000", "A+7.25" gives "7.25").
QString positionDistanceOf(const QString& text);
/// True when the text begins with "A+", "A-", "I+" or "I-" (a move that carries a distance).
bool hasDistancePrefix(const QString& text);
/// True for the texts that reach the device as they stand: those beginning with "ST", "+I" or
/// "-I", and "-" alone.
bool passesToDeviceUnchanged(const QString& text);

// ---- Output pattern (POut) ----------------------------------------------------------------------

/// The state of one output in an output pattern, by its letter.
enum class Output : char { Active = 'A', Inactive = 'N', Previous = ':', Zone = 'Z' };
/// Outputs POUT4 (index 0, the leftmost character) down to POUT0 (index 4).
using OutputPattern = std::array<Output, 5>;

/// The five-character text of a pattern ("NNNNN" for a pattern of Inactive outputs).
QString pOutText(const OutputPattern& outputs);
/// The pattern a text reads back as; a character other than the four letters, or a missing one,
/// leaves that output Inactive.
OutputPattern outputPatternOf(const QString& text);
/// True when the text is exactly five of the characters "A", "N", ":" and "Z".
bool isPOutText(const QString& text);

// ---- Event ----------------------------------------------------------------------------------------

/// The event dialog's choices, in its order; Sel0 + k is SELk.
enum class EventChoice : int {
    InPosition = 0,
    Near = 1,
    DistributionEnd = 2,
    Sel0 = 3,
    Sel6 = 9,
    Previous = 10,
    TimeOnly = 11,
};

/// The Event text of a choice with its timer in milliseconds: "IT100", "SEL3T0", "T500"; the
/// empty timer is 0; Previous is ":" without a timer. The timer is written as the caller gives
/// it, trimmed (the dialog hands a checked whole number).
QString eventText(EventChoice choice, const QString& timer = QString());
/// The choice an Event text reads back as, by its first character ("S": the fourth character is
/// the SEL digit); a text the dialog cannot have made gives InPosition, its first choice.
EventChoice eventChoiceOf(const QString& text);
/// The timer of an Event text: the text after the first "T", or "0" when there is none.
QString eventTimerOf(const QString& text);
/// True when the text is ":" or a condition ("I", "N", "D", "SEL0".."SEL6" or none) followed by
/// "T" and a whole number 0..99999 without sign or leading zeros.
bool isEventText(const QString& text);
/// True when the Event text uses SEL5 or SEL6, which option firmware older than version 3 cannot
/// run.
bool needsNewFirmware(const QString& event);
/// The cell text of an Event as the device sends it: everything up to and including the first
/// "T", then the timer without leading zeros (IT00100 gives IT100); a text without "T" stays as
/// it is. False when the text after the "T" is not a whole number.
bool eventFromDevice(const QString& device, QString& cell);

// ---- Loop -----------------------------------------------------------------------------------------

/// The cell text of a loop count as the device sends it: the whole number without leading zeros.
/// False when the text is not a whole number without sign.
bool loopFromDevice(const QString& device, QString& cell);

// ---- Next -----------------------------------------------------------------------------------------

/// "END": the program ends after this step.
inline QString endText() {
    return QStringLiteral("END");
}
/// The cell text of a Next as the device sends it: "END" stays, a step number 0..127 becomes the
/// label the upload gives that step. False for anything else.
bool nextFromDevice(const QString& device, QString& cell);

} // namespace IndexStep
