#pragma once

#include "platform/ErrorReporter.h"
#include "platform/WindowList.h"
#include "shared/ToolWindow.h"

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QString>
#include <QtCore/qnamespace.h>
#include <functional>
#include <type_traits>

/// The frame of a modal tool window: a small caption with a close box and no minimise or maximise
/// box (window managers that keep those boxes for dialogs leave them off a tool window).
inline constexpr Qt::WindowFlags ToolWindowFlags =
    Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

/// Gives `window` the tool-window frame and keeps it in its normal state: a window manager that
/// still offers minimise or maximise on it (some keep those boxes on every window) gets the window
/// back as it was, so a modal window never vanishes behind its blocked owner nor turns into a strip.
void makeToolWindow(QWidget* window);

/// Loads and shows a project item's modal window over `over` (the main window; null for none).
/// `name` goes into the window list; `formLoad` runs under the error reporter (as
/// `<name>.Form_Load`). When it throws, the window leaves the window list, `loadFailed` resets the
/// window's own flags and the result is false. `over` is the parent only while the window shows
/// (centred over it): the owner, not the main window, deletes the window object.
bool showModalWindow(QDialog& window, const char* name, QWidget* over, const std::function<void()>& formLoad,
                     const std::function<void()>& loadFailed);

/// The lifecycle every modal tool window shares, over its contract (a ModalToolWindow):
/// ShowModal loads (`<type>.Form_Load` under the error reporter) and shows the window over the
/// main window; every way out (OK, Cancel, Escape, the close box, the owner's Unload) goes through
/// done(), which leaves the window list and then tells the owner WindowClosed, once per showing.
/// Showing and activation run `<type>.Form_Activate`. Escape is the Cancel button; the close box
/// asks as Cancel does while the window holds changes not handed over, and on Yes drops them
/// (the window's DiscardChanges) before it unloads; No keeps the window open with them.
///
/// The object lives as long as its owner; closing unloads only what is shown, so the flags keep
/// their values from one showing to the next.
template <class Contract> class ModalToolDialog : public QDialog, public Contract {
    static_assert(std::is_base_of_v<ModalToolWindow, Contract>, "a modal tool window's contract");

public:
    ~ModalToolDialog() override { WindowList::remove(this); }

    bool ShowModal() override {
        m_loaded = true;
        return showModalWindow(
            *this, m_typeName, shownOver(), [this] { Form_Load(); },
            [this] {
                m_loaded = false;
                loadFailed();
            });
    }
    void Unload() override {
        if (m_loaded)
            done(QDialog::Rejected);
    }
    void BringToFront() override {
        if (m_loaded) {
            raise();
            activateWindow();
        }
    }
    bool isLoaded() const { return m_loaded; }

protected:
    /// `typeName` is the window's object name, its window-list type and the first word of its
    /// procedure names ("frmEditor").
    ModalToolDialog(const char* typeName, QWidget* parent) : QDialog(parent), m_typeName(typeName) {
        setObjectName(QString::fromLatin1(typeName));
        makeToolWindow(this);
        setModal(true);
    }

    /// The window this one shows over while loaded: the main window of the owner's session, null
    /// for none.
    virtual QWidget* shownOver() const = 0;
    /// Fills the window from its owner before it shows; an error leaves it unshown.
    virtual void Form_Load() = 0;
    /// Each time the window shows or becomes active while loaded.
    virtual void Form_Activate() {}
    /// The Cancel button, which Escape presses too.
    virtual void cmdCancel_Click() = 0;
    /// Form_Load failed; the window's own loading state goes back.
    virtual void loadFailed() {}
    /// The window is being unloaded (before it leaves the window list).
    virtual void unloading() {}

    void done(int result) override {
        const bool wasLoaded = m_loaded;
        m_loaded = false;
        unloading();
        WindowList::remove(this);
        QDialog::done(result);
        if (wasLoaded)
            emit this->events().WindowClosed();
    }
    void reject() override {
        ErrorReporter::guarded(QString::fromLatin1(m_typeName) + QStringLiteral(".Form_QueryUnload"), [this] {
            // Nothing pending: the window only closes, and the owner keeps its table as it is.
            if (!this->NotCommitted() || this->DiscardIfConfirmed())
                Unload();
        });
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            cmdCancel_Click();
            return;
        }
        QDialog::keyPressEvent(event);
    }
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        if (m_loaded)
            activate();
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && m_loaded)
            activate();
        return QDialog::event(event);
    }

private:
    void activate() {
        ErrorReporter::guarded(QString::fromLatin1(m_typeName) + QStringLiteral(".Form_Activate"),
                               [this] { Form_Activate(); });
    }

    const char* m_typeName;
    bool m_loaded = false;
};
