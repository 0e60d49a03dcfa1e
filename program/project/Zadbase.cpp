/*
 * Gives the program a private, writable copy of the installed parameter database, to which one
 * table is added with the parameters that fit a motor capacity. The calls run in the order copy,
 * open, create, close, remove. The pointer m_db holds that order: while it is set the copy is
 * open, so copying and removing are refused, and while it is empty creating and closing are
 * refused. Closing leaves the file and its new table on disk until ZadbRemove deletes them.
 * Failures come back as Status numbers, which runtimeErrorText puts into words.
 */
#include "project/Zadbase.h"

#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "platform/Logging.h"
#include "project/VexInfoLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <signal.h>

namespace {
// Not owned: an installed library must outlive its use here and in any object that keeps the
// reference zadbase() returned.
ZadbLibrary* g_override = nullptr;

QString dataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

/// Each running copy keeps its working copy in a folder named by its process id, so a second copy
/// of the program never replaces or deletes the first one's.
QString processFolder(qint64 pid) {
    return QDir(dataFolder()).filePath(QString::number(pid));
}

// Signal 0 delivers nothing and only tests whether the process exists. EPERM means that it exists
// but belongs to another user, so it counts as running and its folder stays.
bool processRunning(qint64 pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

/// Folders left by copies that ended without removing their working copy (a crash, a kill).
void removeFoldersOfEndedCopies() {
    const QDir data(dataFolder());
    const QStringList folders = data.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : folders) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        // Only names that are positive whole numbers can be process folders; other folders in the
        // data folder are left alone. This process's own folder is passed over too, because its id
        // is running.
        if (!ok || pid <= 0 || processRunning(pid))
            continue;
        QDir folder(data.filePath(name));
        // Just the one known file is deleted. rmdir takes only an empty folder, so a folder that
        // holds anything else stays, with its other files untouched.
        folder.remove(QStringLiteral("tempVexInfo.mdb"));
        if (data.rmdir(name))
            qCDebug(lcDatabase) << "working copy of ended process" << pid << "removed";
    }
}
} // namespace

ZadbLibrary& zadbase() {
    // Built on the first call, even when an override is installed. Its default paths are worked
    // out then, from the program folder and process id, so the QCoreApplication must already
    // exist.
    static Zadbase library;
    return g_override ? *g_override : library;
}

void setZadbase(ZadbLibrary* library) {
    g_override = library;
}

// The numbers include those of Zadbase::Status, so a status can be passed straight in: InUse (70)
// reads "Permission denied". A number not listed gets the general text, never an empty one.
QString runtimeErrorText(long number) {
    switch (number) {
    case 5:
        return QStringLiteral("Invalid procedure call or argument");
    case 6:
        return QStringLiteral("Overflow");
    case 7:
        return QStringLiteral("Out of memory");
    case 9:
        return QStringLiteral("Subscript out of range");
    case 13:
        return QStringLiteral("Type mismatch");
    case 52:
        return QStringLiteral("Bad file name or number");
    case 53:
        return QStringLiteral("File not found");
    case 55:
        return QStringLiteral("File already open");
    case 57:
        return QStringLiteral("Device I/O error");
    case 58:
        return QStringLiteral("File already exists");
    case 61:
        return QStringLiteral("Disk full");
    case 70:
        return QStringLiteral("Permission denied");
    case 75:
        return QStringLiteral("Path/File access error");
    case 76:
        return QStringLiteral("Path not found");
    case 94:
        return QStringLiteral("Invalid use of Null");
    default:
        return QStringLiteral("Application-defined or object-defined error");
    }
}

QString ZadbLibrary::workingCopyPath() const {
    return Zadbase::defaultWorkingCopyPath();
}

Zadbase::Zadbase(QString sourcePath, QString workingCopyPath)
    : m_source(std::move(sourcePath)), m_copy(std::move(workingCopyPath)) {}

// Defined here, where Database is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
Zadbase::~Zadbase() = default;

QString Zadbase::defaultSourcePath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("VexInfo.mdb"));
}

QString Zadbase::defaultWorkingCopyPath() {
    return QDir(processFolder(QCoreApplication::applicationPid()))
        .filePath(QStringLiteral("tempVexInfo.mdb"));
}

