/*
 * Turns two folders of .tsv source tables into two databases: one that copies the vexinfo tables
 * as they are, and a project template whose parameter values are worked out from the defaults. The
 * calls build on each other: loadSources fills Sources, validate appends its findings to a list of
 * error texts, and the two writers take sources that validate accepted and index into them without
 * repeating its checks. Checking and writing share the same helpers for choice sets, parameter
 * rows, the mechanical system and its gear ratio, so both read a table in the same way.
 */
#include "Content.h"

#include "mechanical/qx410_utils.h"
#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "project/VexInfoLayout.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace {

const QString kParameterTable = VexInfoLayout::masterTable;

/// Parameters the program's windows and groups address by id; a source without one of them is
/// refused rather than shipped.
QStringList requiredParameters() {
    // These ids lie outside the three hexadecimal ranges appended below. Together with those
    // ranges and the two ids at the end the list holds 81 ids, and validateParameters reports each
    // one that has no row.
    QStringList ids = {"Pn000", "Pn002", "Pn110", "Pn200", "Pn202",
                       "Pn203", "Pn207", "Pn401", "Pn408", "Pn409"};
    // Both ends are included and counting is hexadecimal, so 0x50A to 0x512 gives nine ids, with
    // Pn50F followed by Pn510. The padding to three digits keeps the form that the id pattern in
    // validateParameters demands.
    auto range = [&](int first, int last) {
        for (int n = first; n <= last; ++n) {
            ids << QStringLiteral("Pn") +
                       QString::number(n, 16).toUpper().rightJustified(3, QLatin1Char('0'));
        }
    };
    range(0x100, 0x10A);
    range(0x50A, 0x512);
    range(0x800, 0x830);
    ids << QStringLiteral("Pn833") << QStringLiteral("Pn834");
    return ids;
}

// The ids that must carry edit_type 1001, and the only ones that may. writeTemplate computes a
// value for each of the eight in its record map, so an id added here needs an entry there too, or
// the template would get its plain default.
const QStringList kRecordIds = {"Pn829", "Pn82A", "Pn82B", "Pn82C", "Pn82D", "Pn82E", "Pn82F", "Pn830"};

// Selects the factor by which writeTemplate divides a device value to get the displayed one; None
// leaves the value as it is.
enum class Kind { None, Distance, Speed, Acceleration };
// Looks the id up in fixed lists. An id added to one of them must be a plain number in the master
// table: validateParameters refuses a choice list or hex digits for it, because writeTemplate
// divides its default by a factor.
Kind unitKind(const QString& id) {
    static const QStringList distance = {"Pn81B", "Pn81C", "Pn81D", "Pn821", "Pn822", "Pn828"};
    static const QStringList speed = {"Pn81E", "Pn825", "Pn826", "Pn827"};
    static const QStringList acceleration = {"Pn81F", "Pn820"};
    if (distance.contains(id)) {
        return Kind::Distance;
    }
    if (speed.contains(id)) {
        return Kind::Speed;
    }
    return acceleration.contains(id) ? Kind::Acceleration : Kind::None;
}

