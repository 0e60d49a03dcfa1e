// The File menu: New, Open, Save, Save As, Revert, Page Setup, Print, the recent files, and the
// opening of a named project (start-up command line, hand-over of a second start).

#include "mainwindow/FileController.h"
#include "mainwindow/FileCommands.h"
#include "mainwindow/ModuleController.h"
#include "mainwindow/RecentFiles.h"
#include "mainwindow/TransferController.h"
#include "mainwindow/frmMain.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/WindowList.h"
#include "platform/Yield.h"
#include "project/MainModule.h"
#include "project/clsPL2Project.h"
#include "reports/clsPL2Print.h"
#include "shared/ToolWindow.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
FileCommands::ProjectMaker g_projectMaker;

/// A command run again later from the event loop, with the error handling a menu command gets.
std::function<void()> guardedCommand(const QString& procedure, std::function<void()> command) {
    return [procedure, command = std::move(command)] {
        ErrorReporter::guarded(QStringLiteral("frmMain.") + procedure, command);
    };
}
QString g_programFolder;

const QString kProgram = QStringLiteral("Quindalore");
const QChar CR = QLatin1Char('\r');

QString workingFolderOf(const QString& path, const QString& fileTitle) {
    return path.left(path.size() - fileTitle.size() - 1);
}

// Makes the project's folder the current one, as every successful open and save does.
void enterFolder(const QString& folder) {
    if (!folder.isEmpty())
        QDir::setCurrent(folder);
}

void restoreDefaultPointer() {
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

QString closedText(const QString& title) {
    return QStringLiteral("Project '") + title + QStringLiteral("'") + QStringLiteral(" closed.");
}

QString openedText(const QString& title) {
    return QStringLiteral("Project '") + title + QStringLiteral("'") + QStringLiteral(" opened.");
}

// Only a project object that replaced the closed one is released; a project that was never
// closed keeps its unsaved work.
void openFailedUnexpectedly(frmMain& window, const std::exception& e, bool replaced) {
    MsgBox(QStringLiteral("Open Project File Error: ") + QString::fromLocal8Bit(e.what()), vb::vbExclamation);
    if (replaced)
        window.setCurrentProject(nullptr);
}

QString openFailedText(const QString& strError, const QString& fileTitle, bool leadingBlank) {
    return strError + CR + (leadingBlank ? QStringLiteral(" Project '") : QStringLiteral("Project '")) +
           fileTitle + QStringLiteral("'") + QStringLiteral(" cannot be opened.");
}
} // namespace

void FileCommands::setProjectMaker(ProjectMaker maker) {
    g_projectMaker = std::move(maker);
}

std::shared_ptr<clsPL2Project> FileCommands::makeProject(Session& session) {
    return g_projectMaker ? g_projectMaker(session) : std::make_shared<clsPL2Project>(session);
}

QString FileCommands::programFolder() {
    return g_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : g_programFolder;
}

void FileCommands::setProgramFolder(const QString& folder) {
    g_programFolder = folder;
}

QString FileCommands::projectFilter() {
    return QStringLiteral("Project File (*.qdx)");
}

