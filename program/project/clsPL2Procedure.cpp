#include "project/clsPL2Procedure.h"

#include "platform/MessageBox.h"
#include "project/frmDialogStop.h"

#include <QWindow>

clsPL2Procedure::clsPL2Procedure(Session& session)
    : m_frmProcedure(std::make_unique<frmDialogStop>(session)) {}

clsPL2Procedure::~clsPL2Procedure() = default;

void clsPL2Procedure::Show_Procedure(const QString& strCaption, bool blnShowCurrent) {
    m_frmProcedure->setShowCurrent(blnShowCurrent);
    // Setting the caption loads the window, so the load still sees the design caption.
    m_frmProcedure->load();
    m_frmProcedure->setWindowTitle(strCaption);
    // A window of the one the boxes belong to, kept above it: a box during the transfer hands the
    // activation back to that window, which would otherwise cover this one and its Stop button.
    if (QWidget* owner = MessageLayer::parentWindow(); owner && owner != m_frmProcedure.get()) {
        m_frmProcedure->winId();
        if (QWindow* handle = m_frmProcedure->windowHandle())
            handle->setTransientParent(owner->window()->windowHandle());
    }
    m_frmProcedure->show();
    m_frmProcedure->repaint();
}

void clsPL2Procedure::setLabelTexts(const QStringList& texts) {
    m_frmProcedure->setLabelTexts(texts);
}

void clsPL2Procedure::Unload_Procedure() {
    m_frmProcedure->unload();
}
