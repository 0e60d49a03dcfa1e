#pragma once

// What a window shows of the texts a user reads: the labels, buttons, options and frame titles
// that do not show whole at the font in use.

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

/// Notes in `clipped` the text `text` of `w`, shown in `window`, when `w` is smaller than the
/// `needed` size or reaches past its parent's edge. A hidden control or an empty text is passed.
inline void noteClippedText(QStringList& clipped, const QWidget* window, const QWidget* w,
                            const QString& text, QSize needed) {
    if (!w->isVisibleTo(window) || text.isEmpty())
        return;
    if (needed.width() > w->width() || needed.height() > w->height())
        clipped << QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6")
                       .arg(w->objectName(), text)
                       .arg(needed.width())
                       .arg(needed.height())
                       .arg(w->width())
                       .arg(w->height());
    if (w->parentWidget() && !w->parentWidget()->rect().contains(w->geometry()))
        clipped << QStringLiteral("%1 \"%2\": reaches past its parent").arg(w->objectName(), text);
}

/// Every text a user reads in `window` that does not show whole: a label, button or option whose
/// size hint exceeds its size, a frame whose title does, or a control reaching past its parent's
/// edge.
inline QStringList clippedTexts(const QWidget* window) {
    QStringList clipped;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        QSize needed = label->sizeHint();
        if (label->wordWrap())
            needed = QSize(label->minimumSizeHint().width(), label->heightForWidth(label->width()));
        noteClippedText(clipped, window, label, label->text(), needed);
    }
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        noteClippedText(clipped, window, button, button->text(), button->sizeHint());
    for (const QGroupBox* box : window->findChildren<QGroupBox*>())
        noteClippedText(clipped, window, box, box->title(), box->minimumSizeHint());
    return clipped;
}
