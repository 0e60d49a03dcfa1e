#include "app/StartUp.h"

#include "app/ProgramChildren.h"

#include "device/Session.h"
#include "device/clsPL2InitialSettings.h"
#include "device/frmInitialSettings.h"
#include "groups/frmHomePosition.h"
#include "mainwindow/FileCommands.h"
#include "mainwindow/HandOver.h"
#include "mainwindow/frmMain.h"
#include "platform/Application.h"
#include "platform/ErrorReporter.h"
#include "platform/Logging.h"
#include "platform/MessageBox.h"
#include "platform/Painting.h"
#include "platform/Registry.h"
#include "platform/SerialPort.h"
#include "platform/SingleInstance.h"
#include "platform/UtilityBinding.h"
#include "platform/Yield.h"
#include "project/MainModule.h"
#include "project/StartupDatabase.h"
#include "project/frmSplash.h"
#include "shared/ToolWindowCommands.h"
#include "tools/frmMonitoring.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

frmMain* fMainForm = nullptr;

namespace {
SingleInstance* g_instance = nullptr;
/// How long the start-up waits at most for a window it has just shown to appear.
constexpr int kShowWait = 1000;

QString errorText(const std::exception& e) {
    if (const auto* runtime = dynamic_cast<const RuntimeError*>(&e))
        return QStringLiteral("Error %1 (%2): %3")
            .arg(runtime->number())
            .arg(runtime->source(), runtime->description());
    return QString::fromLocal8Bit(e.what());
}

/// The frame of the largest window the document area shows (Monitoring), as it opens there.
QSize largestToolWindowFrame(Session& session) {
    QMdiArea area;
    QMdiSubWindow* frame = area.addSubWindow(new frmMonitoring(session));
    return frame->sizeHint();
}
} // namespace

bool StartUp::StartNewInstance(const QByteArray& commandLine, Session& session,
                               std::unique_ptr<frmMain>& mainWindow) {
    // Ends also when a step fails, so a kept hand-over is not held back for ever.
    StartUp::StartingUpScope startingUp(session);
    const QString strServoDatabasePath = FileCommands::programFolder() + QStringLiteral("/VexInfo.mdb");
    QString strErrorFile;
    if (!StartUp::CheckRequiredFiles(strServoDatabasePath, strErrorFile)) {
        MsgBox(QStringLiteral("Error!  ") + strErrorFile, vb::vbCritical | vb::vbOKOnly);
        return false;
    }

    auto splash = std::make_unique<clsPL2Splash>();
    splash->Show(1);

    mainWindow = std::make_unique<frmMain>(session);
    frmMain* window = mainWindow.get();
    fMainForm = window;
    MessageLayer::setParentWindow(window);
    window->setFirstRunRoom(largestToolWindowFrame(session));
    window->MDIForm_Load(g_instance);
    window->show();
    window->EnableInitialMenuOptions(false);

    auto initialSettings = std::make_unique<clsPL2InitialSettings>(window);
    initialSettings->Show_Settings(window->state().Axis(), window->state().BaudRate(), window->state().COM());
    // The start-up below (the working database built, its lists read) runs without the event loop:
    // both windows are on the screen, painted, before it starts.
    Painting::paintShown(window, kShowWait);
    Painting::paintShown(initialSettings->form(), kShowWait);

    std::array<QDateTime, 2> dTime;
    dTime[0] = QDateTime::currentDateTime();
    window->StartPelta2();
    StartupDatabase::BuildDatabase(session);
    Yield::DoEvents();
    StartupDatabase::SetDBAndTables(session);
    StartupDatabase::GetComboLists(session);
    StartupDatabase::GetAlarmDefinitions(session);
    Yield::DoEvents();
    window->EnableInitialMenuOptions(true);
    splash->Unload_Splash();
    splash.reset();
    dTime[1] = QDateTime::currentDateTime();
    if (!MainModule::ElapsedNSeconds(dTime, 1))
        MainModule::PauseInSec(1);
    initialSettings->Unload_Settings();
    initialSettings.reset();
    MainModule::InitStrings();

    const QString strFileName = StartUp::StripEnclosingQuotes(QString::fromLocal8Bit(commandLine));
    if (strFileName.isEmpty())
        window->LaunchOpenProjectDialog();
    else
        window->CommandLineOpenProject(strFileName);
    return true;
}
QByteArray StartUp::CommandLine(int argc, char** argv) {
    QByteArrayList parts;
    for (int i = 1; i < argc; ++i)
        parts << QByteArray(argv[i]);
    return parts.join(' ');
}

QString StartUp::StripEnclosingQuotes(const QString& text) {
    if (text.size() >= 2 && text.front() == QLatin1Char('"') && text.back() == QLatin1Char('"'))
        return text.mid(1, text.size() - 2);
    return text;
}

