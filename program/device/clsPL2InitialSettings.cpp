#include "device/clsPL2InitialSettings.h"

#include "device/frmInitialSettings.h"
#include "platform/WindowList.h"

clsPL2InitialSettings::clsPL2InitialSettings() : frm(std::make_unique<frmInitialSettings>()) {}

clsPL2InitialSettings::~clsPL2InitialSettings() = default;

void clsPL2InitialSettings::BringToFront() {
    frm->raise();
    frm->activateWindow();
}

bool clsPL2InitialSettings::Show_Settings(const QString& sAxis, std::int32_t lBaud, std::int16_t iCOM) {
    frm->setAxis(sAxis);
    frm->setBaud(lBaud);
    frm->setCOM(iCOM);
    WindowList::add(frm.get(), "frmInitialSettings");
    frm->Form_Load();
    frm->show();
    return true;
}

void clsPL2InitialSettings::Unload_Settings() {
    frm->close();
    WindowList::remove(frm.get());
}