// Reads the value through its text, in base ten, so numbers and numeric text are treated alike.
// Null, empty text and text such as "1.5" give no value, which lets callers tell a missing number
// from a real 0.
std::optional<qlonglong> wholeNumber(const QVariant& value) {
    if (value.isNull()) {
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong n = value.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qlonglong>(n) : std::nullopt;
}

// One row of the master table with its cells converted. The row pointer refers into the table
// passed to definitions, so that table must outlive the definition and its rows must not be moved.
// A listSet or nibbleSet of 0 means the parameter has no such set; with both 0 it is a plain
// number.
struct ParameterDefinition {
    const SourceTable::Row* row = nullptr;
    QString id, name;
    qlonglong min = 0, max = 0, capMin = 0, capMax = 0;
    QString initial;
    int listSet = 0, nibbleSet = 0;
    QString editType;
};

/// Choice sets in dec_id order: set k (from 1) holds its names in order.
QMap<int, QStringList> choiceSets(const SourceTable& dec) {
    // Sorting pointers leaves the source table untouched and avoids copying rows. The sort is
    // stable, so rows with an equal dec_id, which validateChoices reports, still come out in table
    // order.
    std::vector<const SourceTable::Row*> rows;
    for (const auto& r : dec.rows) {
        rows.push_back(&r);
    }
    std::stable_sort(rows.begin(), rows.end(), [&](const auto* a, const auto* b) {
        return dec.value(*a, "dec_id").toLongLong() < dec.value(*b, "dec_id").toLongLong();
    });
    QMap<int, QStringList> sets;
    for (const auto* r : rows) {
        // A name's index in its list is the number a parameter stores: if set 2 gets "Off" and
        // then "On", the value 1 means "On". Reordering dec_id therefore changes the meaning of
        // stored values.
        sets[dec.value(*r, "dec_data_id").toInt()] << dec.text(*r, "dec_name");
    }
    return sets;
}

/// Hex-digit sets in table order: id -> allowed-value counts of digits 0..3.
QMap<int, QList<int>> nibbleSets(const SourceTable& nibble) {
    QMap<int, QList<int>> sets;
    // Four consecutive rows make one set. The bound drops an incomplete group at the end, so each
    // stored list has exactly four counts and can be indexed by digit 0 to 3; validateNibbles
    // reports the leftover rows.
    for (std::size_t i = 0; i + 3 < nibble.rows.size(); i += 4) {
        QList<int> counts;
        for (std::size_t d = 0; d < 4; ++d) {
            counts << nibble.value(nibble.rows[i + d], "use_bit").toInt();
        }
        sets.insert(nibble.value(nibble.rows[i], "nibble_data_id").toInt(), counts);
    }
    return sets;
}

// The settings of the mechanical_system table and the conversions drawn from them.
// readMechanicalSystem keeps each whole number in its range, which the array lookups in gearRatio
// and the 16-bit casts in writeTemplate depend on.
struct MechanicalSystem {
    int system = 0, encoder = 0, timeBase = 0, units = 0, n1 = 0, n2 = 0, resolution = 0;
    float measure = 0.0f;
    QString code() const {
        // The digits run encoder, system, time base, units, which is not the order of the fields.
        // Encoder 0, system 3, time base 1 and units 2 give "0312"; as text the leading zero
        // survives, and the permitted ranges keep each part to one digit.
        return QStringLiteral("%1%2%3%4").arg(encoder).arg(system).arg(timeBase).arg(units);
    }
    // Device counts per displayed unit of distance: resolution 3 gives 1000, so a device value of
    // 5000 is shown as 5.000.
    double distanceFactor() const { return std::pow(10.0, resolution); }
    double timeFactor() const { return timeBase == 0 ? 60.0 : 1.0; }
    // With resolution 3, time base 0 gives 60 x 1000 / 1000 = 60 and time base 1 gives 1.
    double speedFactor() const { return timeFactor() * distanceFactor() / 1000.0; }
    // The time factor enters twice, once through speedFactor. With resolution 3 and time base 0
    // this is 60 x 60 / 60 / 1000 = 0.06.
    double accelerationFactor() const { return speedFactor() * timeFactor() / 60.0 / 1000.0; }
};

// Returns a system only if every setting is present and in range. Each bad setting adds its own
// message and reading goes on, so one run reports them together. The settings are looked up by
// name, so row order does not matter, but a repeated name takes its last row.
std::optional<MechanicalSystem> readMechanicalSystem(const SourceTable& table, QStringList& errors) {
    QMap<QString, const SourceTable::Row*> settings;
    for (const auto& r : table.rows) {
        settings.insert(table.text(r, "setting"), &r);
    }
    MechanicalSystem m;
    bool ok = true;
    // A missing row, a value that is not whole and a value out of range all end in the same
    // message. The target then keeps its initial 0, which does no harm because ok is false and the
    // system is not returned.
    auto number = [&](const char* key, int low, int high, int& out) {
        const auto* row = settings.value(QString::fromLatin1(key));
        const auto n = row ? wholeNumber(table.value(*row, "value")) : std::nullopt;
        if (!n || *n < low || *n > high) {
            errors << QStringLiteral("%1: setting \"%2\" must be a whole number from %3 to %4")
                          .arg(table.file, QString::fromLatin1(key))
                          .arg(low)
                          .arg(high);
            ok = false;
            return;
        }
        out = static_cast<int>(*n);
    };
    // The upper limits of system and encoder are the last indexes of the two arrays in gearRatio;
    // a new kind needs both places changed.
    number("system", 0, 4, m.system);
    number("encoder", 0, 2, m.encoder);
    number("time_base", 0, 1, m.timeBase);
    number("units", 0, 5, m.units);
    // The lower limit 1 keeps both products in gearRatio above zero, and 32767 is the largest
    // value the qint16 casts in writeTemplate can carry.
    number("N1", 1, 32767, m.n1);
    number("N2", 1, 32767, m.n2);
    number("resolution", 0, 8, m.resolution);
    const auto* measureRow = settings.value(QStringLiteral("measure"));
    bool measureOk = false;
    if (measureRow) {
        m.measure = table.text(*measureRow, "value").toFloat(&measureOk);
    }
    // Written as a negated comparison so that a NaN is refused too: it is not above 0, while a
    // test for "0 or less" would let it pass.
    if (!measureOk || !(m.measure > 0.0f)) {
        errors << QStringLiteral("%1: setting \"measure\" must be a number above 0").arg(table.file);
        ok = false;
    }
    return ok ? std::optional<MechanicalSystem>(m) : std::nullopt;
}

/// The electronic gear ratio of a mechanical system: B = 4 x encoder count x N2 and A = 10^resolution
/// x feed constant x N1. The template only takes a system whose ratio needs no reduction.
bool gearRatio(const MechanicalSystem& m, qlonglong& a, qlonglong& b, QString& problem) {
    // Indexed by the system number 0 to 4: systems 1 and 2 multiply the measure by pi, the others
    // take it unchanged.
    static const double multiplier[] = {1.0, std::numbers::pi, std::numbers::pi, 1.0, 1.0};
    static const int encoderCount[] = {2048, 16384, 32768};
    // The measure is widened from float, so only what a float holds exactly stays exact. With
    // resolution 3 and N1 = 1, a measure of 2.5 gives A = 2500, while 0.1 gives slightly more than
    // 100 and fails the whole-number test below.
    const double feed = static_cast<double>(m.measure) * multiplier[m.system];
    const double exactA = std::pow(10.0, m.resolution) * feed * m.n1;
    const double exactB = 4.0 * encoderCount[m.encoder] * m.n2;
    // The measure and N1 are above zero by now, so A is not zero here. A measure of 10 with system
    // 0, resolution 3, N1 = 1, N2 = 1 and encoder 0 gives B = 8192 and A = 10000, a ratio of
    // 0.8192.
    const double ratio = exactB / exactA;
    if (ratio < 0.01 || ratio > 100.0) {
        problem = QStringLiteral("the gear ratio B/A = %1 is outside 0.01 .. 100").arg(ratio);
        return false;
    }
    // Nothing is rounded or reduced here; a value that does not fit as it stands is refused. B is
    // a multiple of 8192, so the limit of 65535 admits encoder 0 with N2 up to 7 (57344), whereas
    // encoder 1 already reaches 65536 with N2 = 1.
    if (exactA != std::round(exactA) || exactA > 65535.0 || exactB > 65535.0 || exactA < 1.0) {
        problem =
            QStringLiteral("A = %1 and B = %2 must be whole numbers from 1 to 65535").arg(exactA).arg(exactB);
        return false;
    }
    // The test above has shown both values to be whole and small, so the casts lose nothing.
    a = static_cast<qlonglong>(exactA);
    b = static_cast<qlonglong>(exactB);
    return true;
}

// Yields one definition per row, not per id: a parameter whose limits depend on the motor capacity
// comes out several times, in table order. The caller must keep the table alive for as long as it
// uses the row pointers.
std::vector<ParameterDefinition> definitions(const SourceTable& master) {
    std::vector<ParameterDefinition> out;
    for (const auto& r : master.rows) {
        ParameterDefinition d;
        d.row = &r;
        d.id = master.text(r, "user_constant");
        d.name = master.text(r, "parameter_name");
        // An unreadable limit becomes 0 here without a message. validateParameters therefore looks
        // at the raw cells again instead of relying on min and max.
        d.min = wholeNumber(master.value(r, "Min")).value_or(0);
        d.max = wholeNumber(master.value(r, "Max")).value_or(0);
        d.capMin = master.value(r, VexInfoLayout::capacityMin).toLongLong();
        d.capMax = master.value(r, VexInfoLayout::capacityMax).toLongLong();
        d.initial = master.text(r, "initial_value");
        d.listSet = master.value(r, "dec_data_id").toInt();
        d.nibbleSet = master.value(r, "nibble_data_id").toInt();
        d.editType = master.text(r, "edit_type").trimmed();
        out.push_back(d);
    }
    return out;
}

// Reports every absent column, not just the first. validate stops after this stage if anything was
// reported, so the content checks can address columns by name.
void requireColumns(const SourceTable& table, const QStringList& fields, QStringList& errors) {
    for (const QString& f : fields) {
        if (table.column(f) < 0) {
            errors << QStringLiteral("%1: the column \"%2\" is missing").arg(table.file, f);
        }
    }
}

void validateChoices(const SourceTable& dec, QStringList& errors) {
    QSet<qlonglong> ids;
    std::vector<const SourceTable::Row*> rows;
    for (const auto& r : dec.rows) {
        const auto id = wholeNumber(dec.value(r, "dec_id"));
        // A row without both numbers is reported and left out, so the sort and the numbering check
        // below see only rows with usable keys.
        if (!id || wholeNumber(dec.value(r, "dec_data_id")) == std::nullopt) {
            errors << dec.where(r) + QStringLiteral("dec_id and dec_data_id must both hold a number");
            continue;
        }
        if (ids.contains(*id)) {
            errors << dec.where(r) + QStringLiteral("dec_id %1 appears twice").arg(*id);
        }
        ids.insert(*id);
        rows.push_back(&r);
    }
    std::stable_sort(rows.begin(), rows.end(), [&](const auto* a, const auto* b) {
        return dec.value(*a, "dec_id").toLongLong() < dec.value(*b, "dec_id").toLongLong();
    });
    // The highest set seen so far, starting at 1 because the first row must open set 1.
    qlonglong expected = 1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const qlonglong set = dec.value(*rows[i], "dec_data_id").toLongLong();
        // Sets are numbered by position: the first is 1, each later row stays in its set or opens
        // the next one; a gap or a return to an earlier set would shift every later list.
        if (i == 0 ? set != 1 : (set != expected && set != expected + 1)) {
            errors << dec.where(*rows[i]) +
                          QStringLiteral(
                              "choice set %1 follows set %2 (sets run 1, 2, 3 ... in dec_id order)")
                              .arg(set)
                              .arg(expected);
        }
        // Taking the maximum keeps one mistake from spreading. For sets 1, 2, 1, 3 only the third
        // row is reported, as the mark stays at 2 and 3 is the next set; after a gap such as 1, 3
        // the numbering goes on from 3.
        expected = std::max(expected, set);
    }
}

