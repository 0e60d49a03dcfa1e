#include "project/frmDialogStop.h"

#include "device/Session.h"
#include "platform/ChangingLabel.h"
#include "platform/ProgressBar.h"
#include "platform/TextFit.h"
#include "platform/TextRepaint.h"
#include "platform/Twips.h"
#include "platform/WithoutRepaint.h"
#include "platform/Yield.h"
#include "project/MainModule.h"
#include "project/clsPL2Procedure.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kDesignHeight = 2580;
constexpr int kWidth = 4815;
constexpr int kBoxLeft = 180;
constexpr int kBoxWidth = 4455;
constexpr int kBoxHeight = 495;
constexpr int kCurrentTop = 840;
constexpr int kTotalTop = 1440;

QFrame* makeBox(QWidget* parent, const char* name, const char* labelName, const QString& caption,
                const char* barName, ChangingLabel** label, QProgressBar** bar) {
    auto* box = new QFrame(parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    *label = new ChangingLabel(caption, box);
    (*label)->setObjectName(QString::fromLatin1(labelName));
    *bar = new ProgressBar(box);
    (*bar)->setObjectName(QString::fromLatin1(barName));
    (*bar)->setMinimum(0);
    (*bar)->setTextVisible(false);
    // Each fills its own background, so a changed count or bar end is repainted by painting that
    // one widget, not the window from the top down over it.
    (*label)->setAutoFillBackground(true);
    (*bar)->setAutoFillBackground(true);
    layout->addWidget(*label);
    layout->addWidget(*bar);
    return box;
}

// The filled width of a bar, in pixels of its contents.
int filledWidth(const QProgressBar* bar) {
    const qint64 span = qint64(bar->maximum()) - bar->minimum();
    if (span <= 0)
        return 0;
    return int((qint64(bar->value()) - bar->minimum()) * bar->contentsRect().width() / span);
}

// A bar takes a maximum only above its minimum and a value only within its range; a step the bar
// refuses is skipped like any other failing step of the redraw. A bar repaints itself at once when
// its value changes; it is asked to repaint with the next paint instead, and only when the filled
// part changed by a pixel or more. Only the strip between the old and the new end of the filled
// part looks different, so only that strip is repainted: a whole bar costs many times more (its
// rounded, shaded parts are drawn across its full width).
template <class Change> void changeBar(QProgressBar* bar, Change change) {
    const int before = filledWidth(bar);
    withoutRepaint(bar, change);
    const int after = filledWidth(bar);
    if (after == before)
        return;
    // The style places the end within a few pixels of where the contents put it, and shades the
    // pixels on either side of it.
    constexpr int kEndReach = 8;
    const int left = bar->contentsRect().left() + std::min(before, after) - kEndReach;
    const int right = bar->contentsRect().left() + std::max(before, after) + kEndReach;
    bar->update(QRect(left, 0, right - left + 1, bar->height()));
}
void setBarMaximum(QProgressBar* bar, int maximum) {
    if (maximum > bar->minimum() && maximum != bar->maximum())
        changeBar(bar, [&] { bar->setMaximum(maximum); });
}
void setBarValue(QProgressBar* bar, int value) {
    if (value >= bar->minimum() && value <= bar->maximum() && value != bar->value())
        changeBar(bar, [&] { bar->setValue(value); });
}
} // namespace

frmDialogStop::frmDialogStop(Session& session, QWidget* parent) : QDialog(parent), m_session(session) {
    setObjectName(QStringLiteral("frmDialogStop"));
    setWindowTitle(QStringLiteral("Procedure"));
    setModal(false);
    setCursor(Qt::ArrowCursor);
    setFixedSize(twips(kWidth), twips(kDesignHeight));
    // Its texts change ten times a second while the line is busy.
    TextRepaint::preferPlainText(this);

    m_lblStop = new QLabel(QStringLiteral("Stop current in-progress procedure?"), this);
    m_lblStop->setObjectName(QStringLiteral("lblStop"));
    m_lblStop->setGeometry(twips(kBoxLeft), twips(240), twips(3000), twips(375));
    m_cmdStop = new QPushButton(QStringLiteral("&Stop"), this);
    m_cmdStop->setObjectName(QStringLiteral("cmdStop"));
    m_cmdStop->setGeometry(twips(3360), twips(180), twips(1275), twips(435));
    connect(m_cmdStop, &QPushButton::clicked, this, &frmDialogStop::cmdStop_Click);

    m_pcbCurrent = makeBox(this, "pcbCurrent", "lblCurrent", QStringLiteral("Current"), "pgbCurrent",
                           &m_lblCurrent, &m_pgbCurrent);
    m_pcbCurrent->setGeometry(twips(kBoxLeft), twips(kCurrentTop), twips(kBoxWidth), twips(kBoxHeight));
    m_pcbTotal =
        makeBox(this, "pcbTotal", "lblTotal", QStringLiteral("Total"), "pgbTotal", &m_lblTotal, &m_pgbTotal);
    m_pcbTotal->setGeometry(twips(kBoxLeft), twips(kTotalTop), twips(kBoxWidth), twips(kBoxHeight));

    m_tmrUpdate = new QTimer(this);
    m_tmrUpdate->setObjectName(QStringLiteral("tmrUpdate"));
    m_tmrUpdate->setInterval(100);
    connect(m_tmrUpdate, &QTimer::timeout, this, [this] {
        // While a transfer sends command after command, the next one brings the window up to date
        // as it crosses the line; a redraw from here would come between an answer and the next
        // command and hold the line up.
        if (Yield::sendingCommands())
            return;
        UpdateProgress();
        Yield::progressRefreshed();
    });
    TextFit::fitWindow(this);
}

