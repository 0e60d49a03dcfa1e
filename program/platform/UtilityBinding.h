#pragma once

#include "platform/UtilityInterfaces.h"

#include <QString>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <utility>

/// The program's side of the utility library: classes are bound by class identifier through the
/// record in the classes root ("CLSID\{...}\InprocServer32" -> library path), the library is loaded
/// with QLibrary and asked for the class through DllGetClassObject.
///
///     QString port;
///     if (Utility::registry()->GetStringKeyValue(Registry::LocalMachine, Registry::programKey(),
///                                                "Port", port)) ...
///     QString shown = Utility::utility()->ChangeIndividualResolution(value, resolution);
///
/// The five shared objects (registry, help, utility, dataValidation, constants) are created on
/// first use and kept until the program ends. When a class cannot be created (no record, library
/// missing or not loadable, class unknown) the accessor throws RuntimeError 429 whose description
/// names the library path; the caller handles it like any other run-time error.
namespace Utility {

/// Owning reference to a library object; releases it when it goes.
template <class I> class Ref {
public:
    Ref() = default;
    explicit Ref(I* object) : m_object(object) {} ///< takes over one reference
    Ref(const Ref& other) : m_object(other.m_object) {
        if (m_object)
            m_object->AddRef();
    }
    Ref(Ref&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~Ref() {
        if (m_object)
            m_object->Release();
    }
    I* get() const { return m_object; }
    I* operator->() const { return m_object; }
    I& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    I* m_object = nullptr;
};

/// Creates a new instance of `clsid` with interface `iid` (one reference). Throws RuntimeError 429.
void* createObject(const QUuid& clsid, const QUuid& iid);

/// A private instance of a class, released with the returned reference.
template <class I> Ref<I> create() {
    return Ref<I>(static_cast<I*>(createObject(classId(I::kind), interfaceId(I::kind))));
}

/// The shared instances (created on first use). Each throws RuntimeError 429 when the class
/// cannot be created; a later call tries again.
_clsRegistry* registry();
_clsHelp* help();
_clsUtility* utility();
_clsDataValidation* dataValidation();
_clsConstants* constants();

/// Drops the shared instances (the next use creates them again). Tests call it after changing
/// the record.
void releaseShared();

/// "libUtility.so".
QString libraryFileName();
/// The library in the executable's folder.
QString libraryBesideExecutable();
/// Points libraryBesideExecutable() elsewhere (tests); an empty path restores the default.
void setLibraryBesideExecutable(const QString& path);
/// Library path recorded for a class, or the empty text.
QString registeredLibrary(const QUuid& clsid);
/// True when every class has a record whose library file exists and, when a library lies beside
/// the executable, names that one.
bool hasValidRecord();

/// Loads the library at `path` and runs its DllRegisterServer. False with `error` naming the
/// path when the library is missing, not loadable or refuses.
bool registerLibrary(const QString& path, QString* error = nullptr);
/// Runs DllUnregisterServer of the library at `path`.
bool unregisterLibrary(const QString& path, QString* error = nullptr);
/// What the program does at start-up (before the splash): when no valid record exists, registers
/// the library beside the executable. True when a valid record exists afterwards.
bool registerBesideExecutable(QString* error = nullptr);

/// How the library's help class reaches the desktop: opening a page or address in the browser
/// and asking whether a browser is there. Tests replace both so no real browser opens.
namespace Desktop {
/// Opens `url`; true when the desktop accepted the request.
using OpenHook = std::function<bool(const QUrl& url)>;
using BrowserProbe = std::function<bool()>;
/// An empty hook restores QDesktopServices::openUrl.
void setOpenHook(OpenHook hook);
/// An empty probe restores the default: a browser is available when the desktop can open web
/// addresses (xdg-open is installed).
void setBrowserProbe(BrowserProbe probe);
bool openUrl(const QUrl& url);
bool browserAvailable();
} // namespace Desktop

} // namespace Utility
