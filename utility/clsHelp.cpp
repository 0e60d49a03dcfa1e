#include "UtilityClasses.h"

#include "platform/Logging.h"
#include "platform/MessageBox.h"
#include "platform/UtilityBinding.h"

#include <QFileInfo>
#include <QUrl>

namespace {

const QString homePage = Utility::makerHomePage();

// The program's help is a folder of HTML pages in "help" beside this library: the contents page,
// one page per topic number and a search page.
QString helpPage(const QString& page) {
    return Utility::libraryFolder() + QStringLiteral("/help/") + page;
}

void showLaunchError(const QString& text) {
    MsgBox(text, vb::vbCritical | vb::vbOKOnly, QStringLiteral("Utility"));
}

// Help belongs to the program the user is working in, so its box carries the program's name.
void showHelpError(const QString& text) {
    MsgBox(text, vb::vbCritical | vb::vbOKOnly, QStringLiteral("Quindalore"));
}

// Like the help viewer, nothing is reported for a missing page; the trace says what was asked.
// A page that is there but that nothing on this machine will show is told once, by name: without
// it Help would simply do nothing.
void openHelpPage(const QString& page) {
    const QString path = helpPage(page);
    if (!QFileInfo(path).isFile()) {
        qCInfo(lcUtility) << "help page missing:" << path;
        return;
    }
    if (!Utility::Desktop::openUrl(QUrl::fromLocalFile(path)))
        showHelpError(QStringLiteral("Help cannot be opened!  The page\r\n") + path +
                      QStringLiteral("\r\ncannot be shown: no program for HTML pages was found."));
}

} // namespace

namespace Utility {

void clsHelp::LaunchHelpFile() {
    openHelpPage(QStringLiteral("vk+/index.html"));
}

void clsHelp::LaunchQX410HelpFile(qint32 lngID, qint32 /*hwnd: the browser has no owner window*/) {
    openHelpPage(lngID > 0 ? QStringLiteral("topic%1.html").arg(lngID) : QStringLiteral("index.html"));
}

void clsHelp::SearchHelpFile() {
    openHelpPage(QStringLiteral("search.html"));
}

void clsHelp::LaunchHomePage() {
    try {
        const bool gotKey = Desktop::browserAvailable();
        if (!gotKey) {
            showLaunchError(QStringLiteral("Borvena homepage cannot be launched!\r\n"
                                           "Installation of HTML browser is required to view web site."));
            return;
        }
        const QString LaunchSite = homePage;
        if (!OpenLocation(LaunchSite, 10))
            showLaunchError(QStringLiteral("Borvena homepage cannot be launched!  The URL\r\n") + LaunchSite +
                            QStringLiteral("\r\ncannot be found!"));
    } catch (...) {
        showLaunchError(QStringLiteral("Borvena homepage cannot be launched!"));
    }
}

bool clsHelp::OpenLocation(const QString& URL, qint32 /*WindowState*/) {
    return Desktop::openUrl(QUrl(URL));
}

const std::vector<Member<_clsHelp>>& clsHelp::members() const {
    static const std::vector<Member<_clsHelp>> table = {
        {"LaunchHelpFile",
         [](_clsHelp& o, QVariantList&) {
             o.LaunchHelpFile();
             return QVariant();
         }},
        {"LaunchQX410HelpFile",
         [](_clsHelp& o, QVariantList& a) {
             // Omitted optional arguments arrive as invalid variants and count as 0.
             o.LaunchQX410HelpFile(a.value(0).toInt(), a.value(1).toInt());
             return QVariant();
         }},
        {"LaunchHomePage",
         [](_clsHelp& o, QVariantList&) {
             o.LaunchHomePage();
             return QVariant();
         }},
        {"SearchHelpFile",
         [](_clsHelp& o, QVariantList&) {
             o.SearchHelpFile();
             return QVariant();
         }},
    };
    return table;
}

} // namespace Utility