qint32 Zadbase::ZadbCopy(qint16 language) {
    Q_UNUSED(language);
    if (m_db) {
        return InUse;
    }
    if (!QFileInfo(m_source).isFile()) {
        qCWarning(lcDatabase) << "servo parameter database missing:" << m_source;
        return FileNotFound;
    }
    // Folders of ended processes are cleared only for the default location. A library given a path
    // of its own leaves the per-user data folder alone.
    if (m_copy == defaultWorkingCopyPath())
        removeFoldersOfEndedCopies();
    if (!QDir().mkpath(QFileInfo(m_copy).absolutePath())) {
        return PathNotFound;
    }
    // A copy left behind by a run that ended abnormally is replaced.
    if (QFileInfo::exists(m_copy) && !QFile::remove(m_copy)) {
        return InUse;
    }
    // QFile::copy does not overwrite an existing file, which is why an older copy has to be
    // removed first.
    if (!QFile::copy(m_source, m_copy)) {
        return AccessError;
    }
    // The installed original may be read-only; the copy must take the new table.
    QFile::setPermissions(m_copy,
                          QFile::permissions(m_copy) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qCDebug(lcDatabase) << "working copy made:" << m_copy;
    return Ok;
}

qint32 Zadbase::ZadbOpen() {
    if (m_db) {
        return AlreadyOpen;
    }
    // Checked first so that a missing copy gives FileNotFound (53), while a file that is there but
    // cannot be opened as a database gives AccessError (75).
    if (!QFileInfo(m_copy).isFile()) {
        return FileNotFound;
    }
    try {
        m_db = std::make_unique<Database>(Database::open(m_copy));
    } catch (const RuntimeError& e) {
        qCWarning(lcDatabase) << "working copy cannot be opened:" << e.description();
        return AccessError;
    }
    return Ok;
}

qint32 Zadbase::ZadbUparaCreate(qint16 intLang, qint32 lngSModelId, qint32 lngSFirm, qint32 lngSYmod,
                                qint32 lngPRate, qint32 lngOModelId, qint32 lngOFirm, qint32 lngOYmod,
                                qint16 intAxis) {
    Q_UNUSED(intLang);
    Q_UNUSED(lngSFirm);
    Q_UNUSED(lngSYmod);
    Q_UNUSED(lngOFirm);
    Q_UNUSED(lngOYmod);
    if (!m_db) {
        return NotOpen;
    }
    // A capacity of 0 passes this test; whether any row covers it is decided by the ranges in the
    // master table below.
    if (lngSModelId != 2 || lngOModelId != 0x600 || intAxis != 1 || lngPRate < 0 ||
        lngPRate > VexInfoLayout::largestCapacity) {
        qCWarning(lcDatabase) << "no parameter definitions for amplifier" << lngSModelId << "option"
                              << lngOModelId << "axis" << intAxis << "motor" << lngPRate << "W";
        return InvalidArgument;
    }
    try {
        Recordset manager = m_db->OpenRecordset(VexInfoLayout::tableManager);
        manager.MoveFirst();
        const QString userTable = manager.text(QStringLiteral("userparameter_table"));
        // An existing table is left as it is, so a second create on the same copy, even for
        // another capacity, changes nothing. A different capacity needs a fresh ZadbCopy.
        if (m_db->hasTable(userTable)) {
            return AlreadyExists;
        }
        QStringList fields = m_db->fieldNames(VexInfoLayout::masterTable);
        // The two range fields only select rows. Taking them out of this one list keeps them out
        // of both the new table's definition and the row copy, which must name the same fields.
        fields.removeAll(VexInfoLayout::capacityMin);
        fields.removeAll(VexInfoLayout::capacityMax);
        const QStringList integerFields = {"dec_data_id", "nibble_data_id", "fixed_digit", "Size"};
        int copied = 0;
        m_db->inTransaction([&] {
            QList<FieldDef> defs;
            for (const QString& f : fields) {
                defs << FieldDef{f, integerFields.contains(f) ? FieldType::Integer : FieldType::Text};
            }
            m_db->createTable(userTable, defs);
            Recordset master = m_db->OpenRecordset(VexInfoLayout::masterTable);
            Recordset user = m_db->OpenRecordset(userTable);
            for (master.MoveFirst(); !master.Eof(); master.MoveNext()) {
                const qlonglong low = master.Fields(VexInfoLayout::capacityMin).toLongLong();
                const qlonglong high = master.Fields(VexInfoLayout::capacityMax).toLongLong();
                // Both ends belong to the range: with a row for 100 to 400, motors of 100 and 400
                // take it and one of 401 does not. Skipped rows still advance, since continue runs
                // MoveNext.
                if (lngPRate < low || lngPRate > high) {
                    continue;
                }
                user.AddNew();
                for (const QString& f : fields) {
                    user.setField(f, master.Fields(f));
                }
                user.Update();
                ++copied;
            }
            // An empty table is not a success. Raising the error inside the transaction leaves it
            // by the failure path, and the number lets the handler below return InvalidArgument
            // rather than AccessError.
            if (copied == 0) {
                throw RuntimeError(InvalidArgument, QStringLiteral("Zadbase"),
                                   QStringLiteral("no parameter definitions for this motor capacity"));
            }
        });
        qCDebug(lcDatabase) << "user-parameter table" << userTable << "made with" << copied << "rows for"
                            << lngPRate << "W";
    } catch (const RuntimeError& e) {
        qCWarning(lcDatabase) << "user-parameter table not made:" << e.description();
        return e.number() == InvalidArgument ? InvalidArgument : AccessError;
    }
    return Ok;
}

qint32 Zadbase::ZadbClose() {
    if (!m_db) {
        return NotOpen;
    }
    // If Close() raises an error, m_db stays set, so the library still counts as open and the
    // error goes on to the caller.
    m_db->Close();
    m_db.reset();
    return Ok;
}

qint32 Zadbase::ZadbRemove() {
    if (m_db) {
        return InUse;
    }
    if (!QFileInfo::exists(m_copy)) {
        return FileNotFound;
    }
    if (!QFile::remove(m_copy)) {
        return InUse;
    }
    // Only the folder named after this process is removed, and only when empty. The folder of a
    // path given by the caller is not ours to delete.
    if (m_copy == defaultWorkingCopyPath())
        QDir().rmdir(QFileInfo(m_copy).absolutePath());
    qCDebug(lcDatabase) << "working copy removed:" << m_copy;
    return Ok;
}
