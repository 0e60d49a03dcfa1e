/*
 * Carries the terminal's font and colours between the registry, this owner and the window, and
 * moves the window's log and script to and from files. The constructor reads the registry once; a
 * complete set becomes the settings that Show_ gives to each new window. When the window closes,
 * its settings are taken back into m_windowSettings and the single fields, then written to the
 * registry. The file methods work on the window m_frm points to at that moment and report failures
 * in a message box.
 */
#include "tools/clsPL2Terminal.h"

#include "platform/Logging.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "tools/TerminalFiles.h"

#include <limits>

namespace {
const QString kFontColor = QStringLiteral("TerminalFontColor");
const QString kBGColor = QStringLiteral("TerminalBGColor");
const QString kBoldColor = QStringLiteral("TerminalBoldColor");
const QString kFontName = QStringLiteral("TerminalFontName");
const QString kFontSize = QStringLiteral("TerminalFontSize");

bool readText(const QString& valueName, QString& value) {
    return Registry::read(Registry::CurrentUser, Registry::programKey(), valueName, value);
}

/// A whole number within [low, high]; a damaged value counts as missing.
bool readWhole(const QString& valueName, qint64 low, qint64 high, qint64& number) {
    QString text;
    if (!readText(valueName, text))
        return false;
    bool ok = false;
    // Parsed in 64 bits, so a number far outside the range is refused below instead of wrapping
    // into it. The output is overwritten even when it is refused; callers may use it only after
    // true.
    number = text.trimmed().toLongLong(&ok);
    if (!ok || number < low || number > high) {
        qCWarning(lcRegistry) << "stored value" << valueName << "is not usable:" << text;
        return false;
    }
    return true;
}

bool readColor(const QString& valueName, QString& value) {
    qint64 number = 0;
    if (!readWhole(valueName, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), number))
        return false;
    // Stored back as plain decimal text, so blanks and leading zeros are gone: " 0255" becomes
    // "255".
    value = QString::number(number);
    return true;
}
} // namespace

clsPL2Terminal::clsPL2Terminal(clsPL2Project& project, QObject* parent)
    : TerminalItem(parent), m_project(project) {
    // The window gets the stored settings only when all five were found, otherwise the defaults;
    // the class keeps whatever was found.
    if (ReadFromRegistryTerminalSettings()) {
        m_windowSettings.NameFont = strNameFont;
        m_windowSettings.SizeFont = intSizeFont;
        m_windowSettings.ColorFont = strColorFont;
        m_windowSettings.ColorBG = strColorBG;
        m_windowSettings.ColorBold = strColorBold;
    }
}

clsPL2Terminal::~clsPL2Terminal() {
    // The connections go first, or closing signals from the window could reach frm_TerminalClosed
    // while this object is being destroyed.
    if (m_frm) {
        disconnect(m_frm, nullptr, this, nullptr);
        delete m_frm.data();
    }
}

QStringList clsPL2Terminal::settingNames() {
    return {kFontColor, kBGColor, kBoldColor, kFontName, kFontSize};
}

// Stops at the first missing or unusable value. If the bold colour is missing, for example, the
// font and background colours are already set while the name and size keep their old content, and
// the result false keeps this mix out of the window's settings.
bool clsPL2Terminal::ReadFromRegistryTerminalSettings() {
    // In this order, each only when the one before it was found.
    if (!readColor(kFontColor, strColorFont))
        return false;
    if (!readColor(kBGColor, strColorBG))
        return false;
    if (!readColor(kBoldColor, strColorBold))
        return false;
    if (!readText(kFontName, strNameFont))
        return false;
    qint64 size = 0;
    if (!readWhole(kFontSize, 1, std::numeric_limits<qint16>::max(), size))
        return false;
    // The range check ends at the largest qint16, so the cast loses nothing.
    intSizeFont = static_cast<qint16>(size);
    return true;
}

bool clsPL2Terminal::WriteToRegistryTerminalSettings() {
    const QString key = Registry::programKey();
    // A failed write is not reported.
    Registry::writeAll(Registry::CurrentUser, {{key, kFontColor, strColorFont},
                                               {key, kBGColor, strColorBG},
                                               {key, kBoldColor, strColorBold},
                                               {key, kFontName, strNameFont},
                                               {key, kFontSize, QString::number(intSizeFont)}});
    return true;
}

bool clsPL2Terminal::Show_() {
    if (m_frm && m_frm->IsLoaded()) {
        BringToFront();
        return true;
    }
    // A closed window may still be waiting for its deletion; m_frm then simply moves to the new
    // one. Settings and connections are in place before Load, so nothing raised while loading is
    // missed.
    auto* window = new frmTerminal(this);
    window->setSettings(m_windowSettings);
    connect(window, &frmTerminal::CommunicationDown, this, &clsPL2Terminal::frm_CommunicationDown);
    connect(window, &frmTerminal::TerminalClosed, this, &clsPL2Terminal::frm_TerminalClosed);
    m_frm = window;
    window->Load();
    return true;
}

void clsPL2Terminal::Unload_() {
    if (m_frm)
        m_frm->Unload();
}

void clsPL2Terminal::BringToFront() {
    if (m_frm)
        m_frm->BringToFront();
}

void clsPL2Terminal::frm_CommunicationDown() {
    emit CommunicationDown();
}

void clsPL2Terminal::frm_TerminalClosed() {
    if (m_frm) {
        // The settings must be read while the window still exists, and stored before raiseClosed
        // lets others react.
        m_windowSettings = m_frm->Settings();
        strNameFont = m_windowSettings.NameFont;
        intSizeFont = m_windowSettings.SizeFont;
        strColorFont = m_windowSettings.ColorFont;
        strColorBG = m_windowSettings.ColorBG;
        strColorBold = m_windowSettings.ColorBold;
        WriteToRegistryTerminalSettings();
        // Each opening makes a new window; a closed one goes once its close has run.
        m_frm->deleteLater();
    }
    raiseClosed();
}

// ---- files --------------------------------------------------------------------------------------

bool clsPL2Terminal::writeEntries(const char* procedure, const QString& path, const QStringList& entries) {
    QString error;
    if (TerminalFiles::writeLines(path, entries, error))
        return true;
    MsgBox(QStringLiteral("clsPL2Terminal.%1: ").arg(QLatin1String(procedure)) +
               QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + error,
           vb::vbExclamation | vb::vbOKOnly);
    return false;
}

bool clsPL2Terminal::SaveLogToFile(const QString& strFileName) {
    // Without a path nothing is written and no message appears. With a path but no window an empty
    // list is written.
    if (strFileName.isEmpty())
        return false;
    return writeEntries("SaveLogToFile", strFileName, m_frm ? m_frm->Log() : QStringList());
}

bool clsPL2Terminal::SaveScriptToFile(const QString& strFileName) {
    if (strFileName.isEmpty())
        return false;
    return writeEntries("SaveScriptToFile", strFileName, m_frm ? m_frm->Script() : QStringList());
}

bool clsPL2Terminal::OpenScriptFile(const QString& strFileName) {
    QStringList entries;
    QString error;
    if (!TerminalFiles::readScript(strFileName, entries, error)) {
        MsgBox(QStringLiteral("clsPL2Terminal.OpenScriptFile: Cannot read ") + strFileName +
                   QStringLiteral(": ") + error,
               vb::vbExclamation | vb::vbOKOnly);
        return false;
    }
    // Without a window the entries are dropped and the result is still true, since the file itself
    // was readable.
    if (m_frm)
        m_frm->setScript(entries);
    return true;
}
