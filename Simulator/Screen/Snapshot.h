#pragma once

// The screen as text: the status bar (time, battery percentage and symbol), then the window's views from the
// top, sibling views in the order of their frames: navigation bars with their buttons and title,
// tables with section titles and rows (title, detail, bars) and a count of the rows beyond the screen,
// labels, pictures (as glyphs or short words, never their files), the panels of outside kits (their
// snapshotText), the bars along the screen's bottom edge (a toolbar) last, alerts and presented
// screens. Piped, the text is plain, and the colours are left to the view tree (SnapshotJson.h). In
// a terminal the screen is a frame of the device's proportions that keeps its size from page to page,
// drawn cell by cell (ScreenCanvas) in the views' colours at the terminal's depth: backgrounds,
// label colours, bars and the ring in their hues, a gradient behind its view; table rows numbered
// for "tap N"; the open side menu as a drawer over the dimmed page, alerts centred and action sheets
// at the bottom in boxes over it. The views' texts show their control characters as visible escapes
// (terminalSafeText), so no text can steer the terminal.

#include <UIKit/NSIndexPath.h>

#include <CommandLoop/Terminal.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class UIScrollView;
class UITableView;
class UIView;
class UIWindow;

namespace platform {

struct SnapshotStyle {
    // Columns inside the box.
    size_t width { 56 };
    // Rows inside the box; 0: as many as the screen has. A terminal's box is always this high.
    size_t height { 0 };
    // Drawn cell by cell for a terminal, in colours of the depth below.
    bool terminal { false };
    Terminal::Colours colours { Terminal::Colours::TrueColour };
};

class Snapshot {
public:
    static constexpr size_t width = 56;

    static std::string render(const UIWindow&, const SnapshotStyle& = {});
    // The key window's snapshot; a note when there is none.
    static std::string renderKeyWindow();
    // The key window for a terminal of `columns` by `rows` cells.
    static std::string renderKeyWindowForTerminal(
        int columns, int rows, Terminal::Colours colours = Terminal::colours());

    // The rows of `table` the last snapshot showed, in the order it numbered them (row N is at
    // N - 1); nullopt when no snapshot showed the table where it now stands.
    static std::optional<std::vector<NSIndexPath>> rowsOnScreen(const UITableView&);
    // How many lines of a text the last snapshot showed at the view's present offset; 0 for none.
    static size_t textLinesOnScreen(const UIScrollView&);

    // The pictures of the package, by the beginning of their file's name, as the glyphs or short words
    // that stand for them ("[picture]" for one it does not know).
    static const std::vector<std::pair<std::string_view, std::string_view>>& pictureWords();

    // The battery symbol of a status bar: one cell a fifth of the charge, "\u25b0" filled and "\u25b1"
    // empty; at least one filled above 0 %.
    static std::string batterySymbol(int percent);

    // Whether a terminal's table rows carry the numbers "tap N" takes (they do unless a host that
    // takes no row numbers turns them off).
    static void setRowsNumbered(bool);

    // Whether a view can be seen at all: not hidden and not faded out entirely.
    static bool isShown(const UIView&);
};

}
