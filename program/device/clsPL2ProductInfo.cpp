/*
 * Runs the product information window. The guarded pointer turns Show and the destructor's delete
 * into no-ops once a parent has destroyed it.
 */
#include "device/clsPL2ProductInfo.h"

#include "device/frmProductInfo.h"

clsPL2ProductInfo::clsPL2ProductInfo(Session& session, QWidget* parent)
    : frm(new frmProductInfo(session, parent)) {}

clsPL2ProductInfo::~clsPL2ProductInfo() {
    delete frm;
}

void clsPL2ProductInfo::Show() {
    if (!frm) {
        return;
    }
    frm->Load();
    frm->exec();
    frm->Unload();
}
