#include "editor/clsPL2InertiaRatio.h"

#include "editor/frmInertiaRatio.h"
#include "mainwindow/MainWindowState.h"
#include "project/MainModule.h"

#include <QWidget>

clsPL2InertiaRatio::clsPL2InertiaRatio(QObject* parent)
    : InertiaRatioItem(parent), frm(new frmInertiaRatio(dynamic_cast<QWidget*>(fMainForm))) {}

clsPL2InertiaRatio::~clsPL2InertiaRatio() {
    delete frm;
}

bool clsPL2InertiaRatio::Show_() {
    if (!frm)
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
