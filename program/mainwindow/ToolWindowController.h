#pragma once

#include "shared/ChildKind.h"

#include <QObject>
#include <cstdint>

class frmMain;

/// Opens, closes and tracks the Tools menu's windows by kind: modeless windows opened once and
/// brought to the front when asked again, modal ones shown while their flag is set, the monitoring
/// / terminal exclusion, the terminal warning and the servo-jog check of Pn80B. The open flags
/// and the menu check marks are the main window's; this keeps them in step with the windows.
class ToolWindowController : public QObject {
    Q_OBJECT
public:
    explicit ToolWindowController(frmMain& window);

    /// Shows the window of `kind`: a modeless one is flagged and checked once shown; a modal one is
    /// flagged and checked while it is shown. An error is shown as "Main.<Kind>Open: ..." (or
    /// "...OpenModal: ").
    void openToolWindow(ChildKind kind);
    /// Unloads the modeless window of `kind` and clears its flag and check mark.
    void closeToolWindow(ChildKind kind);
    /// The Tools menu command of `kind`.
    void runToolCommand(ChildKind kind);

    /// The project reports that the window of `kind` closed (modeless windows only).
    void clsProject_ChildClosed(ChildKind kind);

    void ProductInfoOpenModal();
    void HomePositionOpenModal();
    void mnuToolsHomePosition_Click();
    void LaunchAllIndexerParameters();
    void LaunchAllIndexerTables();
    /// Reads Pn80B: `bIsAlwaysOn` is true when the servo is set to be always on; -1 when the
    /// device gave no number.
    std::int32_t IsServoAlwaysOn(bool& bIsAlwaysOn);

private:
    void mnuToolsServoJog_Click();
    void bringToFront(ChildKind kind);

    frmMain& m_window;
};
