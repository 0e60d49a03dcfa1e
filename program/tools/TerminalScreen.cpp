/*
 * Keeps a grid of Rows by Columns characters with a 1-based cursor, paints it cell by cell and
 * reports keys and mouse presses as signals. Text enters through write(), which fills cells at the
 * cursor, wraps and scrolls; a key press is only signalled and changes no cell. The selection is
 * an anchor and an end cell, stored as points with x as column and y as row, and an anchor row of
 * 0 means there is none. selStart() and selLength() count in screenText(), where rows have lost
 * their trailing blanks.
 */
#include "tools/TerminalScreen.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {
constexpr int Margin = 2;

QString blankRow() {
    return QString(TerminalScreen::Columns, QLatin1Char(' '));
}

/// The screen paints its characters itself, so assistive technology (a screen reader, an
/// automation tool) is handed them here: the rows as its value, the cursor's place as its
/// description, as the status line shows it.
class TerminalScreenAccessible : public QAccessibleWidget {
public:
    explicit TerminalScreenAccessible(TerminalScreen* screen)
        : QAccessibleWidget(screen, QAccessible::Terminal) {}

    QString text(QAccessible::Text t) const override {
        const auto* screen = static_cast<const TerminalScreen*>(widget());
        if (t == QAccessible::Value)
            return screen->screenText();
        // A description set on the widget wins; the cursor's place is given only while there is
        // none.
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty())
            return QStringLiteral("Row %1  Col %2")
                .arg(screen->cursorRow())
                .arg(std::min(screen->cursorColumn(), int(TerminalScreen::Columns)));
        return QAccessibleWidget::text(t);
    }
};

// Qt offers the factory objects of other classes as well; a null result leaves those to other
// factories.
QAccessibleInterface* terminalScreenAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("TerminalScreen") && object && object->isWidgetType())
        return new TerminalScreenAccessible(static_cast<TerminalScreen*>(object));
    return nullptr;
}
} // namespace