void validateNibbles(const SourceTable& nibble, QStringList& errors) {
    if (nibble.rows.size() % 4 != 0) {
        errors << QStringLiteral("%1: %2 rows; every hex-digit set has four")
                      .arg(nibble.file)
                      .arg(nibble.rows.size());
    }
    QSet<int> seen;
    // Unlike nibbleSets, this loop also visits an incomplete last group, so its rows are checked
    // as well; the inner bound stops at the end of the table.
    for (std::size_t i = 0; i < nibble.rows.size(); i += 4) {
        const auto id = wholeNumber(nibble.value(nibble.rows[i], "nibble_data_id"));
        // An id of 0 is refused because a parameter uses nibble_data_id 0 to say that it has no
        // hex-digit set. The rest of the group is skipped, as there is no id to compare it with.
        if (!id || *id <= 0) {
            errors << nibble.where(nibble.rows[i]) +
                          QStringLiteral("nibble_data_id must be a number above 0");
            continue;
        }
        if (seen.contains(static_cast<int>(*id))) {
            errors << nibble.where(nibble.rows[i]) +
                          QStringLiteral("hex-digit set %1 appears twice").arg(*id);
        }
        seen.insert(static_cast<int>(*id));
        for (std::size_t d = 0; d < 4 && i + d < nibble.rows.size(); ++d) {
            const auto& r = nibble.rows[i + d];
            // Compares two optionals, so a row whose id cannot be read differs from the group's id
            // and is reported too.
            if (wholeNumber(nibble.value(r, "nibble_data_id")) != id) {
                errors << nibble.where(r) + QStringLiteral("set %1 needs four rows in a row").arg(*id);
            }
            const auto count = wholeNumber(nibble.value(r, "use_bit"));
            // A hexadecimal digit has at most 16 values. A count of n allows 0 to n - 1, and a
            // count of 0 allows just the digit 0, the same as 1.
            if (!count || *count < 0 || *count > 16) {
                errors << nibble.where(r) + QStringLiteral("use_bit must be 0 .. 16");
            }
        }
    }
}

