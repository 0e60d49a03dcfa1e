#include "tools/frmTerminal.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "platform/ErrorReporter.h"
#include "platform/Logging.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Twips.h"
#include "platform/UtilityBinding.h"
#include "platform/Yield.h"
#include "project/clsPL2Project.h"
#include "tools/TerminalFiles.h"
#include "tools/TerminalScreen.h"
#include "tools/clsPL2Terminal.h"
#include "tools/frmTerminalOptions.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <optional>
#include <utility>

namespace {
constexpr int LinkCheckInterval = 30000;

const QString kAxisError = QStringLiteral("> *** ERROR WITH AXIS ADDRESS! ***");
const QString kSendError = QStringLiteral("> *** ERROR SENDING SERIAL RESPONSE! ***");
const QString kCharacterError = QStringLiteral("> *** ERROR WITH COMMAND CHARACTERS! ***");
const QString kScriptStopped = QStringLiteral("> SCRIPT RUN STOPPED");
const QString kLinkError =
    QStringLiteral("> *** COMMUNICATIONS ERROR!  CANNOT COMMUNICATE WITH HARDWARE! ***");
const QString kLogFilter = QStringLiteral("Log File (*.log)");
const QString kScriptFilter = QStringLiteral("Terminal Script File (*.tsc)");

/// The machine setting naming the program that shows log files; without it the desktop's
/// default application for the file is used.
const QString kTextEditorValue = QStringLiteral("TextEditor");

bool isLeaveWord(const QString& line) {
    return line == QLatin1String("END") || line == QLatin1String("EXIT") || line == QLatin1String("QUIT");
}

bool isScriptWord(const QString& line) {
    return line == QLatin1String("SCRIPTCLEAR") || line == QLatin1String("SCRIPTLIST") ||
           line == QLatin1String("SCRIPTOFF") || line == QLatin1String("SCRIPTON");
}

/// The characters the terminal's keys type into a command line.
bool isTypedCharacter(QChar ch) {
    return (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) ||
           (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || QStringLiteral(":=+-").contains(ch);
}

/// A script entry as typing it would have made it: control characters dropped and letters in upper
/// case. Nothing when it holds a character no key of the terminal types (bytes of another code
/// page, blanks, escape sequences without their escape), which a typed line never holds.
std::optional<QString> asTypedLine(const QString& entry) {
    QString line = TerminalFiles::withoutControlCharacters(entry).trimmed();
    for (QChar& ch : line) {
        if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
            ch = QChar(ch.unicode() - 'a' + 'A');
        if (!isTypedCharacter(ch))
            return std::nullopt;
    }
    return line;
}

/// A stored colour value; a damaged text gives `fallback`.
qint32 colorValue(const QString& text, qint32 fallback) {
    bool ok = false;
    const qint32 value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

/// Holds the terminal's screen. As large as the screen whenever there is room for it; smaller
/// (scrolled) only where the window must stay inside an area too small for it, as a large font on
/// a small display asks.
class ScreenView : public QScrollArea {
public:
    explicit ScreenView(QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The keys belong to the screen inside.
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override {
        // QScrollArea caps its hint at a few dozen lines of text; the screen asks for its own size.
        const QWidget* screen = widget();
        return screen ? screen->sizeHint() : QScrollArea::sizeHint();
    }
};

struct MenuItem {
    const char* menu;
    const char* name; // null: separator
    const char* caption;
    bool checkable;
    void (frmTerminal::*handler)();
};

const MenuItem kMenuItems[] = {
    {"mnuFile", "mnuFileOpenLog", "&Open Log", false, &frmTerminal::mnuFileOpenLog_Click},
    {"mnuFile", "mnuFileOpenScript", "Open S&cript", false, &frmTerminal::mnuFileOpenScript_Click},
    {"mnuFile", nullptr, nullptr, false, nullptr},
    {"mnuFile", "mnuFileSaveLog", "Save &Log", false, &frmTerminal::mnuFileSaveLog_Click},
    {"mnuFile", "mnuFileSaveScript", "Save &Script", false, &frmTerminal::mnuFileSaveScript_Click},
    {"mnuFile", nullptr, nullptr, false, nullptr},
    {"mnuFile", "mnuFileExit", "E&xit", false, &frmTerminal::mnuFileExit_Click},
    {"mnuEdit", "mnuEditClear", "Clear", false, &frmTerminal::mnuEditClear_Click},
    {"mnuEdit", "mnuEditCopy", "&Copy", false, &frmTerminal::mnuEditCopy_Click},
    {"mnuEdit", "mnuEditPaste", "&Paste", false, &frmTerminal::mnuEditPaste_Click},
    {"mnuScript", "mnuScriptOn", "O&n [SCRIPTON]", true, &frmTerminal::mnuScriptOn_Click},
    {"mnuScript", "mnuScriptOff", "O&ff [SCRIPTOFF]", true, &frmTerminal::mnuScriptOff_Click},
    {"mnuScript", "mnuScriptListMemory", "&List Memory [SCRIPTLIST]", false,
     &frmTerminal::mnuScriptListMemory_Click},
    {"mnuScript", "mnuScriptClearMemory", "&Clear Memory [SCRIPTCLEAR]", false,
     &frmTerminal::mnuScriptClearMemory_Click},
    {"mnuScript", nullptr, nullptr, false, nullptr},
    {"mnuScript", "mnuScriptStop", "&Stop Run [ESC]", false, &frmTerminal::mnuScriptStop_Click},
    {"mnuView", "mnuViewAutoResize", "&AutoResize", true, &frmTerminal::mnuViewAutoResize_Click},
    {"mnuView", "mnuViewStatusLine", "Status Line", true, &frmTerminal::mnuViewStatusLine_Click},
    {"mnuView", nullptr, nullptr, false, nullptr},
    {"mnuView", "mnuViewOptions", "Options...", false, &frmTerminal::mnuViewOptions_Click},
};
} // namespace

frmTerminal::frmTerminal(clsPL2Terminal* owner, QWidget* parent) : QWidget(parent), m_owner(owner) {
    setObjectName(QStringLiteral("frmTerminal"));
    setWindowTitle(QStringLiteral("Terminal Emulator"));
    m_vt1 = new TerminalScreen(this);
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(LinkCheckInterval);
    buildMenus();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_menuBar);
    m_view = new ScreenView(this);
    m_view->setWidget(m_vt1);
    layout->addWidget(m_view);

    connect(m_vt1, &TerminalScreen::KeyDown, this, [this](int code, int shift, const QString& text) {
        ErrorReporter::guarded(QStringLiteral("frmTerminal.Vt1_KeyDown"),
                               [&] { Vt1_KeyDown(code, shift, text); });
    });
    connect(m_vt1, &TerminalScreen::Click, this, &frmTerminal::Vt1_Click);
    connect(m_vt1, &TerminalScreen::Resize, this, &frmTerminal::Vt1_Resize);
    connect(m_timer1, &QTimer::timeout, this, [this] {
        ErrorReporter::guarded(QStringLiteral("frmTerminal.Timer1_Timer"), [this] { Timer1_Timer(); });
    });
    // The link check runs while online; offline it waits for the link.
    if (m_owner)
        connect(&session(), &Session::onlineChanged, this, &frmTerminal::restartLinkCheck);
}

frmTerminal::~frmTerminal() {
    m_timer1->stop();
}

void frmTerminal::buildMenus() {
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("mnuBar"));
    const std::pair<const char*, const char*> menus[] = {
        {"mnuFile", "&File"}, {"mnuEdit", "&Edit"}, {"mnuScript", "&Script"}, {"mnuView", "&View"}};
    for (const auto& [name, caption] : menus) {
        QMenu* m = m_menuBar->addMenu(QString::fromLatin1(caption));
        m->setObjectName(QString::fromLatin1(name));
        m_menus.insert(QString::fromLatin1(name), m);
        m_items.insert(QString::fromLatin1(name), m->menuAction());
    }
    for (const MenuItem& item : kMenuItems) {
        QMenu* m = m_menus.value(QString::fromLatin1(item.menu));
        if (!item.name) {
            m->addSeparator();
            continue;
        }
        QAction* action = m->addAction(QString::fromLatin1(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        action->setCheckable(item.checkable);
        const auto handler = item.handler;
        const QString procedure = QStringLiteral("frmTerminal.%1_Click").arg(QLatin1String(item.name));
        connect(action, &QAction::triggered, this, [this, handler, procedure] {
            ErrorReporter::guarded(procedure, [&] { (this->*handler)(); });
        });
        m_items.insert(action->objectName(), action);
    }
    m_items.value(QStringLiteral("mnuScriptOff"))->setChecked(true);
    m_items.value(QStringLiteral("mnuScriptStop"))->setEnabled(false);
}

QWidget* frmTerminal::frame() const {
    return documents().frame(*this);
}

Session& frmTerminal::session() const {
    return m_owner->project().session();
}

DocumentHost& frmTerminal::documents() const {
    return session().Documents();
}

// ---- loading and unloading ----------------------------------------------------------------------

void frmTerminal::Load() {
    documents().dock(*this, DocumentHost::FrameButtons::Standard, [this] { Form_Activate(); });
    m_registration = std::make_unique<WindowList::Registration>(this, QStringLiteral("frmTerminal"));
    m_loaded = true;
    Form_Load();
    documents().show(*this);
    m_vt1->setFocus();
}

void frmTerminal::Form_Load() {
    strBuffer.clear();
    strLog.clear();
    strScript.clear();
    blnScriptMode = false;
    setScriptChecks();

    const TerminalSettings defaults;
    m_vt1->setForeColor(colorValue(m_settings.ColorFont, colorValue(defaults.ColorFont, 0)));
    m_vt1->setBackColor(colorValue(m_settings.ColorBG, colorValue(defaults.ColorBG, 0)));
    m_vt1->setBoldColor(colorValue(m_settings.ColorBold, colorValue(defaults.ColorBold, 0)));
    QFont font(m_settings.NameFont);
    font.setPointSize(m_settings.SizeFont > 0 ? m_settings.SizeFont : defaults.SizeFont);
    font.setBold(false);
    font.setItalic(false);
    m_vt1->setScreenFont(font);
    m_vt1->clear();

    frame()->setGeometry(0, 0, twips(7905), twips(6630));
    m_items.value(QStringLiteral("mnuViewAutoResize"))->trigger();
    m_items.value(QStringLiteral("mnuViewStatusLine"))->setChecked(true);
    m_vt1->setStatusLine(true);

    restartLinkCheck();
    CheckHardwareEchoSetting();
}

void frmTerminal::CheckHardwareEchoSetting() {
    clsPL2Pelta2* device = session().Pelta2();
    QString value;
    ResultCode result = Result::PortNotOpened;
    if (device) {
        try {
            result = device->GetParameter(QStringLiteral("800"), value);
        } catch (const std::exception& e) {
            // A lost link is reported by the device object; here it is one more way of not answering.
            qCWarning(lcSerial) << "terminal protocol setting:" << e.what();
            result = Result::PortNotOpened;
        }
    }
    if (result != Result::Success) {
        MsgBox(QStringLiteral("Hardware is not ready, or communication") + QLatin1Char('\r') +
                   QStringLiteral("process settings are not set correctly."),
               vb::vbExclamation | vb::vbOKOnly);
    }
}

void frmTerminal::Unload() {
    if (m_loaded)
        documents().close(*this);
}

void frmTerminal::closeEvent(QCloseEvent* event) {
    if (m_loaded)
        Form_Unload();
    event->accept();
    documents().closed(*this);
}

void frmTerminal::Form_Unload() {
    m_loaded = false;
    m_timer1->stop();
    m_registration.reset();
    emit TerminalClosed();
}

void frmTerminal::BringToFront() {
    if (!m_loaded)
        return;
    documents().activate(*this);
    m_vt1->setFocus();
}

void frmTerminal::Form_Activate() {
    m_vt1->setFocus();
    session().UpdateEditIconToolButtons();
}

// ---- line editing -------------------------------------------------------------------------------

void frmTerminal::Vt1_KeyDown(int KeyCode, int Shift, const QString& text) {
    bool take = false;
    QString typed;
    switch (KeyCode) {
    case 8:
        backSpace();
        return;
    case 27:
        StopScriptRun();
        return;
    case 13:
        AdvanceRowInVT();
        if (blnScriptMode)
            SendToScripting();
        else
            SendSerialCommand();
        return;
    case 107:
        if (Shift == 0)
            typed = QStringLiteral("+");
        break;
    case 109:
        if (Shift == 0)
            typed = QStringLiteral("-");
        break;
    case 186:
        take = Shift == 1;
        break;
    case 187:
        take = Shift != 2 && Shift != 4;
        break;
    case 189:
        take = Shift == 0;
        break;
    default:
        if (KeyCode >= 65 && KeyCode <= 90)
            take = Shift == 0 || Shift == 1;
        else if ((KeyCode >= 48 && KeyCode <= 57) || (KeyCode >= 96 && KeyCode <= 105))
            take = Shift == 0;
        break;
    }
    if (take)
        typed = text.toUpper();
    // Only letters, digits and ": = + -" make a command line, whatever a keyboard layout types
    // on an accepted key.
    for (const QChar ch : std::as_const(typed)) {
        if (isTypedCharacter(ch))
            appendTyped(ch);
    }
}

void frmTerminal::appendTyped(const QString& character) {
    strBuffer += character;
    m_vt1->write(character);
    showCursor();
}

void frmTerminal::showCursor() {
    const QRect cursor = m_vt1->cursorRect();
    m_view->ensureVisible(cursor.center().x(), cursor.center().y(), cursor.width(), cursor.height());
}

void frmTerminal::backSpace() {
    if (!strBuffer.isEmpty())
        strBuffer.chop(1);
    m_vt1->setCursorColumn(1);
    m_vt1->write(strBuffer + QLatin1Char(' '));
    m_vt1->setCursorColumn(static_cast<int>(strBuffer.size()) + 1);
    showCursor();
}

void frmTerminal::AdvanceRowInVT() {
    if (m_vt1->cursorRow() < m_vt1->rowCount()) {
        m_vt1->setCursorRow(m_vt1->cursorRow() + 1);
    } else {
        m_vt1->clear();
        m_vt1->setCursorRow(1);
    }
    m_vt1->setCursorColumn(1);
    showCursor();
}

void frmTerminal::UpdateDisplay(const QString& text) {
    strLog << text;
    m_vt1->write(text);
    AdvanceRowInVT();
}

bool frmTerminal::handleCommonLine(QString& line) {
    // The line leaves the buffer before anything is sent: keys typed while a reply is awaited
    // start the next line instead of extending this one.
    line = strBuffer.trimmed();
    strBuffer.clear();
    if (line.isEmpty() || line.startsWith(QLatin1Char('\r'))) {
        AdvanceRowInVT();
        return true;
    }
    strLog << line;
    if (isLeaveWord(line)) {
        SaveAndUnload();
        return true;
    }
    return false;
}

void frmTerminal::SendSerialCommand() {
    QString line;
    if (handleCommonLine(line))
        return;
    if (isScriptWord(line)) {
        scriptCommand(line, false);
        return;
    }
    if (HasOurAxis(line))
        ExecuteSerialCommand(line);
    else
        UpdateDisplay(kAxisError);
}

bool frmTerminal::HasOurAxis(const QString& line) const {
    const QString axis = session().Link().Axis.toUpper();
    return !axis.isEmpty() && !line.isEmpty() && line.at(0) == axis.at(0);
}

void frmTerminal::SendToScripting() {
    QString line;
    if (handleCommonLine(line))
        return;
    QPointer<frmTerminal> self(this);
    if (line == QLatin1String("RUN")) {
        AdvanceRowInVT();
        RunCurrentScriptBuffer();
    } else if (isScriptWord(line)) {
        scriptCommand(line, false);
    } else {
        strScript << line;
    }
    if (self && m_loaded)
        AdvanceRowInVT();
}

void frmTerminal::ExecuteSerialCommand(const QString& line) {
    QPointer<frmTerminal> self(this);
    m_timer1->stop();
    QString reply;
    {
        // The project (and with it this window) must outlive the exchange and the yield after it.
        TransferControl::BusyGuard busy(session().Transfer());
        if (clsPL2Pelta2* device = session().Pelta2()) {
            try {
                device->SendToSerial(line, reply);
            } catch (const std::exception& e) {
                reply.clear();
                ErrorReporter::report(QStringLiteral("frmTerminal.ExecuteSerialCommand"),
                                      QString::fromLocal8Bit(e.what()));
            }
        }
        // The answer is shown before the program yields: a line typed while it was awaited is
        // taken in the yield and must come after it on the screen and in the log.
        if (self)
            UpdateDisplay(reply.isEmpty() ? kSendError : QStringLiteral("> ") + reply.toUpper());
        Yield::DoEvents();
    }
    if (!self)
        return;
    restartLinkCheck();
}

// ---- script memory ------------------------------------------------------------------------------

void frmTerminal::scriptCommand(const QString& word, bool echo) {
    if (word == QLatin1String("SCRIPTON"))
        TurnScriptOn(echo);
    else if (word == QLatin1String("SCRIPTOFF"))
        TurnScriptOff(echo);
    else if (word == QLatin1String("SCRIPTLIST"))
        ListCurrentScriptMemory(echo);
    else if (word == QLatin1String("SCRIPTCLEAR"))
        ClearScriptMemory(echo);
}

void frmTerminal::setScriptChecks() {
    m_items.value(QStringLiteral("mnuScriptOn"))->setChecked(blnScriptMode);
    m_items.value(QStringLiteral("mnuScriptOff"))->setChecked(!blnScriptMode);
}

void frmTerminal::TurnScriptOn(bool echo) {
    if (echo)
        UpdateDisplay(QStringLiteral("SCRIPTON"));
    blnScriptMode = true;
    setScriptChecks();
    UpdateDisplay(QStringLiteral("> SCRIPTING ON"));
    AdvanceRowInVT();
}

void frmTerminal::TurnScriptOff(bool echo) {
    StopScriptRun();
    if (echo)
        UpdateDisplay(QStringLiteral("SCRIPTOFF"));
    blnScriptMode = false;
    setScriptChecks();
    UpdateDisplay(QStringLiteral("> SCRIPTING OFF"));
    AdvanceRowInVT();
}

void frmTerminal::ListCurrentScriptMemory(bool echo) {
    if (echo)
        UpdateDisplay(QStringLiteral("SCRIPTLIST"));
    if (strScript.isEmpty()) {
        UpdateDisplay(QStringLiteral("> NO CONTENTS IN SCRIPT MEMORY!"));
    } else {
        UpdateDisplay(QStringLiteral("> CURRENT SCRIPT MEMORY:"));
        for (const QString& entry : std::as_const(strScript))
            UpdateDisplay(QStringLiteral("> ") + TerminalFiles::withoutControlCharacters(entry));
    }
    AdvanceRowInVT();
}

void frmTerminal::ClearScriptMemory(bool echo) {
    if (echo)
        UpdateDisplay(QStringLiteral("SCRIPTCLEAR"));
    strScript.clear();
    UpdateDisplay(QStringLiteral("> SCRIPTING MEMORY CLEARED"));
    AdvanceRowInVT();
}

void frmTerminal::RunCurrentScriptBuffer() {
    if (strScript.isEmpty()) {
        UpdateDisplay(QStringLiteral("> NO COMMANDS IN SCRIPT MEMORY TO EXECUTE!"));
        return;
    }
    // The run keeps the entries it started with; the memory may change while a reply is awaited.
    const QStringList entries = strScript;
    QPointer<frmTerminal> self(this);
    // A RUN typed while a reply is awaited runs inside this one; a stop ends both.
    const bool outermost = !std::exchange(m_scriptRunning, true);
    if (outermost)
        m_scriptStopRequested = false;
    m_items.value(QStringLiteral("mnuScriptStop"))->setEnabled(true);
    for (const QString& entry : entries) {
        if (m_scriptStopRequested) {
            UpdateDisplay(kScriptStopped);
            break;
        }
        // Each line goes through what a typed line goes through: only what the keys type, and
        // only to this axis. A file may hold anything.
        const std::optional<QString> line = asTypedLine(entry);
        if (line && line->isEmpty())
            continue;
        if (!line) {
            UpdateDisplay(TerminalFiles::withoutControlCharacters(entry));
            UpdateDisplay(kCharacterError);
            continue;
        }
        UpdateDisplay(*line);
        if (!HasOurAxis(*line)) {
            UpdateDisplay(kAxisError);
            continue;
        }
        ExecuteSerialCommand(*line);
        if (!self)
            return;
        if (!m_loaded)
            break;
    }
    if (outermost) {
        m_scriptRunning = false;
        m_scriptStopRequested = false;
        m_items.value(QStringLiteral("mnuScriptStop"))->setEnabled(false);
    }
}

void frmTerminal::StopScriptRun() {
    if (m_scriptRunning)
        m_scriptStopRequested = true;
}

void frmTerminal::SaveAndUnload() {
    if (MsgBox(QStringLiteral("Do you wish to save session log before exiting?"),
               vb::vbYesNo | vb::vbQuestion) == vb::vbYes &&
        !SaveLog()) {
        // The log could not be written (and the reason was shown): the window stays, so the
        // session is not lost and can be saved elsewhere.
        return;
    }
    Unload();
}

// ---- link check ---------------------------------------------------------------------------------

void frmTerminal::restartLinkCheck() {
    // A fresh full period from now. Offline there is no link to check: the check that found it
    // lost has said so once, and the link the user closed is not lost.
    if (m_loaded && session().IsOnline())
        m_timer1->start();
    else
        m_timer1->stop();
}

void frmTerminal::Timer1_Timer() {
    ResultCode result = Result::PortNotOpened;
    if (clsPL2Pelta2* device = session().Pelta2()) {
        QString type;
        try {
            result = device->GetServoType(type);
        } catch (const std::exception& e) {
            // The device object has already reported the lost link; the check only shows it.
            qCWarning(lcSerial) << "terminal link check:" << e.what();
            result = Result::PortNotOpened;
        }
    }
    if (result == Result::Success)
        return;
    m_vt1->write(kLinkError);
    AdvanceRowInVT();
    emit CommunicationDown();
}

// ---- menus --------------------------------------------------------------------------------------

void frmTerminal::mnuFileOpenLog_Click() {
    OpenLog();
}

void frmTerminal::mnuFileOpenScript_Click() {
    OpenScript();
}

void frmTerminal::mnuFileSaveLog_Click() {
    SaveLog();
}

void frmTerminal::mnuFileSaveScript_Click() {
    SaveScript();
}

void frmTerminal::mnuFileExit_Click() {
    SaveAndUnload();
}

void frmTerminal::mnuEditClear_Click() {
    m_vt1->clear();
    strBuffer.clear();
}

void frmTerminal::mnuEditCopy_Click() {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_vt1->screenText().mid(m_vt1->selStart() - 1, m_vt1->selLength()));
}

void frmTerminal::mnuEditPaste_Click() {
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty())
        m_vt1->write(TerminalFiles::withoutControlCharacters(text));
}

void frmTerminal::Vt1_Click(int x, int y, int ClickCode, int) {
    if (ClickCode == 3)
        m_menus.value(QStringLiteral("mnuEdit"))->popup(m_vt1->mapToGlobal(QPoint(x, y)));
}

void frmTerminal::mnuScriptOn_Click() {
    TurnScriptOn(true);
}

void frmTerminal::mnuScriptOff_Click() {
    TurnScriptOff(true);
}

void frmTerminal::mnuScriptListMemory_Click() {
    ListCurrentScriptMemory(true);
}

void frmTerminal::mnuScriptClearMemory_Click() {
    ClearScriptMemory(true);
}

void frmTerminal::mnuScriptStop_Click() {
    StopScriptRun();
}

// The View items are checkable: choosing one has toggled its check mark, the screen follows it.
void frmTerminal::mnuViewAutoResize_Click() {
    const bool on = m_items.value(QStringLiteral("mnuViewAutoResize"))->isChecked();
    // Without automatic resizing the window keeps its size and the screen fills whatever the
    // window gives it.
    m_view->setWidgetResizable(!on);
    m_vt1->setAutoResize(on);
}

void frmTerminal::mnuViewStatusLine_Click() {
    m_vt1->setStatusLine(m_items.value(QStringLiteral("mnuViewStatusLine"))->isChecked());
}

void frmTerminal::mnuViewOptions_Click() {
    {
        frmTerminalOptions dialog(this);
        dialog.exec();
    }
    const QFont font = m_vt1->screenFont();
    m_settings.NameFont = font.family();
    m_settings.SizeFont = static_cast<qint16>(std::nearbyint(font.pointSizeF()));
    m_settings.ColorFont = QString::number(m_vt1->foreColor());
    m_settings.ColorBG = QString::number(m_vt1->backColor());
    m_settings.ColorBold = QString::number(m_vt1->boldColor());
}

// ---- fitting the window to the screen -----------------------------------------------------------

void frmTerminal::Vt1_Resize() {
    QWidget* f = frame();
    if (f->isMinimized() || f->isMaximized())
        f->showNormal();
    // The view's hint is the screen's size, which the window's layout does not hear of by itself.
    m_view->updateGeometry();
    if (layout())
        layout()->activate();
    f->adjustSize();
    // Centred in the document area (or on the screen for a window of its own), and never larger
    // than it: a screen that does not fit is scrolled inside the window.
    const QRect around = documents().placement(*this);
    if (around.isValid()) {
        QSize size = f->size();
        // A cut side brings the other's scroll bar; it gets room beside the screen where there is.
        if (size.height() > around.height())
            size.rwidth() += m_view->verticalScrollBar()->sizeHint().width();
        if (size.width() > around.width())
            size.rheight() += m_view->horizontalScrollBar()->sizeHint().height();
        f->resize(size.boundedTo(around.size()));
        f->move(around.left() + std::max(0, (around.width() - f->width()) / 2),
                around.top() + std::max(0, (around.height() - f->height()) / 2));
        showCursor();
    }
}

// ---- files --------------------------------------------------------------------------------------

QString frmTerminal::workingDirectory() const {
    return m_owner->project().WorkingDirectory();
}

bool frmTerminal::SaveLog() {
    const QString path = FileDialogs::getSaveFileName(this, QStringLiteral("Save Log As"), workingDirectory(),
                                                      QString(), kLogFilter, true, QStringLiteral("log"));
    return path.isEmpty() || m_owner->SaveLogToFile(path);
}

void frmTerminal::SaveScript() {
    const QString path =
        FileDialogs::getSaveFileName(this, QStringLiteral("Save Script As"), workingDirectory(), QString(),
                                     kScriptFilter, true, QStringLiteral("tsc"));
    if (!path.isEmpty())
        m_owner->SaveScriptToFile(path);
}

void frmTerminal::OpenScript() {
    if (MsgBox(QStringLiteral("Script file will be loaded to replace existing script memory!") +
                   QLatin1Char('\r') + QStringLiteral("Do you wish to continue?"),
               vb::vbYesNo | vb::vbQuestion) != vb::vbYes)
        return;
    const QString path =
        FileDialogs::getOpenFileName(this, QStringLiteral("Open Script"), workingDirectory(), kScriptFilter);
    if (path.isEmpty())
        return;
    // A file that cannot be read leaves the memory and the mode as they were.
    if (!m_owner->OpenScriptFile(path))
        return;
    if (!blnScriptMode)
        TurnScriptOn(true);
}

void frmTerminal::OpenLog() {
    QString editor;
    Registry::read(Registry::LocalMachine, Registry::programKey(), kTextEditorValue, editor);
    editor = editor.trimmed();
    const auto noEditor = [] {
        MsgBox(QStringLiteral("Registry cannot determine location of default text file editor!") +
                   QStringLiteral("\r\n") + QStringLiteral("Text file editor is required to view log file."),
               vb::vbCritical | vb::vbOKOnly);
    };
    // Without an editor of its own the log goes to the desktop's opener, the one that opens web
    // addresses too. With neither there is nothing to show a log in: say so before a file is chosen.
    if (editor.isEmpty() && !Utility::Desktop::browserAvailable()) {
        noEditor();
        return;
    }
    const QString path =
        FileDialogs::getOpenFileName(this, QStringLiteral("Open Log"), workingDirectory(), kLogFilter);
    if (path.isEmpty())
        return;
    // The file goes to the editor as an argument of its own, never inside a command line.
    if (!editor.isEmpty()) {
        if (!QProcess::startDetached(editor, {path}))
            MsgBox(QStringLiteral("Log file could not be launched!"), vb::vbCritical | vb::vbOKOnly);
        return;
    }
    if (!Utility::Desktop::openUrl(QUrl::fromLocalFile(path)))
        noEditor();
}