TerminalScreen::TerminalScreen(QWidget* parent) : QWidget(parent) {
    // The static initializer runs once, so the factory is installed with the first screen and not
    // again for later ones.
    [[maybe_unused]] static const bool accessible =
        (QAccessible::installFactory(terminalScreenAccessible), true);
    setObjectName(QStringLiteral("Vt1"));
    setAccessibleName(tr("Terminal"));
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before painting, so paintEvent() has to fill the whole
    // widget or old pixels stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // From here on m_cells holds Rows strings of exactly Columns characters; write() and
    // paintEvent() index into them on that assumption.
    for (int r = 0; r < Rows; ++r)
        m_cells << blankRow();
    m_font = font();
    m_font.setStyleHint(QFont::TypeWriter);
    m_font.setFixedPitch(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// ---- text -------------------------------------------------------------------------------------

void TerminalScreen::write(const QString& text) {
    // Control characters are dropped, so a line feed in the text does not move the cursor; new
    // rows come from wrapping here or from setCursorRow().
    for (const QChar ch : text) {
        if (ch.category() == QChar::Other_Control)
            continue;
        // The wrap waits for the next printable character. After the last column is filled,
        // m_column rests at Columns + 1, so a full bottom row does not scroll until more text
        // comes.
        if (m_column > Columns) {
            m_column = 1;
            if (m_row == Rows)
                scrollUp();
            else
                ++m_row;
        }
        m_cells[m_row - 1][m_column - 1] = ch;
        ++m_column;
    }
    update();
    textChanged();
}

void TerminalScreen::textChanged() {
    // Spares building the whole screen text on each write when no assistive technology is
    // listening.
    if (!QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(this, screenText());
    QAccessible::updateAccessibility(&event);
}

void TerminalScreen::clear() {
    for (QString& row : m_cells)
        row = blankRow();
    m_row = 1;
    m_column = 1;
    m_selAnchor = m_selEnd = QPoint(0, 0);
    update();
    textChanged();
}

// Removing one row and adding one keeps the count at Rows. The selection is dropped because its
// cells now hold other text. The cursor is left where it is, on the bottom row when write() calls
// this.
void TerminalScreen::scrollUp() {
    m_cells.removeFirst();
    m_cells << blankRow();
    m_selAnchor = m_selEnd = QPoint(0, 0);
}

void TerminalScreen::setCursorRow(int row) {
    m_row = std::clamp(row, 1, Rows);
    update();
}

void TerminalScreen::setCursorColumn(int column) {
    // Columns + 1 is allowed: it is the state after a full row, in which the next character wraps.
    m_column = std::clamp(column, 1, Columns + 1);
    update();
}

// Blanks that were written and cells never filled look the same, so both are cut from the end. A
// row out of range gives an empty string.
QString TerminalScreen::rowText(int row) const {
    if (row < 1 || row > Rows)
        return QString();
    QString text = m_cells.at(row - 1);
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

QString TerminalScreen::screenText() const {
    QStringList rows;
    for (int r = 1; r <= Rows; ++r)
        rows << rowText(r);
    return rows.join(QLatin1Char('\n'));
}

// Position in screenText() (0-based) of a cell, or just after it; a cell past a row's text stands
// at the row's end.
int TerminalScreen::offsetOf(int row, int column, bool after) const {
    // Each earlier row counts its text plus one for the line feed. With rows "AB" and "CDE", row 2
    // column 2 is at 3 + 1 = 4, and just after it at 3 + 2 = 5.
    int offset = 0;
    for (int r = 1; r < row; ++r)
        offset += static_cast<int>(rowText(r).size()) + 1;
    const int length = static_cast<int>(rowText(row).size());
    return offset + std::min(after ? column : column - 1, length);
}

// The result is 1-based, and 1 when nothing is selected. The two ends are sorted in reading order
// first, since a drag may run upwards or to the left.
int TerminalScreen::selStart() const {
    if (m_selAnchor.y() == 0)
        return 1;
    const QPoint first = std::min(m_selAnchor, m_selEnd, [](const QPoint& a, const QPoint& b) {
        return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
    });
    return offsetOf(first.y(), first.x(), false) + 1;
}

// Both end cells are included, as are the line feeds between rows. In "AB" and "CDE", from row 1
// column 2 to row 2 column 1 is 4 - 1 = 3 characters: B, the line feed and C.
int TerminalScreen::selLength() const {
    if (m_selAnchor.y() == 0)
        return 0;
    auto before = [](const QPoint& a, const QPoint& b) {
        return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
    };
    const QPoint first = std::min(m_selAnchor, m_selEnd, before);
    const QPoint last = std::max(m_selAnchor, m_selEnd, before);
    return std::max(0, offsetOf(last.y(), last.x(), true) - offsetOf(first.y(), first.x(), false));
}

// Clamping puts the anchor row at 1 or more, so a call always leaves a selection of at least one
// cell, even with zeros. The ends may come in either order.
void TerminalScreen::select(int fromRow, int fromColumn, int toRow, int toColumn) {
    m_selAnchor = QPoint(std::clamp(fromColumn, 1, Columns), std::clamp(fromRow, 1, Rows));
    m_selEnd = QPoint(std::clamp(toColumn, 1, Columns), std::clamp(toRow, 1, Rows));
    update();
}

// ---- look -------------------------------------------------------------------------------------

QColor TerminalScreen::toColor(qint32 value) {
    const quint32 v = static_cast<quint32>(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// The reverse of toColor(); the top byte comes out 0 and the colour's alpha is lost.
qint32 TerminalScreen::toValue(const QColor& color) {
    return static_cast<qint32>(quint32(color.red()) | (quint32(color.green()) << 8) |
                               (quint32(color.blue()) << 16));
}

void TerminalScreen::setForeColor(qint32 color) {
    m_foreColor = color;
    update();
}

void TerminalScreen::setBackColor(qint32 color) {
    m_backColor = color;
    update();
}

void TerminalScreen::setBoldColor(qint32 color) {
    m_boldColor = color;
    update();
}

// The hints are set again on the new font because the grid relies on equal character widths:
// cellSize() measures only an M.
void TerminalScreen::setScreenFont(const QFont& font) {
    m_font = font;
    m_font.setStyleHint(QFont::TypeWriter);
    m_font.setFixedPitch(true);
    applySize();
}

void TerminalScreen::setAutoResize(bool on) {
    m_autoResize = on;
    if (on) {
        applySize();
    } else {
        // setFixedSize() had pinned both minimum and maximum, so both must be loosened before a
        // layout or the user can resize the screen again.
        setMinimumSize(minimumSizeHint());
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void TerminalScreen::setStatusLine(bool on) {
    m_statusLine = on;
    applySize();
}

// Without auto resize only the layout hint and the picture are renewed. With it, the widget is
// fixed to sizeHint(), and Resize is emitted only when that differs from the size already fixed.
void TerminalScreen::applySize() {
    updateGeometry();
    update();
    if (!m_autoResize)
        return;
    const QSize wanted = sizeHint();
    if (minimumSize() == wanted && maximumSize() == wanted)
        return;
    setFixedSize(wanted);
    emit Resize();
}

QRect TerminalScreen::cursorRect() const {
    const QSize cell = cellSize();
    // A cursor waiting to wrap stands at Columns + 1, which has no cell, so it is shown on the
    // last one.
    const int column = std::min(m_column, Columns);
    return QRect(Margin + (column - 1) * cell.width(), Margin + (m_row - 1) * cell.height(), cell.width(),
                 cell.height());
}

// At least one pixel each way, as cellAt() divides by these values.
QSize TerminalScreen::cellSize() const {
    const QFontMetrics metrics(m_font);
    return QSize(std::max(1, metrics.horizontalAdvance(QLatin1Char('M'))),
                 std::max(1, metrics.lineSpacing()));
}

QSize TerminalScreen::sizeHint() const {
    const QSize cell = cellSize();
    // Has to leave room for what paintEvent() draws below the rows: the dividing line and one line
    // of bold text.
    const int statusHeight = m_statusLine ? cell.height() + Margin * 2 : 0;
    return QSize(cell.width() * Columns + Margin * 2, cell.height() * Rows + Margin * 2 + statusHeight);
}

QSize TerminalScreen::minimumSizeHint() const {
    const QSize cell = cellSize();
    return QSize(cell.width() * 10, cell.height() * 3);
}

// With cells 8 pixels wide, x = 17 gives (17 - 2) / 8 + 1 = column 2. Positions outside the grid,
// as during a drag past the edge, go to the nearest border cell.
QPoint TerminalScreen::cellAt(const QPoint& pos) const {
    const QSize cell = cellSize();
    const int column = std::clamp((pos.x() - Margin) / cell.width() + 1, 1, Columns);
    const int row = std::clamp((pos.y() - Margin) / cell.height() + 1, 1, Rows);
    return QPoint(column, row);
}

void TerminalScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor back = toColor(m_backColor);
    const QColor fore = toColor(m_foreColor);
    p.fillRect(rect(), back);
    p.setFont(m_font);
    const QSize cell = cellSize();
    const int ascent = QFontMetrics(m_font).ascent();

    auto before = [](const QPoint& a, const QPoint& b) {
        return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
    };
    const bool selecting = m_selAnchor.y() != 0;
    const QPoint first = std::min(m_selAnchor, m_selEnd, before);
    const QPoint last = std::max(m_selAnchor, m_selEnd, before);

    for (int r = 0; r < Rows; ++r) {
        const QString& row = m_cells.at(r);
        for (int c = 0; c < Columns; ++c) {
            const QPoint here(c + 1, r + 1);
            // Selected means neither before the first cell nor after the last in reading order, so
            // the selection runs through whole rows between its ends and is not a rectangle.
            const bool selected = selecting && !before(here, first) && !before(last, here);
            const QRect box(Margin + c * cell.width(), Margin + r * cell.height(), cell.width(),
                            cell.height());
            if (selected)
                p.fillRect(box, fore);
            const QChar ch = row.at(c);
            // A blank needs no drawing, its background is already filled. Each other character is
            // drawn alone at its cell's left edge, so glyph widths cannot add up and shift the
            // columns.
            if (ch != QLatin1Char(' ')) {
                p.setPen(selected ? back : fore);
                p.drawText(box.left(), box.top() + ascent, QString(ch));
            }
        }
    }
    // The cursor: an underline in the text colour (a column past the end shows at the last one).
    const int cursorColumn = std::min(m_column, Columns);
    // m_row counts from 1, so Margin + m_row * height is the lower edge of the cursor's row and
    // the line fills its last two pixels.
    p.fillRect(Margin + (cursorColumn - 1) * cell.width(), Margin + m_row * cell.height() - 2, cell.width(),
               2, fore);

    if (m_statusLine) {
        const int top = Margin * 2 + Rows * cell.height();
        p.setPen(toColor(m_boldColor));
        p.drawLine(0, top - Margin, width(), top - Margin);
        QFont bold = m_font;
        bold.setBold(true);
        p.setFont(bold);
        p.drawText(QRect(Margin, top, width() - Margin * 2, cell.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   tr("Row %1  Col %2").arg(m_row).arg(cursorColumn));
    }
}

// ---- input ------------------------------------------------------------------------------------

int TerminalScreen::keyCode(const QKeyEvent& event) {
    const int key = event.key();
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key; // 65-90
    // Keypad digits get codes of their own: 5 gives 53 on the main keys and 96 + 5 = 101 on the
    // keypad.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? 96 + (key - Qt::Key_0) : key;
    switch (key) {
    // Qt reports the shifted character as a key of its own, so both characters of such a pair are
    // listed and give one code; Shift itself travels in the mask.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return 186;
    case Qt::Key_Equal:
        return 187;
    case Qt::Key_Plus:
        return keypad ? 107 : 187;
    case Qt::Key_Minus:
        return keypad ? 109 : 189;
    case Qt::Key_Underscore:
        return 189;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    // Keys not listed give 0; KeyDown is still emitted for them, with their text.
    default:
        return 0;
    }
}

// The bits add up: Shift with Ctrl is 1 + 2 = 3, and all three together are 7. Other modifiers,
// the keypad flag among them, are left out.
int TerminalScreen::maskOf(Qt::KeyboardModifiers m) {
    return (m.testFlag(Qt::ShiftModifier) ? 1 : 0) | (m.testFlag(Qt::ControlModifier) ? 2 : 0) |
           (m.testFlag(Qt::AltModifier) ? 4 : 0);
}

int TerminalScreen::shiftMask(const QKeyEvent& event) {
    return maskOf(event.modifiers());
}

// Accepted whatever the code, so no key press goes on to the parent widget.
void TerminalScreen::keyPressEvent(QKeyEvent* event) {
    emit KeyDown(keyCode(*event), shiftMask(*event), event->text());
    event->accept();
}

// On false, QWidget passes Tab and Shift+Tab on to keyPressEvent() like other keys.
bool TerminalScreen::focusNextPrevChild(bool) {
    // Tab is a key of the terminal, not a way out of it.
    return false;
}

void TerminalScreen::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint cell = cellAt(event->position().toPoint());
    // Shift extends an existing selection from its anchor. Any other left press clears it and only
    // remembers the cell, from which mouseMoveEvent() may start a new one.
    if (event->modifiers().testFlag(Qt::ShiftModifier) && m_selAnchor.y() != 0) {
        m_selEnd = cell;
    } else {
        m_selAnchor = m_selEnd = QPoint(0, 0);
        m_pressCell = cell;
    }
    update();
    emit Click(event->position().toPoint().x(), event->position().toPoint().y(), 1,
               maskOf(event->modifiers()));
}

void TerminalScreen::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint cell = cellAt(event->position().toPoint());
    // A selection starts only when the pointer leaves the pressed cell, so a plain click selects
    // nothing. Once started, it follows the pointer back and can shrink to that single cell.
    if (m_selAnchor.y() == 0) {
        if (cell == m_pressCell)
            return;
        m_selAnchor = m_pressCell;
    }
    m_selEnd = cell;
    update();
}

// Reported as button 3, where a left press gives 1. The menu key raises this event too, so it need
// not come from the mouse.
void TerminalScreen::contextMenuEvent(QContextMenuEvent* event) {
    emit Click(event->pos().x(), event->pos().y(), 3, maskOf(event->modifiers()));
    event->accept();
}
