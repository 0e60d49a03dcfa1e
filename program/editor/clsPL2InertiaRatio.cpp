#include "editor/clsPL2InertiaRatio.h"

#include "device/Session.h"
#include "editor/frmInertiaRatio.h"

#include <QWidget>

clsPL2InertiaRatio::clsPL2InertiaRatio(Session& session, QObject* parent)
    : InertiaRatioItem(parent), m_session(session) {}

clsPL2InertiaRatio::~clsPL2InertiaRatio() {
    delete frm;
}

frmInertiaRatio* clsPL2InertiaRatio::form() {
    // Built when first wanted; once made, a window the main window deleted is not made again.
    if (!m_windowMade) {
        m_windowMade = true;
        frm = new frmInertiaRatio(m_session, m_session.dialogParent());
    }
    return frm;
}

bool clsPL2InertiaRatio::Show_() {
    if (!form())
        return false;
    frm->Load();
    if (frm->isLoaded())
        frm->exec();
    return true;
}

void clsPL2InertiaRatio::Unload_() {
    if (frm && frm->isLoaded())
        frm->Unload();
}

void clsPL2InertiaRatio::BringToFront() {
    if (frm && frm->isVisible()) {
        frm->raise();
        frm->activateWindow();
    }
}
