// What the project owes its file: the marks of factory resets and the values the drive took while
// the project was open, noted beside the working copy before each command goes (so that an open
// after a crash takes them again), and written into the working copy, or into a file Save As
// writes, once it takes them.

#include "device/clsPL2Pelta2.h"
#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "platform/Logging.h"
#include "platform/MessageBox.h"
#include "project/DriveNotes.h"
#include "project/ResetJournal.h"
#include "project/clsPL2Project.h"
#include "shared/Columns.h"
#include "shared/WholeNumber.h"

#include <QFileInfo>
#include <QtGlobal>
#include <array>

namespace {
// Visits the children in flagOrder. The cast gives null for a missing child and for one that is no
// ProjectItem, and both are skipped.
template <class F> void forEachDataChild(const clsPL2Project& p, F f) {
    for (ChildKind kind : ChildKinds::inOrder(&ChildKindRow::flagOrder))
        if (auto* item = qobject_cast<ProjectItem*>(p.child(kind)))
            f(item);
}

/// "the marks of ..., the home offset ..." as one sentence: what could not be written.
QString couldNotBeWritten(const QStringList& what) {
    QString text = what.join(QStringLiteral(" and "));
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text + QStringLiteral(" could not be written.");
}

const QString kResetMarks = QStringLiteral("the marks of what the factory reset cleared");
const QString kHomeOffset = QStringLiteral("Pn81D");
const QString kInertiaRatio = QStringLiteral("Pn103");
} // namespace

bool clsPL2Project::ModuleWasReset(std::int32_t code) {
    // A project never opened holds no data to send back.
    if (m_projectDatabasePath.isEmpty())
        return true;
    // Each item shows its own failure; the others are marked all the same.
    bool recorded = true;
    for (ChildKind kind : ChildKinds::inOrder(&ChildKindRow::flagOrder))
        if (auto* item = qobject_cast<ProjectItem*>(child(kind));
            item && ChildKinds::row(kind).moduleReset == code) {
            // The call stands left of && so that it runs even after an earlier item failed; the
            // other way round, the first failure would leave the later items unmarked.
            recorded = item->ModuleWasReset() && recorded;
            mergeFlags(item);
        }
    return recorded;
}

// Tries again to write into the working copy what the items still owe: first an item's reset
// marks, then its values. An empty text means nothing is left unwritten. recordOwedIn does the
// same for another file.
QString clsPL2Project::recordOwed() {
    QStringList unwritten;
    forEachDataChild(*this, [&unwritten](ProjectItem* item) {
        // The contains test comes last: a second item whose marks fail must still get its
        // ModuleWasReset call, though the phrase is listed once for all of them.
        if (item->ResetMarksOwed() && !item->ModuleWasReset() && !unwritten.contains(kResetMarks))
            unwritten << kResetMarks;
        if (item->OwesValues() && !item->WriteOwedValues(true))
            unwritten << item->OwedValuesName();
    });
    return unwritten.isEmpty() ? QString() : couldNotBeWritten(unwritten);
}

bool clsPL2Project::owesTheWorkingCopy() const {
    bool owed = false;
    forEachDataChild(
        *this, [&owed](ProjectItem* item) { owed = owed || item->ResetMarksOwed() || item->OwesValues(); });
    return owed;
}

// Writes what is owed into `file` by pointing the whole project at it for a moment. Afterwards the
// paths lead to the working copy again and the marks are owed as before, so recordOwed still has
// them to write.
QString clsPL2Project::recordOwedIn(const QString& file) {
    // The children write where their paths lead: to `file` for as long as this takes.
    QList<ProjectItem*> owing;
    QList<ProjectItem*> owingValues;
    // The lists are taken before the first write, since a write may change what an item reports as
    // owed. The first list also serves at the end, to set the marks owed again.
    forEachDataChild(*this, [&owing, &owingValues](ProjectItem* item) {
        if (item->ResetMarksOwed())
            owing << item;
        if (item->OwesValues())
            owingValues << item;
    });
    const QString workingCopy = m_projectDatabasePath;
    // The member and the children's paths change together. The catch block puts both back, or an
    // exception would leave the project working on `file` from then on.
    m_projectDatabasePath = file;
    SetDatabasePaths();
    QStringList unwritten;
    try {
        for (ProjectItem* item : std::as_const(owing))
            if (!item->ModuleWasReset() && !unwritten.contains(kResetMarks))
                unwritten << kResetMarks;
        for (ProjectItem* item : std::as_const(owingValues))
            if (!item->WriteOwedValues(false))
                unwritten << item->OwedValuesName();
    } catch (...) {
        m_projectDatabasePath = workingCopy;
        SetDatabasePaths();
        throw;
    }
    m_projectDatabasePath = workingCopy;
    SetDatabasePaths();
    // The working copy has not taken them.
    for (ProjectItem* item : std::as_const(owing))
        item->setResetMarksOwed(true);
    return unwritten.isEmpty() ? QString() : couldNotBeWritten(unwritten);
}

