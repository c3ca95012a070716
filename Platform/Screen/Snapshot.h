#pragma once

// The screen as text: the status bar (time, battery percentage), then the window's views from the
// top, sibling views in the order of their frames: navigation bars with their buttons and title,
// tables with section titles and rows (title, detail, bars) and a count of the rows beyond the screen,
// labels, pictures, the panels of outside kits (their snapshotText), the bars along the screen's
// bottom edge (a toolbar) last, alerts over the page and presented screens in its place. Piped, colours show as
// "#rrggbb" and images by their names, which tests compare; in a terminal colours are colours and
// images glyphs; every line is closed by the box's right border. The views' texts show their control
// characters as visible escapes (terminalSafeText), so no text can steer the terminal.

#include <cstddef>
#include <string>

class UIWindow;

namespace platform {

struct SnapshotStyle {
    // Columns inside the box.
    size_t width { 56 };
    // Rows inside the box; 0: as many as the screen has.
    size_t height { 0 };
    // Colours as 24-bit escape sequences, glyphs and labels instead of image names and colour codes.
    bool terminal { false };
};

class Snapshot {
public:
    static constexpr size_t width = 56;

    static std::string render(const UIWindow&, const SnapshotStyle& = {});
    // The key window's snapshot; a note when there is none.
    static std::string renderKeyWindow();
    // The key window for a terminal of `columns` by `rows` cells.
    static std::string renderKeyWindowForTerminal(int columns, int rows);
};

}
