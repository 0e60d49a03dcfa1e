#include "UtilityClasses.h"

#include "platform/Logging.h"
#include "platform/Registry.h"

#include <QFileInfo>
#include <dlfcn.h>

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
        const quint32 left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    qint32 CreateInstance(const QUuid& iid, void** object) override {
        if (!object)
            return Utility::Status::Pointer;
        *object = nullptr;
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

bool writeDefault(const QString& key, const QString& data) {
    return Registry::write(Registry::ClassesRoot, key, QString(), data);
}

} // namespace

std::atomic<int>& Utility::liveObjects() {
    static std::atomic<int> count{0};
    return count;
}

void Utility::reportError(const char* cls, const char* procedure, long number, const QString& description) {
    ErrorReporter::report(QStringLiteral("Utility.%1.%2").arg(QLatin1String(cls), QLatin1String(procedure)),
                          QStringLiteral("[%1] %2").arg(number).arg(description));
}

QString Utility::libraryPath() {
    Dl_info info{};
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
        auto* factory = new ClassFactory(kind);
        const qint32 status = factory->QueryInterface(*iid, object);
        factory->Release();
        return status;
    }
    return Utility::Status::ClassNotAvailable;
}

UTILITY_EXPORT qint32 DllRegisterServer() {
    const QString path = Utility::libraryPath();
    if (path.isEmpty())
        return Utility::Status::RegistrationFailed;
    const QString lib = braced(Utility::libraryId());
    bool ok = writeDefault(QStringLiteral("TypeLib\\%1\\1.0").arg(lib), typeLibraryHelp) &&
              writeDefault(QStringLiteral("TypeLib\\%1\\1.0\\0\\linux").arg(lib), path);
    for (ClassKind kind : Utility::allClasses) {
        if (!ok)
            break;
        const QString clsKey = QStringLiteral("CLSID\\") + braced(Utility::classId(kind));
        const QString ifKey = QStringLiteral("Interface\\") + braced(Utility::interfaceId(kind));
        const QString name = Utility::className(kind);
        ok = writeDefault(clsKey, name) && writeDefault(clsKey + QStringLiteral("\\InprocServer32"), path) &&
             Registry::write(Registry::ClassesRoot, clsKey + QStringLiteral("\\InprocServer32"),
                             QStringLiteral("ThreadingModel"), QStringLiteral("Apartment")) &&
             writeDefault(clsKey + QStringLiteral("\\ProgID"), progId(kind)) &&
             writeDefault(clsKey + QStringLiteral("\\TypeLib"), lib) &&
             writeDefault(progId(kind) + QStringLiteral("\\CLSID"), braced(Utility::classId(kind))) &&
             writeDefault(ifKey, QLatin1Char('_') + name) &&
             writeDefault(ifKey + QStringLiteral("\\TypeLib"), lib);
    }
    if (!ok) {
        qCWarning(lcUtility) << "registration of" << path << "failed";
        return Utility::Status::RegistrationFailed;
    }
    qCInfo(lcUtility) << "registered" << path;
    return Utility::Status::Ok;
}

UTILITY_EXPORT qint32 DllUnregisterServer() {
    bool ok = true;
    for (ClassKind kind : Utility::allClasses) {
        for (const QString& key :
             {QStringLiteral("CLSID\\") + braced(Utility::classId(kind)),
              QStringLiteral("Interface\\") + braced(Utility::interfaceId(kind)), progId(kind)}) {
            if (Registry::keyExists(Registry::ClassesRoot, key))
                ok = Registry::removeKey(Registry::ClassesRoot, key) && ok;
        }
    }
    const QString lib = QStringLiteral("TypeLib\\") + braced(Utility::libraryId());
    if (Registry::keyExists(Registry::ClassesRoot, lib))
        ok = Registry::removeKey(Registry::ClassesRoot, lib) && ok;
    return ok ? Utility::Status::Ok : Utility::Status::RegistrationFailed;
}
