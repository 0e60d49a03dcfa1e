#pragma once

class clsPL2Project;
class QWidget;

/// The File > Print command's object: asks the system for its printers and shows the print
/// dialog for the open project. Holds no state.
class clsPL2Print {
public:
    /// Shows the modal print dialog for `clsProject`, printing allowed only when a printer is
    /// installed, and returns when it has closed. Its own errors are shown in a message box.
    void Show_PrintProject(clsPL2Project* clsProject, QWidget* parent = nullptr);
};
