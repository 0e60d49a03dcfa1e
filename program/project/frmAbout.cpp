/*
 * Builds the About dialog in one pass and runs it modally. The constructor creates the widgets as
 * children of the dialog, places them in a grid, then fills in the legal text and the version. The
 * home page label only looks like a link: its click arrives through the event filter, which opens
 * the page.
 */
#include "project/frmAbout.h"

#include "platform/ErrorReporter.h"
#include "platform/UtilityBinding.h"
#include "project/frmSplash.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

namespace {
const QString kLegalWarning =
    QStringLiteral("Warning: this computer program is protected by copyright law and international treaties. "
                   "Unauthorized reproduction or distribution of this program, or any portion of it, may "
                   "result in severe civil and criminal penalties, and will be prosecuted to the maximum "
                   "extent possible under the law.");
} // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Borvena Quindalore"));
    setModal(true);

    auto* logo = new QLabel(QStringLiteral("BORVENA"), this);
    logo->setObjectName(QStringLiteral("Image1"));
    logo->setFont(QFont(QStringLiteral("Arial"), 16, QFont::Bold));
    m_lblVersion = new QLabel(this);
    m_lblVersion->setObjectName(QStringLiteral("lblVersion"));
    auto* address = new QLabel(QStringLiteral("BORVENA Electric Corp.\n1200 Harbour Road, Suite 400\n"
                                              "Telephone: (555) 010-4100"),
                               this);
    address->setObjectName(QStringLiteral("Label2"));
    auto* rights = new QLabel(
        QStringLiteral("Copyright (C) 2001-2026 BORVENA Electric Corp. All rights reserved."), this);
    rights->setObjectName(QStringLiteral("Label4"));
    rights->setWordWrap(true);
    // The address shown is the one the click opens, without its scheme.
    m_lblHomePage = new QLabel(
        QStringLiteral("<a href=\"#\">%1</a>").arg(QUrl(Utility::makerHomePage()).host().toHtmlEscaped()),
        this);
    m_lblHomePage->setObjectName(QStringLiteral("lblHomePage"));
    m_lblHomePage->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, and the link's "#" target leads nowhere, so without this
    // filter a click on the address would do nothing.
    m_lblHomePage->installEventFilter(this);
    auto* dao = new QLabel(this);
    dao->setObjectName(QStringLiteral("lblDAO"));
    m_legal = new QPlainTextEdit(this);
    m_legal->setReadOnly(true);
    m_legal->setObjectName(QStringLiteral("txtLegal"));
    m_cmdOK = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setDefault(true);
    connect(m_cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    // The logo spans rows 0 and 1, beside the version and the address; the legal notice in row 5
    // takes both columns.
    auto* layout = new QGridLayout(this);
    layout->addWidget(logo, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(m_lblVersion, 0, 1);
    layout->addWidget(address, 1, 1);
    layout->addWidget(rights, 2, 1);
    layout->addWidget(m_lblHomePage, 3, 1);
    layout->addWidget(dao, 4, 1);
    layout->addWidget(m_legal, 5, 0, 1, 2);
    layout->addWidget(m_cmdOK, 6, 1, Qt::AlignRight);

    // Load: the legal notice, then the installed version.
    m_legal->setPlainText(kLegalWarning);
    m_lblVersion->setText(QStringLiteral("Quindalore ") + frmSplash::GetProgramVersion());
}

// Handles only the mouse release on the home page label. Returning true ends that event here, so
// the label does not process it as well.
bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_lblHomePage && event->type() == QEvent::MouseButtonRelease) {
        ErrorReporter::guarded(QStringLiteral("frmAbout.lblHomePage_Click"),
                               [] { Utility::help()->LaunchHomePage(); });
        return true;
    }
    // Everything else, including the label's own paint and hover events, must go on, or the label
    // would stop drawing itself.
    return QDialog::eventFilter(watched, event);
}

// exec() blocks until OK, Escape or the close box ends the dialog. The dialog lives on the stack
// and is destroyed on return, leaving its parent's child list first, so the parent never deletes
// it a second time.
void clsPL2About::Show(QWidget* parent) {
    frmAbout frm(parent);
    frm.exec();
}