void validateParameters(const Sources& s, QStringList& errors) {
    // Indexing a const QMap returns a copy, whose life this reference extends to the end of the
    // function. The row pointers in the definitions below refer into that copy, so it must stay a
    // named variable.
    const SourceTable& master = s.vexinfo[kParameterTable];
    const auto sets = choiceSets(s.vexinfo[QStringLiteral("dec_data")]);
    const auto nibbles = nibbleSets(s.vexinfo[QStringLiteral("nibble_data")]);
    static const QRegularExpression idPattern(QStringLiteral("^Pn[0-9A-F]{3}$"));
    static const QRegularExpression hexPattern(QStringLiteral("^[0-9A-F]{4}$"));

    QMap<QString, QList<QPair<qlonglong, qlonglong>>> ranges;
    for (const ParameterDefinition& d : definitions(master)) {
        const QString where = master.where(*d.row);
        // A row with a malformed id is not entered in ranges. A required parameter whose only row
        // is misspelt is therefore also reported as missing further down.
        if (!idPattern.match(d.id).hasMatch()) {
            errors << where + QStringLiteral("\"%1\" is not a parameter id (Pn and three hexadecimal digits)")
                                  .arg(d.id);
            continue;
        }
        for (const char* field :
             {"Min", "Max", "dec_data_id", "nibble_data_id", "fixed_digit", "edit_type"}) {
            if (master.value(*d.row, QString::fromLatin1(field)).isNull()) {
                errors << where +
                              QStringLiteral("%1 of %2 holds no value").arg(QString::fromLatin1(field), d.id);
            }
        }
        // The raw cells are tested because definitions replaces an unreadable limit by 0, which
        // could pass the comparison.
        if (!wholeNumber(master.value(*d.row, "Min")) || !wholeNumber(master.value(*d.row, "Max")) ||
            d.min > d.max) {
            errors << where +
                          QStringLiteral("%1: Min and Max must be whole numbers with Min <= Max").arg(d.id);
        }
        if (d.capMin > d.capMax) {
            errors << where + QStringLiteral("%1: capacity_min is above capacity_max").arg(d.id);
        }
        // Recorded before the checks that may leave this row early. Otherwise a bad choice set or
        // default would also raise false messages about a missing parameter or an uncovered
        // capacity.
        ranges[d.id] << qMakePair(d.capMin, d.capMax);
        if (d.listSet != 0 && d.nibbleSet != 0) {
            errors << where + QStringLiteral("%1 cannot be both a list and hex digits").arg(d.id);
        }
        if (d.listSet != 0) {
            if (!sets.contains(d.listSet)) {
                errors << where +
                              QStringLiteral("%1 names the missing choice set %2").arg(d.id).arg(d.listSet);
                continue;
            }
            // The default of a list parameter is a position counted from 0, not the item's text.
            // writeTemplate uses it directly as an index, so this check is what keeps that access
            // inside the list.
            const auto position = wholeNumber(d.initial);
            if (!position || *position < 0 || *position >= sets[d.listSet].size()) {
                errors << where +
                              QStringLiteral("%1: default %2 is not a position in choice set %3 (0 .. %4)")
                                  .arg(d.id, d.initial)
                                  .arg(d.listSet)
                                  .arg(sets[d.listSet].size() - 1);
            }
        } else if (d.nibbleSet != 0) {
            if (!nibbles.contains(d.nibbleSet)) {
                errors
                    << where +
                           QStringLiteral("%1 names the missing hex-digit set %2").arg(d.id).arg(d.nibbleSet);
                continue;
            }
            if (!hexPattern.match(d.initial).hasMatch()) {
                errors << where +
                              QStringLiteral("%1: default \"%2\" must be four upper-case hexadecimal digits")
                                  .arg(d.id, d.initial);
                continue;
            }
            const QList<int> counts = nibbles[d.nibbleSet];
            for (int digit = 0; digit < 4; ++digit) {
                // Digit 0 is the rightmost character: in "0012" digit 0 is 2 and digit 1 is 1. The
                // pattern above has made sure that there are four characters to index.
                const int value = QString(d.initial.at(3 - digit)).toInt(nullptr, 16);
                // With a count of 4 the digit may be 0 to 3; the lower bound of 0 makes a count of
                // 0 behave like a count of 1.
                if (value > std::max(counts[digit] - 1, 0)) {
                    errors << where + QStringLiteral(
                                          "%1: digit %2 of the default %3 exceeds its rule (%4 values)")
                                          .arg(d.id)
                                          .arg(digit)
                                          .arg(d.initial)
                                          .arg(counts[digit]);
                }
            }
            // The default is read in base 16 but Min in base ten, so "0010" is compared as 16.
            if (d.initial.toLongLong(nullptr, 16) < d.min) {
                errors << where + QStringLiteral("%1: default %2 is below Min").arg(d.id, d.initial);
            }
        } else {
            const auto initial = wholeNumber(d.initial);
            if (!initial || *initial < d.min || *initial > d.max) {
                errors << where + QStringLiteral("%1: default \"%2\" is not a whole number from Min to Max")
                                      .arg(d.id, d.initial);
            }
        }
        if (unitKind(d.id) != Kind::None && (d.listSet != 0 || d.nibbleSet != 0)) {
            errors << where +
                          QStringLiteral("%1 is a user-unit parameter and must be a plain number").arg(d.id);
        }
        const bool isRecord = kRecordIds.contains(d.id);
        // Catches both directions: a record id without edit_type 1001, and any other id that
        // carries it.
        if (isRecord != (d.editType == QLatin1String("1001"))) {
            errors << where + QStringLiteral("%1: edit_type 1001 is for the mechanical-system record only")
                                  .arg(d.id);
        }
    }
    // The capacity rows of an id must join without gap or overlap. Sorted by their lower end, each
    // row has to begin right after the previous one: 0 to 4 followed by 5 up to the largest
    // capacity passes, while a second row starting at 6 or at 3 does not.
    for (auto it = ranges.begin(); it != ranges.end(); ++it) {
        auto list = it.value();
        std::sort(list.begin(), list.end());
        qlonglong next = 0;
        for (const auto& [low, high] : list) {
            if (low != next) {
                errors << QStringLiteral(
                              "%1: the rows of %2 must cover the motor capacities 0 .. %3 exactly once")
                              .arg(master.file, it.key())
                              .arg(VexInfoLayout::largestCapacity);
                break;
            }
            next = high + 1;
        }
        // Tells a table that ends early from one with a gap. After a gap both messages can appear;
        // if the full range is merely listed twice, next has already passed the largest capacity
        // and only the first one does.
        if (next != VexInfoLayout::largestCapacity + 1 && !list.isEmpty()) {
            errors << QStringLiteral("%1: the rows of %2 must reach the motor capacity %3")
                          .arg(master.file, it.key())
                          .arg(VexInfoLayout::largestCapacity);
        }
    }
    for (const QString& id : requiredParameters()) {
        if (!ranges.contains(id)) {
            errors << QStringLiteral("%1: the parameter %2 is missing").arg(master.file, id);
        }
    }

    // Lists whose items the program compares with fixed texts.
    auto listOf = [&](const QString& id) -> QStringList {
        // The first row of the id decides. An unknown id or a set that does not exist gives an
        // empty list, so the checks below then report each item they want.
        for (const ParameterDefinition& d : definitions(master)) {
            if (d.id == id) {
                return sets.value(d.listSet);
            }
        }
        return {};
    };
    // With inOrder an item must stand at exactly its index and match in case, since there the
    // stored number is tied to the text; without it any position and any case will do. Extra items
    // are accepted in both modes.
    auto requireItems = [&](const QString& id, const QStringList& items, bool inOrder) {
        const QStringList list = listOf(id);
        for (int i = 0; i < items.size(); ++i) {
            const bool found = inOrder ? (i < list.size() && list.at(i) == items.at(i))
                                       : list.contains(items.at(i), Qt::CaseInsensitive);
            if (!found) {
                errors << QStringLiteral("%1: the choice list of %2 must offer \"%3\"%4")
                              .arg(master.file, id, items.at(i),
                                   inOrder ? QStringLiteral(" at position %1").arg(i) : QString());
            }
        }
    };
    requireItems(QStringLiteral("Pn801"), {"9600", "19200", "38400"}, true);
    requireItems(QStringLiteral("Pn81A"), {"Linear", "Rotary(Shortest Path)"}, false);
    requireItems(QStringLiteral("Pn823"),
                 {"no zero point return", "dec and c-phase", "dec only", "c-phase only"}, false);
    for (const char* id : {"Pn800", "Pn802"}) {
        if (listOf(QString::fromLatin1(id)).size() < 2) {
            errors << QStringLiteral("%1: %2 needs a choice list of at least two items")
                          .arg(master.file, QString::fromLatin1(id));
        }
    }
    // Only the length is tested: position 2, counted from 0, exists from three items on.
    if (listOf(QStringLiteral("Pn80B")).size() < 3) {
        errors << QStringLiteral("%1: Pn80B needs a choice list whose position 2 is always servo on")
                      .arg(master.file);
    }
}

