#pragma once

#include "shared/ProjectChildren.h"

#include <QPointer>

class clsPL2Project;
class frmServoJog;

/// Owner of the servo jog window and of the project's jog speed in RPM, kept in the working
/// copy's `tblMisc` record "testrunspeed". The window object is made when it is first shown (or
/// asked for) and kept from one showing to the next; every closing writes the speed back.
class clsPL2ServoJog : public ServoJogItem {
    Q_OBJECT
public:
    /// The jog speed is `project`'s, which must outlive the owner.
    explicit clsPL2ServoJog(clsPL2Project& project, QObject* parent = nullptr);
    ~clsPL2ServoJog() override;

    /// Reads the speed from every record named "testrunspeed" (any letter case), the last one
    /// winning; the speed is kept when there is none. On a database error or a value that is not
    /// a 32-bit whole number shows "clsServoJog.ReadToDB: " and the reason, keeps the speed and
    /// returns false.
    bool ReadFromDB() override;
    /// Loads the window and shows it modally; once it has closed ORs the window's change into the
    /// project's NeedsSaving. False, without a message, when the window could not be shown.
    bool Show_() override;
    void Unload_() override;
    void BringToFront() override;

    /// The window object (loaded or not); made at the first call. Null once the main window has
    /// deleted it at exit.
    frmServoJog* window();

private:
    bool SaveToDB();
    void frm_ServoJogClosed();

    clsPL2Project& m_project;
    // Guarded: the window is a child of the main window, which may delete it first at exit.
    QPointer<frmServoJog> frm;
    bool m_windowMade = false;
};
