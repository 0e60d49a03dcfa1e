#include "editor/clsPL2InertiaRatio.h"

#include "editor/frmInertiaRatio.h"
#include "mainwindow/MainWindowState.h"
#include "project/MainModule.h"

#include <QWidget>

clsPL2InertiaRatio::clsPL2InertiaRatio(QObject* parent) : InertiaRatioItem(parent) {}

clsPL2InertiaRatio::~clsPL2InertiaRatio() {
    delete frm;
}

frmInertiaRatio* clsPL2InertiaRatio::form() {
    // Built when first wanted; once made, a window the main window deleted is not made again.
    if (!m_windowMade) {
        m_windowMade = true;
        frm = new frmInertiaRatio(dynamic_cast<QWidget*>(fMainForm));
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