void validateAlarms(const Sources& s, QStringList& errors) {
    const SourceTable& names = s.vexinfo[QStringLiteral("alarmname")];
    const SourceTable& displays = s.vexinfo[QStringLiteral("RKTME_QX410_DispAl")];
    QSet<qlonglong> ids;
    // The names are read first because the display rows below may refer only to ids collected
    // here. A repeated id is reported but stays in the set, so the rows that refer to it are not
    // reported as well.
    for (const auto& r : names.rows) {
        const auto id = wholeNumber(names.value(r, "alarm_name_id"));
        if (!id) {
            errors << names.where(r) + QStringLiteral("alarm_name_id must hold a number");
        } else if (ids.contains(*id)) {
            errors << names.where(r) + QStringLiteral("alarm_name_id %1 appears twice").arg(*id);
        } else {
            ids.insert(*id);
        }
        if (names.text(r, "alarm_name").isEmpty()) {
            errors << names.where(r) + QStringLiteral("alarm_name holds no value");
        }
    }
    static const QRegularExpression display(QStringLiteral("^A\\.[0-9A-F]{2}$"));
    QSet<QString> shown;
    for (const auto& r : displays.rows) {
        const auto id = wholeNumber(displays.value(r, "alarm_name_id"));
        if (!id || !ids.contains(*id)) {
            errors << displays.where(r) + QStringLiteral("alarm_name_id does not name a row of alarmname");
        }
        if (!display.match(displays.text(r, "alarm_display")).hasMatch()) {
            errors << displays.where(r) +
                          QStringLiteral(
                              "alarm_display must be \"A.\" and two upper-case hexadecimal digits");
        }
        const auto code = wholeNumber(displays.value(r, "alarm_code"));
        // The code must fit in 16 bits, and 0 is refused.
        if (!code || *code <= 0 || *code > 0xFFFF) {
            errors << displays.where(r) + QStringLiteral("alarm_code must be a number from 1 to 65535");
        }
        // Entered even if the row failed another check, so a wrong alarm_code does not also cause
        // a message that the display is absent.
        shown.insert(displays.text(r, "alarm_display"));
    }
    for (const char* required : {"A.9F", "A.E0", "A.E2", "A.EF", "A.10"}) {
        if (!shown.contains(QString::fromLatin1(required))) {
            errors << QStringLiteral("%1: no row shows %2").arg(displays.file, QString::fromLatin1(required));
        }
    }
}

