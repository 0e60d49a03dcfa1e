/*
 * Lets the user try a font and the text, background and bold colours for a terminal window's
 * screen before applying them. The constructor builds the controls and then copies the screen's
 * current values into members. The choose buttons change only those members and repaint the
 * samples, and OK writes them back to the screen, so Cancel has nothing to undo. The font and
 * colour pickers can be replaced for the whole program by callbacks, which stand in for the modal
 * Qt dialogs.
 */
#include "tools/frmTerminalOptions.h"

#include "tools/TerminalScreen.h"
#include "tools/frmTerminal.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Shared by every instance of the dialog. While a chooser tests false, the Qt dialog is used; one
// that has been set stays in force until it is replaced.
frmTerminalOptions::FontChooser g_fontChooser;
frmTerminalOptions::ColorChooser g_colorChooser;

// Turns a stored colour value into the #rrggbb text that style sheets take. Stored values keep
// blue in the high byte, so 8388608 (0x800000) becomes #000080, a dark blue.
QString cssColor(qint32 value) {
    return TerminalScreen::toColor(value).name();
}

// The object name lets a button be found with findChild; the parent given here owns the button.
QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}
} // namespace

void frmTerminalOptions::setFontChooser(FontChooser chooser) {
    g_fontChooser = std::move(chooser);
}

void frmTerminalOptions::setColorChooser(ColorChooser chooser) {
    g_colorChooser = std::move(chooser);
}

// The terminal is both the Qt parent, which deletes the dialog with itself if it still exists
// then, and the source and target of the values. Its screen must already exist, because Form_Load
// reads from it without a null check.
frmTerminalOptions::frmTerminalOptions(frmTerminal* parent) : QDialog(parent), frmParent(parent) {
    setObjectName(QStringLiteral("frmTerminalOptions"));
    setWindowTitle(QStringLiteral("Terminal Options"));

    auto* colors = new QGroupBox(QStringLiteral("Colors"), this);
    auto* cmdForeColor = button(QStringLiteral("cmdForeColor"), QStringLiteral("Text Color..."), colors);
    m_lblForeColor = new QLabel(QStringLiteral("Text Color"), colors);
    m_lblForeColor->setObjectName(QStringLiteral("lblForeColor"));
    auto* cmdBackColor =
        button(QStringLiteral("cmdBackColor"), QStringLiteral("Background Color..."), colors);
    m_shpBackColor = new QFrame(colors);
    m_shpBackColor->setObjectName(QStringLiteral("shpBackColor"));
    m_shpBackColor->setFrameShape(QFrame::Box);
    m_shpBackColor->setMinimumSize(48, 20);
    auto* cmdBoldColor = button(QStringLiteral("cmdBoldColor"), QStringLiteral("Bold Color..."), colors);
    m_lblBoldColor = new QLabel(QStringLiteral("Bold Color"), colors);
    m_lblBoldColor->setObjectName(QStringLiteral("lblBoldColor"));
    // Bold is set on the label's own font; the style sheets applied later set only colours and
    // padding, so it survives each repaint.
    for (QLabel* sample : {m_lblForeColor, m_lblBoldColor}) {
        QFont bold = sample->font();
        bold.setBold(true);
        sample->setFont(bold);
    }
    auto* colorGrid = new QGridLayout(colors);
    colorGrid->addWidget(cmdForeColor, 0, 0);
    colorGrid->addWidget(m_lblForeColor, 0, 1);
    colorGrid->addWidget(cmdBackColor, 1, 0);
    colorGrid->addWidget(m_shpBackColor, 1, 1);
    colorGrid->addWidget(cmdBoldColor, 2, 0);
    colorGrid->addWidget(m_lblBoldColor, 2, 1);

    auto* fontFrame = new QGroupBox(QStringLiteral("Font"), this);
    auto* cmdFont = button(QStringLiteral("cmdFont"), QStringLiteral("Display Font..."), fontFrame);
    m_shpFontBackColor = new QFrame(fontFrame);
    m_shpFontBackColor->setObjectName(QStringLiteral("shpFontBackColor"));
    m_shpFontBackColor->setFrameShape(QFrame::Box);
    // Only its height is fixed from below: the sample's width follows its text, so that a large
    // font shows whole.
    m_shpFontBackColor->setMinimumHeight(60);
    m_lblFont = new QLabel(QStringLiteral("Size Fontname"), m_shpFontBackColor);
    m_lblFont->setObjectName(QStringLiteral("lblFont"));
    m_lblFont->setAlignment(Qt::AlignCenter);
    auto* sampleLayout = new QVBoxLayout(m_shpFontBackColor);
    // In a vertical layout a strut sets a minimum width, so the sample area stays at least 220
    // pixels wide even when the font's text is short.
    sampleLayout->addStrut(220);
    sampleLayout->addWidget(m_lblFont);
    auto* fontLayout = new QVBoxLayout(fontFrame);
    fontLayout->addWidget(cmdFont, 0, Qt::AlignLeft);
    fontLayout->addWidget(m_shpFontBackColor);

    auto* charSet = new QGroupBox(QStringLiteral("National Character Set"), this);
    m_cmbNatCharSet = new QComboBox(charSet);
    m_cmbNatCharSet->setObjectName(QStringLiteral("cmbNatCharSet"));
    m_cmbNatCharSet->addItems({QStringLiteral("Ascii (None)"), QStringLiteral("British"),
                               QStringLiteral("Dutch"), QStringLiteral("Finnish"), QStringLiteral("French"),
                               QStringLiteral("FrenchCanadian"), QStringLiteral("German"),
                               QStringLiteral("Italian"), QStringLiteral("NorwegianDanish"),
                               QStringLiteral("Portuguese"), QStringLiteral("Spanish"),
                               QStringLiteral("Swedish"), QStringLiteral("Swiss")});
    auto* charSetLayout = new QVBoxLayout(charSet);
    charSetLayout->addWidget(m_cmbNatCharSet);

    auto* cmdOK = button(QStringLiteral("cmdOK"), QStringLiteral("OK"), this);
    // Makes Enter press OK when no other auto-default button has the focus.
    cmdOK->setDefault(true);
    auto* cmdCancel = button(QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(colors);
    top->addWidget(fontFrame, 1);
    layout->addLayout(top);
    layout->addWidget(charSet);
    layout->addLayout(buttons);

    connect(cmdForeColor, &QPushButton::clicked, this, &frmTerminalOptions::cmdForeColor_Click);
    connect(cmdBackColor, &QPushButton::clicked, this, &frmTerminalOptions::cmdBackColor_Click);
    connect(cmdBoldColor, &QPushButton::clicked, this, &frmTerminalOptions::cmdBoldColor_Click);
    connect(cmdFont, &QPushButton::clicked, this, &frmTerminalOptions::cmdFont_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmTerminalOptions::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmTerminalOptions::cmdCancel_Click);

    // Must come last: it fills the sample labels and frames, which have to exist by then.
    Form_Load();
}

void frmTerminalOptions::Form_Load() {
    const TerminalScreen* screen = frmParent->Vt1();
    m_foreColor = screen->foreColor();
    m_backColor = screen->backColor();
    m_boldColor = screen->boldColor();
    setSampleFont(screen->screenFont());
    showSamples();
}

// Keeps the font for OK and shows it on the sample, whose text is built from the font itself: 9
// points of fixedsys reads "Size 9 fixedsys".
void frmTerminalOptions::setSampleFont(const QFont& font) {
    m_font = font;
    m_lblFont->setText(QStringLiteral("Size ") + QString::number(font.pointSizeF()) + QLatin1Char(' ') +
                       font.family());
    m_lblFont->setFont(font);
}

void frmTerminalOptions::showSamples() {
    // The text samples stand on the screen's background, as the colours will be seen together.
    const QString sample = QStringLiteral("color: %1; background-color: %2; padding: 2px;");
    m_lblForeColor->setStyleSheet(sample.arg(cssColor(m_foreColor), cssColor(m_backColor)));
    m_lblBoldColor->setStyleSheet(sample.arg(cssColor(m_boldColor), cssColor(m_backColor)));
    // The selector ties the rule to this one frame by its object name, so renaming the frame would
    // lose the colour. For the font frame below it also keeps the rule off the label inside, since
    // a QLabel is itself a QFrame.
    m_shpBackColor->setStyleSheet(
        QStringLiteral("QFrame#shpBackColor { background-color: %1; }").arg(cssColor(m_backColor)));
    m_shpFontBackColor->setStyleSheet(
        QStringLiteral("QFrame#shpFontBackColor { background-color: %1; }").arg(cssColor(m_backColor)));
    // Sets no background, so the colour of the surrounding frame shows behind the sample text.
    m_lblFont->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(m_foreColor)));
}

