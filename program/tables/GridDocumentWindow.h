#pragma once

#include "device/Session.h"
#include "platform/ErrorReporter.h"
#include "platform/Twips.h"
#include "platform/UtilityBinding.h"
#include "platform/WindowList.h"
#include "project/clsPL2Project.h"
#include "shared/BlockMatrixGrid.h"
#include "shared/DocumentWindow.h"
#include "shared/ToolWindow.h"

#include <QFrame>
#include <QModelIndex>
#include <QPushButton>
#include <type_traits>

/// What the table windows of the document area share over their contract (a ToolWindow with Show,
/// Unload, BringToFront, UpdateUnitsInHeader and ActiveRow): a grid bound to the owner's table
/// whose in-place editor a close or a discard cancels; OK, Cancel, Apply and Help; the owner's
/// calls after an upload; and the close that asks as Cancel does. Unloading cancels the open
/// edit, lets the frame go and tells the owner WindowClosed.
template <class Contract> class GridDocumentWindow : public DocumentWindow, public Contract {
    static_assert(std::is_base_of_v<ToolWindow, Contract>, "a table window's contract");

public:
    // ---- the owner's part of the contract ------------------------------------------------------
    /// Loads the window (binding the grid to the owner's table) into the main window's document
    /// area, or as a window of its own when there is none. A loaded window comes to the front.
    bool Show() override { return showWindow(); }
    /// Unloads the window without a question (raises WindowClosed); the object stays. Any other
    /// close of the window (its close box, the project's close, the exit) asks as Cancel does.
    void Unload() override { unloadWindow(); }
    void DiscardChanges() override {
        cancelOpenEdit();
        emit this->events().ChangeCanceled();
        this->setNotCommitted(false);
        this->setIsDirty(false);
        if (isLoaded())
            SetApplyButton();
    }
    void BringToFront() override { bringWindowToFront(); }
    void PostUpload() override {
        this->setIsDirty(false);
        this->setNotCommitted(true);
        if (isLoaded() && WindowList::findByType(typeName())) {
            SetApplyButton();
            cancelOpenEdit();
            m_vsFG->refresh();
        }
    }
    void PostUploadCommitted() override {
        this->setNotCommitted(false);
        if (isLoaded() && WindowList::findByType(typeName()))
            SetApplyButton();
    }
    void RefreshGrid() override {
        if (m_vsFG->gridModel()->matrix())
            m_vsFG->refresh();
    }
    int ActiveRow() const override { return m_vsFG->currentGridRow(); }
    int ActiveCol() const { return m_vsFG->currentGridColumn(); }

    // ---- controls, by their designer names ---------------------------------------------------
    BlockMatrixGrid* vsFG() const { return m_vsFG; }
    QPushButton* cmdOK() const { return m_cmdOK; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }
    QPushButton* cmdApply() const { return m_cmdApply; }
    QPushButton* cmdHelp() const { return m_cmdHelp; }

    virtual void cmdOK_Click() = 0;
    virtual void cmdApply_Click() = 0;
    void cmdCancel_Click() {
        ErrorReporter::guarded(typeName() + QStringLiteral(".cmdCancel_Click"), [this] {
            if (this->DiscardIfConfirmed())
                Unload();
        });
    }
    void cmdHelp_Click() {
        ErrorReporter::guarded(typeName() + QStringLiteral(".cmdHelp_Click"), [this] {
            Utility::help()->LaunchQX410HelpFile(m_helpContextId,
                                                 static_cast<qint32>(m_cmdHelp->effectiveWinId()));
        });
    }

protected:
    GridDocumentWindow(const QString& typeName, clsPL2Project& project, int helpContextId, QWidget* parent)
        : DocumentWindow(
              typeName, [&session = project.session()]() -> DocumentHost& { return session.Documents(); },
              parent),
          m_session(project.session()), m_project(project), m_helpContextId(helpContextId) {}

    /// Drops the entry of an open cell editor.
    virtual void cancelOpenEdit() = 0;
    /// The window's own part of unloading, after the open edit is dropped and before the frame goes.
    virtual void unloading() {}

    void Form_Activate() override {
        SetApplyButton();
        this->UpdateUnitsInHeader();
        UpdateEditTools();
        this->setResolution(m_project.Resolution());
    }
    bool Form_QueryUnload() override {
        // Closed other than by its buttons, the window does what Cancel does: changes not handed
        // over go only when the user agrees, and the owner's table is read back, so that the window
        // shows what the project holds when it opens again.
        return this->DiscardIfConfirmed();
    }
    void Form_Unload() override {
        cancelOpenEdit();
        unloading();
        releaseFrame();
        emit this->events().WindowClosed();
    }
    QWidget* initialFocus() const override { return m_vsFG; }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        layoutControls();
    }

    void SetApplyButton() { m_cmdApply->setEnabled(this->NotCommitted()); }
    void UpdateEditTools() { m_session.UpdateEditIconToolButtons(); }
    /// OK, Cancel and Apply at the left of `parent`, Help at `helpLeft`, each `height` high (twips).
    void makeButtons(QWidget* parent, int helpLeft, int height) {
        m_cmdOK = makeButton(parent, "cmdOK", "&OK", 120, height);
        m_cmdCancel = makeButton(parent, "cmdCancel", "&Cancel", 1440, height);
        m_cmdApply = makeButton(parent, "cmdApply", "&Apply", 2760, height);
        m_cmdHelp = makeButton(parent, "cmdHelp", "&Help", helpLeft, height);
        connect(m_cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
        connect(m_cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
        connect(m_cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
        connect(m_cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
    }
    /// A button of the designed width and `height` (twips) at `left`, at least as large as its text.
    static QPushButton* makeButton(QWidget* parent, const char* name, const char* text, int left,
                                   int height) {
        auto* b = new QPushButton(QLatin1String(text), parent);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->setGeometry(twips(left), 0, twips(ButtonWidth), twips(height));
        b->resize(qMax(b->width(), b->sizeHint().width()), qMax(b->height(), b->sizeHint().height()));
        return b;
    }
    static QFrame* makeSeparator(QWidget* parent) {
        auto* line = new QFrame(parent);
        line->setObjectName(QStringLiteral("Frame1"));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        return line;
    }

    Session& m_session;
    const clsPL2Project& m_project;
    QModelIndex m_currentBeforePress;
    BlockMatrixGrid* m_vsFG = nullptr;
    QFrame* m_frame1 = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QPushButton* m_cmdApply = nullptr;
    QPushButton* m_cmdHelp = nullptr;

    /// The designed width of a button, in twips.
    static constexpr int ButtonWidth = 1215;

private:
    int m_helpContextId;
};
