#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class Session;
class frmDialogStop;

/// Progress of one long transfer: the counters and texts the transfer writes row by row, and the
/// modeless Stop window that shows them. A stored value is neither tested nor clamped; the window
/// copes with whatever it finds.
class clsPL2Procedure : public QObject {
    Q_OBJECT
public:
    /// The progress window shows `session`'s running transfer.
    explicit clsPL2Procedure(Session& session);
    ~clsPL2Procedure() override;

    QString Current() const { return m_strCurrent; }
    void setCurrent(const QString& value) { m_strCurrent = value; }
    qint16 CurrentFinished() const { return m_intCurrentFinished; }
    void setCurrentFinished(qint16 value) { m_intCurrentFinished = value; }
    qint16 CurrentSteps() const { return m_intCurrentSteps; }
    void setCurrentSteps(qint16 value) { m_intCurrentSteps = value; }
    qint16 Finished() const { return m_intFinished; }
    void setFinished(qint16 value) { m_intFinished = value; }
    qint16 Steps() const { return m_intSteps; }
    void setSteps(qint16 value) { m_intSteps = value; }
    QString Total() const { return m_strTotal; }
    void setTotal(const QString& value) { m_strTotal = value; }

    /// Loads the window with one bar (the item) or two (item and overall), gives it the caption,
    /// shows it modeless and paints it at once.
    void Show_Procedure(const QString& strCaption, bool blnShowCurrent);
    void Unload_Procedure();
    /// Every text the transfer may show in the window's labels, numbers at their largest; the
    /// window is sized for the longest when it loads.
    void setLabelTexts(const QStringList& texts);

    /// The model's own window (created with the model, loaded by Show_Procedure).
    frmDialogStop* window() const { return m_frmProcedure.get(); }

private:
    qint16 m_intSteps = 0;
    qint16 m_intFinished = 0;
    QString m_strTotal;
    qint16 m_intCurrentSteps = 0;
    qint16 m_intCurrentFinished = 0;
    QString m_strCurrent;
    std::unique_ptr<frmDialogStop> m_frmProcedure;
};
