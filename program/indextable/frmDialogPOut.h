#pragma once

#include <QDialog>
#include <QString>
#include <array>

class QButtonGroup;
class QPushButton;
class QRadioButton;

/// "POut": the modal dialog in which the states of the five programmable outputs of one index
/// step are chosen. The caller sets POutState, calls Load(), shows the dialog modally and reads
/// POutState back (unchanged after Cancel). Every combination is valid.
class frmDialogPOut : public QDialog {
    Q_OBJECT
public:
    explicit frmDialogPOut(QWidget* parent = nullptr);
    ~frmDialogPOut() override;

    static constexpr int HelpContextId = 7;
    enum State : int { Active = 0, Inactive = 1, Previous = 2, Zone = 3 };

    const QString& POutState() const { return strPOutState; }
    void setPOutState(const QString& text) { strPOutState = text; }

    void Load();

    /// The option `state` (0 Active .. 3 Zone) of output POUT`output` (0..4).
    QRadioButton* optPOut(int output, int state) const { return m_options.at(output).at(state); }
    QPushButton* cmdOK() const { return m_cmdOK; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }
    QPushButton* cmdHelp() const { return m_cmdHelp; }

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();

private:
    void SetSelectedPOut();
    void SetStateString();

    QString strPOutState;
    std::array<QButtonGroup*, 5> m_groups{};
    std::array<std::array<QRadioButton*, 4>, 5> m_options{};
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QPushButton* m_cmdHelp = nullptr;
};
