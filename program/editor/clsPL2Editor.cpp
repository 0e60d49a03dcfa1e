/*
 * Holds a project's parameter table, joining definitions from the parameter database with values
 * from the project's own file. ReadFromDB builds the matrix and the typed rows beside it, and
 * SetComboLists must follow, as it gives rows their choice items. Each value has two stored forms,
 * the text shown and the device value, which writeRecord derives and writes together. Download
 * sends the stored device values of marked records; Upload fills the table only, and a commit
 * method or DiscardUploadedData then settles whether the file or the table gives way.
 */
#include "editor/clsPL2Editor.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "editor/EditorEntryRules.h"
#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "platform/Logging.h"
#include "platform/MessageBox.h"
#include "platform/UtilityBinding.h"
#include "project/MainModule.h"
#include "project/StartupDatabase.h"
#include "project/clsPL2ComboList.h"
#include "project/clsPL2Project.h"
#include "shared/Columns.h"
#include "shared/RowTransfer.h"
#include "shared/StoredValue.h"
#include "shared/TableRecords.h"
#include "shared/WholeNumber.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace PC = ParameterColumn;

namespace {

const QString IndexerCategory = QStringLiteral("QX410");

/// A definition text read as a 32-bit whole number: an integer text, or a decimal one rounded.
bool readWhole(const QString& text, qint32& value) {
    const QString t = text.trimmed();
    bool ok = false;
    // Whole numbers are tried first and kept exact. "12.6" fails here and becomes 13 below, while
    // 3000000000 parses but misses the range and is then refused by the decimal branch.
    const qlonglong whole = t.toLongLong(&ok);
    if (ok && whole >= std::numeric_limits<qint32>::min() && whole <= std::numeric_limits<qint32>::max()) {
        value = qint32(whole);
        return true;
    }
    const double d = QLocale::c().toDouble(t, &ok);
    // Tested before the cast, since converting a double beyond the target's range to an integer is
    // undefined behaviour.
    if (!ok || !std::isfinite(d) || std::fabs(d) > 2147483647.0)
        return false;
    // Under the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5
    // becomes 4.
    value = qint32(std::nearbyint(d));
    return true;
}

/// A field that must hold a whole number: no value is error 94, any other text error 13.
qint32 wholeField(const Recordset& rs, const QString& field) {
    const QString text = rs.text(field);
    qint32 value = 0;
    // A damaged limit is read as 0 and noted, but a damaged field read through here throws, which
    // ends the whole read in ReadFromDB's catch.
    if (!readWhole(text, value))
        throw RuntimeError(13, QStringLiteral("clsEditor"),
                           QStringLiteral("Type mismatch (field '%1' holds \"%2\")").arg(field, text));
    return value;
}

/// Exactly four hexadecimal digits, the form of a hex-digit parameter's value.
bool fourHexDigits(const QString& text) {
    return text.size() == 4 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return QStringLiteral("0123456789abcdefABCDEF").contains(c);
           });
}

/// Upper-case hexadecimal of a 32-bit number (negative numbers in their 32-bit form), at least
/// four characters.
QString hexText(qint32 value) {
    // The unsigned cast keeps the bit pattern of negative numbers: -1 gives FFFFFFFF, and 26 gives
    // 001A. Longer results are not cut to four digits.
    QString hex = QString::number(quint32(value), 16).toUpper();
    if (hex.size() < 4)
        hex.prepend(QString(4 - hex.size(), QLatin1Char('0')));
    return hex;
}

/// The items of a "|"-joined choice list; a trailing "|" ends the list without an empty item.
QStringList splitItems(const QString& list) {
    // Splitting an empty text would yield one empty item, and classify would then take the row for
    // a list row.
    if (list.isEmpty())
        return {};
    QStringList items = list.split(QLatin1Char('|'));
    if (list.endsWith(QLatin1Char('|')))
        items.removeLast();
    return items;
}

/// A text for a text field: stored as the empty text, never as no value.
QVariant fieldText(const QString& text) {
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// Moves the record set to the record of this id. The field reads, Edit and setField that follow
// act on that current record, so a search for another id in between would redirect them.
bool findRecord(Recordset& rs, const QString& pn) {
    return rs.FindFirst(QStringLiteral("pn"), pn);
}

void classify(EditorRowInfo& info) {
    UnitKind kind;
    // The order decides: choice items outrank a user-unit id, which outranks the plain indexer
    // kind. ReadFromDB classifies before any items are known and SetComboLists again after
    // assigning them, so a row can still turn into a list row.
    if (!info.items.isEmpty())
        info.kind = EditorRowInfo::Kind::List;
    else if (info.indexer && unitKindOfParameter(info.pn, kind)) {
        info.kind = EditorRowInfo::Kind::Unit;
        info.unitKind = kind;
    } else if (info.indexer)
        info.kind = EditorRowInfo::Kind::Indexer;
    else
        info.kind = EditorRowInfo::Kind::Amplifier;
}

void showError(const QString& prefix, const QString& description) {
    MsgBox(prefix + description, vb::vbOKOnly);
}

/// A user value of parameter `pn` that gives no device counts.
void overflowBox(const QString& pn) {
    MsgBox(QStringLiteral("Overflow error while converting ") + pn +
               QStringLiteral(" value to encoder counts!") + QLatin1Char('\r') +
               QStringLiteral("Please modify ") + pn + QStringLiteral(" until satisfactory."),
           vb::vbOKOnly | vb::vbExclamation);
}

} // namespace

// An empty factory gives a null maker, so the editor can exist without a window; the code below
// tests m_window before calling the window's methods. The second function sets up a window once it
// is made and routes its three events to the frm_ methods.
clsPL2Editor::clsPL2Editor(clsPL2Project& project, const WindowFactory& makeWindow)
    : m_project(project),
      m_window(makeWindow ? WindowOwner<EditorWindow>::Maker([this, makeWindow] { return makeWindow(*this); })
                          : nullptr,
               [this](EditorWindow& window) {
                   window.setFormType(QStringLiteral("Editor"));
                   ToolWindowEvents* events = &window.events();
                   m_window.forward(events, &ToolWindowEvents::ChangeAccepted, this,
                                    &clsPL2Editor::frm_PropertiesChangeAccepted);
                   m_window.forward(events, &ToolWindowEvents::ChangeCanceled, this,
                                    &clsPL2Editor::frm_PropertiesChangeCanceled);
                   m_window.forward(events, &ToolWindowEvents::WindowClosed, this,
                                    &clsPL2Editor::frm_PropertiesClosed);
               }) {}

clsPL2Editor::~clsPL2Editor() {
    // The window goes first, while the editor it reports to still exists.
    m_window.destroy();
}

// ---- reading -----------------------------------------------------------------------------------

void clsPL2Editor::SetBlockMatrix(int intCol, int intRow, const QVariant& vntData) {
    // A database null becomes an empty text, which the rest of the class treats as no value.
    m_matrix.setCell(intCol, intRow, vntData.isNull() ? QString() : vntData.toString());
}

void clsPL2Editor::noteMalformed(const QString& description) {
    // Keeps the first description only, and nothing after a box was shown, so a read with many
    // damaged rows raises one box. ReadFromDB resets both members.
    if (m_malformed.isEmpty() && !m_malformedShown)
        m_malformed = description;
}

void clsPL2Editor::showMalformed() {
    if (m_malformed.isEmpty())
        return;
    m_malformedShown = true;
    // The flag is set and the text emptied before the box opens, so a call that arrives while it
    // is up finds nothing more to show.
    const QString text = std::exchange(m_malformed, QString());
    showError(QStringLiteral("clsEditor.ReadToDB: "), text);
}

