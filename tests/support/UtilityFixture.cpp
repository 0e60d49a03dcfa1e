/*
 * Replaces the desktop's two hooks with lambdas over file-level variables, which the tests set and
 * read through the functions here. install() comes first: it resets that state, sets the hooks and
 * registers the library if needed.
 */
#include "support/UtilityFixture.h"

#include "platform/Registry.h"
#include "platform/UtilityBinding.h"
#include "support/TestEnvironment.h"

namespace {
QList<QUrl> g_opened;
bool g_browser = true;
bool g_accept = true;
} // namespace

QString UtilityFixture::libraryPath() {
    return TestEnvironment::programDir() + QLatin1Char('/') + Utility::libraryFileName();
}

void UtilityFixture::install() {
    Registry::setMachineDefaultsFile(TestEnvironment::programDir() + QLatin1Char('/') +
                                     Registry::machineDefaultsFileName());
    g_opened.clear();
    g_browser = true;
    g_accept = true;
    // The address is recorded before the answer is given, so a refused one is listed too.
    Utility::Desktop::setOpenHook([](const QUrl& url) {
        g_opened.append(url);
        return g_accept;
    });
    Utility::Desktop::setBrowserProbe([] { return g_browser; });
    // A valid registration of this same path is kept; one naming another path is replaced.
    if (Utility::registeredLibrary(Utility::classId(Utility::ClassKind::Utility)) == libraryPath() &&
        Utility::hasValidRecord())
        return;
    QString error;
    if (!Utility::registerLibrary(libraryPath(), &error))
        ADD_FAILURE() << "cannot register the utility library: " << error.toStdString();
    // ADD_FAILURE does not return, so this runs after a failed registration too.
    Utility::releaseShared();
}

const QList<QUrl>& UtilityFixture::openedUrls() {
    return g_opened;
}

void UtilityFixture::setBrowserAvailable(bool available) {
    g_browser = available;
}

void UtilityFixture::setOpenAccepted(bool accepted) {
    g_accept = accepted;
}
