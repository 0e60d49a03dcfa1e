/*
 * Answers message boxes and file dialogs from queues that a test fills, so the code under test
 * runs on without a user. Constructing a script installs two handlers that share its members; each
 * request is recorded first, then answered from the front of its queue. A request that nothing
 * covers fails the test yet still gets a default button or an empty path, so the caller can
 * continue. Destruction hands both handlers to the static guard.
 */
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {
// A stand-in for the box's own window: it takes the activation and the focus from whatever had
// them, and gives them to nobody in particular when it closes.
void showAndCloseABox(const MessageRecord& record) {
    QWidget box;
    box.setWindowTitle(record.title);
    box.setWindowModality(Qt::ApplicationModal);
    auto* ok = new QPushButton(QStringLiteral("OK"), &box);
    box.show();
    QApplication::setActiveWindow(&box);
    box.activateWindow();
    ok->setFocus();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&box)) << record.text.toStdString();
    // Events handled here may bring up another box, which enters the handler again while this one
    // is still open.
    QApplication::processEvents();
    box.hide();
    QApplication::processEvents();
}
} // namespace

ScriptedMessages::ScriptedMessages() {
    MessageLayer::setHandler([this](const MessageRecord& record) {
        m_boxes.append(record);
        const bool holds = !record.modeless;
        if (holds)
            m_mostOpen = std::max(m_mostOpen, ++m_open);
        // Runs on every return path, so nested boxes unwind properly: a second box inside a first
        // takes the count from 1 to 2, then back to 1 and 0.
        const auto closed = qScopeGuard([this, holds] { m_open -= holds ? 1 : 0; });
        if (m_look)
            m_look(record);
        if (record.modeless && m_showModeless)
            return MessageLayer::ShowModeless;
        if (m_takeFocus && !record.modeless)
            showAndCloseABox(record);
        // Read only after the focus step, so a box nested in that step takes the earlier answer:
        // with 6 and 7 queued, the inner box gets 6 and the outer one 7.
        if (!m_answers.empty()) {
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        if (m_showForReal && !record.modeless)
            return MessageLayer::ShowForReal;
        if (!m_acceptAll)
            ADD_FAILURE() << "Unexpected message box [" << record.title.toStdString()
                          << "]: " << record.text.toStdString();
        return record.defaultButton();
    });
    FileDialogs::setHandler([this](const FileDialogs::Request& request) {
        m_dialogs.append(request);
        if (m_paths.empty()) {
            ADD_FAILURE() << "Unexpected file dialog: " << request.title.toStdString();
            return QString();
        }
        const QString path = m_paths.front();
        m_paths.pop_front();
        return path;
    });
}

ScriptedMessages::~ScriptedMessages() {
    // The installed handlers capture this object, so they must be replaced before it goes.
    installGuard();
}

void ScriptedMessages::installGuard() {
    MessageLayer::setHandler([](const MessageRecord& record) {
        ADD_FAILURE() << "Unscripted message box [" << record.title.toStdString()
                      << "]: " << record.text.toStdString();
        return record.defaultButton();
    });
    FileDialogs::setHandler([](const FileDialogs::Request& request) {
        ADD_FAILURE() << "Unscripted file dialog: " << request.title.toStdString();
        return QString();
    });
}

ScriptedMessages& ScriptedMessages::answer(int button) {
    m_answers.push_back(button);
    return *this;
}

ScriptedMessages& ScriptedMessages::acceptAll(bool on) {
    m_acceptAll = on;
    return *this;
}

ScriptedMessages& ScriptedMessages::takeFocus(bool on) {
    m_takeFocus = on;
    return *this;
}

ScriptedMessages& ScriptedMessages::showModeless(bool on) {
    m_showModeless = on;
    return *this;
}

ScriptedMessages& ScriptedMessages::showForReal(bool on) {
    m_showForReal = on;
    return *this;
}

ScriptedMessages& ScriptedMessages::whenShown(std::function<void(const MessageRecord&)> look) {
    m_look = std::move(look);
    return *this;
}

ScriptedMessages& ScriptedMessages::choosePath(const QString& path) {
    m_paths.push_back(path);
    return *this;
}

QStringList ScriptedMessages::texts() const {
    QStringList result;
    for (const MessageRecord& record : m_boxes)
        result << record.text;
    return result;
}

void ScriptedMessages::clear() {
    m_answers.clear();
    m_paths.clear();
    m_boxes.clear();
    m_dialogs.clear();
    // Boxes still open stay counted; the switches and the callback also survive.
    m_mostOpen = m_open;
}