// Works in two passes: the definitions give rows and digit rules, then the project's records give
// the Value cells. Matrix row r belongs to entry r - 1 of m_rows and m_fromDefault, and the three
// must grow together. Unreadable limits are noted and shown in a box at the end while the read
// still succeeds; a thrown error gives a box and false.
bool clsPL2Editor::ReadFromDB() {
    m_malformed.clear();
    m_malformedShown = false;
    try {
        Database db = Database::open(QString(), true, false,
                                     QStringLiteral(";DATABASE=") + DatabasePath() + QStringLiteral(";PWD=") +
                                         StartupDatabase::parameterDatabasePassword());
        Recordset rs = db.OpenRecordset(ParametersTable());
        // Cleared only after the definitions were opened, so an error in opening them leaves the
        // former table in place.
        m_matrix.clear();
        m_rows.clear();
        m_fromDefault.clear();
        int r = 1;
        for (; !rs.Eof(); rs.MoveNext()) {
            const QString editType = rs.text(QStringLiteral("edit_type")).trimmed();
            // Skipped records use up no row number, because r rises only at the end of a pass. A
            // table row is therefore not the position of its definition record.
            if (editType == QLatin1String("1001") || editType == QLatin1String("1002") ||
                editType == QLatin1String("1003"))
                continue;
            m_matrix.resize(PC::Count, r);
            m_rows.append(EditorRowInfo());
            m_fromDefault.append(false);
            // Refers into m_rows, where the next append may move the entries, so it must not be
            // kept beyond this pass.
            EditorRowInfo& info = m_rows.last();

            const QVariant nibble = rs.Fields(QStringLiteral("nibble_data_id"));
            // Having no id is normal and leaves the row without digit rules, whereas a filled
            // field that is no number ends the read.
            if (!nibble.isNull() && !nibble.toString().trimmed().isEmpty())
                info.nibbleId = wholeField(rs, QStringLiteral("nibble_data_id"));
            // The field is a number whose hexadecimal form is the mask: 4096 gives "1000" and
            // locks digit 3, and 17 gives "0011" and locks digits 0 and 1.
            info.fixedMask = hexText(wholeField(rs, QStringLiteral("fixed_digit")));

            SetBlockMatrix(PC::Pn, r, rs.Fields(QStringLiteral("user_constant")));
            SetBlockMatrix(PC::Description, r, rs.Fields(QStringLiteral("parameter_name")));
            SetBlockMatrix(PC::Min, r, rs.Fields(QStringLiteral("Min")));
            SetBlockMatrix(PC::Max, r, rs.Fields(QStringLiteral("Max")));
            SetBlockMatrix(PC::Default, r, rs.Fields(QStringLiteral("initial_value")));
            SetBlockMatrix(PC::Units, r, rs.Fields(QStringLiteral("Unit")));
            info.pn = cell(PC::Pn, r);
            UnitKind kind;
            if (unitKindOfParameter(info.pn, kind)) {
                // Indexed by the value of UnitKind, so the words must keep the order of that
                // enumeration, and a new kind needs its word here.
                static const char* const words[] = {"distance", "speed", "acceleration"};
                m_matrix.setCell(PC::Units, r, QLatin1String(words[int(kind)]));
            }

            QString category = rs.Fields(QStringLiteral("category_name")).toString();
            if (category.isEmpty())
                category = IndexerCategory;
            // Only the part before the first dash counts or, without a dash, before the first
            // blank: both "ABC-1 x" and "ABC x" become "ABC".
            qsizetype cut = category.indexOf(QLatin1Char('-'));
            if (cut < 0)
                cut = category.indexOf(QLatin1Char(' '));
            if (cut >= 0)
                category.truncate(cut);
            m_matrix.setCell(PC::Category, r, category);
            // A category that starts with the separator is empty after the cut and counts as the
            // indexer's too.
            info.indexer = category == IndexerCategory || category.isEmpty();

            SetBlockMatrix(PC::ListID, r, rs.Fields(QStringLiteral("dec_data_id")));
            SetBlockMatrix(PC::Size, r, rs.Fields(QStringLiteral("Size")));

            // The typed view: what cannot be read is 0 and is named once, the read goes on.
            auto number = [&](int column, const char* what, qint32& out) {
                const QString text = cell(column, r);
                if (text.trimmed().isEmpty())
                    noteMalformed(QStringLiteral("Parameter %1 has no %2; it is read as 0.")
                                      .arg(info.pn, QLatin1String(what)));
                else if (!readWhole(text, out))
                    noteMalformed(QStringLiteral("Parameter %1 has a %2 that is not a number (\"%3\"); it is "
                                                 "read as 0.")
                                      .arg(info.pn, QLatin1String(what), text));
            };
            number(PC::Min, "minimum value", info.min);
            // The maximum of a hex row is not read from its definition, because
            // ReplaceNibbleLimits overwrites that cell with the largest value the digit rules
            // admit.
            if (!info.isHex())
                number(PC::Max, "maximum value", info.max);
            const QString listId = cell(PC::ListID, r);
            qint32 list = 0;
            // The number must fit the qint16 it is stored in. An empty cell is the normal case of
            // a row without a list and raises no note.
            if (!listId.trimmed().isEmpty() && (!readWhole(listId, list) || list < 0 || list > 32767)) {
                noteMalformed(QStringLiteral("Parameter %1 has a choice list number that cannot be used "
                                             "(\"%2\"); it is shown without a list.")
                                  .arg(info.pn, listId));
                list = 0;
            }
            info.listId = qint16(list);
            // Must precede the test below, which asks for the kind. No items are assigned yet, so
            // a list row can be told only by its listId here.
            classify(info);
            // Just these rows need the default as a number, to pick an item or to convert counts;
            // the others show the default's text as it stands.
            if (info.listId != 0 || info.kind == EditorRowInfo::Kind::Unit)
                number(PC::Default, "default value", info.defaultValue);
            ++r;
        }
        // After the loop r is one past the last row filled.
        m_rowsInArray = qint16(r - 1);

        Recordset rules = db.OpenRecordset(NibbleTable());
        m_nibbleId.clear();
        m_nibbleAllowed.clear();
        while (!rules.Eof()) {
            // Four consecutive records form one rule set, digit 0 first, and the set's number is
            // taken from the first of them. Eight records thus give two sets, and the order of the
            // table is part of its meaning.
            m_nibbleId.append(wholeField(rules, QStringLiteral("nibble_data_id")));
            std::array<qint32, 4> allowed{};
            allowed[0] = wholeField(rules, QStringLiteral("use_bit"));
            for (int digit = 1; digit < 4; ++digit) {
                rules.MoveNext();
                allowed[digit] = wholeField(rules, QStringLiteral("use_bit"));
            }
            m_nibbleAllowed.append(allowed);
            rules.MoveNext();
        }
        db.Close();

        Database project = Database::open(SaveDBPath());
        Recordset values = project.OpenRecordset(QStringLiteral("tblParameters"));
        const qint16 resolution = m_project.Resolution();
        for (int row = 1; row <= m_rowsInArray; ++row) {
            const EditorRowInfo& info = m_rows.at(row - 1);
            // Without a project record the Value cell stays empty. SetComboLists later fills it
            // for a list row, while other rows remain blank.
            if (!findRecord(values, info.pn))
                continue;
            const QString stored = values.Fields(QStringLiteral("value")).toString();
            if (!stored.isEmpty()) {
                // The file's text is brought to the user's locale and the project's decimals, the
                // form that the entry checks expect.
                m_matrix.setCell(PC::Value, row, Utility::utility()->ChangeDataLocale(stored, resolution));
            } else if (info.kind == EditorRowInfo::Kind::Unit) {
                // Shown as the user enters it, so the next save sends the default unchanged.
                m_matrix.setCell(PC::Value, row,
                                 ConvertCountsToUnitsPublic(info.defaultValue, info.unitKind));
            } else {
                m_matrix.setCell(PC::Value, row, cell(PC::Default, row));
                // Notes that the cell holds the raw default. For a list row that is a position,
                // which SetComboLists turns into the item: default "2" with the items A, B and C
                // becomes "C".
                m_fromDefault[row - 1] = true;
            }
        }
        project.Close();
        // A home offset the drive took and the project still owes shows whatever the record holds.
        if (const std::optional<HomingItem::OwedOffset> owed = owedOffsetFor(QStringLiteral("Pn81D")))
            if (const int row = rowOf(QStringLiteral("Pn81D")); row > 0)
                m_matrix.setCell(PC::Value, row, owed->shown);

        ReplaceNibbleLimits();
        // Needs the rows and digit rules complete. The choice lists are still unassigned at this
        // moment, so a stored list position is tested against 0 to 32767 and not against the
        // length of its list.
        setStoredValueFaults(storedFaults());
    } catch (const RuntimeError& e) {
        // One box for this read: a malformed row noted before the error is not named as well.
        m_malformed.clear();
        // Also silences SetComboLists, which the callers run next and which would otherwise show a
        // note of its own.
        m_malformedShown = true;
        showError(QStringLiteral("clsEditor.ReadToDB: "), e.description());
        return false;
    }
    showMalformed();
    return true;
}

