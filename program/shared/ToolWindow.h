#pragma once

#include <QObject>
#include <QString>

class QWidget;

/// The three events a tool window raises to its owning project item. A window cannot derive
/// from a second QObject, so each ToolWindow holds one of these and its owner connects to it:
/// `connect(&window->events(), &ToolWindowEvents::WindowClosed, this, &Owner::onClosed)`.
class ToolWindowEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    /// The window closed (its object and flags live on with the owner).
    void WindowClosed();
    /// OK or Apply accepted the changes.
    void ChangeAccepted();
    /// Cancel discarded the changes.
    void ChangeCanceled();
    /// The property-grid window's user changed Pn80C or Pn80D, which the flexible I/O and
    /// over-travel groups both hold (only that window raises it).
    void PropertiesOverTravelChanged();
};

/// The contract of a project item's grid or property window (a QWidget that also derives from
/// this). The flags are plain stored values that survive the window being closed and shown again.
class ToolWindow {
public:
    virtual ~ToolWindow() = default;

    ToolWindowEvents& events() { return m_events; }

    /// The window kind ("Editor", "FlexibleIO", "Interface", ...); the owner writes it once, when
    /// it makes the window, before the window is loaded.
    const QString& FormType() const { return m_formType; }
    void setFormType(const QString& formType) { m_formType = formType; }

    /// Edits accepted in the window that the owner has not yet taken over.
    virtual bool IsDirty() const { return m_isDirty; }
    virtual void setIsDirty(bool value) { m_isDirty = value; }
    /// The window shows uploaded data that the project has not yet committed.
    virtual bool NotCommitted() const { return m_notCommitted; }
    virtual void setNotCommitted(bool value) { m_notCommitted = value; }
    /// Number of decimals the window shows user values with.
    virtual qint16 Resolution() const { return m_resolution; }
    virtual void setResolution(qint16 value) { m_resolution = value; }

    /// The owner's table now holds uploaded data.
    virtual void PostUpload() = 0;
    /// The project took the uploaded data over.
    virtual void PostUploadCommitted() = 0;
    /// Redraws the grid from the owner's table.
    virtual void RefreshGrid() = 0;
    /// Writes `strValue` into the Value cell of grid row `iRow` while the window is loaded; a
    /// window that is not loaded, or has no value cells, changes nothing.
    virtual void ReplaceValueInCell(qint16 iRow, const QString& strValue) {
        Q_UNUSED(iRow);
        Q_UNUSED(strValue);
    }

    /// Puts a loaded window in front of the others (a window that cannot come forward ignores it).
    virtual void BringToFront() {}

    /// Whether the changes the window shows and has not handed over (NotCommitted) may be lost:
    /// true when there are none, otherwise the user is asked, as Cancel asks, and true only on Yes.
    /// The window comes to the front before the question, so that the user sees which window's
    /// changes it is about when several are asked in turn (the project's close, the exit).
    bool ConfirmDiscard();
    /// Drops what the window shows and has not handed over, as a confirmed Cancel does: the owner
    /// reads its table back from the project (ChangeCanceled) and nothing is left pending. A window
    /// without its own changes keeps this default.
    virtual void DiscardChanges() {}
    /// What Cancel does before the window goes: asks whether its changes may be lost
    /// (ConfirmDiscard) and on Yes drops them (DiscardChanges). True when the window may go.
    bool DiscardIfConfirmed();
    /// Closes a loaded window of the program whose changes the user has already agreed to lose (a
    /// question of the caller's said so): a tool window drops them first, so that its close asks
    /// nothing. True when the window closed.
    static bool closeDiscarding(QWidget& window);

private:
    ToolWindowEvents m_events;
    QString m_formType;
    bool m_isDirty = false;
    bool m_notCommitted = false;
    qint16 m_resolution = 0;
};

/// What a project item needs of its modal tool window beyond the ToolWindow contract.
class ModalToolWindow : public ToolWindow {
public:
    /// Loads the window and shows it modally, over the main window; returns when it has closed.
    /// False, without showing, when it could not be loaded.
    virtual bool ShowModal() = 0;
    /// Unloads the shown window (raises WindowClosed); the object and its flags stay.
    virtual void Unload() = 0;
};