void validateTemplate(const Sources& s, QStringList& errors) {
    // A table with a fixed number of rows and the name of its key column, which counts from 0
    // while ID counts from 1.
    struct Fixed {
        const char* table;
        const char* key;
        int rows;
    };
    for (const Fixed& f :
         {Fixed{"tblPosition", "Index", 128}, Fixed{"tblZone", "Zone", 32}, Fixed{"tblJog", "Jog", 16}}) {
        const SourceTable& t = s.templ[QString::fromLatin1(f.table)];
        if (static_cast<int>(t.rows.size()) != f.rows) {
            errors << QStringLiteral("%1: %2 rows, a project needs %3")
                          .arg(t.file)
                          .arg(t.rows.size())
                          .arg(f.rows);
        }
        for (std::size_t i = 0; i < t.rows.size(); ++i) {
            const auto id = wholeNumber(t.value(t.rows[i], "ID"));
            const auto key = wholeNumber(t.value(t.rows[i], QString::fromLatin1(f.key)));
            // Row order matters: the first row must have ID 1 and key 0, the last row of
            // tblPosition ID 128 and Index 127. An unreadable cell is an empty optional, which is
            // unequal to any number and so is reported.
            if (id != qlonglong(i + 1) || key != qlonglong(i)) {
                errors << t.where(t.rows[i]) + QStringLiteral("row %1 must have ID %1 and %2 %3")
                                                   .arg(i + 1)
                                                   .arg(QString::fromLatin1(f.key))
                                                   .arg(i);
            }
        }
    }
    const SourceTable& misc = s.templ[QStringLiteral("tblMisc")];
    for (const char* key : {"testrunspeed", "homing offset"}) {
        int count = 0;
        for (const auto& r : misc.rows) {
            // The name in the table is lowered before the comparison, so the keys listed above
            // must be in lower case. Two spellings that differ only in case count as a repeated
            // key.
            count += misc.text(r, "PropertyName").toLower() == QLatin1String(key) ? 1 : 0;
        }
        if (count != 1) {
            errors << QStringLiteral("%1: the key \"%2\" must appear once")
                          .arg(misc.file, QString::fromLatin1(key));
        }
    }
    // The ratio is worked out only for a system whose settings were all accepted; otherwise
    // readMechanicalSystem has already added its messages. writeTemplate repeats both steps and
    // throws where this reports.
    if (const auto m = readMechanicalSystem(s.templ[QStringLiteral("mechanical_system")], errors)) {
        qlonglong a = 0, b = 0;
        QString problem;
        if (!gearRatio(*m, a, b, problem)) {
            errors << QStringLiteral("%1: %2").arg(s.templ[QStringLiteral("mechanical_system")].file,
                                                   problem);
        }
    }
}

