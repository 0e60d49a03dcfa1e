#include "project/clsPL2Procedure.h"

#include "project/frmDialogStop.h"

#include <QCoreApplication>

namespace {
ProcedureHost::ModelGetter g_model;
ProcedureHost::StopSetter g_stop;
} // namespace

void ProcedureHost::install(ModelGetter model, StopSetter stop) {
    g_model = std::move(model);
    g_stop = std::move(stop);
}

clsPL2Procedure* ProcedureHost::currentModel() {
    return g_model ? g_model() : nullptr;
}

void ProcedureHost::requestStop() {
    if (g_stop)
        g_stop(true);
}

clsPL2Procedure::clsPL2Procedure() : m_frmProcedure(std::make_unique<frmDialogStop>()) {}

clsPL2Procedure::~clsPL2Procedure() = default;

void clsPL2Procedure::Show_Procedure(const QString& strCaption, bool blnShowCurrent) {
    m_frmProcedure->setShowCurrent(blnShowCurrent);
    // Setting the caption loads the window, so the load still sees the design caption.
    m_frmProcedure->load();
    m_frmProcedure->setWindowTitle(strCaption);
    m_frmProcedure->show();
    m_frmProcedure->repaint();
}

void clsPL2Procedure::Unload_Procedure() {
    m_frmProcedure->unload();
}
