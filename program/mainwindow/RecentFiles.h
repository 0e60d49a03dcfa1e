#pragma once

#include <QString>
#include <array>

/// The File menu's list of the five most recently used project files, kept in the main window's
/// RecentFile array (index 0 the most recent) and stored per user as "RecentFile1" to
/// "RecentFile5" ("n/a" for an empty slot). Every change is written at once.
class RecentFiles {
public:
    using List = std::array<QString, 5>;

    /// What the five menu items and the separator below them show.
    struct MenuState {
        bool separatorVisible = false;
        std::array<bool, 5> itemVisible{};
        std::array<QString, 5> caption; ///< "&<k> <path>" for a shown item
    };

    explicit RecentFiles(List& list) : m_list(list) {}

    /// Reads the stored values: entries of at least 8 characters ending in ".qdx" (any case) are
    /// packed at the front in their stored order; the rest of the list becomes empty.
    void LoadRecentFiles();
    /// Moves or inserts `fname` at the front (exact comparison) and stores the list.
    void AddRecentFile(const QString& fname);
    /// Removes the entry shown by menu item `index` (1 to 5) and stores the list.
    void RemoveRecentFile(qint16 index);
    /// Writes the five values; empty entries become "n/a" in memory as well.
    void SaveRecentFiles();

    static bool IsEmptyEntry(const QString& entry);
    MenuState menuState() const;
    const List& list() const { return m_list; }

private:
    List& m_list;
};