// ---- the notes beside the working copy -----------------------------------------------------------

bool clsPL2Project::NoteResets(const QList<std::int32_t>& codes, QList<std::int32_t>& added, QString& error) {
    if (m_projectDatabasePath.isEmpty())
        return true;
    // What was noted before is read first, so that `added` names only codes this call brought in.
    // With A noted and A and B asked for, `added` gets B; taking `added` back through ForgetResets
    // then leaves A, which an earlier reset still needs.
    const QList<int> before = ResetJournal::noted(m_projectDatabasePath);
    for (std::int32_t code : codes) {
        if (!ResetJournal::note(m_projectDatabasePath, code, &error)) {
            // None of them is sent.
            ForgetResets(added);
            added.clear();
            return false;
        }
        if (!before.contains(code) && !added.contains(code))
            added << code;
    }
    return true;
}

void clsPL2Project::ForgetResets(const QList<std::int32_t>& codes) {
    if (m_projectDatabasePath.isEmpty() || codes.isEmpty())
        return;
    QList<int> kept = ResetJournal::noted(m_projectDatabasePath);
    for (std::int32_t code : codes)
        kept.removeAll(code);
    ResetJournal::keepOnly(m_projectDatabasePath, kept);
}

// Notes `counts` for `pn` and remembers what the note said before, so that UnnoteDriveValue can go
// back. Counts left out stand for a value the drive stored but the project does not know; for
// Pn103, takeNotedValues then asks for an upload.
bool clsPL2Project::NoteDriveValue(const QString& pn, std::optional<qint32> counts, QString& error) {
    if (m_projectDatabasePath.isEmpty())
        return true;
    std::optional<DriveNotes::Value> before;
    if (!DriveNotes::note(m_projectDatabasePath, {pn, counts}, &before, &error))
        return false;
    // One step is remembered for each parameter: after notes of 10 and then 20, UnnoteDriveValue
    // goes back to 10, not to what stood before 10. A refused note returns above and leaves the
    // memory as it was.
    m_valueNotedBefore.insert(pn, before);
    return true;
}

// Notes the value, calls `send`, and takes the note back if the drive did not change. Noting first
// covers a crash between the two: the note may then name a value the drive did not get, but one it
// took is not lost.
ResultCode clsPL2Project::SendNotedValue(const QString& pn, const QString& deviceValue,
                                         const std::function<ResultCode()>& send) {
    if (m_projectDatabasePath.isEmpty() || !DriveNotes::notedParameters().contains(pn))
        return send();
    const std::optional<qint32> counts = WholeNumber::decimal32(deviceValue);
    QString error;
    std::optional<DriveNotes::Value> before;
    if (!counts)
        error = QStringLiteral("\"") + deviceValue + QStringLiteral("\" is no whole number");
    else if (DriveNotes::note(m_projectDatabasePath, {pn, counts}, &before, &error)) {
        // The path is copied so that the restore reaches the note written above, even if `send`
        // changes the project's path.
        const QString noted = m_projectDatabasePath;
        ResultCode rc = Result::PortNotOpened;
        try {
            rc = send();
        } catch (...) {
            DriveNotes::restore(noted, pn, before);
            throw;
        }
        // The drive holds what it held: the note must not say it took the value.
        if (Result::leftDeviceAsItWas(rc))
            DriveNotes::restore(noted, pn, before);
        return rc;
    }
    throw RuntimeError(75, QStringLiteral("clsPL2Project"),
                       pn + QStringLiteral(" was not sent: project ") + Title() +
                           QStringLiteral(" could not note it before it is sent.\r") + error);
}

// Undoes the last NoteDriveValue of `pn`. take() also removes the remembered entry, so a second
// call does nothing instead of restoring a stale value.
void clsPL2Project::UnnoteDriveValue(const QString& pn) {
    if (m_projectDatabasePath.isEmpty() || !m_valueNotedBefore.contains(pn))
        return;
    DriveNotes::restore(m_projectDatabasePath, pn, m_valueNotedBefore.take(pn));
}

namespace {
/// Each note beside a working copy, by the path it has beside `workingCopy`.
const std::array<QString (*)(const QString&), 2> kNotes = {&ResetJournal::path, &DriveNotes::path};
} // namespace

