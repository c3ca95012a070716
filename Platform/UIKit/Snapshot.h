#pragma once

// The screen as plain text: the status bar (time, battery percentage), then the window's views from
// the top: navigation bars with their buttons and title, tables with section titles and rows (title,
// detail, bars), labels, the panels of outside kits (their snapshotText), and alerts on top.
// Colours show as "#rrggbb". The device's terminal view and the end-to-end tests read it.

#include <string>

class UIWindow;

namespace platform {

class Snapshot {
public:
    static constexpr size_t width = 56;

    static std::string render(const UIWindow&);
    // The key window's snapshot; a note when there is none.
    static std::string renderKeyWindow();
    // The key window for a terminal of `columns` by `rows` cells.
    static std::string renderKeyWindowForTerminal(int columns, int rows);
};

}
