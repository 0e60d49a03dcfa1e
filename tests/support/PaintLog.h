#pragma once

// What a widget showed each time it was painted.

#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

/// Notes in `painted` what `shown` says at each paint of a widget; with `changesOnly`, only when it
/// differs from the last note (what the screen showed, each time it changed).
class PaintLog : public QObject {
public:
    PaintLog(QWidget* widget, std::function<QString()> shown, bool changesOnly = false)
        : m_shown(std::move(shown)), m_changesOnly(changesOnly) {
        widget->installEventFilter(this);
    }
    QStringList painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        const QString shown = m_shown();
        if (!m_changesOnly || painted.isEmpty() || painted.last() != shown)
            painted << shown;
        return false;
    }

private:
    std::function<QString()> m_shown;
    bool m_changesOnly;
};