// Offers the current colour as the starting point and returns whether the user made a choice. On
// cancel, value stays as it was and the callers skip the repaint.
bool frmTerminalOptions::chooseColor(qint32& value) {
    QColor color = TerminalScreen::toColor(value);
    bool chosen = false;
    if (g_colorChooser) {
        chosen = g_colorChooser(color, this);
    } else {
        // QColorDialog reports a cancel by returning an invalid colour, so validity serves as the
        // answer here.
        const QColor picked = QColorDialog::getColor(color, this);
        chosen = picked.isValid();
        color = picked;
    }
    if (chosen && color.isValid())
        value = TerminalScreen::toValue(color);
    return chosen;
}

void frmTerminalOptions::cmdForeColor_Click() {
    if (chooseColor(m_foreColor))
        showSamples();
}

// The background lies behind both text samples and the font sample, which is why all samples are
// repainted and not just the one frame.
void frmTerminalOptions::cmdBackColor_Click() {
    if (chooseColor(m_backColor))
        showSamples();
}

void frmTerminalOptions::cmdBoldColor_Click() {
    if (chooseColor(m_boldColor))
        showSamples();
}

void frmTerminalOptions::cmdFont_Click() {
    // A chooser gets a copy to edit, so a cancelled choice cannot alter m_font.
    QFont font = m_font;
    bool chosen = false;
    if (g_fontChooser) {
        chosen = g_fontChooser(font, this);
    } else {
        font = QFontDialog::getFont(&chosen, m_font, this, QStringLiteral("Font"));
    }
    // pointSizeF() is -1 for a font sized in pixels; such a font is ignored and the previous one
    // kept, since the sample text shows a size in points.
    if (chosen && font.pointSizeF() > 0)
        setSampleFont(font);
}

// Hands all four values to the screen, changed or not, before closing with the accepted result.
// The terminal's TerminalSettings are not written here.
void frmTerminalOptions::cmdOK_Click() {
    TerminalScreen* screen = frmParent->Vt1();
    screen->setScreenFont(m_font);
    screen->setForeColor(m_foreColor);
    screen->setBackColor(m_backColor);
    screen->setBoldColor(m_boldColor);
    accept();
}

void frmTerminalOptions::cmdCancel_Click() {
    reject();
}
