#pragma once

#include "platform/Painting.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

class Session;

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

/// The modeless progress window of a transfer: one or two bars redrawn from the main window's
/// current progress model every 100 ms, and a Stop button that files the stop request. While the
/// transfer sends command after command, each redraw is made while a command's answer comes.
class frmDialogStop : public QDialog {
    Q_OBJECT
public:
    /// Shows the progress of `session`'s running transfer and stops it on request.
    explicit frmDialogStop(Session& session, QWidget* parent = nullptr);
    ~frmDialogStop() override;

    /// Written before the window loads: two bars (True) or the item bar only (False).
    void setShowCurrent(bool value) { m_blnShowCurrent = value; }
    /// Written before the window loads: every text the transfer may show in a label, with its
    /// numbers at their largest. The load sizes the window once for the longest of them.
    void setLabelTexts(const QStringList& texts) { m_labelTexts = texts; }

    /// Form_Load: lays out one or two bars and starts the redraw timer.
    void load();
    bool isLoaded() const { return m_loaded; }
    /// Form_Unload: stops the redraw timer and hides the window.
    void unload();

    /// One redraw from the current model; every step that cannot be done is skipped.
    void UpdateProgress();

    QProgressBar* pgbCurrent() const { return m_pgbCurrent; }
    QProgressBar* pgbTotal() const { return m_pgbTotal; }
    QLabel* lblCurrent() const { return m_lblCurrent; }
    QLabel* lblTotal() const { return m_lblTotal; }
    QFrame* pcbCurrent() const { return m_pcbCurrent; }
    QFrame* pcbTotal() const { return m_pcbTotal; }
    QPushButton* cmdStop() const { return m_cmdStop; }
    QTimer* tmrUpdate() const { return m_tmrUpdate; }

    /// Escape: what Stop does.
    void reject() override;

protected:
    /// The close box: what Stop does.
    void closeEvent(QCloseEvent* event) override;

private:
    void cmdStop_Click();
    /// Sets a bar's label, widening the boxes and the window when the text is wider than they are.
    void showWhole(QLabel* label, const QString& text);
    /// Widens the boxes and the window when `text` in `label` is wider than the boxes.
    void widenFor(const QLabel* label, const QString& text);

    Session& m_session;
    bool m_blnShowCurrent = false;
    QStringList m_labelTexts;
    bool m_loaded = false;
    QFrame* m_pcbCurrent = nullptr;
    QLabel* m_lblCurrent = nullptr;
    QProgressBar* m_pgbCurrent = nullptr;
    QFrame* m_pcbTotal = nullptr;
    QLabel* m_lblTotal = nullptr;
    QProgressBar* m_pgbTotal = nullptr;
    QLabel* m_lblStop = nullptr;
    QPushButton* m_cmdStop = nullptr;
    QTimer* m_tmrUpdate = nullptr;
    Painting::Pace m_pace;
    /// Widths of the texts shown so far, by their form with every digit as "0".
    QHash<QString, int> m_textWidths;
};