EditorEntryRules clsPL2Editor::entryRules() const {
    // The rules point to the live matrix but copy the digit data, so they follow later cell edits
    // and miss a later ReadFromDB. They also capture this editor and must not outlive it.
    return EditorEntryRules(
        &m_matrix, EditorNibbleData{IsNibble(), NibbleID(), NibbleAllowed(), NibbleFixed()},
        [this](UnitKind kind) {
            switch (kind) {
            case UnitKind::Speed:
                return m_project.ConversionForSpeed();
            case UnitKind::Acceleration:
                return m_project.ConversionForAcceleration();
            case UnitKind::Distance:
                break;
            }
            return m_project.ConversionForDistance();
        },
        [this](qint32 counts, UnitKind kind) { return ConvertCountsToUnitsPublic(counts, kind); });
}

// Builds a fresh set of rules at each call; a pass over many rows should make one set and use the
// overload that takes it.
std::optional<StoredValueFault> clsPL2Editor::storedRowFault(int row, const QString& value,
                                                             const QString& controllerValue) const {
    return storedRowFault(row, value, controllerValue, entryRules());
}

// Tests the shown text and then the device value, and reports the first that breaks its rule.
// `row` indexes m_rows without a check, so the caller must keep it between 1 and the number of
// rows.
std::optional<StoredValueFault> clsPL2Editor::storedRowFault(int row, const QString& value,
                                                             const QString& controllerValue,
                                                             const EditorEntryRules& rules) const {
    const EditorRowInfo& info = m_rows.at(row - 1);
    const auto fault = [&](const char* field, const QString& text) {
        return StoredValueFault{QStringLiteral("tblParameters"), info.pn, QLatin1String(field), text,
                                cell(PC::Description, row)};
    };
    QString message;
    // An empty field is what a save writes for a value it could not convert; the download skips
    // such a row and the read shows the default.
    // A row with a choice list shows an item's text, which the window offers from its list and
    // does not check; the device gets the item's position.
    const bool listRow = info.listId != 0 || info.kind == EditorRowInfo::Kind::List;
    if (!value.isEmpty() && !listRow) {
        // The same string goes in as the entry and as the old value, so padding and upper-casing
        // change both and the fixed-digit test finds no difference. What remains is the test of
        // length, characters and digit counts.
        QString shown = value;
        bool ok = false;
        if (info.isHex())
            ok = rules.IsHexDataValid(row, shown, shown, message);
        else if (info.kind == EditorRowInfo::Kind::Unit)
            ok = rules.IsFloatDataValid(
                row, Utility::utility()->ChangeDataLocale(value, m_project.Resolution()), message);
        else
            ok = rules.IsLongDataValid(row, value, message);
        if (!ok)
            return fault("value", value);
    }
    if (!controllerValue.isEmpty()) {
        bool ok = false;
        // Stricter than the test of the shown text, which pads: "1A" passes there as 001A but
        // fails as a device value.
        if (info.isHex()) {
            static const QRegularExpression fourHexDigits(QStringLiteral("^[0-9A-Fa-f]{4}$"));
            ok = fourHexDigits.match(controllerValue).hasMatch();
        } else if (listRow) {
            // A list row's device value is a position: three items admit 0 to 2. While no items
            // are assigned, the bound is the largest qint16.
            ok = StoredValue::isWholeNumber(controllerValue, 0,
                                            info.items.isEmpty() ? 32767 : info.items.size() - 1);
        } else if (info.kind == EditorRowInfo::Kind::Unit) {
            // Only the 32-bit range is tested for a user-unit row; its limits were applied to the
            // shown value above.
            ok = StoredValue::isWholeNumber(controllerValue, std::numeric_limits<qint32>::min(),
                                            std::numeric_limits<qint32>::max());
        } else {
            ok = StoredValue::isWholeNumber(controllerValue, std::numeric_limits<qint32>::min(),
                                            std::numeric_limits<qint32>::max()) &&
                 rules.IsLongDataValid(row, controllerValue, message);
        }
        if (!ok)
            return fault("ControllerValue", controllerValue);
    }
    return std::nullopt;
}

std::optional<StoredValueFault> clsPL2Editor::StoredParameterFault(const QString& pn, const QString& value,
                                                                   const QString& controllerValue) const {
    const int row = rowOf(pn);
    // An id without a row is reported as having no fault.
    if (row < 1 || row > m_rows.size())
        return std::nullopt;
    return storedRowFault(row, value, controllerValue);
}

std::optional<UntakenValue> clsPL2Editor::OutOfRange(const QString& pn, const QString& value,
                                                     const QString& controllerValue) const {
    const int row = rowOf(pn);
    if (row < 1 || row > m_rows.size())
        return std::nullopt;
    return outOfRange(row, value, controllerValue, entryRules());
}

std::optional<UntakenValue> clsPL2Editor::outOfRange(int row, const QString& value,
                                                     const QString& controllerValue,
                                                     const EditorEntryRules& rules) const {
    const EditorRowInfo& info = m_rows.at(row - 1);
    // A stored empty value is one a save could not convert, and is skipped; read from the module,
    // an empty hexadecimal value would empty the project's, which no download sends again. Nor is
    // a reply of another length or with other characters a value of the row: its last four
    // characters would pass for one the module never held.
    const bool emptyHex = info.isHex() && value.trimmed().isEmpty();
    const bool malformedHex = info.isHex() && !emptyHex && !fourHexDigits(value);
    // The hexadecimal cases must be decided first, because storedRowFault passes over an empty
    // value without complaint.
    if (!emptyHex && !malformedHex && !storedRowFault(row, value, controllerValue, rules))
        return std::nullopt;
    // A list row shows an item's text, which says nothing of a position past the list.
    const bool listRow = info.listId != 0 || info.kind == EditorRowInfo::Kind::List;
    // A malformed reply carries no range text, as its form is at fault and not its size. The last
    // member, the value kept by the project, stays empty here and is filled in by Upload.
    UntakenValue refused{info.pn, cell(PC::Description, row), listRow ? controllerValue : value,
                         malformedHex ? QString() : rangeText(row, rules), QString()};
    // Tells whether a download would send this row at all; Upload marks the row only in that case.
    refused.marked = NotNonDownloadPns(info.pn);
    return refused;
}

// Words the range in the terms the user sees: a list of four items gives "0..3", a hex row its two
// limit cells, a user-unit row its limits converted from counts, and any other row the plain
// numbers.
QString clsPL2Editor::rangeText(int row, const EditorEntryRules& rules) const {
    const EditorRowInfo& info = m_rows.at(row - 1);
    const QString to = QStringLiteral("..");
    if (info.listId != 0 || info.kind == EditorRowInfo::Kind::List)
        return QStringLiteral("0") + to +
               QString::number(info.items.isEmpty() ? 32767 : info.items.size() - 1);
    if (info.isHex())
        return cell(PC::Min, row) + to + cell(PC::Max, row);
    if (info.kind == EditorRowInfo::Kind::Unit)
        return rules.GetUserUnitValue(row, PC::Min) + to + rules.GetUserUnitValue(row, PC::Max);
    return QString::number(info.min) + to + QString::number(info.max);
}

