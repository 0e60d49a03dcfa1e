#pragma once

#include "shared/ProjectChildren.h"
#include "tools/frmTerminal.h"

#include <QPointer>
#include <QString>

class clsPL2Project;

/// Owner of the terminal window, one child of the project. It reads the screen font and colours
/// from the user's settings when the project opens, hands them to the window at each opening and
/// stores them again whenever the window closes; it writes the window's log and script memory to
/// files and loads script files into the memory.
class clsPL2Terminal : public TerminalItem {
    Q_OBJECT
public:
    explicit clsPL2Terminal(clsPL2Project& project, QObject* parent = nullptr);

    /// The project the terminal belongs to; its window reaches the session through it.
    clsPL2Project& project() const { return m_project; }
    ~clsPL2Terminal() override;

    /// Settings as read from the store (the window may have been handed the defaults instead).
    QString ColorBG() const { return strColorBG; }
    void setColorBG(const QString& value) { strColorBG = value; }
    QString ColorBold() const { return strColorBold; }
    void setColorBold(const QString& value) { strColorBold = value; }
    QString ColorFont() const { return strColorFont; }
    void setColorFont(const QString& value) { strColorFont = value; }
    QString NameFont() const { return strNameFont; }
    void setNameFont(const QString& value) { strNameFont = value; }
    qint16 SizeFont() const { return intSizeFont; }
    void setSizeFont(qint16 value) { intSizeFont = value; }

    /// Loads and shows the window (modeless); an open window is brought to the front.
    bool Show_() override;
    /// Closes the window; nothing when it is not open.
    void Unload_() override;
    void BringToFront() override;

    /// Writes the window's log to `path` (nothing for an empty path). A failure is shown in a
    /// message box; false then.
    bool SaveLogToFile(const QString& strFileName);
    /// Writes the window's script memory to `path`, as SaveLogToFile.
    bool SaveScriptToFile(const QString& strFileName);
    /// Replaces the window's script memory with the entries of the script file. A file that cannot
    /// be read is reported in a message box and changes nothing; false then.
    bool OpenScriptFile(const QString& strFileName);

    /// The open window; null while it is not loaded.
    frmTerminal* frm() const { return m_frm.data(); }
    /// The settings the window gets at its next opening (kept from one opening to the next).
    const TerminalSettings& WindowSettings() const { return m_windowSettings; }

    /// The user's settings key and its five value names.
    static QStringList settingNames();

private:
    bool ReadFromRegistryTerminalSettings();
    bool WriteToRegistryTerminalSettings();
    void frm_CommunicationDown();
    void frm_TerminalClosed();
    bool writeEntries(const char* procedure, const QString& path, const QStringList& entries);

    QString strNameFont;
    qint16 intSizeFont = 0;
    QString strColorFont;
    QString strColorBold;
    QString strColorBG;
    clsPL2Project& m_project;
    TerminalSettings m_windowSettings;
    QPointer<frmTerminal> m_frm;
};
