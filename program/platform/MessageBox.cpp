#include "platform/MessageBox.h"

#include "platform/HeldKeys.h"
#include "platform/Logging.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <utility>

namespace {
// The program's own title, used when a box sets none.
const QString kDefaultTitle = QStringLiteral("Quindalore");
MessageLayer::Handler g_handler;
QPointer<QWidget> g_parent;
FileDialogs::Handler g_fileHandler;
const QString kLastFolderValue = QStringLiteral("LastFileFolder");

/// Remembers the folder of a chosen file for the next dialog that is given none.
QString chosen(const QString& path) {
    if (!path.isEmpty())
        Registry::write(Registry::CurrentUser, Registry::programKey(), kLastFolderValue,
                        QFileInfo(path).absolutePath());
    return path;
}

QString startFolder(const QString& directory) {
    if (!directory.isEmpty())
        return directory;
    const QString last = FileDialogs::lastFolder();
    return last.isEmpty() ? FileDialogs::documentsFolder() : last;
}

QString withSuffix(const QString& path, const QString& suffix) {
    if (path.isEmpty() || suffix.isEmpty() ||
        QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) == 0)
        return path;
    return path + QLatin1Char('.') + suffix;
}
int g_shown = 0;
/// The modal boxes open now (a box's own loop may open another).
int g_open = 0;
/// What waits for the last open box to close.
struct Waiting {
    QPointer<QObject> context;
    std::function<void()> work;
};
QList<Waiting> g_waiting;

void runWhenNoBoxOpen(QObject* context, std::function<void()> work);

/// Counts a modal box as open while it is; the last one to close lets the waiting work go.
class OpenBox {
public:
    OpenBox() { ++g_open; }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;
    ~OpenBox() {
        if (--g_open > 0)
            return;
        const QList<Waiting> waiting = std::exchange(g_waiting, {});
        for (const Waiting& w : waiting)
            if (w.context)
                runWhenNoBoxOpen(w.context, w.work);
    }
};

void runWhenNoBoxOpen(QObject* context, std::function<void()> work) {
    // From the event loop, and again behind any box that opened before the loop came round.
    QTimer::singleShot(0, context, [context, work = std::move(work)] {
        if (g_open > 0)
            g_waiting.append(Waiting{context, work});
        else
            work();
    });
}

// A box takes the focus, and when it closes the system hands it to whatever window it picks (in
// the frame, the first document window; without a window manager, none), so the user's next
// keys would land elsewhere than the field the message was about.
class FocusReturn {
public:
    FocusReturn() : m_widget(QApplication::focusWidget()) {
        m_window = m_widget ? m_widget->window() : QApplication::activeWindow();
        if (m_window && m_window->parentWidget())
            m_owner = m_window->parentWidget()->window();
        // A command chosen from the menus by the keyboard leaves the focus on the menu bar. Its
        // navigation ended with the command: the keys after the box belong to what the command
        // opened (the terminal), not to the menus.
        if (qobject_cast<QMenuBar*>(m_widget.data()))
            m_widget = nullptr;
        for (QWidget* w = m_widget; w; w = w->parentWidget()) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
                m_subWindow = sub;
                break;
            }
        }
    }
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;
    ~FocusReturn() {
        restore();
        // The system may still be handing the activation on when the box has gone; once that has
        // settled, the user's window takes it back. A window that closed meanwhile (the box came
        // from its own OK) hands it to the window it belongs to, unless another one has it.
        if (m_window)
            QTimer::singleShot(0, qApp,
                               [widget = m_widget, window = m_window, sub = m_subWindow, owner = m_owner] {
                                   if (window && window->isVisible())
                                       restoreTo(widget, window, sub);
                                   else if (owner && owner->isVisible() && !visibleActiveWindow())
                                       owner->activateWindow();
                               });
    }

private:
    static bool visibleActiveWindow() {
        const QWidget* active = QApplication::activeWindow();
        return active && active->isVisible();
    }
    void restore() const { restoreTo(m_widget, m_window, m_subWindow); }
    static void restoreTo(QWidget* widget, QWidget* window, QMdiSubWindow* subWindow) {
        if (!window || !window->isVisible())
            return;
        if (QApplication::activeWindow() != window) {
            // A window opened meanwhile (a dialog the answer led to) keeps the activation.
            if (QApplication::activeWindow() && QApplication::activeWindow() != window)
                return;
            window->activateWindow();
        }
        if (subWindow && subWindow->isVisible())
            if (QMdiArea* area = subWindow->mdiArea(); area && area->activeSubWindow() != subWindow)
                area->setActiveSubWindow(subWindow);
        if (widget && widget->isVisible() && widget->isEnabled() && !widget->hasFocus())
            widget->setFocus(Qt::OtherFocusReason);
    }

