#pragma once

#include "platform/WindowList.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class DocumentHost;
class QAction;
class QMenu;
class Session;
class QMenuBar;
class QScrollArea;
class QTimer;
class TerminalScreen;
class clsPL2Terminal;

/// The screen font and colours as the terminal keeps them: colours as the decimal text of a
/// colour value (0x00BBGGRR), the size in whole points.
struct TerminalSettings {
    QString NameFont = QStringLiteral("fixedsys");
    qint16 SizeFont = 9;
    QString ColorFont = QStringLiteral("16777215"); // white
    QString ColorBG = QStringLiteral("8388608");    // dark blue
    QString ColorBold = QStringLiteral("65535");    // yellow
};

/// "Terminal Emulator": command lines typed for the indexer module are sent through the device
/// object and the replies shown; a session log of everything typed and shown, and a script memory
/// of lines collected in script mode that "RUN" sends in order. While online a timer checks the
/// link and raises CommunicationDown when it fails; offline the check waits for the link.
///
/// The window is made for one loading: Load() shows it through the session's document host (in a
/// frame of the document area when there is one), closing it raises TerminalClosed and its owner
/// deletes it afterwards. Its
/// owner hands it the screen settings before Load() and reads them back in TerminalClosed.
class frmTerminal : public QWidget {
    Q_OBJECT
public:
    explicit frmTerminal(clsPL2Terminal* owner, QWidget* parent = nullptr);
    ~frmTerminal() override;

    // ---- settings (applied to the screen at loading) -----------------------------------------
    QString ColorBG() const { return m_settings.ColorBG; }
    void setColorBG(const QString& value) { m_settings.ColorBG = value; }
    QString ColorBold() const { return m_settings.ColorBold; }
    void setColorBold(const QString& value) { m_settings.ColorBold = value; }
    QString ColorFont() const { return m_settings.ColorFont; }
    void setColorFont(const QString& value) { m_settings.ColorFont = value; }
    QString NameFont() const { return m_settings.NameFont; }
    void setNameFont(const QString& value) { m_settings.NameFont = value; }
    qint16 SizeFont() const { return m_settings.SizeFont; }
    void setSizeFont(qint16 value) { m_settings.SizeFont = value; }
    const TerminalSettings& Settings() const { return m_settings; }
    void setSettings(const TerminalSettings& settings) { m_settings = settings; }

    /// The session log: every typed non-empty line and every shown line, in order.
    QStringList Log() const { return strLog; }
    /// The script memory.
    QStringList Script() const { return strScript; }
    void setScript(const QStringList& script) { strScript = script; }
    bool ScriptMode() const { return blnScriptMode; }
    /// True while RUN sends the script memory.
    bool ScriptRunning() const { return m_scriptRunning; }
    /// The line being typed.
    QString Buffer() const { return strBuffer; }

    /// Runs the loading and shows the window, inside `area` when given, else on its own.
    void Load();
    /// True from Load() until the window has closed.
    bool IsLoaded() const { return m_loaded; }
    /// Closes the window (its frame inside the document area); raises TerminalClosed once.
    void Unload();
    /// Puts the window on top and gives it the focus.
    void BringToFront();

    TerminalScreen* Vt1() const { return m_vt1; }
    /// The link check's timer (every 30 s); tests may give it another interval.
    QTimer* Timer1() const { return m_timer1; }
    /// A menu or menu item by its control name ("mnuScriptOn"); null for unknown.
    QAction* menuItem(const QString& name) const { return m_items.value(name); }
    QMenu* menu(const QString& name) const { return m_menus.value(name); }
    /// The frame the window is shown in: its document-area frame, or itself.
    QWidget* frame() const;

public slots:
    void mnuFileOpenLog_Click();
    void mnuFileOpenScript_Click();
    void mnuFileSaveLog_Click();
    void mnuFileSaveScript_Click();
    void mnuFileExit_Click();
    void mnuEditClear_Click();
    void mnuEditCopy_Click();
    void mnuEditPaste_Click();
    void mnuScriptOn_Click();
    void mnuScriptOff_Click();
    void mnuScriptListMemory_Click();
    void mnuScriptClearMemory_Click();
    /// Stops a running script after the line being sent (also Esc and Script > Off).
    void mnuScriptStop_Click();
    void mnuViewAutoResize_Click();
    void mnuViewStatusLine_Click();
    void mnuViewOptions_Click();
    /// The link check.
    void Timer1_Timer();
    /// The window became the active one: the screen takes the focus, the main window's edit tools
    /// follow.
    void Form_Activate();

signals:
    void CommunicationDown();
    void TerminalClosed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void Form_Load();
    void Form_Unload();
    void CheckHardwareEchoSetting();
    /// Starts the link check for a full period while the window is loaded and online; stops it
    /// otherwise.
    void restartLinkCheck();

    void Vt1_KeyDown(int KeyCode, int Shift, const QString& text);
    void Vt1_Click(int x, int y, int ClickCode, int Keys);
    void Vt1_Resize();
    void appendTyped(const QString& character);
    /// Scrolls the cursor into sight when the window shows only part of the screen.
    void showCursor();
    void backSpace();

    void AdvanceRowInVT();
    void UpdateDisplay(const QString& text);
    void SendSerialCommand();
    void SendToScripting();
    /// Steps common to both modes; true when the line was handled (empty, leaving, script command).
    bool handleCommonLine(QString& line);
    void ExecuteSerialCommand(const QString& line);
    void scriptCommand(const QString& word, bool echo);
    void TurnScriptOn(bool echo);
    void TurnScriptOff(bool echo);
    void ListCurrentScriptMemory(bool echo);
    void ClearScriptMemory(bool echo);
    void RunCurrentScriptBuffer();
    void StopScriptRun();
    /// True when the line starts with the main window's axis digit.
    bool HasOurAxis(const QString& line) const;
    void SaveAndUnload();
    void setScriptChecks();

    void OpenLog();
    void OpenScript();
    /// False only when the chosen file could not be written (a cancelled dialog is no failure).
    bool SaveLog();
    void SaveScript();
    QString workingDirectory() const;
    Session& session() const;
    DocumentHost& documents() const;

    clsPL2Terminal* m_owner;
    TerminalSettings m_settings;
    TerminalScreen* m_vt1 = nullptr;
    QScrollArea* m_view = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QTimer* m_timer1 = nullptr;
    QHash<QString, QAction*> m_items;
    QHash<QString, QMenu*> m_menus;
    std::unique_ptr<WindowList::Registration> m_registration;
    bool m_loaded = false;

    QString strBuffer;
    QStringList strLog;
    QStringList strScript;
    bool blnScriptMode = false;
    bool m_scriptRunning = false;
    bool m_scriptStopRequested = false;
};