QString FileCommands::withProjectExtension(const QString& path) {
    if (path.isEmpty() || path.endsWith(QStringLiteral(".qdx"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".qdx");
}

FileController::FileController(frmMain& window, MainWindowState& state)
    : QObject(&window), m_window(window), m_state(state) {}

// ---- project object ---------------------------------------------------------------------------

clsPL2Project* FileController::replaceProject() {
    if (!m_window.setCurrentProject(FileCommands::makeProject(m_state.session())))
        throw RuntimeError(5, QStringLiteral("frmMain"),
                           QStringLiteral("The project cannot be replaced now."));
    clsPL2Project* project = m_state.CurrentProject();
    connect(project, &clsPL2Project::ProjectOpened, this, &FileController::clsProject_ProjectOpened);
    connect(project, &clsPL2Project::ProjectSavedAs, this, &FileController::clsProject_ProjectSavedAs);
    return project;
}

bool FileController::closeBeforeOpening(const QString& path, bool restoreFolderOnCancel) {
    clsPL2Project* old = m_state.CurrentProject();
    if (!old)
        return true;
    // Only a project that is really open has unsaved changes to lose: after a failed open the
    // object keeps the name it tried, but has no working copy. A project saved and not changed
    // since has none either, unless a window still holds edits: the warning would say what is not
    // so. An open window that holds nothing (monitoring, the terminal, a table only looked at)
    // loses nothing.
    // Once the user has agreed to that, the windows' changes go without another question.
    const bool reopensWithChanges = !path.isEmpty() && old->FileName() == path &&
                                    QFileInfo::exists(old->ProjectDatabasePath()) &&
                                    old->HoldsUnsavedChanges();
    if (reopensWithChanges &&
        MsgBox(QStringLiteral("Reopening active project will restore any unsaved changes to previously "
                              "saved values!") +
                   CR + QStringLiteral("Do you wish to continue?"),
               vb::vbOKCancel | vb::vbQuestion) == vb::vbCancel)
        return false;
    const QString oldTitle = old->Title();
    if (!RemoveActiveProject(reopensWithChanges)) {
        // New and Open leave the current folder at the project that stays open.
        if (restoreFolderOnCancel)
            enterFolder(old->WorkingDirectory());
        return false;
    }
    m_window.UpdateStatusText(closedText(oldTitle));
    return true;
}

// ---- File menu --------------------------------------------------------------------------------

bool FileController::RemoveActiveProject(bool changesAgreedLost) {
    try {
        if (WindowList::loaded().size() > 1) {
            if (MsgBox(QStringLiteral("All module forms will be unloaded.") + CR +
                           QStringLiteral("Do you wish to proceed?"),
                       vb::vbOKCancel | vb::vbQuestion) == vb::vbCancel)
                return false;
            // A window that holds changes asks whether they may go; one kept open keeps the
            // project open.
            for (const WindowList::Entry& entry : WindowList::loaded()) {
                if (!entry.window || entry.window == &m_window)
                    continue;
                if (!(changesAgreedLost ? ToolWindow::closeDiscarding(*entry.window) : entry.window->close()))
                    return false;
            }
        }
        clsPL2Project* project = m_state.CurrentProject();
        if (project && project->NeedsSaving()) {
            const int answer = MsgBox(QStringLiteral("Project ") + project->Title() +
                                          QStringLiteral(" has not been saved yet.") + CR +
                                          QStringLiteral("Do you wish to save?"),
                                      vb::vbYesNoCancel | vb::vbQuestion);
            if (answer == vb::vbCancel)
                return false;
            // A save that failed has shown its error and kept the work; closing would lose it.
            if (answer == vb::vbYes && !saveOrOfferSaveAs(*project))
                return false;
        }
        clsProject_ProjectClosed();
        return true;
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("RemoveActiveProject: ") + QString::fromLocal8Bit(e.what()), vb::vbOKOnly);
        return false;
    }
}

void FileController::clsProject_ProjectClosed() {
    m_window.modules().DisplayFullMenuBar(false);
    m_window.modules().DisplayFullModuleToolBar(false);
    m_window.setWindowTitle(kProgram);
}

void FileController::clsProject_ProjectOpened() {
    clsPL2Project* project = m_state.CurrentProject();
    const QString title = project->Title();
    m_window.modules().DisplayFullMenuBar(true);
    m_window.modules().DisplayFullModuleToolBar(true);
    m_window.modules().mnuModuleIndexer_Click();
    m_state.setSelectedModule(IndexerSetup);
    enterFolder(project->WorkingDirectory());
    m_window.setWindowTitle(title + QStringLiteral(" - ") + kProgram);
    m_window.UpdateStatusText(openedText(title));
    AddRecentFile(project->FileName());
}

void FileController::clsProject_ProjectSavedAs() {
    clsPL2Project* project = m_state.CurrentProject();
    const QString title = project->Title();
    enterFolder(project->WorkingDirectory());
    m_window.setWindowTitle(title + QStringLiteral(" - ") + kProgram);
    m_window.UpdateStatusText(QStringLiteral("Project Saved As '") + title + QStringLiteral("'"));
    AddRecentFile(project->FileName());
}

void FileController::mnuFileNew_Click() {
    if (m_window.transfers().refuseWhileTransferRuns())
        return;
    if (m_window.transfers().waitForMonitoringPass(
            guardedCommand(QStringLiteral("mnuFileNew_Click"), [this] { mnuFileNew_Click(); })))
        return;
    try {
        // An existing name gets the program's own message below, not the dialog's replace question.
        QString path = FileDialogs::getSaveFileName(&m_window, QStringLiteral("New Project"), dialogFolder(),
                                                    QString(), FileCommands::projectFilter(), false);
        Yield::DoEvents();
        if (path.isEmpty())
            return;
        path = FileCommands::withProjectExtension(path);
        if (QFileInfo::exists(path)) {
            MsgBox(QStringLiteral("Project name already exists!  Cannot create new project!"),
                   vb::vbExclamation);
            return;
        }
        const QString templatePath = FileCommands::programFolder() + QStringLiteral("/Quindalore.qdw");
        if (!QFile::copy(templatePath, path))
            throw RuntimeError(53, QStringLiteral("frmMain"),
                               QStringLiteral("The project template %1 cannot be copied to %2.")
                                   .arg(QDir::toNativeSeparators(templatePath), path));
        // The copy is made before the open project is closed, so that a copy that fails leaves
        // it open; a close the user cancels leaves no new file behind.
        if (!closeBeforeOpening(QString(), true)) {
            QFile::remove(path);
            return;
        }
        m_window.setCurrentProject(nullptr);
        m_window.modules().DisplayFullModuleToolBar(false);
        clsPL2Project* project = replaceProject();
        const QString fileTitle = MainModule::GetFileTitle(path);
        project->setWorkingDirectory(workingFolderOf(path, fileTitle));
        QString strError;
        if (!project->OpenProject(path, fileTitle, strError)) {
            restoreDefaultPointer();
            MsgBox(openFailedText(strError, fileTitle, true), vb::vbCritical);
            m_window.UpdateStatusText(QStringLiteral("Project  '") + path + QStringLiteral("'") +
                                      QStringLiteral(" cannot be opened."));
        }
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("New Project File Error: ") + QString::fromLocal8Bit(e.what()),
               vb::vbExclamation);
    }
}

