#pragma once

#include <QDialog>
#include <QString>
#include <array>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

/// "Position": the modal dialog in which the move of one index step is chosen, with the distance
/// of a relative or absolute move. The caller sets PositionCell, calls Load(), shows the dialog
/// modally and reads Position (the choice, -1 when cancelled) and Distance back.
class clsPL2Project;

class frmDialogPosition : public QDialog {
    Q_OBJECT
public:
    /// `project` gives the units and resolution the distance is shown in; null for none.
    explicit frmDialogPosition(const clsPL2Project* project, QWidget* parent = nullptr);
    ~frmDialogPosition() override;

    static constexpr int HelpContextId = 7;
    enum Choice : qint16 { Relative = 0, Absolute, InfinitePositive, InfiniteNegative, NoMove, Stop };

    void setPositionCell(const QString& text) { strPositionCell = text; }
    /// The distance text of the last accepted box (signed, fixed-decimal).
    QString Distance() const { return strDistance; }
    /// 0 Relative, 1 Absolute, 2 Infinite Positive, 3 Infinite Negative, 4 No Move, 5 Stop; -1 when
    /// cancelled or refused.
    qint16 Position() const { return intPosition; }
    void setResolution(qint16 digits) { iResolution = digits; }

    /// Reads the cell into the options and the distance box; the project's resolution replaces
    /// the one set.
    void Load();

    QRadioButton* optMove(int index) const { return m_optMove.at(index); }
    QLineEdit* txtDistance() const { return m_txtDistance; }
    QLabel* lblDistance() const { return m_lblDistance; }
    QPushButton* cmdOK() const { return m_cmdOK; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }
    QPushButton* cmdHelp() const { return m_cmdHelp; }

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    /// The distance box's check when it loses the focus: a refused text is replaced by the last
    /// accepted one. True when the box holds an accepted text.
    bool txtDistance_Validate();
    /// Escape and the close box: as Cancel.
    void reject() override;

private:
    void optMove_Click(int index);
    void EnableDistanceBox();
    void SetSelectedPosition();
    bool WithinAllowableRange(const QString& value, QString& error) const;
    int chosen() const;

    const clsPL2Project* m_project = nullptr;
    QString strPositionCell;
    QString strDistance;
    qint16 intPosition = NoMove;
    qint16 iResolution = 0;
    QString strOldValue;
    bool m_validating = false;

    std::array<QRadioButton*, 6> m_optMove{};
    QLabel* m_lblDistance = nullptr;
    QLineEdit* m_txtDistance = nullptr;
    QFrame* m_frame1 = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QPushButton* m_cmdHelp = nullptr;
};
