#include "mainwindow/StatusTextPanel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTimer>

namespace {
constexpr int kShowingInterval = 100;
} // namespace

StatusTextPanel::StatusTextPanel(QWidget* parent) : QLabel(parent) {
    // Its width is the bar's to give, never the text's to ask for.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A status may name a file whose name looks like markup.
    setTextFormat(Qt::PlainText);
    m_showing = new QTimer(this);
    m_showing->setSingleShot(true);
    m_showing->setInterval(kShowingInterval);
    // Not a moment early: ten showings a second at the most.
    m_showing->setTimerType(Qt::PreciseTimer);
    connect(m_showing, &QTimer::timeout, this, [this] {
        if (!m_waiting)
            return;
        if (m_pace.intervalUp())
            showLatest();
        else
            m_showing->start(); // shown with the next command, or after an interval without one
    });
}

void StatusTextPanel::setWholeText(const QString& text) {
    m_text = text;
    if (m_showing->isActive()) {
        m_waiting = true;
        return;
    }
    showLatest();
}

void StatusTextPanel::showDueWhileWaiting() {
    if (m_pace.answerAwaited() && m_waiting)
        showLatest();
}

void StatusTextPanel::showLatest() {
    m_waiting = false;
    m_shown = m_text;
    fit();
    m_pace.shown();
    m_showing->start();
}

QSize StatusTextPanel::sizeHint() const {
    const QMargins margins = contentsMargins();
    return {minimumWidth(), fontMetrics().height() + margins.top() + margins.bottom() + 2 * frameWidth()};
}

QSize StatusTextPanel::minimumSizeHint() const {
    return sizeHint();
}

void StatusTextPanel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void StatusTextPanel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit();
}

void StatusTextPanel::fit() {
    // Until the bar has given the panel its width, the whole text.
    const bool placed = testAttribute(Qt::WA_WState_Visible) || testAttribute(Qt::WA_Resized);
    const QString shown =
        placed ? fontMetrics().elidedText(m_shown, Qt::ElideMiddle, contentsRect().width()) : m_shown;
    if (shown != text())
        setText(shown);
    // The tip says what the panel says, whole.
    setToolTip(m_shown);
    setAccessibleName(shown != m_shown ? m_shown : QString());
}
