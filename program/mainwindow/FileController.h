#pragma once

#include <QObject>
#include <QString>

class MainWindowState;
class clsPL2Project;
class frmMain;

/// The File menu's commands (New, Open, Save, Save As, Revert, Page Setup, Print and the recent
/// files), the other ways a project opens (a named file at start-up or from a second start, the
/// Open dialog offered at start-up), the closing of the open project and the main window's handling
/// of the project's opened, saved-as and closed events.
///
/// The program holds at most one open project, the state's CurrentProject. Every command that would
/// replace or close it is refused while a transfer runs. A project opens into a new project object
/// (FileCommands::makeProject) once the old one has closed; the window's title, the reduced or full
/// menus, the status text, the current folder and the recent-file list follow its events.
class FileController : public QObject {
    Q_OBJECT
public:
    /// `state` is the window's state (the open project, the session, the recent files); the window
    /// is the parent of the dialogs and shows the title, menus and status. Both outlive this.
    FileController(frmMain& window, MainWindowState& state);

    /// Opens the named project (the start-up command line, a second start's hand-over); true when
    /// it was opened. Failures are shown here.
    bool CommandLineOpenProject(const QString& strFileName);
    /// The Open command, its dialog in the folder of the most recent project.
    void LaunchOpenProjectDialog();
    /// Closes the open project after the unload and save questions; false when the user cancelled
    /// or the save failed, and the project stays open. A window that holds changes asks whether
    /// they may go, unless `changesAgreedLost` says the user has already agreed to lose them.
    bool RemoveActiveProject(bool changesAgreedLost = false);
    /// Reads the stored recent files and shows them in the File menu.
    void LoadRecentFiles();

public slots:
    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    void mnuFileSave_Click();
    void mnuFileSaveAs_Click();
    void mnuFileRevert_Click();
    void mnuFilePageSetup_Click();
    void mnuFilePrint_Click();
    /// The recent file of menu item `index` (1 to 5); an entry whose file opened leaves the list.
    void mnuFileMRU_Click(int index);

private:
    bool FileInput(const QString& fname);
    /// Saves `project`. A file Save may not replace is named with the offer of Save As; true when
    /// the project was written, under its own name or the one chosen. `savedAs`, when given, is
    /// set when Save As was offered instead.
    bool saveOrOfferSaveAs(clsPL2Project& project, bool* savedAs = nullptr);
    /// Asks whether to save under another name after `refusal`; true on Yes.
    bool offerAnotherName(const QString& refusal);
    /// The Save As dialog, repeated while the chosen file is refused and another name is wanted;
    /// true when the project was saved under the chosen name.
    bool saveAsChosenName();
    /// Closes the open project before another file opens into its place: the reopen question when
    /// `path` is its own file, the close and the closed status text. False when it stays open.
    bool closeBeforeOpening(const QString& path, bool restoreFolderOnCancel);
    /// A new project object held as the open project, its file and tool window events connected.
    clsPL2Project* replaceProject();
    void clsProject_ProjectOpened();
    void clsProject_ProjectSavedAs();
    void clsProject_ProjectClosed();
    void AddRecentFile(const QString& fname);
    void RemoveRecentFile(qint16 index);
    void UpdateRecentFileMenu();
    QString dialogFolder() const;

    frmMain& m_window;
    MainWindowState& m_state;
    /// The folder the Open dialog offered at start-up begins in, when no project and no earlier
    /// choice names one.
    QString m_dialogInitDir;
};
