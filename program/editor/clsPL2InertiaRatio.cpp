#include "editor/clsPL2InertiaRatio.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "editor/frmInertiaRatio.h"
#include "platform/Logging.h"
#include "project/clsPL2Project.h"

#include <QWidget>

clsPL2InertiaRatio::clsPL2InertiaRatio(Session& session, clsPL2Project* project, QObject* parent)
    : InertiaRatioItem(parent), m_session(session), m_project(project) {}

clsPL2InertiaRatio::~clsPL2InertiaRatio() {
    delete frm;
}

frmInertiaRatio* clsPL2InertiaRatio::form() {
    // Built when first wanted; once made, a window the main window deleted is not made again.
    if (!m_windowMade) {
        m_windowMade = true;
        frm = new frmInertiaRatio(m_session, m_session.dialogParent());
        connect(frm, &frmInertiaRatio::InertiaRatioStored, this, &clsPL2InertiaRatio::frm_InertiaRatioStored);
    }
    return frm;
}

void clsPL2InertiaRatio::frm_InertiaRatioStored() {
    TuningItem* tuning = m_project ? m_project->Tuning() : nullptr;
    clsPL2Pelta2* device = m_session.Pelta2();
    if (!tuning || !device)
        return;
    // The value the drive stored, not the one the last poll showed: it identifies continuously.
    QString reply;
    bool numeric = false;
    qint32 value = 0;
    if (device->GetParameter("103", reply) == Result::Success)
        value = reply.trimmed().toInt(&numeric, 10);
    if (!numeric) {
        qCWarning(lcTransfer) << "Pn103 could not be read back after the inertia ratio was stored:" << reply;
        return;
    }
    if (tuning->CommitDeviceValue(QStringLiteral("Pn103"), QString::number(value)))
        m_project->setNeedsSaving(true);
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
