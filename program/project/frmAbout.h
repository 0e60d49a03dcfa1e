#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

/// The About box of the Help menu: program name and installed version, the legal notice and the
/// maker's address, rights notice and home page.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* lblVersion() const { return m_lblVersion; }
    QLabel* lblHomePage() const { return m_lblHomePage; }
    QPushButton* cmdOK() const { return m_cmdOK; }
    QPlainTextEdit* legalNotice() const { return m_legal; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_lblVersion = nullptr;
    QPlainTextEdit* m_legal = nullptr;
    QLabel* m_lblHomePage = nullptr;
    QPushButton* m_cmdOK = nullptr;
};

/// Shows the About box modally and unloads it when it closes.
class clsPL2About {
public:
    void Show(QWidget* parent = nullptr);
};
