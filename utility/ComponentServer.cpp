/*
 * Hands out the library's objects in the COM manner and writes or removes their registry entries.
 * A client passes a class identifier to DllGetClassObject, receives a ClassFactory for the
 * matching ClassKind and calls its CreateInstance, which builds the object through newObject.
 * Factories and objects add to one shared counter, liveObjects, which DllCanUnloadNow reads to say
 * whether the library may be dropped. Registration and removal build their keys with the same
 * helpers, so both spell them alike.
 */
#include "UtilityClasses.h"

#include "platform/Logging.h"
#include "platform/Registry.h"

#include <QFileInfo>
#include <dlfcn.h>

// C linkage keeps the plain names by which a loader looks these functions up, and default
// visibility exports them even from a build that hides its symbols.
#define UTILITY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Utility::ClassKind;

QString braced(const QUuid& id) {
    return id.toString(QUuid::WithBraces).toUpper();
}

QString progId(ClassKind kind) {
    return QStringLiteral("Utility.") + Utility::className(kind);
}

const QString typeLibraryHelp = QStringLiteral("PL2 Utility Object, January 23, 2002");

// The object comes back holding the one reference it is born with (ComObject starts m_refs at 1),
// so the caller has to release it.
Utility::IUnknownObject* newObject(ClassKind kind) {
    switch (kind) {
    case ClassKind::Registry:
        return static_cast<Utility::_clsRegistry*>(new Utility::clsRegistry);
    case ClassKind::Resources:
        return static_cast<Utility::_clsResources*>(new Utility::clsResources);
    case ClassKind::Constants:
        return static_cast<Utility::_clsConstants*>(new Utility::clsConstants);
    case ClassKind::Enumerator:
        return static_cast<Utility::_clsEnumerator*>(new Utility::clsEnumerator);
    case ClassKind::Help:
        return static_cast<Utility::_clsHelp*>(new Utility::clsHelp);
    case ClassKind::DataValidation:
        return static_cast<Utility::_clsDataValidation*>(new Utility::clsDataValidation);
    case ClassKind::Utility:
        return static_cast<Utility::_clsUtility*>(new Utility::clsUtility);
    }
    return nullptr;
}

