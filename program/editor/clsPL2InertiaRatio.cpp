#include "editor/clsPL2InertiaRatio.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "editor/frmInertiaRatio.h"
#include "platform/Logging.h"
#include "project/clsPL2Project.h"
#include "shared/WholeNumber.h"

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
        frm->setProjectKeeper([this] { return TakeStoredRatio(); });
        // The ratio the drive stores outlives a crash before the next Save: the next open says
        // so, and takes the value once it was read back.
        const QString pn = QStringLiteral("Pn103");
        frm->setNoter(
            [this, pn](QString& error) {
                return !m_project || m_project->NoteDriveValue(pn, std::nullopt, error);
            },
            [this, pn] {
                if (m_project)
                    m_project->UnnoteDriveValue(pn);
            });
    }
    return frm;
}

frmInertiaRatio::RatioInProject clsPL2InertiaRatio::TakeStoredRatio() {
    using R = frmInertiaRatio::RatioInProject;
    TuningItem* tuning = m_project ? m_project->Tuning() : nullptr;
    if (!tuning)
        return R::Taken;
    // The value the drive stored, not the one the last poll showed: it identifies continuously.
    // It is read as an upload reads Pn103, so that the project never holds a value that a
    // download would refuse or that the drive does not hold.
    const QString pn = QStringLiteral("Pn103");
    clsPL2Pelta2* device = m_session.Pelta2();
    QString reply;
    const ResultCode rc = device ? device->GetParameter(pn.right(3), reply) : Result::PortNotOpened;
    std::optional<qint32> value = rc == Result::Success ? WholeNumber::decimal32(reply) : std::nullopt;
    if (value && m_project->OutOfRange(pn, QString::number(*value), QString::number(*value)))
        value.reset();
    if (!value) {
        qCWarning(lcTransfer) << "Pn103 could not be read back after the inertia ratio was stored: result"
                              << rc << "reply" << reply;
        return R::NotReadBack;
    }
    // What the drive holds, for an open after a crash; the note of an unread ratio stays else.
    if (QString error; !m_project->NoteDriveValue(pn, *value, error))
        qCWarning(lcTransfer) << "the inertia ratio read back could not be noted:" << error;
    if (!tuning->CommitDeviceValue(pn, QString::number(*value)))
        return R::NotRecorded;
    m_project->setNeedsSaving(true);
    return R::Taken;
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
