#pragma once

#include <QDialog>
#include <QString>
#include <array>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

/// "Event": the modal dialog in which the condition that ends one index step and its timer are
/// chosen. The caller sets EventCell, calls Load(), shows the dialog modally and reads EventCell
/// back (unchanged after Cancel).
///
/// The conditions SEL5 and SEL6 run only on option firmware version 3 or newer. The firmware is
/// asked once, at Load: online with older firmware both are disabled; offline they can be chosen
/// after a warning.
class Session;

class frmDialogEvent : public QDialog {
    Q_OBJECT
public:
    /// `session` tells whether the program is online and gives the device object; null for none.
    explicit frmDialogEvent(Session* session, QWidget* parent = nullptr);
    ~frmDialogEvent() override;

    static constexpr int HelpContextId = 7;
    static constexpr int Conditions = 12;
    enum Choice : int {
        InPosition = 0,
        Near = 1,
        DistributionEnd = 2,
        Sel0 = 3,
        Sel5 = 8,
        Sel6 = 9,
        Previous = 10,
        TimeOnly = 11
    };

    const QString& EventCell() const { return strEventCell; }
    void setEventCell(const QString& text) { strEventCell = text; }

    /// Asks the device for its firmware (while online) and reads the cell into the options and
    /// the timer box.
    void Load();

    QRadioButton* optEvent(int index) const { return m_optEvent.at(index); }
    QLineEdit* txtTime() const { return m_txtTime; }
    QPushButton* cmdOK() const { return m_cmdOK; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }
    QPushButton* cmdHelp() const { return m_cmdHelp; }

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    /// The timer box's check when it loses the focus: a refused text is replaced by the last
    /// accepted one. True when the box holds an accepted text.
    bool txtTime_Validate();
    void optEvent_Click(int index);

private:
    void EnableTime(bool bState);
    bool IsUnsupportedEventSelected() const;
    void SetSelectedEvent();
    int chosen() const;

    QString strEventCell;
    QString strEventTime;
    int intEventNumber = InPosition;
    QString strOldValue;
    Session* m_session = nullptr;
    bool blnIsOnline = false;
    bool blnNewOptionVersion = false;
    bool m_validating = false;

    std::array<QRadioButton*, Conditions> m_optEvent{};
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    QLineEdit* m_txtTime = nullptr;
    QWidget* m_pcbBox = nullptr;
    QFrame* m_frame1 = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QPushButton* m_cmdHelp = nullptr;
};
