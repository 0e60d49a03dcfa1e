#pragma once

#include <QLabel>
#include <QString>

/// The status text panel of the main window's status bar. It keeps the width the bar gives it
/// whatever text it holds, so that a long status never widens the main window: a text longer than
/// the panel shows shortened in the middle, with the whole text in the tool tip and in the name
/// assistive technology reads.
class StatusTextPanel : public QLabel {
    Q_OBJECT
public:
    explicit StatusTextPanel(QWidget* parent = nullptr);

    /// The whole text, as last set.
    QString wholeText() const { return m_text; }
    void setWholeText(const QString& text);
    /// The tool tip while the whole text shows.
    void setRestingToolTip(const QString& tip);
    bool isShortened() const { return text() != m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// Shows the whole text, or shortened to the panel's present width.
    void fit();

    QString m_text;
    QString m_restingTip;
};