constexpr QUuid classFactoryInterfaceId() {
    return QUuid(0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
}

class ClassFactory final : public Utility::IClassFactoryObject {
public:
    explicit ClassFactory(ClassKind kind) : m_kind(kind) { ++Utility::liveObjects(); }

    qint32 QueryInterface(const QUuid& iid, void** object) override {
        if (!object)
            return Utility::Status::Pointer;
        *object = nullptr;
        if (iid != Utility::unknownInterfaceId() && iid != classFactoryInterfaceId())
            return Utility::Status::NoInterface;
        *object = static_cast<Utility::IClassFactoryObject*>(this);
        AddRef();
        return Utility::Status::Ok;
    }
    quint32 AddRef() override { return ++m_refs; }
    quint32 Release() override {
        // The count is kept in a local because m_refs no longer exists once the object has deleted
        // itself.
        const quint32 left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    qint32 CreateInstance(const QUuid& iid, void** object) override {
        if (!object)
            return Utility::Status::Pointer;
        *object = nullptr;
        // Counts in a successful call: 1 after newObject, 2 after QueryInterface, 1 after Release.
        // With an unsupported iid the count drops from 1 to 0, so the object is destroyed and
        // *object stays null.
        Utility::IUnknownObject* created = newObject(m_kind);
        const qint32 status = created->QueryInterface(iid, object);
        created->Release(); // the caller holds the reference QueryInterface added
        return status;
    }

private:
    ~ClassFactory() override { --Utility::liveObjects(); }
    ClassKind m_kind;
    std::atomic<quint32> m_refs{1};
};

} // namespace

std::atomic<int>& Utility::liveObjects() {
    // A function-local static is set up on first use, so the counter is ready even for an object
    // created during static initialization.
    static std::atomic<int> count{0};
    return count;
}

void Utility::reportError(const char* cls, const char* procedure, long number, const QString& description) {
    // The description is filled in last, so a "%1" inside it is not mistaken for a placeholder.
    ErrorReporter::report(QStringLiteral("Utility.%1.%2").arg(QLatin1String(cls), QLatin1String(procedure)),
                          QStringLiteral("[%1] %2").arg(number).arg(description));
}

QString Utility::libraryPath() {
    Dl_info info{};
    // Asks the dynamic loader which file holds this very function, so the result does not depend
    // on the working directory at the time of loading being the library's folder. An empty string
    // means the lookup failed.
    if (dladdr(reinterpret_cast<void*>(&Utility::libraryPath), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

QString Utility::libraryFolder() {
    return QFileInfo(libraryPath()).absolutePath();
}

UTILITY_EXPORT qint32 DllCanUnloadNow() {
    return Utility::liveObjects() == 0 ? Utility::Status::Ok : Utility::Status::False;
}

UTILITY_EXPORT qint32 DllGetClassObject(const QUuid* clsid, const QUuid* iid, void** object) {
    if (!object || !clsid || !iid)
        return Utility::Status::Pointer;
    *object = nullptr;
    for (ClassKind kind : Utility::allClasses) {
        if (*clsid != Utility::classId(kind))
            continue;
        // Counted as in CreateInstance: the factory leaves with the reference QueryInterface
        // added, or is destroyed here when iid is refused.
        auto* factory = new ClassFactory(kind);
        const qint32 status = factory->QueryInterface(*iid, object);
        factory->Release();
        return status;
    }
    return Utility::Status::ClassNotAvailable;
}

UTILITY_EXPORT qint32 DllRegisterServer() {
    const QString path = Utility::libraryPath();
    // Checked before anything is written, since the path goes into the TypeLib and InprocServer32
    // entries.
    if (path.isEmpty())
        return Utility::Status::RegistrationFailed;
    const QString lib = braced(Utility::libraryId());
    QList<Registry::Value> values = {
        {QStringLiteral("TypeLib\\%1\\1.0").arg(lib), QString(), typeLibraryHelp},
        {QStringLiteral("TypeLib\\%1\\1.0\\0\\linux").arg(lib), QString(), path},
    };
    for (ClassKind kind : Utility::allClasses) {
        const QString clsKey = QStringLiteral("CLSID\\") + braced(Utility::classId(kind));
        const QString ifKey = QStringLiteral("Interface\\") + braced(Utility::interfaceId(kind));
        const QString name = Utility::className(kind);
        // ProgID and CLSID entries point at each other, so a class can be looked up from either
        // side. The interface is named like the class with a leading underscore, the same text
        // ComObject::GetTypeInfo returns.
        values += {
            {clsKey, QString(), name},
            {clsKey + QStringLiteral("\\InprocServer32"), QString(), path},
            {clsKey + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel"),
             QStringLiteral("Apartment")},
            {clsKey + QStringLiteral("\\ProgID"), QString(), progId(kind)},
            {clsKey + QStringLiteral("\\TypeLib"), QString(), lib},
            {progId(kind) + QStringLiteral("\\CLSID"), QString(), braced(Utility::classId(kind))},
            {ifKey, QString(), QLatin1Char('_') + name},
            {ifKey + QStringLiteral("\\TypeLib"), QString(), lib},
        };
    }
    if (!Registry::writeAll(Registry::ClassesRoot, values)) {
        qCWarning(lcUtility) << "registration of" << path << "failed";
        return Utility::Status::RegistrationFailed;
    }
    qCInfo(lcUtility) << "registered" << path;
    return Utility::Status::Ok;
}

UTILITY_EXPORT qint32 DllUnregisterServer() {
    QStringList keys;
    // Lists the top key of each group DllRegisterServer fills; a new group added there needs its
    // top key here too.
    for (ClassKind kind : Utility::allClasses) {
        keys << QStringLiteral("CLSID\\") + braced(Utility::classId(kind))
             << QStringLiteral("Interface\\") + braced(Utility::interfaceId(kind)) << progId(kind);
    }
    keys << QStringLiteral("TypeLib\\") + braced(Utility::libraryId());
    return Registry::removeKeys(Registry::ClassesRoot, keys) ? Utility::Status::Ok
                                                             : Utility::Status::RegistrationFailed;
}
