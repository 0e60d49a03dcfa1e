#pragma once

#include "platform/TextRepaint.h"

#include <QLabel>

/// A label whose text changes in place many times a second, such as a transfer's counts: a new
/// text repaints, and draws, only where it differs from the one shown.
class ChangingLabel : public QLabel {
public:
    using QLabel::QLabel;

    /// Shows `text`, repainting only the part of the label that changes.
    void setChangingText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextRepaint::Repaint m_repaint;
};
