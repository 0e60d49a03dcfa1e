#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <functional>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class frmTerminal;

/// "Terminal Options": the terminal screen's text, background and bold colours and its font. It
/// starts from what the screen shows; OK puts the choice on the screen, Cancel changes nothing.
class frmTerminalOptions : public QDialog {
    Q_OBJECT
public:
    /// `parent` is the terminal window whose screen is being set (`frmParent`).
    explicit frmTerminalOptions(frmTerminal* parent);

    frmTerminal* frmParent = nullptr;

    /// The font and colour dialogs, replaceable so that tests choose without a person. A chooser
    /// starts from the value given and returns false for Cancel.
    using FontChooser = std::function<bool(QFont& font, QWidget* parent)>;
    using ColorChooser = std::function<bool(QColor& color, QWidget* parent)>;
    /// An empty chooser restores the standard dialog.
    static void setFontChooser(FontChooser chooser);
    static void setColorChooser(ColorChooser chooser);

    QLabel* lblForeColor() const { return m_lblForeColor; }
    QFrame* shpBackColor() const { return m_shpBackColor; }
    QLabel* lblBoldColor() const { return m_lblBoldColor; }
    QLabel* lblFont() const { return m_lblFont; }
    QFrame* shpFontBackColor() const { return m_shpFontBackColor; }
    QComboBox* cmbNatCharSet() const { return m_cmbNatCharSet; }
    /// The colour values the samples show.
    qint32 foreColor() const { return m_foreColor; }
    qint32 backColor() const { return m_backColor; }
    qint32 boldColor() const { return m_boldColor; }

public slots:
    void cmdForeColor_Click();
    void cmdBackColor_Click();
    void cmdBoldColor_Click();
    void cmdFont_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    void Form_Load();
    void showSamples();
    void setSampleFont(const QFont& font);
    bool chooseColor(qint32& value);

    QFont m_font;
    qint32 m_foreColor = 0;
    qint32 m_backColor = 0;
    qint32 m_boldColor = 0;
    QLabel* m_lblForeColor = nullptr;
    QFrame* m_shpBackColor = nullptr;
    QLabel* m_lblBoldColor = nullptr;
    QLabel* m_lblFont = nullptr;
    QFrame* m_shpFontBackColor = nullptr;
    QComboBox* m_cmbNatCharSet = nullptr;
};