frmDialogStop::~frmDialogStop() {
    if (m_loaded)
        Yield::setProgressRefresh({});
}

void frmDialogStop::load() {
    if (m_loaded)
        return;
    m_loaded = true;
    // Sized here once, so the window keeps its width while the labels change during the transfer.
    for (const QString& text : m_labelTexts)
        widenFor(m_lblCurrent, text);
    if (!m_blnShowCurrent) {
        // The item bar takes the place of the hidden one and the window loses the height between
        // them, whatever the two bars' places became when the texts were fitted.
        const int gap = m_pcbTotal->y() - m_pcbCurrent->y();
        m_pcbCurrent->hide();
        m_pcbTotal->move(m_pcbTotal->x(), m_pcbCurrent->y());
        setFixedSize(width(), height() - gap);
    }
    m_lblTotal->setText(windowTitle() + QStringLiteral(": "));
    // The labels keep the sizes their boxes give them now: a label of fixed size takes a new text
    // without asking its box to lay it out again, which each redraw would otherwise do.
    for (QFrame* box : {m_pcbCurrent, m_pcbTotal})
        box->layout()->activate();
    for (QLabel* label : {m_lblCurrent, m_lblTotal})
        label->setFixedSize(label->size());
    m_tmrUpdate->start();
    // The timer does not run while the program waits on the device: as each command goes out
    // and while a long one waits, the window is brought up to date from the waiting itself. Either
    // way is the interval's one refresh, so that the two together redraw ten times a second and
    // not up to twice as often.
    Yield::setProgressRefresh([this] {
        UpdateProgress();
        m_tmrUpdate->start();
    });
}

void frmDialogStop::unload() {
    if (m_loaded)
        Yield::setProgressRefresh({});
    m_tmrUpdate->stop();
    m_loaded = false;
    hide();
}

void frmDialogStop::UpdateProgress() {
    // Always the model the session holds now, not the one that created this window.
    clsPL2Procedure* model = m_session.Procedure();
    if (!model)
        return;
    if (!m_blnShowCurrent) {
        setBarMaximum(m_pgbTotal, model->CurrentSteps());
        setBarValue(m_pgbTotal, model->CurrentFinished());
        showWhole(m_lblTotal, model->Current());
        return;
    }
    if (model->CurrentSteps() == 0)
        return;
    setBarMaximum(m_pgbCurrent, model->CurrentSteps());
    setBarValue(m_pgbCurrent, model->CurrentFinished());
    showWhole(m_lblCurrent, model->Current());
    if (model->Steps() < 1)
        return;
    if (model->Finished() > model->Steps())
        return;
    setBarMaximum(m_pgbTotal, model->Steps());
    setBarValue(m_pgbTotal, model->Finished());
    showWhole(m_lblTotal, model->Total());
}

void frmDialogStop::showWhole(ChangingLabel* label, const QString& text) {
    if (label->text() == text)
        return;
    // A row's text differs from the last one in its counts, and only they are painted again.
    label->setChangingText(text);
    // The load sized the window for the texts the transfer announced; one it did not announce
    // still shows whole, the window growing to it and never shrinking.
    widenFor(label, text);
}

void frmDialogStop::widenFor(const QLabel* label, const QString& text) {
    // Texts that differ only in their numbers are measured once, with every digit at the widest
    // digit's width.
    QString pattern = text;
    for (QChar& c : pattern)
        if (c.isDigit())
            c = QLatin1Char('0');
    auto known = m_textWidths.constFind(pattern);
    if (known == m_textWidths.constEnd()) {
        const QFontMetrics metrics(label->font());
        QChar widest = QLatin1Char('0');
        for (char d = '1'; d <= '9'; ++d)
            if (metrics.horizontalAdvance(QLatin1Char(d)) > metrics.horizontalAdvance(widest))
                widest = QLatin1Char(d);
        QString measured = pattern;
        measured.replace(QLatin1Char('0'), widest);
        // The label's own margins and indent, beyond its text.
        const int extra = label->sizeHint().width() - metrics.horizontalAdvance(label->text());
        known = m_textWidths.insert(pattern, metrics.horizontalAdvance(measured) + std::max(extra, 0));
    }
    const int missing = *known - m_pcbCurrent->width();
    if (missing <= 0)
        return;
    for (QLabel* label : {m_lblCurrent, m_lblTotal})
        if (label->minimumWidth() == label->maximumWidth()) // pinned by the load
            label->setFixedWidth(label->width() + missing);
    for (QFrame* box : {m_pcbCurrent, m_pcbTotal})
        box->resize(box->width() + missing, box->height());
    setFixedSize(width() + missing, height());
}

void frmDialogStop::cmdStop_Click() {
    m_session.Transfer().setStopProcedure(true);
    hide();
}

void frmDialogStop::closeEvent(QCloseEvent* event) {
    if (m_loaded)
        Yield::setProgressRefresh({});
    m_tmrUpdate->stop();
    m_loaded = false;
    QDialog::closeEvent(event);
}
