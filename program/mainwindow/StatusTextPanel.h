#pragma once

#include "platform/Painting.h"

#include <QLabel>
#include <QString>

class QTimer;

/// The status text panel of the main window's status bar. It keeps the width the bar gives it
/// whatever text it holds, so that a long status never widens the main window: a text longer than
/// the panel shows shortened in the middle; the tool tip and the name assistive technology reads
/// always hold the whole text the panel shows.
///
/// A new text shows at once after a quiet spell, and otherwise with the next showing, at most ten
/// times a second: a transfer sets a text at every row, a few milliseconds apart, and laying out
/// and painting each of them would cost more than the row itself. While commands go out one after
/// another, the showing waits for the next command and is made while its answer is on the line
/// (showDueWhileWaiting).
class StatusTextPanel : public QLabel {
    Q_OBJECT
public:
    explicit StatusTextPanel(QWidget* parent = nullptr);

    /// The whole text, as last set (on the screen within a tenth of a second).
    QString wholeText() const { return m_text; }
    void setWholeText(const QString& text);
    /// Shows the text as last set now, without waiting for the next showing (whose timer does not
    /// run while the program waits on the device).
    void showLatest();
    /// The program begins to wait for a command's answer: shows the text as last set when its
    /// showing is due (it waits to be painted).
    void showDueWhileWaiting();
    /// The whole text the panel shows.
    QString shownText() const { return m_shown; }
    bool isShortened() const { return text() != m_shown; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// Shows the whole text, or shortened to the panel's present width.
    void fit();

    QString m_text;
    QString m_shown;
    /// Runs for a tenth of a second after each showing; a text set meanwhile waits for it.
    QTimer* m_showing = nullptr;
    Painting::Pace m_pace;
    bool m_waiting = false;
};
