#include "platform/WindowHelp.h"

#include "platform/UtilityBinding.h"
#include "platform/UtilityInterfaces.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

constexpr const char* kTopic = "quindaloreHelpTopic";

bool isHelpKey(const QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_F1 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// One filter for the whole program: the key reaches the focused widget first, before the main
// window's F1 shortcut, so a window with a topic answers it and the contents stay for the rest.
class HelpKeyFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType() || !isHelpKey(event))
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        const int topic = WindowHelp::topicFor(widget);
        if (topic <= 0)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Taken as a key of this window, not as the main window's shortcut.
            event->accept();
            return true;
        }
        if (Utility::_clsHelp* help = Utility::help())
            help->LaunchQX410HelpFile(topic, static_cast<qint32>(widget->window()->effectiveWinId()));
        return true;
    }
};

void installFilter() {
    static HelpKeyFilter* filter = [] {
        auto* f = new HelpKeyFilter;
        f->setParent(qApp);
        qApp->installEventFilter(f);
        return f;
    }();
    Q_UNUSED(filter);
}

} // namespace

void WindowHelp::setTopic(QWidget& window, int topic) {
    installFilter();
    window.setProperty(kTopic, topic);
}

int WindowHelp::topicFor(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant topic = w->property(kTopic);
        if (topic.isValid())
            return topic.toInt();
    }
    return 0;
}
