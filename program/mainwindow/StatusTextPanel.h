#pragma once

#include "platform/TextRepaint.h"

#include <QFrame>
#include <QString>

/// The status text panel of the main window's status bar. It keeps the width the bar gives it
/// whatever text it holds: a text longer than the panel is shown shortened in the middle, with the
/// whole text in the panel's tool tip. Setting a text only repaints the panel, so a transfer may
/// set one per row without laying out the main window again; while a progress window is open, the
/// repaint comes with that window's next redraw.
class StatusTextPanel : public QFrame {
    Q_OBJECT
public:
    explicit StatusTextPanel(QWidget* parent = nullptr);

    /// The whole text, as last set.
    QString text() const { return m_text; }
    void setText(const QString& text);
    /// The tool tip while the whole text shows.
    void setRestingToolTip(const QString& tip);
    /// The text as painted at the present width.
    QString shownText() const;
    bool isShortened() const { return shownText() != m_text; }
    /// The whole text while it is shortened, else the resting tool tip.
    QString currentToolTip() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    /// Asks for the repaint of the change since the text last painted, if one waits.
    void repaintChange();

    QString m_text;
    /// The shown text the last repaint asked for, while a newer one waits to be painted.
    QString m_painted;
    bool m_changeWaiting = false;
    /// The text as painted, for the contents width it was shortened to (-1: none yet).
    mutable QString m_shown;
    mutable int m_shownAt = -1;
    TextRepaint::Repaint m_repaint;
    QString m_restingTip;
};