// Any file at the path is removed first, so the result holds nothing from an earlier run. The old
// content is gone even if writing fails later.
Database createFresh(const QString& path) {
    QFile::remove(path);
    return Database::create(path);
}

// Recreates the table with the columns, types and row order of the source. The cells of a row are
// matched to columns by index, so each row must have a value for every column.
void copyTable(Database& db, const SourceTable& source) {
    QList<FieldDef> fields;
    for (const auto& c : source.columns) {
        fields << FieldDef{c.name, c.type};
    }
    db.createTable(source.name, fields);
    Recordset rs = db.OpenRecordset(source.name);
    for (const auto& row : source.rows) {
        rs.AddNew();
        for (int i = 0; i < source.columns.size(); ++i) {
            rs.setField(source.columns.at(i).name, row.values.at(i));
        }
        rs.Update();
    }
}

} // namespace

// Fills Sources from the two subfolders, each table stored under its own name. Problems in a file
// go to errors and loading continues. A folder that does not exist yields no tables, which
// validate then reports one by one as missing.
Sources loadSources(const QString& dataDir, QStringList& errors) {
    Sources sources;
    auto readFolder = [&](const QString& folder, QMap<QString, SourceTable>& into) {
        const QDir dir(QDir(dataDir).filePath(folder));
        const QStringList files = dir.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
        for (const QString& f : files) {
            SourceTable t = readSourceTable(dir.filePath(f), errors);
            into.insert(t.name, std::move(t));
        }
    };
    readFolder(QStringLiteral("vexinfo"), sources.vexinfo);
    readFolder(QStringLiteral("template"), sources.templ);
    return sources;
}

// Works in two stages: first the presence of tables and columns, then their content. The second
// stage fetches tables and columns by name without asking whether they exist, so a table used
// there belongs in the lists below.
void validate(const Sources& s, QStringList& errors) {
    const QMap<QString, QStringList> vexinfoTables = {
        {VexInfoLayout::tableManager, {"userparameter_table", "nibble_table", "dec_table"}},
        {kParameterTable,
         {"user_constant", "parameter_name", "category_name", "Min", "Max", "initial_value", "Unit",
          "dec_data_id", "nibble_data_id", "fixed_digit", "edit_type", "Size", VexInfoLayout::capacityMin,
          VexInfoLayout::capacityMax}},
        {"nibble_data", {"nibble_data_id", "use_bit"}},
        {"dec_data", {"dec_id", "dec_data_id", "dec_name"}},
        {"alarmname", {"alarm_name", "alarm_name_id"}},
        {"RKTME_QX410_DispAl", {"alarm_name_id", "alarm_display", "alarm_code"}},
    };
    const QMap<QString, QStringList> templateTables = {
        {"tblMisc", {"PropertyName", "value"}},
        {"tblPosition",
         {"ID", "Index", "Label", "Position", "Speed", "RDST", "RSPD", "POut", "Event", "Loop", "Next",
          "ControllerPosition", "ControllerSpeed", "ControllerRDST", "ControllerRSPD", "ControllerNext",
          "Dirty"}},
        {"tblZone",
         {"ID", "Zone", "LowerLimit", "UpperLimit", "ControllerLowerLimit", "ControllerUpperLimit", "POut4",
          "POut3", "POut2", "POut1", "POut0", "Dirty"}},
        {"tblJog", {"ID", "Jog", "Speed", "ControllerValue", "Jog3", "Jog2", "Jog1", "Jog0", "Dirty"}},
        {"mechanical_system", {"setting", "value"}},
    };
    // The list may already hold messages from loading. Comparing with this count makes the early
    // return depend on missing tables and columns alone.
    const int before = errors.size();
    for (auto it = vexinfoTables.begin(); it != vexinfoTables.end(); ++it) {
        if (!s.vexinfo.contains(it.key())) {
            errors << QStringLiteral("vexinfo/%1.tsv is missing").arg(it.key());
        } else {
            requireColumns(s.vexinfo[it.key()], it.value(), errors);
        }
    }
    for (auto it = templateTables.begin(); it != templateTables.end(); ++it) {
        if (!s.templ.contains(it.key())) {
            errors << QStringLiteral("template/%1.tsv is missing").arg(it.key());
        } else {
            requireColumns(s.templ[it.key()], it.value(), errors);
        }
    }
    if (errors.size() != before) {
        return;
    }

    const SourceTable& manager = s.vexinfo[VexInfoLayout::tableManager];
    if (manager.rows.size() != 1) {
        errors << QStringLiteral("%1: exactly one row names the definition tables").arg(manager.file);
    } else {
        const auto& row = manager.rows.front();
        // The two names are fixed because the checks here and writeTemplate fetch nibble_data and
        // dec_data by name.
        if (manager.text(row, "nibble_table") != QLatin1String("nibble_data") ||
            manager.text(row, "dec_table") != QLatin1String("dec_data")) {
            errors << manager.where(row) +
                          QStringLiteral("nibble_table and dec_table must name nibble_data and dec_data");
        }
        const QString user = manager.text(row, "userparameter_table");
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        // The user parameter table must not be among the sources, so its name may not match any of
        // them; the pattern also rules out spaces and a leading digit.
        if (!identifier.match(user).hasMatch() || s.vexinfo.contains(user)) {
            errors << manager.where(row) +
                          QStringLiteral("userparameter_table must be a new plain table name");
        }
    }
    // These checks do not stop each other. validateParameters builds its sets even from tables
    // that were just reported, so one mistake in a set can bring further messages about the
    // parameters that use it.
    validateChoices(s.vexinfo[QStringLiteral("dec_data")], errors);
    validateNibbles(s.vexinfo[QStringLiteral("nibble_data")], errors);
    validateParameters(s, errors);
    validateAlarms(s, errors);
    validateTemplate(s, errors);
}