// Checks what the file holds and not the table, so edits that were not saved play no part. Rows
// without a record are passed over.
QList<StoredValueFault> clsPL2Editor::storedFaults() const {
    QList<StoredValueFault> faults;
    Database project = Database::open(SaveDBPath());
    Recordset values = project.OpenRecordset(QStringLiteral("tblParameters"));
    // The rules are made once for the pass: each holds a copy of every row's nibble rules.
    const EditorEntryRules rules = entryRules();
    for (int row = 1; row <= m_rowsInArray; ++row) {
        if (!findRecord(values, m_rows.at(row - 1).pn))
            continue;
        if (const std::optional<StoredValueFault> fault =
                storedRowFault(row, values.Fields(QStringLiteral("value")).toString(),
                               values.Fields(QStringLiteral("ControllerValue")).toString(), rules))
            faults << *fault;
    }
    return faults;
}

void clsPL2Editor::ReplaceNibbleLimits() {
    for (int row = 1; row <= m_rows.size(); ++row) {
        EditorRowInfo& info = m_rows[row - 1];
        if (!info.isHex())
            continue;
        // An unknown number gives -1, which becomes the first set, the same choice that
        // EditorEntryRules::ruleSetOf makes.
        info.ruleSet = qMax(0, int(m_nibbleId.indexOf(info.nibbleId)));
        if (info.ruleSet < m_nibbleAllowed.size()) {
            info.allowed = m_nibbleAllowed.at(info.ruleSet);
        } else {
            // Zero counts admit the digit 0 alone, so the maximum becomes 0000.
            info.allowed = {};
            noteMalformed(QStringLiteral("Parameter %1 is entered as hexadecimal digits, but the parameter "
                                         "database holds no digit rules.")
                              .arg(info.pn));
        }
        // Appends from digit 3 down to digit 0, which gives the text that GetMaximumHex builds
        // from the other end: counts {16, 10, 0, 2} again read 109F.
        QString max;
        for (int digit = 3; digit >= 0; --digit)
            max += info.allowed[digit] > 0 ? QString::number(info.allowed[digit] - 1, 16).toUpper()
                                           : QStringLiteral("0");
        m_matrix.setCell(PC::Max, row, max);
        // The minimum was read as a decimal number and is shown in hexadecimal from here on, so 16
        // becomes 0010.
        m_matrix.setCell(PC::Min, row, hexText(info.min));
    }
}

// Gives each row its list text and items. It has to run after every ReadFromDB, which makes the
// rows anew without items. List numbers count from 1, so number 1 is the first entry of
// `colComboList`.
void clsPL2Editor::SetComboLists(const QStringList& colComboList) {
    for (int row = 1; row <= m_rows.size() && row <= m_matrix.Rows(); ++row) {
        EditorRowInfo& info = m_rows[row - 1];
        if (info.listId == 0)
            continue;
        if (info.listId > colComboList.size()) {
            noteMalformed(QStringLiteral("Parameter %1 names choice list %2, which the parameter database "
                                         "does not hold; it is shown without a list.")
                              .arg(info.pn)
                              .arg(info.listId));
            continue;
        }
        m_matrix.setCell(PC::ListItem, row, colComboList.at(info.listId - 1));
        info.items = splitItems(colComboList.at(info.listId - 1));
        classify(info);
        // Replaces only an empty cell or a raw default. A stored text is kept, even when it is not
        // among the items.
        if (info.kind == EditorRowInfo::Kind::List &&
            (cell(PC::Value, row).isEmpty() || m_fromDefault.value(row - 1))) {
            m_matrix.setCell(PC::Value, row, GetSelectedComboListItem(qint16(row), info.defaultValue));
            // The cell now shows an item's text. With the flag left up, a later call would put the
            // default over whatever the user has chosen since.
            m_fromDefault[row - 1] = false;
        }
    }
    // Shows a note from this step only if the preceding read raised no box, since noteMalformed
    // keeps nothing after one was shown.
    showMalformed();
}

// Made from the rows on each call, so entry r - 1 stays in step with row r.
QVector<qint32> clsPL2Editor::IsNibble() const {
    QVector<qint32> out;
    out.reserve(m_rows.size());
    for (const EditorRowInfo& info : m_rows)
        out.append(info.nibbleId);
    return out;
}

QVector<qint32> clsPL2Editor::NibbleID() const {
    return m_nibbleId;
}

QVector<std::array<qint32, 4>> clsPL2Editor::NibbleAllowed() const {
    return m_nibbleAllowed;
}

QStringList clsPL2Editor::NibbleFixed() const {
    QStringList out;
    for (const EditorRowInfo& info : m_rows)
        out.append(info.fixedMask);
    return out;
}

// A row out of range gives a shared empty entry, so callers may pass 0 from rowOf. The reference
// reaches into m_rows and is void after the next ReadFromDB.
const EditorRowInfo& clsPL2Editor::RowInfo(int row) const {
    static const EditorRowInfo none;
    return row >= 1 && row <= m_rows.size() ? m_rows.at(row - 1) : none;
}

// An empty result can mean an unknown id as well as a row without a value.
QString clsPL2Editor::GetParameterValue(const QString& strPn) const {
    const int row = rowOf(strPn);
    return row > 0 ? cell(PC::Value, row) : QString();
}

// Compares the whole id with case and takes the first match. The result counts from 1, which
// leaves 0 to say that no row has the id.
int clsPL2Editor::rowOf(const QString& pn) const {
    for (int row = 1; row <= m_rowsInArray && row <= m_matrix.Rows(); ++row)
        if (m_matrix.cell(PC::Pn, row) == pn)
            return row;
    return 0;
}

// ---- conversion ----------------------------------------------------------------------------------

UnitConversion::UnitScale clsPL2Editor::scale() const {
    // Taken from the project at each use, so a change of its units applies to the next conversion
    // without further steps.
    return UnitConversion::UnitScale::of(m_project);
}

QString clsPL2Editor::ConvertCountsToUnitsPublic(qint32 lngFloat, UnitKind eUnits) const {
    return UnitConversion::countsToUnits(lngFloat, eUnits, scale());
}

// Turns the shown text into what the device gets: the position for a list row, counts for a
// user-unit row, the text itself for the rest. With the items A, B and C, "B" gives "1". It is
// more than a conversion, because it can open a message box, rewrite the Value cell and set the
// invalidated flag.
clsPL2Editor::DeviceValue clsPL2Editor::deviceValue(int row) {
    const EditorRowInfo& info = RowInfo(row);
    const QString selected = cell(PC::Value, row);
    switch (info.kind) {
    case EditorRowInfo::Kind::List: {
        const qsizetype position = info.items.indexOf(selected);
        // A text that is not among the items counts as the first one.
        return {QString::number(position < 0 ? 0 : position)};
    }
    case EditorRowInfo::Kind::Unit: {
        const UnitConversion::CountsResult counts =
            UnitConversion::unitsToCounts(selected, info.unitKind, scale());
        if (!counts.ok()) {
            // Never a device value: the row keeps its text and stays marked for download.
            overflowBox(info.pn);
            // The empty text ends up in ControllerValue, where Download takes it as a reason to
            // skip the row.
            return {QString(), true};
        }
        // The value was limited during the conversion, so the data no longer equals what the user
        // entered; the flag records that.
        if (counts.clamped())
            setInvalidated(true);
        // Writes back the text that belongs to the counts, so that the table and the device value
        // agree.
        m_matrix.setCell(PC::Value, row, counts.text);
        return {QString::number(counts.counts)};
    }
    case EditorRowInfo::Kind::Indexer:
    case EditorRowInfo::Kind::Amplifier:
        break;
    }
    return {selected};
}

// Shares the side effects of deviceValue: asking for the index can change the cell or raise the
// overflow box.
QString clsPL2Editor::GetSelectedComboListIndex(qint16 iIndex) {
    return deviceValue(iIndex).text;
}

