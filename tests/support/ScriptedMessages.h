#pragma once

#include "platform/MessageBox.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <functional>

/// Answers the program's message boxes and file dialogs in a test and records every box.
/// A box that arrives when no answer is queued fails the test (with its text) and gets its
/// default button, so an unexpected message is never silent.
class ScriptedMessages {
public:
    ScriptedMessages();
    ~ScriptedMessages();
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    /// Queues the answer for the next box (vb::vbYes, vb::vbOK, ...).
    ScriptedMessages& answer(int button);
    /// Answers every box that has no queued answer with its default button, without failing.
    ScriptedMessages& acceptAll(bool on = true);
    /// Makes every box take the focus while it is up, as a real one does: a window of its own is
    /// shown and activated, then closed again, before the answer is given.
    ScriptedMessages& takeFocus(bool on = true);
    /// Lets every modeless box show for real (it holds nothing, so there is nothing to answer): the
    /// test sees what goes on while it is up, and closes it.
    ScriptedMessages& showModeless(bool on = true);
    /// Shows every modal box that has no queued answer for real (recorded all the same), for a test
    /// that answers it through the window system; its answer is the box's own.
    ScriptedMessages& showForReal(bool on = true);
    /// Runs `look` at every box as it comes, before it is answered (what shows while it is up).
    ScriptedMessages& whenShown(std::function<void(const MessageRecord&)> look);
    /// Queues the path the next file dialog returns (empty = Cancel).
    ScriptedMessages& choosePath(const QString& path);

    const QList<MessageRecord>& boxes() const { return m_boxes; }
    QStringList texts() const;
    const QList<FileDialogs::Request>& dialogs() const { return m_dialogs; }
    int pendingAnswers() const { return static_cast<int>(m_answers.size()); }
    /// The most boxes that were open at once: more than one when a box came while another was up
    /// (from that box's own loop, as takeFocus runs one).
    int mostOpenAtOnce() const { return m_mostOpen; }
    void clear();

    /// Makes every box or file dialog that no script answers fail the test with its text and
    /// get its default button (Cancel for a dialog), instead of opening a real window that
    /// nobody closes. Installed for the whole run by the test main and again whenever a script
    /// or a hand-set handler ends.
    static void installGuard();

private:
    std::deque<int> m_answers;
    std::deque<QString> m_paths;
    QList<MessageRecord> m_boxes;
    QList<FileDialogs::Request> m_dialogs;
    bool m_acceptAll = false;
    bool m_takeFocus = false;
    bool m_showModeless = false;
    bool m_showForReal = false;
    int m_open = 0;
    int m_mostOpen = 0;
    std::function<void(const MessageRecord&)> m_look;
};