// Copies every vexinfo table, including ones validate does not ask for, inside one transaction.
// Nothing is checked here.
void writeVexInfo(const Sources& sources, const QString& path) {
    Database db = createFresh(path);
    db.inTransaction([&] {
        for (const SourceTable& table : sources.vexinfo) {
            copyTable(db, table);
        }
    });
    db.Close();
}

void writeTemplate(const Sources& sources, const QString& path) {
    QStringList errors;
    const auto mech = readMechanicalSystem(sources.templ[QStringLiteral("mechanical_system")], errors);
    qlonglong a = 0, b = 0;
    QString problem;
    // Done before the output file is touched, so an invalid system throws and leaves an existing
    // template in place. The messages gathered in errors are not passed on.
    if (!mech || !gearRatio(*mech, a, b, problem)) {
        throw RuntimeError(5, QStringLiteral("generator"), QStringLiteral("invalid mechanical system"));
    }
    const SourceTable& master = sources.vexinfo[kParameterTable];
    const auto sets = choiceSets(sources.vexinfo[QStringLiteral("dec_data")]);

    const QString measure = qx410_utils::Float_To_Dec(mech->measure);
    const QString checksum =
        qx410_utils::Mech_System_Checksum(static_cast<qint16>(mech->n1), static_cast<qint16>(mech->n2),
                                          static_cast<qint16>(mech->resolution), mech->measure, mech->code());
    // These values replace the defaults of the master table. Texts of more than eight characters
    // are split, with the first eight in one parameter and the rest in the next. With B = 8192 and
    // A = 10000, Pn202 becomes 8192 and Pn203 becomes 10000.
    const QMap<QString, QString> record = {
        {"Pn829", checksum.left(8)},
        {"Pn82A", checksum.mid(8)},
        {"Pn82B", QString::number(mech->n1)},
        {"Pn82C", QString::number(mech->n2)},
        {"Pn82D", QString::number(mech->resolution)},
        {"Pn82E", mech->code()},
        {"Pn82F", measure.left(8)},
        {"Pn830", measure.mid(8)},
        {"Pn202", QString::number(b)},
        {"Pn203", QString::number(a)},
    };

    Database db = createFresh(path);
    db.inTransaction([&] {
        for (const SourceTable& table : sources.templ) {
            // The mechanical system does not become a table of its own; its settings reach the
            // template through the record values and the unit factors.
            if (table.name != QLatin1String("mechanical_system")) {
                copyTable(db, table);
            }
        }
        db.createTable(QStringLiteral("tblParameters"), {{"pn", FieldType::Text},
                                                         {"value", FieldType::Text},
                                                         {"ControllerValue", FieldType::Text},
                                                         {"Dirty", FieldType::Text},
                                                         {"Description", FieldType::Text}});
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        QSet<QString> written;
        for (const ParameterDefinition& d : definitions(master)) {
            if (written.contains(d.id)) {
                continue; // the first row of an id stands for every motor capacity
            }
            written.insert(d.id);
            // shown goes to the value column and device to ControllerValue. They start out equal
            // and stay so for plain numbers and hex digits; lists and user units change only the
            // shown text.
            QString shown = d.initial;
            QString device = d.initial;
            // Tested first, so a computed value wins over whatever default the master table gives
            // for the same id.
            if (record.contains(d.id)) {
                shown = device = record[d.id];
            } else if (d.listSet != 0) {
                // The template shows the item's text while the device side keeps its position. The
                // access relies on validateParameters having checked the default against the size
                // of the list.
                shown = sets[d.listSet].at(d.initial.toInt());
            } else if (const Kind kind = unitKind(d.id); kind != Kind::None) {
                const double factor = kind == Kind::Distance ? mech->distanceFactor()
                                      : kind == Kind::Speed  ? mech->speedFactor()
                                                             : mech->accelerationFactor();
                // Written with as many decimals as the resolution. A speed default of 3000 with
                // resolution 3 and time base 0 is divided by 60 and shown as 50.000, while
                // ControllerValue keeps 3000.
                shown = QString::number(d.initial.toDouble() / factor, 'f', mech->resolution);
            }
            rs.AddNew();
            rs.setField(QStringLiteral("pn"), d.id);
            rs.setField(QStringLiteral("value"), shown);
            rs.setField(QStringLiteral("ControllerValue"), device);
            rs.setField(QStringLiteral("Dirty"), QStringLiteral("0"));
            rs.setField(QStringLiteral("Description"), d.name);
            rs.Update();
        }
    });
    db.Close();
}