// The way back from deviceValue, from a number to the shown text. With the items A, B and C, 1
// gives "B", 7 gives the last item "C" and -1 an empty text.
QString clsPL2Editor::GetSelectedComboListItem(qint16 iIndex, qint32 lSelected) const {
    const EditorRowInfo& info = RowInfo(iIndex);
    switch (info.kind) {
    case EditorRowInfo::Kind::List:
        if (lSelected < 0)
            return {};
        // last() needs a list that is not empty, which classify ensures by giving the List kind
        // only to rows with items.
        return lSelected < info.items.size() ? info.items.at(lSelected) : info.items.last();
    case EditorRowInfo::Kind::Unit:
        return ConvertCountsToUnitsPublic(lSelected, info.unitKind);
    case EditorRowInfo::Kind::Indexer:
    case EditorRowInfo::Kind::Amplifier:
        break;
    }
    return QString::number(lSelected);
}

QString clsPL2Editor::GetSelectedComboListItem(qint16 iIndex, const QString& strReply, bool* ok) const {
    const EditorRowInfo& info = RowInfo(iIndex);
    const QString reply = strReply.trimmed();
    if (ok)
        *ok = true;
    // A hexadecimal reply is shown as read: one that is not four digits is no value of the row,
    // and the upload names it (outOfRange).
    if (info.isHex())
        return reply;
    // Shown as received, without the number test that list, user-unit and amplifier rows go
    // through below.
    if (info.kind == EditorRowInfo::Kind::Indexer)
        return reply;
    // The number is the whole reply, as the module sends it.
    const std::optional<qint32> value = WholeNumber::decimal32(strReply);
    // The raw reply is still returned, so the caller must look at `ok` and not at the text to
    // notice a failure.
    if (!value) {
        if (ok)
            *ok = false;
        return reply;
    }
    return GetSelectedComboListItem(iIndex, *value);
}

// ---- saving ----------------------------------------------------------------------------------------

void clsPL2Editor::writeRecord(Recordset& rs, int row, bool markDirty) {
    // The device value first: a limited value rewrites the Value cell, and the stored value must
    // be the one the device gets.
    const DeviceValue device = deviceValue(row);
    const QString pn = cell(PC::Pn, row);
    if (findRecord(rs, pn)) {
        rs.Edit();
        rs.setField(QStringLiteral("value"), fieldText(cell(PC::Value, row)));
        rs.setField(QStringLiteral("ControllerValue"), fieldText(device.text));
        // The mark is only raised here. With `markDirty` false a record that was already marked
        // stays marked.
        if (markDirty || device.failed)
            rs.setField(QStringLiteral("Dirty"), QStringLiteral("1"));
        rs.Update();
    } else {
        // A new record is marked whatever `markDirty` says, since nothing in the file shows that
        // the module holds its value.
        rs.AddNew();
        rs.setField(QStringLiteral("pn"), fieldText(pn));
        rs.setField(QStringLiteral("value"), fieldText(cell(PC::Value, row)));
        rs.setField(QStringLiteral("ControllerValue"), fieldText(device.text));
        rs.setField(QStringLiteral("Dirty"), QStringLiteral("1"));
        rs.Update();
    }
}

bool clsPL2Editor::SaveToDB() {
    try {
        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        // One commit for the whole table instead of one a record.
        db.inTransaction([&] {
            for (int row = 1; row <= m_rowsInArray; ++row)
                writeRecord(rs, row, cell(PC::Dirty, row) == QLatin1String("1"));
        });
        db.Close();
    } catch (const RuntimeError& e) {
        showError(QStringLiteral("clsEditor.SaveToDB: "), e.description());
        return false;
    }
    // Reached only when the write went through, so a failed save leaves an owed offset and the
    // parameter groups untouched.
    homeOffsetWritten();
    UpdateIndexerBlockMatrices();
    return true;
}

void clsPL2Editor::homeOffsetWritten() {
    // The record now holds the offset the table shows: another than an owed one replaces it. The
    // write has already named a value with no counts; it replaces an owed one all the same.
    HomingItem* homing = m_project.Homing();
    const int row = rowOf(QStringLiteral("Pn81D"));
    if (!homing || row <= 0)
        return;
    const EditorRowInfo& info = RowInfo(row);
    if (info.kind != EditorRowInfo::Kind::Unit) {
        homing->HomeOffsetWritten(cell(PC::Value, row));
        return;
    }
    // Converts directly and not through deviceValue, which would raise the overflow box a second
    // time. A value without counts is passed on as an empty text.
    const UnitConversion::CountsResult counts =
        UnitConversion::unitsToCounts(cell(PC::Value, row), info.unitKind, scale());
    homing->HomeOffsetWritten(counts.ok() ? QString::number(counts.counts) : QString());
}

std::optional<HomingItem::OwedOffset> clsPL2Editor::owedOffsetFor(const QString& pn) const {
    const HomingItem* homing = m_project.Homing();
    // Pn81D is the one parameter that can be owed; each other id, and a project without a homing
    // item, gives no value.
    if (!homing || pn != QLatin1String("Pn81D"))
        return std::nullopt;
    return homing->OwedHomeOffset();
}

bool clsPL2Editor::ChangeResolution(qint16 intDigits) {
    // The window object exists between showings too, so it learns the new decimals even while it
    // is closed.
    if (m_window)
        m_window->setResolution(intDigits);
    try {
        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        for (int row = 1; row <= m_rowsInArray; ++row) {
            if (RowInfo(row).kind != EditorRowInfo::Kind::Unit)
                continue;
            // An empty cell stays empty and its Dirty cell is left alone.
            if (!cell(PC::Value, row).isEmpty()) {
                m_matrix.setCell(PC::Value, row,
                                 UnitConversion::withDecimals(cell(PC::Value, row), intDigits));
                m_matrix.setCell(PC::Dirty, row, QStringLiteral("1"));
            }
            // The record is rewritten with its device value and a mark, because fewer decimals can
            // change the number and so its counts. No record is added for a row that has none.
            if (findRecord(rs, RowInfo(row).pn))
                writeRecord(rs, row, true);
        }
        db.Close();
    } catch (const RuntimeError& e) {
        showError(QStringLiteral("clsPL2Editor.ChangeResolution: "), e.description());
        return false;
    }
    // Redrawn only while the session counts the editor as open.
    if (m_window && m_project.session().Opened(ChildKind::Editor))
        m_window->RefreshGrid();
    return true;
}

// Works out the device counts of the stored user-unit values again under the project's present
// scale. It starts from the file's values, so the user's numbers stay and the counts follow them.
// One box is raised for each value that cannot be converted, and the pass goes on with the next
// row.
bool clsPL2Editor::ConvertStoredValues() {
    bool changed = false;
    try {
        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        for (int row = 1; row <= m_rowsInArray; ++row) {
            const EditorRowInfo& info = RowInfo(row);
            if (info.kind != EditorRowInfo::Kind::Unit || !findRecord(rs, info.pn))
                continue;
            // The project's value, not an edit the window kept without applying it.
            const QString raw = rs.Fields(QStringLiteral("value")).toString();
            if (raw.isEmpty())
                continue;
            const UnitConversion::Recount value = UnitConversion::recount(raw, info.unitKind, scale());
            // A value that cannot be converted keeps its record; it was never sendable.
            if (!value.ok()) {
                overflowBox(info.pn);
                continue;
            }
            if (value.clamped())
                setInvalidated(true);
            // Where the recount brings no change against the stored counts, the record is neither
            // rewritten nor marked, and so causes no needless download.
            if (!value.changes(rs.Fields(QStringLiteral("ControllerValue")).toString()))
                continue;
            rs.Edit();
            rs.setField(QStringLiteral("value"), fieldText(value.value));
            rs.setField(QStringLiteral("ControllerValue"), fieldText(value.counts));
            rs.setField(QStringLiteral("Dirty"), QStringLiteral("1"));
            rs.Update();
            // The table's mark follows the record's even where the cell keeps an unapplied edit.
            m_matrix.setCell(PC::Dirty, row, QStringLiteral("1"));
            // An edit the window kept without applying it stays as typed.
            if (cell(PC::Value, row) == value.shown)
                m_matrix.setCell(PC::Value, row, value.value);
            changed = true;
        }
        db.Close();
    } catch (const RuntimeError& e) {
        showError(QStringLiteral("clsPL2Editor.ConvertStoredValues: "), e.description());
        return false;
    }
    // With no record changed, the project is not marked as needing a save.
    if (!changed)
        return true;
    setIsDirty(true);
    setNeedsSaving(true);
    if (m_window && m_project.session().Opened(ChildKind::Editor))
        m_window->RefreshGrid();
    return true;
}