void FileController::mnuFileOpen_Click() {
    if (m_window.transfers().refuseWhileTransferRuns())
        return;
    if (m_window.transfers().waitForMonitoringPass(
            guardedCommand(QStringLiteral("mnuFileOpen_Click"), [this] { mnuFileOpen_Click(); })))
        return;
    bool replaced = false;
    try {
        const QString path = FileDialogs::getOpenFileName(&m_window, QStringLiteral("Open Project"),
                                                          dialogFolder(), FileCommands::projectFilter());
        Yield::DoEvents();
        if (path.isEmpty())
            return;
        if (!closeBeforeOpening(path, true))
            return;
        replaced = true;
        m_window.setCurrentProject(nullptr);
        m_window.modules().DisplayFullModuleToolBar(false);
        clsPL2Project* project = replaceProject();
        const QString fileTitle = MainModule::GetFileTitle(path);
        project->setWorkingDirectory(workingFolderOf(path, fileTitle));
        QString strError;
        if (!project->OpenProject(path, fileTitle, strError)) {
            MsgBox(openFailedText(strError, fileTitle, false), vb::vbCritical);
            m_window.UpdateStatusText(QStringLiteral("Project  '") + path + QStringLiteral("'") +
                                      QStringLiteral(" cannot be opened."));
            restoreDefaultPointer();
        }
    } catch (const std::exception& e) {
        openFailedUnexpectedly(m_window, e, replaced);
    }
}

