#pragma once

#include "shared/BlockMatrix.h"
#include "shared/ToolWindow.h"
#include "shared/WindowOwner.h"

#include <functional>
#include <utility>

class clsPL2Project;

/// What the index, zone and jog tables share: the rows in a BlockMatrix and the editor window the
/// table owns. `Base` is the table's kind interface, `Window` its window interface (Show,
/// UpdateUnitsInHeader, PostUpload, PostUploadCommitted, events).
///
/// The window is made on first use by the maker handed in; `limits` tells a new window the device
/// limits of the table's values. The table answers the window's events: changes accepted (OK or
/// Apply) are saved into the working copy, cancelled ones read back from it, and a close is passed
/// on.
template <class Base, class Window> class WindowedTable : public Base {
public:
    /// The project the table belongs to; its window reads units and the session through it.
    clsPL2Project& project() const { return m_project; }

    /// The editor window (made now if it was not yet), or null when the program has none.
    Window* window() const { return m_window.window(); }
    ToolWindow* madeWindow() const override { return m_window.made(); }

    BlockMatrix GetBlockMatrix() const override { return m_matrix; }
    BlockMatrix* LoadFromProject() override { return &m_matrix; }

    bool Show_() override {
        return m_window.show([](Window& window) { return window.Show(); });
    }
    void Unload_() override { m_window.unload(); }
    void BringToFront() override { m_window.bringToFront(); }
    void UpdateUnitsDisplayed() override {
        if (m_window)
            m_window->UpdateUnitsInHeader();
    }
    /// The table reads what the project holds again; an open window shows it with no upload left
    /// to commit.
    void DiscardUploadedData() override {
        this->setOutOfRangeValues({});
        this->ReadFromDB();
        if (m_window) {
            m_window->PostUpload();
            m_window->PostUploadCommitted();
        }
    }

protected:
    WindowedTable(clsPL2Project& project, int columns, int rows, typename WindowOwner<Window>::Maker maker,
                  std::function<void(Window&)> limits, QObject* parent)
        : Base(parent), m_project(project), m_matrix(columns, rows),
          m_window(std::move(maker), [this, limits = std::move(limits)](Window& window) {
              if (limits)
                  limits(window);
              ToolWindowEvents* events = &window.events();
              m_window.forward(events, &ToolWindowEvents::ChangeAccepted, this,
                               [this] { onChangeAccepted(); });
              m_window.forward(events, &ToolWindowEvents::ChangeCanceled, this,
                               [this] { onChangeCanceled(); });
              m_window.forward(events, &ToolWindowEvents::WindowClosed, this, [this] { onWindowClosed(); });
          }) {}
    /// The table's own destructor destroys the window first, while the table it reports to still
    /// exists.
    ~WindowedTable() override = default;

    /// After the table changed cells the window did not write itself (a save that empties a
    /// half-filled row or bounds a value): a window made shows them at once.
    void showTableAgain() {
        if (Window* window = m_window.made())
            window->RefreshGrid();
    }

    clsPL2Project& m_project;
    BlockMatrix m_matrix;
    WindowOwner<Window> m_window;

private:
    void onChangeAccepted() {
        if (this->takeWindowChanges([this] { return this->SaveToDB(); }))
            this->raiseApplied();
    }
    void onChangeCanceled() { this->ReadFromDB(); }
    void onWindowClosed() {
        // The table's download flag follows what the project holds: a window closes only once its
        // changes are handed over or dropped.
        this->raiseClosed();
    }
};