void clsPL2Project::moveNotes(const QString& from, const QString& to) {
    for (const auto path : kNotes) {
        QString error;
        if (QFileInfo::exists(path(from)) && !DriveNotes::moveFile(path(from), path(to), &error))
            qCWarning(lcDatabase) << "the note" << path(from) << "could not be moved to" << path(to) << error;
    }
}

// Unlike moveNotes, this leaves alone a note that already stands beside `workingCopy`; the former
// one then stays where it is.
void clsPL2Project::takeNotesOf(const QString& former, const QString& workingCopy) {
    for (const auto path : kNotes) {
        QString error;
        if (QFileInfo::exists(path(former)) && !QFileInfo::exists(path(workingCopy)) &&
            !DriveNotes::moveFile(path(former), path(workingCopy), &error))
            qCWarning(lcDatabase) << "the note" << path(former) << "could not be taken:" << error;
    }
}

// The remembered values go with the files; otherwise a later UnnoteDriveValue could write an old
// value into a note that was just removed.
void clsPL2Project::forgetNotes() {
    ResetJournal::remove(m_projectDatabasePath);
    DriveNotes::remove(m_projectDatabasePath);
    m_valueNotedBefore.clear();
}

namespace {
/// The device range of parameter `pn` as its definition gives it; none when it gives none.
std::optional<std::pair<qint64, qint64>> rangeOf(const clsPL2Project& project, const QString& pn) {
    // No range means no check: takeNotes accepts the value when the editor is missing, the
    // parameter has no row, or a limit is no whole number.
    const ProjectItem* editor = project.Editor();
    if (!editor)
        return std::nullopt;
    const BlockMatrix table = editor->GetBlockMatrix();
    for (int row = 1; row <= table.Rows(); ++row) {
        if (table.value(ParameterColumn::Pn, row) != pn)
            continue;
        const std::optional<qint32> min = WholeNumber::decimal32(table.value(ParameterColumn::Min, row));
        const std::optional<qint32> max = WholeNumber::decimal32(table.value(ParameterColumn::Max, row));
        if (!min || !max)
            return std::nullopt;
        return std::make_pair(qint64(*min), qint64(*max));
    }
    return std::nullopt;
}

/// The device value the record of `pn` in the working copy `file` holds; empty without one.
QString recordedValue(const QString& file, const QString& pn) {
    // A file that cannot be opened or read counts as holding no value. The empty text never equals
    // a number's text, so takeNotes keeps the noted value instead of dropping it as already
    // recorded.
    try {
        Database db = Database::open(file);
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        QString value;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            if (rs.text(QStringLiteral("pn")) == pn) {
                value = rs.text(QStringLiteral("ControllerValue"));
                break;
            }
        db.Close();
        return value;
    } catch (const RuntimeError&) {
        return QString();
    }
}
} // namespace

// Reads both notes, sorts out values that are out of range or already in the file, tells the user
// of damage, and marks the rest on the items. The editor must have its parameter table by then, or
// the range check lets every value through.
void clsPL2Project::takeNotes() {
    const DriveNotes::Read<int> resets = ResetJournal::read(m_projectDatabasePath);
    DriveNotes::Read<DriveNotes::Value> values = DriveNotes::noted(m_projectDatabasePath);
    // A value its parameter cannot hold was never sent by this program: the note is damaged.
    QStringList outOfRange;
    QList<DriveNotes::Value> kept;
    bool held = false;
    // Each value ends in one of three ways. With a range of 0 to 100, 150 is reported as outside;
    // 50 is dropped if the file already records "50", and kept otherwise. A value without counts
    // passes both tests and is kept.
    for (const DriveNotes::Value& value : std::as_const(values.items)) {
        const std::optional<std::pair<qint64, qint64>> range = rangeOf(*this, value.pn);
        if (value.counts && range && (*value.counts < range->first || *value.counts > range->second)) {
            outOfRange << value.pn + QStringLiteral(" = ") + QString::number(*value.counts) +
                              QStringLiteral(" is outside what the parameter can hold (") +
                              QString::number(range->first) + QStringLiteral(" to ") +
                              QString::number(range->second) + QStringLiteral(").");
            continue;
        }
        // The file holds what was sent: there is nothing to take.
        if (value.counts &&
            recordedValue(m_projectDatabasePath, value.pn) == QString::number(*value.counts)) {
            // The comparison is between texts, so a record written as "050" would not match 50 and
            // the value would be taken again.
            held = true;
            continue;
        }
        kept << value;
    }
    values.damaged = values.damaged || !outOfRange.isEmpty();
    values.items = kept;
    // A note that means something in part is named; what it cannot mean changes nothing.
    if (resets.damaged)
        MsgBox(QStringLiteral("The note of the factory resets sent while project ") + Title() +
                   QStringLiteral(" was open is damaged: ") + ResetJournal::path(m_projectDatabasePath) +
                   QStringLiteral("\rWhat in it names no reset was ignored."),
               vb::vbOKOnly | vb::vbExclamation);
    if (values.damaged)
        MsgBox(QStringLiteral("The note of the values the drive took while project ") + Title() +
                   QStringLiteral(" was open is damaged: ") + DriveNotes::path(m_projectDatabasePath) +
                   (outOfRange.isEmpty() ? QString()
                                         : QStringLiteral("\r") + outOfRange.join(QStringLiteral("\r"))) +
                   QStringLiteral("\rWhat in it names no value was ignored."),
               vb::vbOKOnly | vb::vbExclamation);
    // Named once: the note keeps only what it means.
    if (resets.damaged)
        ResetJournal::rewrite(m_projectDatabasePath, resets.items);
    // Values already held force a rewrite too, so that the note no longer lists them. What is
    // about to be taken stays in it, in case the program ends again before a save.
    if (values.damaged || held)
        DriveNotes::rewrite(m_projectDatabasePath, values.items);
    takeNotedResets(resets.items);
    takeNotedValues(values.items);
}