bool FileController::FileInput(const QString& fname) {
    if (m_window.transfers().refuseWhileTransferRuns())
        return false;
    if (m_window.transfers().waitForMonitoringPass(
            guardedCommand(QStringLiteral("FileInput"), [this, fname] { FileInput(fname); })))
        return false;
    bool replaced = false;
    try {
        if (!closeBeforeOpening(fname, false))
            return false;
        const QString fileTitle = MainModule::GetFileTitle(fname);
        replaced = true;
        clsPL2Project* project = replaceProject();
        project->setWorkingDirectory(workingFolderOf(fname, fileTitle));
        QString strError;
        if (!project->OpenProject(fname, fileTitle, strError)) {
            m_window.UpdateStatusText(QStringLiteral("Project '") + fname + QStringLiteral("'") +
                                      QStringLiteral(" cannot be opened."));
            MsgBox(openFailedText(strError, fileTitle, false), vb::vbCritical);
            restoreDefaultPointer();
            return false;
        }
        AddRecentFile(project->FileName());
        const QString folder = MainModule::GetFileDirectory(project->FileName());
        if (!folder.isEmpty())
            enterFolder(folder);
        m_window.UpdateStatusText(openedText(project->Title()));
    } catch (const std::exception& e) {
        openFailedUnexpectedly(m_window, e, replaced);
    }
    return false;
}

bool FileController::CommandLineOpenProject(const QString& strFileName) {
    if (m_window.transfers().refuseWhileTransferRuns())
        return false;
    bool replaced = false;
    try {
        if (!closeBeforeOpening(strFileName, false))
            return false;
        replaced = true;
        clsPL2Project* project = replaceProject();
        const QString fileTitle = MainModule::GetFileTitle(strFileName);
        project->setWorkingDirectory(workingFolderOf(strFileName, fileTitle));
        QString strError;
        if (!project->OpenProject(strFileName, fileTitle, strError)) {
            MsgBox(openFailedText(strError, fileTitle, false), vb::vbCritical);
            restoreDefaultPointer();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        // A file that cannot be read or copied beside itself is said as File > Open says it; the
        // user who named it on the command line or in a second start would see nothing otherwise.
        restoreDefaultPointer();
        openFailedUnexpectedly(m_window, e, replaced);
        return false;
    }
}

QString FileController::dialogFolder() const {
    // The open project's folder first; else the folder of the file last chosen, else the one
    // the start-up took from the recent-file list.
    if (const clsPL2Project* project = m_state.CurrentProject();
        project && !project->WorkingDirectory().isEmpty())
        return project->WorkingDirectory();
    const QString last = FileDialogs::lastFolder();
    return last.isEmpty() ? m_dialogInitDir : last;
}

void FileController::LaunchOpenProjectDialog() {
    const QString recent =
        RecentFiles::IsEmptyEntry(m_state.RecentFile()[0]) ? QString() : m_state.RecentFile()[0];
    const qsizetype slash =
        std::max(recent.lastIndexOf(QLatin1Char('/')), recent.lastIndexOf(QLatin1Char('\\')));
    m_dialogInitDir = slash < 0 ? QString() : recent.left(slash);
    mnuFileOpen_Click();
}

void FileController::mnuFileSave_Click() {
    clsPL2Project* project = m_state.CurrentProject();
    if (!project || !project->NeedsSaving())
        return;
    // Saved under another name, the project's new title is told by the saved-as event.
    bool savedAs = false;
    if (saveOrOfferSaveAs(*project, &savedAs) && !savedAs)
        m_window.UpdateStatusText(QStringLiteral("Project '") + project->Title() + QStringLiteral("'") +
                                  QStringLiteral(" saved."));
}

bool FileController::saveOrOfferSaveAs(clsPL2Project& project, bool* savedAs) {
    if (const QString refusal = project.SaveRefusal(); !refusal.isEmpty()) {
        if (savedAs)
            *savedAs = true;
        return offerAnotherName(refusal) && saveAsChosenName();
    }
    return project.Save();
}

bool FileController::offerAnotherName(const QString& refusal) {
    return MsgBox(refusal + CR + QStringLiteral("Do you wish to save the project under another name?"),
                  vb::vbYesNo | vb::vbExclamation) == vb::vbYes;
}

void FileController::mnuFileSaveAs_Click() {
    if (m_window.transfers().refuseWhileTransferRuns())
        return;
    saveAsChosenName();
}

bool FileController::saveAsChosenName() {
    clsPL2Project* project = m_state.CurrentProject();
    if (!project)
        return false;
    try {
        for (;;) {
            const QString chosen =
                FileDialogs::getSaveFileName(&m_window, QStringLiteral("Save Project As"), dialogFolder(),
                                             QString(), FileCommands::projectFilter());
            Yield::DoEvents();
            if (chosen.isEmpty())
                return false;
            const QString path = FileCommands::withProjectExtension(chosen);
            // The dialog asked about the name as typed; the name with the extension added is asked here.
            if (path != chosen && QFileInfo::exists(path) &&
                MsgBox(path + QStringLiteral(" already exists.") + CR +
                           QStringLiteral("Do you want to replace it?"),
                       vb::vbYesNo | vb::vbExclamation, QStringLiteral("Save Project As")) != vb::vbYes)
                return false;
            // A file the user may not write is refused after the dialog's own question, as Save
            // refuses one, and another name is offered.
            if (const QString refusal = project->SaveAsRefusal(path); !refusal.isEmpty()) {
                if (!offerAnotherName(refusal))
                    return false;
                continue;
            }
            return project->SaveAs(path);
        }
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("SaveAs Project File Error: ") + QString::fromLocal8Bit(e.what()),
               vb::vbExclamation);
    }
    return false;
}

