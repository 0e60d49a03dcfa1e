#include "project/clsPL2Procedure.h"

#include "project/frmDialogStop.h"

clsPL2Procedure::clsPL2Procedure(Session& session)
    : m_frmProcedure(std::make_unique<frmDialogStop>(session)) {}

clsPL2Procedure::~clsPL2Procedure() = default;

void clsPL2Procedure::Show_Procedure(const QString& strCaption, bool blnShowCurrent) {
    m_frmProcedure->setShowCurrent(blnShowCurrent);
    // Setting the caption loads the window, so the load still sees the design caption.
    m_frmProcedure->load();
    m_frmProcedure->setWindowTitle(strCaption);
    m_frmProcedure->show();
    m_frmProcedure->repaint();
}

void clsPL2Procedure::setLabelTexts(const QStringList& texts) {
    m_frmProcedure->setLabelTexts(texts);
}

void clsPL2Procedure::Unload_Procedure() {
    m_frmProcedure->unload();
}
