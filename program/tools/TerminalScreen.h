#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

class QKeyEvent;

/// A character screen of 24 rows by 80 columns with an optional status line below it, used by the
/// terminal window as its display and keyboard. It shows what it is told to write at its cursor and
/// nothing else: it is not connected to any port, does not echo keys and interprets no escape
/// sequences. Keys are reported to the owner (KeyDown) with the key codes and modifier mask the
/// terminal's line editor is written in.
///
/// Colours are 32-bit colour values as the settings store them (0x00BBGGRR). Text is drawn in the
/// text colour; the status line uses the bold colour, the only text the screen ever shows bold.
class TerminalScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int Rows = 24;
    static constexpr int Columns = 80;

    explicit TerminalScreen(QWidget* parent = nullptr);

    /// Writes `text` at the cursor; the cursor moves behind it. A line longer than the row wraps
    /// to the next row and the screen scrolls up on the last one. Control characters are not
    /// drawn.
    void write(const QString& text);
    /// Blanks the screen and puts the cursor at row 1, column 1.
    void clear();

    /// Cursor position, counted from 1. The column may stand one past the last column (the next
    /// character then wraps).
    int cursorRow() const { return m_row; }
    void setCursorRow(int row);
    int cursorColumn() const { return m_column; }
    void setCursorColumn(int column);
    int rowCount() const { return Rows; }
    /// Where the cursor's cell lies on the screen, in the screen's coordinates.
    QRect cursorRect() const;

    /// The text of a row without trailing blanks (row counted from 1).
    QString rowText(int row) const;
    /// Every row without trailing blanks, joined by line feeds; what the selection indexes.
    QString screenText() const;
    /// Selection as a position in screenText() counted from 1, and its length (0: none).
    int selStart() const;
    int selLength() const;
    /// Selects from (row, column) to (row, column), both inclusive (tests and the mouse).
    void select(int fromRow, int fromColumn, int toRow, int toColumn);

    qint32 foreColor() const { return m_foreColor; }
    void setForeColor(qint32 color);
    qint32 backColor() const { return m_backColor; }
    void setBackColor(qint32 color);
    qint32 boldColor() const { return m_boldColor; }
    void setBoldColor(qint32 color);
    QFont screenFont() const { return m_font; }
    /// The screen's font; a family the system lacks is replaced by a fixed-pitch one, while the
    /// name asked for is kept and reported by screenFont().family().
    void setScreenFont(const QFont& font);

    /// With automatic resizing the screen keeps exactly the size its rows and columns need at its
    /// font and raises Resize whenever that size changes; without it, it takes any size it is
    /// given.
    bool autoResize() const { return m_autoResize; }
    void setAutoResize(bool on);
    bool statusLine() const { return m_statusLine; }
    void setStatusLine(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    /// Colour value <-> colour.
    static QColor toColor(qint32 value);
    static qint32 toValue(const QColor& color);
    /// Key code of a key as the line editor knows them: 65-90 letters, 48-57 digits, 96-105 keypad
    /// digits, 186 semicolon/colon, 187 equals/plus, 107 keypad plus, 189 minus/underscore, 109
    /// keypad minus, 8 backspace, 13 enter; 0 for any other key.
    static int keyCode(const QKeyEvent& event);
    /// Modifier mask: 1 Shift, 2 Ctrl, 4 Alt, summed.
    static int shiftMask(const QKeyEvent& event);

signals:
    /// A key went down: its code, the modifier mask and the text it types (may be empty).
    void KeyDown(int KeyCode, int Shift, const QString& text);
    /// A click: position, click code (1 left button, 3 context menu) and modifier mask.
    void Click(int x, int y, int ClickCode, int Keys);
    /// The screen changed its own size (automatic resizing).
    void Resize();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    /// Tells assistive technology that the rows changed.
    void textChanged();
    QSize cellSize() const;
    QPoint cellAt(const QPoint& pos) const;
    void scrollUp();
    void applySize();
    int offsetOf(int row, int column, bool after) const;
    static int maskOf(Qt::KeyboardModifiers modifiers);

    QList<QString> m_cells; // one string of Columns characters per row
    int m_row = 1;
    int m_column = 1;
    qint32 m_foreColor = 0xFFFFFF;
    qint32 m_backColor = 0x800000;
    qint32 m_boldColor = 0x00FFFF;
    QFont m_font;
    bool m_autoResize = false;
    bool m_statusLine = false;
    QPoint m_selAnchor{0, 0}; // (column, row); row 0: no selection
    QPoint m_selEnd{0, 0};
    QPoint m_pressCell{1, 1};
};
