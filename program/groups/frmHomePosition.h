#pragma once

#include "shared/ToolWindowCommands.h"

#include <QDialog>
#include <cstdint>
#include <memory>

class HomingItem;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Session;
class clsPL2Pelta2;
class clsPL2Project;

/// "Home Position": sets the home offset of the connected axis, typed in the project's distance
/// units, and clears the position of an absolute encoder. It opens on the project's home offset,
/// Pn81D as the homing group holds it. The offset goes to the device in whole counts; once the
/// device took it, the homing group reads Pn81D back and the typed text is kept in the project.
/// Made for one use by the main window's Tools > Home Position.
class frmHomePosition : public QDialog, public HomePositionDialog {
    Q_OBJECT
public:
    /// The help topic of the window (its page, opened by F1).
    static constexpr int HelpContextId = 22;
    /// `project` is the open project (null for none: loading then reports it missing).
    frmHomePosition(Session& session, clsPL2Project* project, QWidget* parent = nullptr);
    ~frmHomePosition() override;

    /// A new dialog over the main window: the main window's maker.
    static std::unique_ptr<HomePositionDialog> make(Session& session, clsPL2Project* project,
                                                    QWidget* parent);

    /// Loads the dialog and shows it modally; returns when it has closed.
    void ShowModal() override;
    /// The accepted offset at closing differs from the one shown at opening.
    bool NeedsSaving() const override { return blnNeedsSaving; }

    /// Loads without showing (ShowModal does this first).
    void Load();
    bool isLoaded() const { return m_loaded; }

    QPushButton* cmdAbsReset() const { return m_cmdAbsReset; }
    QLineEdit* txtOffset() const { return m_txtOffset; }
    QLabel* lblUnits() const { return m_lblUnits; }
    QPushButton* cmdUpdate() const { return m_cmdUpdate; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }

    /// Device range of an offset in counts, both ends included.
    static constexpr std::int32_t OffsetLimit = 99999999;

public slots:
    void cmdAbsReset_Click();
    void cmdCancel_Click();
    void cmdUpdate_Click();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();
    /// The offset box is about to lose the focus; false keeps it there.
    bool txtOffset_Validate();
    bool IsWithinAllowableRange(const QString& value) const;
    clsPL2Project& project() const;
    HomingItem& homing() const;
    clsPL2Pelta2& device() const;

    Session& m_session;
    clsPL2Project* m_project;

    QGroupBox* m_fraAbsReset = nullptr;
    QPushButton* m_cmdAbsReset = nullptr;
    QGroupBox* m_fraHome = nullptr;
    QLineEdit* m_txtOffset = nullptr;
    QLabel* m_lblUnits = nullptr;
    QFrame* m_line = nullptr;
    QPushButton* m_cmdUpdate = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    bool m_loaded = false;

    bool blnNeedsSaving = false;
    QString strStartValue;
    QString strOldValue;
    QString strUnits;
    qint16 iResolution = 0;
    std::int32_t lngOffset = 0;
    QString strEncoderType;
    double dblCFDistance = 1;
};