bool clsPL2Editor::ResetDefaults(qint16 intDigits, float sngD_Length) {
    try {
        const bool rotary =
            m_project.MechanicalSystem() && m_project.MechanicalSystem()->SelectedSystem() == 3;
        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        // Only these two parameters are reset, since they alone depend on the length passed in.
        for (const char* pn : {"Pn81B", "Pn81C"}) {
            const int row = rowOf(QLatin1String(pn));
            if (row == 0)
                continue;
            // With a length of 360 and two decimals, Pn81B becomes 360 - 0.01 = 359.99 and Pn81C
            // becomes 0. These values are set even where the cell was empty.
            if (rotary) {
                // One revolution: up to the measure less one step at the resolution, down to 0.
                const QString value =
                    QLatin1String(pn) == QLatin1String("Pn81B")
                        ? UnitConversion::numberText(double(sngD_Length) - std::pow(10.0, -intDigits))
                        : QStringLiteral("0");
                m_matrix.setCell(PC::Value, row,
                                 Utility::utility()->ChangeIndividualResolution(value, intDigits));
            } else if (!cell(PC::Value, row).isEmpty()) {
                // The numeric default is in counts and needs converting, whereas the rotary values
                // above are in user units already.
                m_matrix.setCell(PC::Value, row,
                                 ConvertCountsToUnitsPublic(RowInfo(row).defaultValue, UnitKind::Distance));
            }
            if (findRecord(rs, QLatin1String(pn)))
                writeRecord(rs, row, true);
        }
        db.Close();
    } catch (const RuntimeError& e) {
        showError(QStringLiteral("clsEditor.ResetDefaults: "), e.description());
        return false;
    }
    if (m_window && m_project.session().Opened(ChildKind::Editor))
        m_window->RefreshGrid();
    return true;
}

// Lets the parameter groups update from the changed table in their fixed order. qobject_cast
// yields null for a missing child as well as for one that is no group, so both are passed over.
void clsPL2Editor::UpdateIndexerBlockMatrices() {
    for (ChildKind kind : ChildKinds::inOrder(&ChildKindRow::groupUpdateOrder))
        if (auto* group = qobject_cast<ParameterGroup*>(m_project.child(kind)))
            group->UpdateBlockMatrix();
}

// With `bState` false nothing is written and the result is true, although the window's uncommitted
// state has ended either way.
bool clsPL2Editor::CommitUploadedData(bool bState) {
    if (m_window)
        m_window->PostUploadCommitted();
    return !bState || commitUploaded([this] { return SaveToDB(); });
}

// Undoes an upload by reading the file again. The lists must be set after the read and before the
// window and the groups update, or list rows would have no items.
void clsPL2Editor::DiscardUploadedData() {
    setOutOfRangeValues({});
    ReadFromDB();
    QStringList lists;
    if (m_project.session().ComboList())
        lists = m_project.session().ComboList()->ComboList();
    SetComboLists(lists);
    if (m_window)
        m_window->PostUpload();
    UpdateIndexerBlockMatrices();
    // Comes last because PostUpload raises the window's uncommitted flag, and after discarding
    // there is nothing left to apply.
    if (m_window)
        m_window->PostUploadCommitted();
}

// Saves an upload except for the ids in `pnsKept`, where the project's value wins over the
// module's. If the file holds 100 and the module gave 120, the cell goes back to 100 and both the
// cell's row and its record are marked, so the next download sends 100.
bool clsPL2Editor::CommitUploadedDataKeeping(const QStringList& pnsKept) {
    if (m_window)
        m_window->PostUploadCommitted();
    bool marked = false;
    const bool written = commitUploaded([&] {
        try {
            Database db = Database::open(SaveDBPath());
            Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
            for (int row = 1; row <= m_rowsInArray; ++row) {
                const QString pn = cell(PC::Pn, row);
                if (!pnsKept.contains(pn)) {
                    writeRecord(rs, row, cell(PC::Dirty, row) == QLatin1String("1"));
                    continue;
                }
                // A home offset the drive took and the project still owes is what the project
                // keeps, whatever the record holds: it shows, marked while it is still to be sent.
                if (const std::optional<HomingItem::OwedOffset> owed = owedOffsetFor(pn)) {
                    m_matrix.setCell(PC::Value, row, owed->shown);
                    if (owed->toSend)
                        m_matrix.setCell(PC::Dirty, row, QStringLiteral("1"));
                    continue;
                }
                // The table shows what the project keeps; a row the project has no record of keeps
                // what was read and is still not written. A kept value the module does not hold
                // (it read another, or one the upload did not take) is marked for download.
                if (findRecord(rs, pn)) {
                    const QString kept = rs.text(QStringLiteral("value"));
                    // Worked out before the cell is overwritten below, as afterwards the module's
                    // value is gone. A mark set by Upload on a refused value counts as a
                    // difference as well.
                    const bool differs =
                        cell(PC::Value, row) != kept || cell(PC::Dirty, row) == QLatin1String("1");
                    m_matrix.setCell(PC::Value, row, kept);
                    m_matrix.setCell(PC::Dirty, row,
                                     differs ? QStringLiteral("1") : rs.text(QStringLiteral("Dirty")));
                    // An empty stored value is not marked, having nothing to send, and a record
                    // already marked needs no second write.
                    if (differs && !kept.isEmpty() &&
                        rs.text(QStringLiteral("Dirty")) != QLatin1String("1")) {
                        rs.Edit();
                        rs.setField(QStringLiteral("Dirty"), QStringLiteral("1"));
                        rs.Update();
                    }
                    marked = marked || (differs && !kept.isEmpty());
                }
            }
            db.Close();
        } catch (const RuntimeError& e) {
            showError(QStringLiteral("clsEditor.SaveToDB: "), e.description());
            return false;
        }
        return true;
    });
    if (!written)
        return false;
    // When Pn81D was kept, its record was not written, so an owed offset must stay owed.
    if (!pnsKept.contains(QStringLiteral("Pn81D")))
        homeOffsetWritten();
    if (marked)
        setIsDirty(true);
    if (m_window && m_project.session().Opened(ChildKind::Editor))
        m_window->RefreshGrid();
    UpdateIndexerBlockMatrices();
    return true;
}

bool clsPL2Editor::ModuleWasReset() {
    try {
        // The rows a download writes: a record with a device value, not a never-downloaded one.
        QList<int> rows;
        // The function passed in picks the records to mark and gathers their table rows on the
        // way, so that the shown marks can be set to match.
        const TableRecords::ResetMarks marks = TableRecords::markSendableRecords(
            SaveDBPath(), QStringLiteral("tblParameters"), QString(), [&](const Recordset& rs) {
                const QString pn = rs.Fields(QStringLiteral("pn")).toString();
                const int row = rowOf(pn);
                // The test on `rows` takes only the first record of an id that occurs twice, and
                // the one on ControllerValue leaves out records without a device value.
                if (row == 0 || rows.contains(row) || !NotNonDownloadPns(pn) ||
                    !TableRecords::holdsAll(rs, {QStringLiteral("ControllerValue")}))
                    return false;
                rows << row;
                return true;
            });
        // The shown marks follow the records, also when the file refused them.
        for (int row : std::as_const(rows))
            m_matrix.setCell(PC::Dirty, row, QStringLiteral("1"));
        marks.applyTo(*this);
        return true;
    } catch (const RuntimeError& e) {
        // The marks could not be written, so they are noted as still owed.
        TableRecords::resetMarksOwed(*this);
        showError(QStringLiteral("clsEditor.ModuleWasReset: "), e.description());
        return false;
    }
}

// ---- transfers -------------------------------------------------------------------------------------