private:
    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_owner;
    QPointer<QMdiSubWindow> m_subWindow;
};

QMessageBox::StandardButton standardFor(int vbButton) {
    switch (vbButton) {
    case vb::vbOK:
        return QMessageBox::Ok;
    case vb::vbCancel:
        return QMessageBox::Cancel;
    case vb::vbAbort:
        return QMessageBox::Abort;
    case vb::vbRetry:
        return QMessageBox::Retry;
    case vb::vbIgnore:
        return QMessageBox::Ignore;
    case vb::vbYes:
        return QMessageBox::Yes;
    case vb::vbNo:
        return QMessageBox::No;
    default:
        return QMessageBox::NoButton;
    }
}

QList<int> buttonsOf(int set) {
    switch (set) {
    case vb::vbOKCancel:
        return {vb::vbOK, vb::vbCancel};
    case vb::vbAbortRetryIgnore:
        return {vb::vbAbort, vb::vbRetry, vb::vbIgnore};
    case vb::vbYesNoCancel:
        return {vb::vbYes, vb::vbNo, vb::vbCancel};
    case vb::vbYesNo:
        return {vb::vbYes, vb::vbNo};
    case vb::vbRetryCancel:
        return {vb::vbRetry, vb::vbCancel};
    default:
        return {vb::vbOK};
    }
}

// The answer a box gives when it is closed without a button: Cancel where it has one.
int escapeAnswer(int set) {
    const QList<int> buttons = buttonsOf(set);
    if (buttons.contains(vb::vbCancel))
        return vb::vbCancel;
    if (buttons.size() == 1)
        return buttons.front();
    return buttons.contains(vb::vbNo) ? vb::vbNo : buttons.back();
}
/// Title, text, icon and buttons of a box as its record asks.
void dress(QMessageBox& box, const MessageRecord& record) {
    box.setWindowTitle(record.title);
    // The procedures write line breaks as CR, CR LF or LF; a Qt label breaks only at LF.
    QString shown = record.text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(shown);
    switch (record.icon()) {
    case vb::vbCritical:
        box.setIcon(QMessageBox::Critical);
        break;
    case vb::vbQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case vb::vbExclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case vb::vbInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    QMessageBox::StandardButtons buttons;
    for (int b : buttonsOf(record.buttons()))
        buttons |= standardFor(b);
    box.setStandardButtons(buttons);
    box.setDefaultButton(standardFor(record.defaultButton()));
    box.setEscapeButton(standardFor(escapeAnswer(record.buttons())));
}

/// The modeless boxes up now; one per text.
QList<QPointer<QMessageBox>> g_modeless;
} // namespace

int MessageRecord::defaultButton() const {
    const QList<int> buttons = buttonsOf(this->buttons());
    const int index = (style & 0x300) >> 8;
    return buttons.value(index, buttons.front());
}

void MessageLayer::setHandler(Handler handler) {
    g_handler = std::move(handler);
}
void MessageLayer::setParentWindow(QWidget* parent) {
    g_parent = parent;
}
QWidget* MessageLayer::parentWindow() {
    return g_parent;
}
int MessageLayer::shownCount() {
    return g_shown;
}

int MessageLayer::openCount() {
    return g_open;
}

void MessageLayer::whenNoBoxOpen(QObject* context, std::function<void()> work) {
    if (g_open > 0)
        g_waiting.append(Waiting{context, std::move(work)});
    else
        runWhenNoBoxOpen(context, std::move(work));
}

void MessageLayer::returnFocusTo(QWidget* field) {
    if (!field)
        return;
    QTimer::singleShot(0, field, [field] {
        if (field->isVisible() && field->isEnabled())
            field->setFocus(Qt::OtherFocusReason);
    });
}

