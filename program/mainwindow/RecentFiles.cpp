/*
 * Maintains a five-slot list of recent project paths in an array owned by the caller and mirrors
 * it in per-user stored values. Loading packs the accepted entries at the front, and adding or
 * removing shifts slots and then saves, so used entries stay contiguous and menuState can judge
 * the whole list by its first slot. An unused slot is an empty string after loading and "n/a"
 * after saving; IsEmptyEntry accepts both.
 */
#include "mainwindow/RecentFiles.h"

#include "platform/MessageBox.h"
#include "platform/Registry.h"

#include <exception>

namespace {
const QString kNotAvailable = QStringLiteral("n/a");

QString valueName(int k) {
    return QStringLiteral("RecentFile%1").arg(k);
}

void reportError(const QString& prefix, const std::exception& e) {
    MsgBox(prefix + QString::fromLocal8Bit(e.what()), vb::vbOKOnly);
}
} // namespace

bool RecentFiles::IsEmptyEntry(const QString& entry) {
    return entry.isEmpty() || entry == kNotAvailable;
}

void RecentFiles::LoadRecentFiles() {
    try {
        // The next free slot, counted from 1. Stored values C:\a.qdx, n/a, C:\b.qdx end up in
        // slots 1 and 2, as the rejected n/a does not advance it.
        int pos = 1;
        for (int k = 1; k <= 5; ++k) {
            QString value;
            if (!Registry::read(Registry::CurrentUser, Registry::programKey(), valueName(k), value))
                continue;
            if (value.size() >= 8 && value.right(4).toLower() == QStringLiteral(".qdx")) {
                m_list[pos - 1] = value;
                ++pos;
            } else {
                m_list[pos - 1].clear();
            }
        }
        for (int k = pos - 1; k < 5; ++k)
            m_list[k].clear();
    } catch (const std::exception& e) {
        reportError(QStringLiteral("Main::LoadRecentFiles "), e);
    }
}

void RecentFiles::AddRecentFile(const QString& fname) {
    try {
        if (fname.isEmpty())
            return;
        // Stays 5 when the name is new or already last; either way the first four move down and
        // the old fifth is overwritten. Adding C to A, B, C gives k = 3 and the result C, A, B.
        int k = 5;
        for (int i = 1; i <= 4; ++i) {
            if (m_list[i - 1] == fname) {
                k = i;
                break;
            }
        }
        for (int j = k; j >= 2; --j)
            m_list[j - 1] = m_list[j - 2];
        m_list[0] = fname;
        SaveRecentFiles();
    } catch (const std::exception& e) {
        reportError(QStringLiteral("frmMain.AddRecentFile: "), e);
    }
}

void RecentFiles::RemoveRecentFile(qint16 index) {
    try {
        if (index < 1 || index > 5)
            return;
        // For index 5 the loop does not run, and clearing the last slot is enough.
        for (int k = index; k <= 4; ++k)
            m_list[k - 1] = m_list[k];
        m_list[4].clear();
        SaveRecentFiles();
    } catch (const std::exception& e) {
        reportError(QStringLiteral("Main::RemoveRecentFile "), e);
    }
}

void RecentFiles::SaveRecentFiles() {
    try {
        // One save of the settings file for the five entries.
        QList<Registry::Value> values;
        for (int k = 1; k <= 5; ++k) {
            if (m_list[k - 1].isEmpty())
                m_list[k - 1] = kNotAvailable;
            values.append({Registry::programKey(), valueName(k), m_list[k - 1]});
        }
        Registry::writeAll(Registry::CurrentUser, values);
    } catch (const std::exception& e) {
        reportError(QStringLiteral("Main::SaveRecentFiles "), e);
    }
}

RecentFiles::MenuState RecentFiles::menuState() const {
    MenuState state;
    if (IsEmptyEntry(m_list[0]))
        return state;
    state.separatorVisible = true;
    for (int k = 1; k <= 5; ++k) {
        if (IsEmptyEntry(m_list[k - 1]))
            continue;
        state.itemVisible[k - 1] = true;
        // The ampersand makes the number the item's access key. The path goes in with the last
        // arg, so a percent sign in it is not taken for a placeholder.
        state.caption[k - 1] = QStringLiteral("&%1 %2").arg(k).arg(m_list[k - 1]);
    }
    return state;
}