void clsPL2Project::takeNotedResets(const QList<int>& codes) {
    if (codes.isEmpty())
        return;
    QStringList names;
    for (int code : codes) {
        ModuleWasReset(code);
        names << clsPL2Pelta2::GetResetType(static_cast<qint16>(code));
    }
    MsgBox(QStringLiteral("The controller was reset to factory defaults while project ") + Title() +
               QStringLiteral(" was open, and the project was not saved after it: ") +
               names.join(QStringLiteral(", ")) +
               QStringLiteral(".\rDownload New sends what the reset "
                              "cleared."),
           vb::vbOKOnly | vb::vbExclamation);
}

// Puts noted values into the items that own them and gathers one message for all. A value with
// counts whose item the project does not have adds nothing to it.
void clsPL2Project::takeNotedValues(const QList<DriveNotes::Value>& values) {
    QStringList taken;
    QString lines;
    for (const DriveNotes::Value& value : values) {
        if (value.pn == kHomeOffset && value.counts && Homing()) {
            HomingItem& homing = *Homing();
            QString error;
            // Recorded, or owed while the working copy refuses it: either way the project holds it.
            const bool recorded = homing.TakeHomeOffset(*value.counts, QString(), error);
            mergeFlags<ProjectItem>(&homing);
            taken << value.pn + QStringLiteral(" = ") + homing.GetHomingOffset();
            if (!recorded)
                lines += QStringLiteral("\rThe project could not record ") + value.pn + QStringLiteral(": ") +
                         error + QStringLiteral("; save the project once it can be written.");
        } else if (value.pn == kInertiaRatio && value.counts && Tuning()) {
            TuningItem& tuning = *Tuning();
            if (tuning.CommitDeviceValue(value.pn, QString::number(*value.counts), false))
                taken << value.pn + QStringLiteral(" = ") + QString::number(*value.counts);
            mergeFlags<ProjectItem>(&tuning);
        } else if (value.pn == kInertiaRatio && !value.counts) {
            // The note says that the drive stored a ratio but not which one, so there is nothing
            // to put into the project until an upload reads it.
            lines += QStringLiteral("\rThe drive stored an Inertia Ratio the project did not read back.\r"
                                    "Upload Gain Tuning before downloading.");
        }
    }
    if (taken.isEmpty() && lines.isEmpty())
        return;
    QString text = QStringLiteral("The drive took values while project ") + Title() +
                   QStringLiteral(" was open, and the project was not saved after it");
    if (!taken.isEmpty())
        text += QStringLiteral(": ") + taken.join(QStringLiteral(", ")) +
                QStringLiteral(".\rThe project holds them now, marked for download.");
    else
        text += QLatin1Char('.');
    MsgBox(text + lines, vb::vbOKOnly | vb::vbExclamation);
}

// Drops a code once no item it cleared is dirty or still owes marks. Where two items share a code
// and only one is settled, the other keeps the code noted.
void clsPL2Project::settleNotedResets() {
    const QList<int> codes = ResetJournal::noted(m_projectDatabasePath);
    QList<int> open;
    for (int code : codes)
        for (ChildKind kind : ChildKinds::inOrder(&ChildKindRow::flagOrder))
            if (auto* item = qobject_cast<ProjectItem*>(child(kind));
                item && ChildKinds::row(kind).moduleReset == code &&
                (item->IsDirty() || item->ResetMarksOwed()) && !open.contains(code))
                open << code;
    ResetJournal::keepOnly(m_projectDatabasePath, open);
}
