#include "project/frmDialogStop.h"

#include "device/Session.h"
#include "platform/Painting.h"
#include "platform/SerialPort.h"
#include "platform/TextFit.h"
#include "platform/Twips.h"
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
                const char* barName, QLabel** label, QProgressBar** bar) {
    auto* box = new QFrame(parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    *label = new QLabel(caption, box);
    (*label)->setObjectName(QString::fromLatin1(labelName));
    *bar = new QProgressBar(box);
    (*bar)->setObjectName(QString::fromLatin1(barName));
    (*bar)->setMinimum(0);
    (*bar)->setTextVisible(false);
    layout->addWidget(*label);
    layout->addWidget(*bar);
    return box;
}

// A bar takes a maximum only above its minimum and a value only within its range; a step the bar
// refuses is skipped like any other failing step of the redraw.
void setBarMaximum(QProgressBar* bar, int maximum) {
    if (maximum > bar->minimum())
        bar->setMaximum(maximum);
}
void setBarValue(QProgressBar* bar, int value) {
    if (value >= bar->minimum() && value <= bar->maximum())
        bar->setValue(value);
}
} // namespace

frmDialogStop::frmDialogStop(Session& session, QWidget* parent) : QDialog(parent), m_session(session) {
    setObjectName(QStringLiteral("frmDialogStop"));
    setWindowTitle(QStringLiteral("Procedure"));
    setModal(false);
    setCursor(Qt::ArrowCursor);
    setFixedSize(twips(kWidth), twips(kDesignHeight));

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
        if (m_pace.intervalUp())
            UpdateProgress();
    });
    // While the transfer sends command after command, the redraw due is made while the next
    // command's answer is on the line; made from the timer, between an answer and the next command,
    // it would hold the line up.
    connect(m_session.Comm(), &SerialPort::aboutToWait, this, [this] {
        if (!m_loaded || !m_pace.answerAwaited())
            return;
        UpdateProgress();
        Painting::paintPending();
    });
    // The timer does not run while the program waits on the device: a long wait (a reset, a table
    // store) brings the window up to date and paints it from the waiting itself, so that the state
    // before that step stays on the screen.
    connect(m_session.Comm(), &SerialPort::stillWaiting, this, [this] {
        if (!m_loaded)
            return;
        UpdateProgress();
        Painting::paintPending();
    });
    TextFit::fitWindow(this);
}

frmDialogStop::~frmDialogStop() = default;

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
    m_tmrUpdate->start();
}

void frmDialogStop::unload() {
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

void frmDialogStop::showWhole(QLabel* label, const QString& text) {
    if (label->text() == text)
        return;
    label->setText(text);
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
    for (QFrame* box : {m_pcbCurrent, m_pcbTotal})
        box->resize(box->width() + missing, box->height());
    setFixedSize(width() + missing, height());
}

void frmDialogStop::cmdStop_Click() {
    m_session.Transfer().setStopProcedure(true);
    hide();
}

void frmDialogStop::reject() {
    // The window gone by Escape would leave a transfer running that nothing can stop any more.
    cmdStop_Click();
}

void frmDialogStop::closeEvent(QCloseEvent* event) {
    // The same for its close box, while it shows a transfer; the transfer's end unloads the window
    // without a close.
    if (m_loaded)
        m_session.Transfer().setStopProcedure(true);
    m_tmrUpdate->stop();
    m_loaded = false;
    QDialog::closeEvent(event);
}