int MsgBox(const QString& prompt, int style, const QString& title) {
    MessageRecord record;
    record.text = prompt;
    record.title = title.isEmpty() ? kDefaultTitle : title;
    record.style = style;
    qCDebug(lcMessages).noquote() << "box:" << record.title << "|" << prompt;
    ++g_shown;
    const FocusReturn focusReturn;
    const OpenBox open;
    if (g_handler) {
        const int answer = g_handler(record);
        if (answer != MessageLayer::ShowForReal)
            return answer;
    }

    QMessageBox box(g_parent);
    dress(box, record);
    // A key held when the box comes (the one that clicked what asks) answers nothing.
    HeldKeys::guard(&box);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (int b : buttonsOf(record.buttons()))
        if (standardFor(b) == pressed)
            return b;
    return escapeAnswer(record.buttons());
}

void MsgBoxModeless(const QString& prompt, int style, const QString& title) {
    MessageRecord record;
    record.text = prompt;
    record.title = title.isEmpty() ? kDefaultTitle : title;
    // One button: nobody reads the answer.
    record.style = style & ~0x307;
    record.modeless = true;
    qCDebug(lcMessages).noquote() << "modeless box:" << record.title << "|" << prompt;
    ++g_shown;
    if (g_handler && g_handler(record) != MessageLayer::ShowModeless)
        return;
    g_modeless.removeAll(nullptr);
    for (const QPointer<QMessageBox>& up : std::as_const(g_modeless)) {
        if (up->property("prompt").toString() == prompt && up->windowTitle() == record.title) {
            up->raise();
            up->activateWindow();
            return;
        }
    }
    auto* box = new QMessageBox(g_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setProperty("prompt", prompt);
    dress(*box, record);
    HeldKeys::guard(box);
    // The focus goes back where it was when the box closes, as after a modal one.
    auto* focusReturn = new FocusReturn;
    QObject::connect(box, &QObject::destroyed, qApp, [focusReturn] { delete focusReturn; });
    g_modeless << box;
    box->show();
    // It stays up beside what the work shows (a progress window), not over it.
    const QRect screen = box->screen() ? box->screen()->availableGeometry() : QRect();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == box || top == g_parent || !top->isVisible() || !qobject_cast<QDialog*>(top))
            continue;
        const QRect other = top->frameGeometry();
        if (!box->frameGeometry().intersects(other))
            continue;
        // Just shown, the box may not have its window manager's title bar yet: leave room for it.
        const int titleBar = box->frameGeometry().height() > box->height()
                                 ? 0
                                 : box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
        const int below = other.bottom() + 1 + titleBar;
        if (screen.isEmpty() || below + box->frameGeometry().height() <= screen.bottom())
            box->move(box->x(), below);
        else
            box->move(box->x(), other.top() - box->frameGeometry().height() - titleBar);
    }
    box->raise();
    box->activateWindow();
}

void MessageLayer::closeModeless(const QString& prompt) {
    const QList<QPointer<QMessageBox>> boxes = g_modeless;
    for (const QPointer<QMessageBox>& box : boxes)
        if (box && box->property("prompt").toString() == prompt)
            box->close();
}

void FileDialogs::setHandler(Handler handler) {
    g_fileHandler = std::move(handler);
}

QString FileDialogs::lastFolder() {
    QString folder;
    if (!Registry::read(Registry::CurrentUser, Registry::programKey(), kLastFolderValue, folder))
        return QString();
    return QFileInfo(folder).isDir() ? folder : QString();
}

QString FileDialogs::documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString FileDialogs::getOpenFileName(QWidget* parent, const QString& title, const QString& directory,
                                     const QString& filter) {
    const QString folder = startFolder(directory);
    if (g_fileHandler)
        return chosen(g_fileHandler(Request{false, title, folder, QString(), filter, true, QString()}));
    return chosen(QFileDialog::getOpenFileName(parent, title, folder, filter));
}

QString FileDialogs::getSaveFileName(QWidget* parent, const QString& title, const QString& directory,
                                     const QString& fileName, const QString& filter, bool confirmOverwrite,
                                     const QString& defaultSuffix) {
    const QString folder = startFolder(directory);
    if (g_fileHandler)
        return chosen(withSuffix(
            g_fileHandler(Request{true, title, folder, fileName, filter, confirmOverwrite, defaultSuffix}),
            defaultSuffix));
    QFileDialog dialog(parent, title, fileName.isEmpty() ? folder : folder + QLatin1Char('/') + fileName,
                       filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog adds the extension itself, so its overwrite question sees the final name.
    dialog.setDefaultSuffix(defaultSuffix);
    if (!confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return chosen(withSuffix(dialog.selectedFiles().value(0), defaultSuffix));
}
