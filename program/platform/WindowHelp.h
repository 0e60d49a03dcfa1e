#pragma once

class QWidget;

/// F1 in a window opens that window's help topic, the page its Help button opens; elsewhere F1
/// stays the main window's Help > Contents.
///
/// A window names its topic once (and again when its page changes, as the monitoring tabs do);
/// F1 pressed on any of its widgets, a dialog or a document window in the main window's area,
/// then opens that topic instead of the contents.
namespace WindowHelp {
/// Gives `window` and its widgets the help topic `topic` (a number above 0).
void setTopic(QWidget& window, int topic);
/// The topic F1 opens from `widget`: its own or its nearest enclosing window's, 0 for none.
int topicFor(const QWidget* widget);
} // namespace WindowHelp