bool clsPL2Editor::NotNonDownloadPns(const QString& strPn) {
    // Despite the double negative, true means that a download may send the parameter.
    static const QStringList neverDownloaded = {
        QStringLiteral("Pn207"), QStringLiteral("Pn50A"), QStringLiteral("Pn50B"), QStringLiteral("Pn50C"),
        QStringLiteral("Pn50D"), QStringLiteral("Pn50E"), QStringLiteral("Pn50F"), QStringLiteral("Pn510"),
        QStringLiteral("Pn511"), QStringLiteral("Pn512")};
    return !neverDownloaded.contains(strPn);
}

const QStringList& clsPL2Editor::UnchangeablePns() {
    // The ten ids that no download sends, together with Pn104 and Pn200. As
    // TakeDefaultsForUnchangeableValues also leaves out what is never sent, those two are the only
    // ones it can reset.
    static const QStringList pns = {
        QStringLiteral("Pn104"), QStringLiteral("Pn200"), QStringLiteral("Pn207"), QStringLiteral("Pn50A"),
        QStringLiteral("Pn50B"), QStringLiteral("Pn50C"), QStringLiteral("Pn50D"), QStringLiteral("Pn50E"),
        QStringLiteral("Pn50F"), QStringLiteral("Pn510"), QStringLiteral("Pn511"), QStringLiteral("Pn512")};
    return pns;
}

// Replaces faulty stored values that the user has no window to correct with their defaults. The
// defaults are tried in the table first, then the accepted ones are written in one transaction,
// and the return value lists them. Faults it does not cure stay in the stored list.
QList<DefaultTaken> clsPL2Editor::TakeDefaultsForUnchangeableValues() {
    QList<DefaultTaken> taken;
    QList<StoredValueFault> named;
    QList<int> rows;
    const EditorEntryRules rules = entryRules();
    for (const StoredValueFault& fault : StoredValueFaults()) {
        const int row = fault.table == QLatin1String("tblParameters") ? rowOf(fault.row) : 0;
        // A value the user can mend in a window, or one no download sends, stays as it is.
        if (row < 1 || row > m_rowsInArray || !UnchangeablePns().contains(fault.row) ||
            !NotNonDownloadPns(fault.row)) {
            named << fault;
            continue;
        }
        const EditorRowInfo& info = m_rows.at(row - 1);
        // A user-unit default is in counts and has to be shown in user units; other rows take the
        // text of the Default cell.
        const QString value = info.kind == EditorRowInfo::Kind::Unit
                                  ? ConvertCountsToUnitsPublic(info.defaultValue, info.unitKind)
                                  : cell(PC::Default, row);
        // Kept so that a default that fails its own check leaves no trace in the table.
        const QString before = cell(PC::Value, row);
        m_matrix.setCell(PC::Value, row, value);
        // May rewrite the cell, which is why the check below reads the cell again instead of using
        // `value`.
        const DeviceValue device = deviceValue(row);
        // A default that breaks the rule itself is no cure: the value stays named.
        if (device.failed || storedRowFault(row, cell(PC::Value, row), device.text, rules)) {
            m_matrix.setCell(PC::Value, row, before);
            named << fault;
            continue;
        }
        rows << row;
        taken << DefaultTaken{fault, cell(PC::Value, row)};
    }
    // Nothing was replaced, so the list of faults and the project's flags stay as they are.
    if (rows.isEmpty())
        return {};
    try {
        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        db.inTransaction([&] {
            for (int row : std::as_const(rows)) {
                m_matrix.setCell(PC::Dirty, row, QStringLiteral("1"));
                m_fromDefault[row - 1] = false;
                writeRecord(rs, row, true);
            }
        });
        db.Close();
    } catch (const RuntimeError& e) {
        // The working copy keeps the file's values, and so does the table; they stay named.
        showError(QStringLiteral("clsEditor.SaveToDB: "), e.description());
        // Takes back the defaults already placed in the table, which the file did not accept.
        ReadFromDB();
        return {};
    }
    setStoredValueFaults(named);
    setIsDirty(true);
    setNeedsSaving(true);
    if (m_window && m_project.session().Opened(ChildKind::Editor))
        m_window->RefreshGrid();
    UpdateIndexerBlockMatrices();
    return taken;
}

QString clsPL2Editor::GetCurrentPn000Value(const QString& strValue, const QString& axis) {
    // A stored value that lost its leading zeros still has its axis digit in the same place.
    const QString value = Utility::utility()->PadHEX(strValue);
    // Replaces the second digit from the left: a stored "10" is padded to "0010", and axis "1"
    // gives "0110". The axis must be a single character for the result to keep four digits.
    return value.left(1) + axis + value.right(2);
}

namespace {

// On older module firmware, Download only counts these two and Upload skips them.
bool isNewFirmwareOnly(const QString& pn) {
    return pn == QLatin1String("Pn833") || pn == QLatin1String("Pn834");
}

/// The firmware question of a transfer, asked once: true when the module holds Pn833 and Pn834.
bool firmwareHasNewParameters(clsPL2Pelta2* pelta2) {
    // No device object gives the answer of older firmware, so both parameters are held back.
    return pelta2 && pelta2->IsOptionVersionNewOnLink();
}

} // namespace