void FileController::mnuFileRevert_Click() {
    if (clsPL2Project* project = m_state.CurrentProject())
        project->Revert();
}

void FileController::mnuFilePageSetup_Click() {}

void FileController::mnuFilePrint_Click() {
    clsPL2Project* project = m_state.CurrentProject();
    // The dialog would hold the transfer's next command until it closes.
    if (!project || m_window.transfers().refuseWhileTransferRuns())
        return;
    m_state.setPrint(std::make_shared<clsPL2Print>());
    m_state.Print()->Show_PrintProject(project, &m_window);
    m_state.setPrint(nullptr);
}

// ---- recent files -----------------------------------------------------------------------------

void FileController::LoadRecentFiles() {
    RecentFiles(m_state.RecentFile()).LoadRecentFiles();
    UpdateRecentFileMenu();
}

void FileController::AddRecentFile(const QString& fname) {
    if (fname.isEmpty())
        return;
    RecentFiles(m_state.RecentFile()).AddRecentFile(fname);
    UpdateRecentFileMenu();
}

void FileController::RemoveRecentFile(qint16 index) {
    RecentFiles(m_state.RecentFile()).RemoveRecentFile(index);
    UpdateRecentFileMenu();
}

void FileController::UpdateRecentFileMenu() {
    const RecentFiles::MenuState state = RecentFiles(m_state.RecentFile()).menuState();
    for (int k = 1; k <= 5; ++k) {
        QAction* item = m_window.menus().menuItem(QStringLiteral("mnuFileMRU%1").arg(k));
        if (!item)
            continue;
        if (state.itemVisible[k - 1])
            item->setText(state.caption[k - 1]);
        item->setVisible(state.itemVisible[k - 1]);
    }
    if (QAction* bar = m_window.menus().menuItem(QStringLiteral("mnuFileBar5")))
        bar->setVisible(state.separatorVisible);
}

void FileController::mnuFileMRU_Click(int index) {
    if (index < 1 || index > 5)
        return;
    if (FileInput(m_state.RecentFile()[index - 1]))
        RemoveRecentFile(static_cast<qint16>(index));
}
