/*
 * Guards a tool window's uncommitted values: they are dropped after a Yes, or without a question
 * when the caller has already asked.
 */
#include "shared/ToolWindow.h"

#include "platform/MessageBox.h"

#include <QWidget>

bool ToolWindow::ConfirmDiscard() {
    if (!NotCommitted())
        return true;
    BringToFront();
    return MsgBox(QStringLiteral("Modified values will be lost if changes are cancelled!\rDo you wish to "
                                 "discard changes?"),
                  vb::vbQuestion | vb::vbYesNo) == vb::vbYes;
}

bool ToolWindow::DiscardIfConfirmed() {
    if (!ConfirmDiscard())
        return false;
    DiscardChanges();
    return true;
}

bool ToolWindow::closeDiscarding(QWidget& window) {
    // A widget that is no ToolWindow gives a null cast and is simply closed.
    if (auto* tool = dynamic_cast<ToolWindow*>(&window); tool && tool->NotCommitted())
        tool->DiscardChanges();
    return window.close();
}