// Sends the marked records or, with `blnOverRide`, each record that may be sent, and lowers the
// marks of what went out. What goes to the module comes from the file's ControllerValue and not
// from the table, so the table must be saved first. An ordinary error is shown here and gives
// false; a refused stored value is passed on to the caller.
bool clsPL2Editor::Download(bool blnOverRide) {
    try {
        const bool newFirmware = firmwareHasNewParameters(m_project.session().Pelta2());
        m_heldBack.clear();
        qint16 intCount = 0;
        if (blnOverRide) {
            for (int row = 1; row <= m_rowsInArray; ++row)
                m_matrix.setCell(PC::Dirty, row,
                                 NotNonDownloadPns(cell(PC::Pn, row)) ? QStringLiteral("1")
                                                                      : QStringLiteral("0"));
            // The progress total covers each row of the table, including those that the plan below
            // skips.
            intCount = m_rowsInArray;
        } else {
            intCount = GetNumberOfNewRows();
        }

        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        clsPL2Pelta2* pelta2 = m_project.session().Pelta2();
        const QString axis = m_project.session().Link().Axis;

        RowTransfer transfer(*this, RowTransfer::Download, intCount);
        if (blnOverRide)
            transfer.setRowNumbering(RowTransfer::RowNumbering::BeforeStopTest);
        transfer.setRowName([this](int row) { return cell(PC::Pn, row); });
        // Shared by two of the functions below: the sending one fills it for the row in hand, and
        // the marking one hands it to the batch afterwards.
        RowTransfer::Sent sending;
        MarkBatch marks(SaveDBPath(), QStringLiteral("tblParameters"), {QStringLiteral("ControllerValue")});
        transfer.setMarks(
            marks, [&](int) { return sending; },
            [&](int row) { m_matrix.setCell(PC::Dirty, row, QStringLiteral("0")); });
        const bool sent = transfer.run(
            m_rowsInArray,
            [&](int row) {
                const QString pn = cell(PC::Pn, row);
                if (!NotNonDownloadPns(pn))
                    return RowTransfer::Row::skip();
                // Reported in the progress whatever its flag, so the user sees that the module
                // could not take it; a row that was to go is named at the end.
                if (isNewFirmwareOnly(pn) && !newFirmware) {
                    // In a download of marked rows only, a held-back id is named just when its
                    // record was waiting to go.
                    if (blnOverRide || (findRecord(rs, pn) &&
                                        rs.Fields(QStringLiteral("Dirty")).toString() == QLatin1String("1")))
                        m_heldBack << pn;
                    return RowTransfer::Row::countOnly();
                }
                if (!findRecord(rs, pn))
                    return RowTransfer::Row::skip();
                if (!blnOverRide && rs.Fields(QStringLiteral("Dirty")).toString() != QLatin1String("1"))
                    return RowTransfer::Row::skip();
                // A row without a device value (a value that could not be converted when it was
                // saved) is never sent as an empty write; it stays marked.
                if (rs.Fields(QStringLiteral("ControllerValue")).toString().isEmpty())
                    return RowTransfer::Row::skip();
                return blnOverRide ? RowTransfer::Row::sendUncounted() : RowTransfer::Row::send();
            },
            [&](int row) {
                const QString pn = cell(PC::Pn, row);
                // The progress handler ran since the plan found the record: find it again.
                if (!findRecord(rs, pn))
                    throw RuntimeError(3021, QStringLiteral("clsEditor"),
                                       QStringLiteral("No current record for %1.").arg(pn));
                QString value = rs.Fields(QStringLiteral("ControllerValue")).toString();
                // Checks the pair as the file holds it, before an owed offset or the axis digit
                // changes the value. A fault raises StoredValue::Refused, which the catch below
                // lets through.
                StoredValue::refuseToSend(
                    storedRowFault(row, rs.Fields(QStringLiteral("value")).toString(), value));
                // An owed home offset goes in place of what its record holds.
                const std::optional<HomingItem::OwedOffset> owed = owedOffsetFor(pn);
                if (owed)
                    value = QString::number(owed->counts);
                // Taken before the axis digit goes in, so the entry for marking carries the
                // project's value and not the form made for one axis.
                sending = {rs.recordId(), {value}};
                if (pn == QLatin1String("Pn000"))
                    value = GetCurrentPn000Value(value, axis);
                if (pn == QLatin1String("Pn801")) {
                    // The signal needs a number and goes out before the parameter itself is sent,
                    // so an unreadable text stops the transfer first.
                    const std::optional<qint32> baudIndex = WholeNumber::decimal32(value);
                    if (!baudIndex)
                        throw RuntimeError(13, QStringLiteral("clsEditor"),
                                           QStringLiteral("Type mismatch (Pn801 holds \"%1\")").arg(value));
                    emit EditorDownloadPn801(*baudIndex);
                }
                // The value outlives a crash before the next Save: the next open takes it again.
                const ResultCode rc = m_project.SendNotedValue(pn, value, [&] {
                    // The device takes the id without its prefix: "Pn81D" is sent as "81D".
                    // Without a device object the row fails as on a closed port.
                    return pelta2 ? pelta2->SetParameter(pn.right(3), value) : Result::PortNotOpened;
                });
                // An owed offset counts as sent only after the module has accepted it; after a
                // failure it remains owed.
                if (rc == Result::Success && owed)
                    if (HomingItem* homing = m_project.Homing())
                        homing->HomeOffsetSent(owed->counts);
                return rc;
            });
        rs.Close();
        db.Close();
        return sent;
    } catch (const StoredValue::Refused&) {
        // The caller composes the stop box: it knows what went before this data set.
        throw;
    } catch (const RuntimeError& e) {
        showError(QStringLiteral("clsEditor.Download: "), e.description());
    }
    return false;
}

// Counts the marks in the file, which also decide what goes out, and not those of the table. It
// catches nothing itself, so a database error reaches Download's catch.
qint16 clsPL2Editor::GetNumberOfNewRows() {
    Database db = Database::open(SaveDBPath());
    Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
    qint16 count = 0;
    for (int row = 1; row <= m_rowsInArray; ++row)
        if (findRecord(rs, cell(PC::Pn, row)) &&
            rs.Fields(QStringLiteral("Dirty")).toString() == QLatin1String("1"))
            ++count;
    db.Close();
    return count;
}

// Reads each parameter from the module into the table and writes nothing to the file. Values the
// row cannot take are collected, and the project's own value stays in their place. The list of
// them is published only when all rows are through, together with the refresh of window and
// groups.
bool clsPL2Editor::Upload() {
    const bool newFirmware = firmwareHasNewParameters(m_project.session().Pelta2());
    clsPL2Pelta2* pelta2 = m_project.session().Pelta2();
    setOutOfRangeValues({});
    QList<UntakenValue> outOfRangeRead;
    const EditorEntryRules rules = entryRules();

    RowTransfer transfer(*this, RowTransfer::Upload, m_rowsInArray);
    transfer.setRowNumbering(RowTransfer::RowNumbering::AfterStopTest);
    // A stopped or failed upload leaves the table as it was, not half the device's values.
    transfer.setRestoreOnFailure(&m_matrix);
    transfer.setBeforeComplete([this, &outOfRangeRead] {
        setOutOfRangeValues(outOfRangeRead);
        if (m_window)
            m_window->PostUpload();
        UpdateIndexerBlockMatrices();
        return RowTransfer::Finish::Complete;
    });
    return transfer.run(
        m_rowsInArray,
        [&](int row) {
            // Rows the firmware lacks keep their value and flag.
            if (isNewFirmwareOnly(cell(PC::Pn, row)) && !newFirmware)
                return RowTransfer::Row::skip().yielding();
            return RowTransfer::Row::sendUncounted();
        },
        [&](int row) {
            const QString pn = cell(PC::Pn, row);
            QString reply;
            const ResultCode rc = pelta2 ? pelta2->GetParameter(pn.right(3), reply) : Result::PortNotOpened;
            if (rc != Result::Success)
                return rc;
            bool ok = false;
            const QString shown = GetSelectedComboListItem(qint16(row), reply, &ok);
            // A reply that should be a number and is not ends the upload as a failure, unlike a
            // number out of range, which is merely collected.
            if (!ok) {
                qCWarning(lcTransfer) << "Upload:" << pn << "replied" << reply << "where a number belongs";
                return Result::ValueNotFound;
            }
            // The device value as the project would keep it: a list row's position and a user-unit
            // row's counts are the number read, any other row's is its shown text.
            const EditorRowInfo& info = RowInfo(row);
            // For a list row with the items A, B and C, reply "1" shows "B" and has the device
            // value "1". For a user-unit row the reply is the counts while `shown` is their
            // converted text.
            const QString device =
                info.kind == EditorRowInfo::Kind::List || info.kind == EditorRowInfo::Kind::Unit
                    ? QString::number(reply.trimmed().toInt())
                    : shown;
            if (std::optional<UntakenValue> refused = outOfRange(row, shown, device, rules)) {
                // The project's value stays, to be sent: the module holds another.
                refused->kept = cell(PC::Value, row);
                outOfRangeRead << *refused;
                // Marked so that the next download restores the project's value in the module,
                // provided the row is one that a download sends.
                if (refused->marked)
                    m_matrix.setCell(PC::Dirty, row, QStringLiteral("1"));
                // Still success, so the transfer goes on with the next row.
                return rc;
            }
            m_matrix.setCell(PC::Value, row, shown);
            // The table now holds what the module holds, so there is nothing to send for this row.
            m_matrix.setCell(PC::Dirty, row, QStringLiteral("0"));
            return rc;
        });
}

// ---- window ------------------------------------------------------------------------------------------

bool clsPL2Editor::Show_() {
    return m_window.show([](EditorWindow& window) { return window.ShowModal(); });
}

void clsPL2Editor::Unload_() {
    m_window.unload();
}

void clsPL2Editor::BringToFront() {
    m_window.bringToFront();
}

void clsPL2Editor::frm_PropertiesChangeAccepted() {
    // The save is handed over as a function for takeWindowChanges to run when it takes the edits.
    ErrorReporter::guarded(QStringLiteral("clsPL2Editor.frm_PropertiesChangeAccepted"),
                           [this] { takeWindowChanges([this] { return SaveToDB(); }); });
}

void clsPL2Editor::frm_PropertiesChangeCanceled() {
    ErrorReporter::guarded(QStringLiteral("clsPL2Editor.frm_PropertiesChangeCanceled"), [this] {
        // Reading the file again drops the edits. It also makes the rows anew without items, so
        // the choice lists must be set once more.
        ReadFromDB();
        QStringList lists;
        if (m_project.session().ComboList())
            lists = m_project.session().ComboList()->ComboList();
        SetComboLists(lists);
    });
}

void clsPL2Editor::frm_PropertiesClosed() {
    raiseClosed();
}
