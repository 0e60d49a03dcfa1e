#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

#include "project/clsPL2Project.h"
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

/// The modal "Print" dialog: the report categories to print, the printer that will be used and
/// its print quality, and Print, Preview, Cancel and Help. A successful preview or print closes
/// it; a failure leaves it open with its choices.
class frmPrint : public QDialog {
    Q_OBJECT
public:
    /// The help topic of the window (its page, opened by F1).
    static constexpr int HelpContextId = 19;
    static constexpr int CategoryCount = 11;

    explicit frmPrint(QWidget* parent = nullptr);
    ~frmPrint() override;

    /// Set before the dialog loads: at least one printer is installed.
    void setCanPrint(bool value) { blnCanPrint = value; }
    void setProj(clsPL2Project* project) { clsProj = project; }

    /// Fills the dialog from the printer object; called once before it is shown.
    void Form_Load();
    /// Runs the report on the printer after the printer dialog.
    void PrintInformation();

    // The controls, by their names.
    QCheckBox* chkPrint(int index) const { return m_chkPrint.value(index); }
    QLabel* lblPrinterName() const { return m_lblPrinterName; }
    QLabel* lblQualityLabel() const { return m_lblQualityLabel; }
    QComboBox* cmbPrintQuality() const { return m_cmbPrintQuality; }
    QPushButton* cmdPrint() const { return m_cmdPrint; }
    QPushButton* cmdPreview() const { return m_cmdPreview; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }
    QPushButton* cmdHelp() const { return m_cmdHelp; }

    /// The ticked categories and their count.
    const QList<bool>& Selection() const { return blnPrint; }
    qint16 PrintBoxesChecked() const { return iPrintBoxesChecked; }

    /// Caption of category `index`.
    static QString categoryCaption(int index);
    /// The dialog was unloaded (closed by Cancel, its close box or a successful run).
    bool Unloaded() const { return m_unloaded; }

    void chkPrint_Click(int Index);
    void cmbPrintQuality_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    void cmdPreview_Click();
    void cmdPrint_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void Form_Unload();
    void EnablePrintAndPreview();
    void PreviewInformation();
    /// Runs the report once, previewed or printed; true when it ran without an error.
    bool runReport(bool preview);
    bool noCategoryChecked();

    bool blnCanPrint = false;
    QPointer<clsPL2Project> clsProj;
    QList<bool> blnPrint;
    qint16 iPrintBoxesChecked = 0;
    bool m_unloaded = false;

    QList<QCheckBox*> m_chkPrint;
    QGroupBox* m_frame = nullptr;
    QLabel* m_lblPrinterName = nullptr;
    QLabel* m_lblQualityLabel = nullptr;
    QComboBox* m_cmbPrintQuality = nullptr;
    QPushButton* m_cmdPrint = nullptr;
    QPushButton* m_cmdPreview = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QPushButton* m_cmdHelp = nullptr;
};
