#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QWidget;

/// Message boxes in the terms the program's procedures are written in: one style word made of
/// a button set, an icon and a default button, and the pressed button as the answer.
/// Every box of the program and of the utility library goes through MsgBox(), so that tests can
/// answer them (see MessageLayer::setHandler) and nothing ever waits for a person in a test.
namespace vb {
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};
enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7
};
} // namespace vb

/// One box as it was asked for; what a test handler receives and the log records.
struct MessageRecord {
    QString text;
    QString title; ///< the title actually shown (the default already applied)
    int style = 0; ///< the full style word
    /// A box that holds nothing: shown and returned from at once (MsgBoxModeless); its answer is
    /// not read.
    bool modeless = false;
    int buttons() const { return style & 0x7; }
    int icon() const { return style & 0x70; }
    int defaultButton() const; ///< the answer Enter would give
};

namespace MessageLayer {
using Handler = std::function<int(const MessageRecord&)>;

/// Replaces the interactive box (tests). An empty handler restores the real QMessageBox.
void setHandler(Handler handler);

/// What a handler returns for a modeless box it wants shown for real all the same (a test that
/// looks at what goes on while the box is up); any other answer shows nothing.
constexpr int ShowModeless = -1;

/// What a handler returns for a modal box it wants shown for real all the same (a test that answers
/// it through the window system); the box's own answer is returned.
constexpr int ShowForReal = -2;

/// The window boxes are parented to; null for none.
void setParentWindow(QWidget* parent);
QWidget* parentWindow();

/// Closes the modeless box showing `prompt`, when one is up (what it said no longer holds).
void closeModeless(const QString& prompt);

/// How many boxes have been shown since the program started (answered by a handler or not); a
/// caller compares two readings to learn whether a step showed one.
int shownCount();

/// How many modal boxes (MsgBox) are open now: more than one when a box's own loop opened another.
int openCount();

/// Runs `work` from the event loop once no modal box is open (the next time round when none is,
/// after the last one closes otherwise): a notice that comes from the event loop never opens over
/// another box, even from inside that box's own loop. Nothing runs when `context` has gone.
void whenNoBoxOpen(QObject* context, std::function<void()> work);

/// After a box about a field that was checked as the focus left it: gives the field the focus back
/// once the move that checked it, and the box's own return of the focus to where the move went,
/// have finished. A field checked while it keeps the focus needs no call.
void returnFocusTo(QWidget* field);
} // namespace MessageLayer

/// Shows one box and returns the pressed button (vb::MsgBoxResult). An empty title shows the
/// default title. A key already down when the box comes, or repeated, presses none of its buttons
/// (HeldKeys). When the box closes, the focus goes back to the control that had it, in its own
/// window (a document window of the frame becomes the active one again).
int MsgBox(const QString& prompt, int style = vb::vbOKOnly, const QString& title = QString());

/// Shows a box with an OK button that runs no loop of its own: it returns at once and the box stays
/// up, beside the window, until the user closes it. For a notice given inside work that yields to
/// the message loop (a transfer), which a modal box would hold for as long as it is open. The same
/// text already up is raised instead of shown twice. When it closes, the focus goes back to the
/// control that had it as it was shown.
void MsgBoxModeless(const QString& prompt, int style = vb::vbOKOnly, const QString& title = QString());

/// File dialogs go through the same seam as message boxes.
namespace FileDialogs {
struct Request {
    bool save = false;
    QString title;
    QString directory;
    QString fileName;
    QString filter;
    /// A save dialog asks before it returns the name of an existing file.
    bool confirmOverwrite = true;
    /// A save dialog adds this extension (without its dot) to a name typed without it.
    QString defaultSuffix;
};
/// Returns the chosen path, or the empty text for Cancel.
using Handler = std::function<QString(const Request&)>;
void setHandler(Handler handler);
/// A dialog given no folder starts in the folder of the last file chosen in any file dialog,
/// kept in the user settings; empty before the first.
QString lastFolder();
/// Where a dialog given no folder starts before any file was chosen: the user's documents folder,
/// or the home folder when there is none. Never the current folder, which is wherever the program
/// was started from.
QString documentsFolder();
QString getOpenFileName(QWidget* parent, const QString& title, const QString& directory,
                        const QString& filter);
/// With `confirmOverwrite` false an existing file is returned without a question (its caller
/// answers it). With a `defaultSuffix` ("log") a name chosen without that extension gets it.
QString getSaveFileName(QWidget* parent, const QString& title, const QString& directory,
                        const QString& fileName, const QString& filter, bool confirmOverwrite = true,
                        const QString& defaultSuffix = QString());
} // namespace FileDialogs