QByteArray StartUp::WithAbsolutePath(const QByteArray& commandLine) {
    const QString name = HandOver::ParseCommand(QString::fromLocal8Bit(commandLine));
    if (name.trimmed().isEmpty() || !QFileInfo(name).isRelative())
        return commandLine;
    return QDir::cleanPath(QFileInfo(name).absoluteFilePath()).toLocal8Bit();
}

bool StartUp::CheckRequiredFiles(const QString& servoDatabasePath, QString& strErrorFile) {
    const QFileInfo info(servoDatabasePath);
    if (!info.exists() || !info.isFile() || info.isHidden()) {
        strErrorFile = servoDatabasePath + QStringLiteral(" file was not found in its path!");
        return false;
    }
    return true;
}

bool StartUp::RegisterUtilityLibrary() {
    QString error;
    if (Utility::registerBesideExecutable(&error))
        return true;
    qCWarning(lcApp) << "utility library not registered:" << error;
    // Said here: every open of a project fails later for want of it, with a text that blames the
    // project.
    MsgBox(QStringLiteral(
               "The utility library could not be registered: %1\rProjects cannot be opened without it.")
               .arg(error),
           vb::vbExclamation | vb::vbOKOnly);
    return false;
}

void StartUp::HandleExistingInstance(const QByteArray& commandLine, int waitMs) {
    // Two copies started at the same moment: the one holding the lock listens only once its main
    // window is loaded.
    const SingleInstance::Peer peer = SingleInstance::waitForRunning(waitMs);
    if (peer == SingleInstance::Peer::None) {
        qCInfo(lcApp) << "another instance holds the lock but takes no hand-over; ending";
        return;
    }
    if (!commandLine.isEmpty() || peer == SingleInstance::Peer::Hidden) {
        const int answer = MsgBox(QStringLiteral("Quindalore is already running!\r"
                                                 "Do you wish to close any existing opened project "
                                                 "and open the selected project?"),
                                  vb::vbOKCancel | vb::vbQuestion);
        if (answer == vb::vbOK) {
            // An empty command line travels as one zero byte, as the running instance expects.
            if (!SingleInstance::sendCommandLine(commandLine.isEmpty() ? QByteArray(1, '\0') : commandLine))
                qCInfo(lcApp) << "the running instance did not acknowledge the hand-over in time";
            return; // the running instance comes to the front with the hand-over
        }
    }
    SingleInstance::sendActivate();
}

StartUp::StartingUpScope::StartingUpScope(Session& session)
    : m_session(session), m_previous(session.IsStartingUp()) {
    m_session.setStartingUp(true);
}

StartUp::StartingUpScope::~StartingUpScope() {
    m_session.setStartingUp(m_previous);
}

int StartUp::Main(int argc, char** argv) {
    QuindaloreApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quindalore"));
    QApplication::setOrganizationName(QStringLiteral("BORVENA Electric Corp."));
    // Read after the application object took its own options out of the arguments.
    const QByteArray commandLine = WithAbsolutePath(CommandLine(argc, argv));

    SingleInstance instance;
    g_instance = &instance;
    if (!instance.WeAreAlone()) {
        HandleExistingInstance(commandLine);
        g_instance = nullptr;
        return 0;
    }

    RegisterUtilityLibrary();
    SerialPort::setPortPathResolver(&Registry::serialPortPath);
    // Every project made from now on gets the program's own children and windows.
    ProgramChildren::install();

    // The session outlives the main window that shows it.
    Session session;
    std::unique_ptr<frmMain> mainWindow;
    // The dialog is made for each use, for the project open then.
    ToolWindowCommands::setHomePositionMaker([&session, &mainWindow] {
        frmMain* window = mainWindow.get();
        return frmHomePosition::make(session, window ? window->state().CurrentProject() : nullptr, window);
    });
    bool started = false;
    try {
        started = StartNewInstance(commandLine, session, mainWindow);
    } catch (const std::exception& e) {
        // The remaining steps are skipped; windows already loaded stay open.
        MsgBox(errorText(e), vb::vbCritical | vb::vbOKOnly, QStringLiteral("Quindalore Start-up Error"));
        started = mainWindow != nullptr;
    }
    int exitCode = 1;
    if (started && mainWindow) {
        mainWindow->handOver().StartUpFinished();
        exitCode = app.exec();
    }
    // Releasing the main window releases the project (its working copy); the session goes at the
    // end of this block with the device object and the parameter database (its working copy).
    mainWindow.reset();
    ToolWindowCommands::setHomePositionMaker({});
    fMainForm = nullptr;
    MessageLayer::setParentWindow(nullptr);
    g_instance = nullptr;
    return exitCode;
}
