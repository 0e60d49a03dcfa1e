/*
 * Binds the program to the utility library at run time. A class identifier is looked up in the
 * classes root, the library recorded there is loaded, and its class factory makes the object. The
 * shared accessors take that path on first use and keep the result in one static set of
 * references. The registration functions check the same records and have the library write them
 * itself. Creating an object reports failure by throwing, registration by returning false with a
 * text.
 */
#include "platform/UtilityBinding.h"

#include "platform/ErrorReporter.h"
#include "platform/Logging.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QStandardPaths>
#include <memory>

namespace {

// The identifier is spelled with braces and in capitals: for ClassKind::Registry the key is
// CLSID\{87CF19D5-10ED-11D6-80C1-00C04F8D8915}\InprocServer32.
QString recordKey(const QUuid& clsid) {
    return QStringLiteral("CLSID\\%1\\InprocServer32").arg(clsid.toString(QUuid::WithBraces).toUpper());
}

// The unsigned cast makes a negative status print by its bits, so Status::NoInterface reads
// 0x80004002; small values are padded, 1 to 0x00000001.
QString hex(qint32 status) {
    return QStringLiteral("0x") +
           QString::number(quint32(status), 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

// Logs the reason, then throws. Being noreturn, it lets createObject carry on below each call as
// if the check had passed.
[[noreturn]] void cannotCreate(const QString& why) {
    qCWarning(lcUtility) << why;
    throw RuntimeError(Utility::ErrorNumber::CannotCreateObject, QStringLiteral("Utility"),
                       QStringLiteral("Can't create object: %1").arg(why));
}

// Libraries stay loaded for the whole run: objects handed out live in their code. Their table is
// never destroyed either, so they are held to the very end (a leak checker counts them as held).
QLibrary* loadLibrary(const QString& path, QString* error) {
    static QHash<QString, QLibrary*>& loaded = *new QHash<QString, QLibrary*>;
    // The key is the path text as given, so two spellings of one file get an entry each.
    if (QLibrary* lib = loaded.value(path))
        return lib;
    // Checked first because QLibrary also tries prefixes, suffixes and the system's library
    // folders, and could load another file than the recorded one.
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("the utility library \"%1\" does not exist.").arg(path);
        return nullptr;
    }
    auto lib = std::make_unique<QLibrary>(path);
    // A failed load is not entered in the table, so a later call with the same path tries again.
    if (!lib->load()) {
        *error =
            QStringLiteral("the utility library \"%1\" cannot be loaded: %2").arg(path, lib->errorString());
        return nullptr;
    }
    QLibrary* raw = lib.release();
    loaded.insert(path, raw);
    return raw;
}

// Null with `error` filled when either the load or the lookup fails. `Fn` must match the library's
// real signature, since the cast checks nothing.
template <class Fn> Fn entryPoint(const QString& path, const char* name, QString* error) {
    QLibrary* lib = loadLibrary(path, error);
    if (!lib)
        return nullptr;
    auto fn = reinterpret_cast<Fn>(lib->resolve(name));
    if (!fn)
        *error = QStringLiteral("the library \"%1\" has no entry point %2.").arg(path, QLatin1String(name));
    return fn;
}

struct Shared {
    Utility::Ref<Utility::_clsRegistry> registry;
    Utility::Ref<Utility::_clsHelp> help;
    Utility::Ref<Utility::_clsUtility> utility;
    Utility::Ref<Utility::_clsDataValidation> dataValidation;
    Utility::Ref<Utility::_clsConstants> constants;
};

Utility::Desktop::OpenHook g_openHook;
QString g_besideOverride;
Utility::Desktop::BrowserProbe g_browserProbe;

Shared& shared() {
    static Shared s;
    return s;
}

// If create() throws, the slot stays null and the next call tries again. The slot keeps the
// reference; callers get a borrowed pointer.
template <class I> I* sharedObject(Utility::Ref<I>& slot) {
    if (!slot)
        slot = Utility::create<I>();
    return slot.get();
}

} // namespace

// The caller owns the one reference returned, and must cast the pointer to the interface that
// `iid` names, as create() does.
void* Utility::createObject(const QUuid& clsid, const QUuid& iid) {
    const QString path = registeredLibrary(clsid);
    const QString id = clsid.toString(QUuid::WithBraces).toUpper();
    if (path.isEmpty())
        cannotCreate(QStringLiteral("class %1 is not registered (no record in %2).")
                         .arg(id, Registry::userFile(Registry::ClassesRoot)));
    QString error;
    auto getClassObject = entryPoint<DllGetClassObjectFn>(path, "DllGetClassObject", &error);
    if (!getClassObject)
        cannotCreate(error);
    void* factoryPtr = nullptr;
    const QUuid factoryIid = unknownInterfaceId();
    qint32 status = getClassObject(&clsid, &factoryIid, &factoryPtr);
    if (status != Status::Ok || !factoryPtr)
        cannotCreate(
            QStringLiteral("the library \"%1\" offers no class %2 (status %3).").arg(path, id, hex(status)));
    // The factory was requested by the unknown interface's identifier, so this cast relies on the
    // library storing a pointer that is valid as IClassFactoryObject.
    auto* factory = static_cast<IClassFactoryObject*>(factoryPtr);
    void* object = nullptr;
    status = factory->CreateInstance(iid, &object);
    // Released before the status is looked at, because cannotCreate throws and would leave the
    // factory's reference held.
    factory->Release();
    if (status != Status::Ok || !object)
        cannotCreate(
            QStringLiteral("the library \"%1\" cannot create class %2 with interface %3 (status %4).")
                .arg(path, id, iid.toString(QUuid::WithBraces).toUpper(), hex(status)));
    return object;
}

Utility::_clsRegistry* Utility::registry() {
    return sharedObject(shared().registry);
}
Utility::_clsHelp* Utility::help() {
    return sharedObject(shared().help);
}
Utility::_clsUtility* Utility::utility() {
    return sharedObject(shared().utility);
}
Utility::_clsDataValidation* Utility::dataValidation() {
    return sharedObject(shared().dataValidation);
}
Utility::_clsConstants* Utility::constants() {
    return sharedObject(shared().constants);
}

// The old references are released as the empty ones are assigned. Pointers got earlier from the
// accessors hold no reference of their own and must not be used afterwards.
void Utility::releaseShared() {
    shared() = Shared();
}

QString Utility::libraryFileName() {
    return QStringLiteral("libUtility.so");
}

QString Utility::libraryBesideExecutable() {
    if (!g_besideOverride.isEmpty())
        return g_besideOverride;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + libraryFileName();
}

void Utility::setLibraryBesideExecutable(const QString& path) {
    g_besideOverride = path;
}

QString Utility::registeredLibrary(const QUuid& clsid) {
    return Registry::readOr(Registry::ClassesRoot, recordKey(clsid), QString(), QString());
}

bool Utility::hasValidRecord() {
    // A record left by another copy of the program (another build or install folder) would bind
    // this program to a library built from other sources: the one beside the executable wins.
    const QFileInfo beside(libraryBesideExecutable());
    for (ClassKind kind : allClasses) {
        const QFileInfo recorded(registeredLibrary(classId(kind)));
        if (recorded.filePath().isEmpty() || !recorded.isFile())
            return false;
        // Canonical paths resolve links and "..", so /opt/app/bin/../libUtility.so and
        // /opt/app/libUtility.so count as the same file. With no library beside the executable,
        // any existing recorded file passes.
        if (beside.isFile() && recorded.canonicalFilePath() != beside.canonicalFilePath())
            return false;
    }
    return true;
}

// `why` holds entryPoint's text when the library could not be used, or the text about the record
// when it refused; the status itself goes only to the log.
bool Utility::registerLibrary(const QString& path, QString* error) {
    QString why;
    auto fn = entryPoint<DllRegisterServerFn>(path, "DllRegisterServer", &why);
    if (fn) {
        const qint32 status = fn();
        if (status == Status::Ok)
            return true;
        qCWarning(lcUtility) << "DllRegisterServer of" << path << "returned" << hex(status);
        why = QStringLiteral("the record of the utility library \"%1\" could not be written to %2.")
                  .arg(path, Registry::userFile(Registry::ClassesRoot));
    }
    qCWarning(lcUtility) << why;
    if (error)
        *error = why;
    return false;
}

// Here the status is part of the message and nothing is logged. The library stays loaded
// afterwards, as loadLibrary never drops one.
bool Utility::unregisterLibrary(const QString& path, QString* error) {
    QString why;
    auto fn = entryPoint<DllUnregisterServerFn>(path, "DllUnregisterServer", &why);
    if (fn) {
        const qint32 status = fn();
        if (status == Status::Ok)
            return true;
        why = QStringLiteral("the utility library \"%1\" could not unregister itself (status %2).")
                  .arg(path, hex(status));
    }
    if (error)
        *error = why;
    return false;
}

bool Utility::registerBesideExecutable(QString* error) {
    if (hasValidRecord())
        return true;
    const QString path = libraryBesideExecutable();
    if (!registerLibrary(path, error))
        return false;
    // A success status alone is not enough: the records are read again, so a write that cannot be
    // found from this side still ends as a failure.
    if (hasValidRecord())
        return true;
    if (error)
        *error = QStringLiteral("the utility library \"%1\" registered itself, but its record cannot be read "
                                "back from %2.")
                     .arg(path, Registry::userFile(Registry::ClassesRoot));
    return false;
}

void Utility::Desktop::setOpenHook(OpenHook hook) {
    g_openHook = std::move(hook);
}

void Utility::Desktop::setBrowserProbe(BrowserProbe probe) {
    g_browserProbe = std::move(probe);
}

bool Utility::Desktop::openUrl(const QUrl& url) {
    qCDebug(lcUtility) << "open" << url;
    return g_openHook ? g_openHook(url) : QDesktopServices::openUrl(url);
}

// The default looks for xdg-open on the executable search path at each call and starts nothing.
bool Utility::Desktop::browserAvailable() {
    if (g_browserProbe)
        return g_browserProbe();
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
}
