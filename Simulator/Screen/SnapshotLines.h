#pragma once

// What the screen's drawing shares between its files (Snapshot.cpp draws the screen, SnapshotText.cpp
// turns texts, labels and bars into lines, SnapshotViews.cpp the cells, tables and views): the lines
// being drawn and the state of the drawing under way.

#include "Snapshot.h"

#include <Geometry/Geometry.h>
#include <UIKit/NSIndexPath.h>
#include <UIKit/UIBarButtonItem.h>
#include <UIKit/UIColor.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIAlertController;
class UIImage;
class UILabel;
class UINavigationBar;
class UITableView;
class UITableViewCell;
class UIView;
class UIWindow;

namespace platform::snapshot_lines {

// One line of the screen: its text (in a terminal with the colours of its parts), the colour
// behind the whole line, and which scrolling view it shows part of, so that scrolling and
// tapping follow what was drawn.
struct Line {
    std::string text;
    std::optional<UIColor> background;
    // A terminal's line in reverse video (the selected row).
    bool reverse { false };
    const UIView* scroller { nullptr };
    // The row's number on screen (from 1) on a table row's first line; 0 on its other lines and
    // on every line of a text.
    long number { 0 };
    // The background is a gradient's, which the drawing may spread over more lines.
    bool gradient { false };

    Line() = default;
    Line(std::string text)
        : text(std::move(text))
    {
    }
    Line(const char* text)
        : text(text)
    {
    }
};
using Lines = std::vector<Line>;
using Texts = std::vector<std::string>;

// What the last drawing showed of each scrolling view.
struct Shown {
    std::weak_ptr<const UIView> view;
    CGPoint offset;
    std::vector<NSIndexPath> rows;
    size_t textLines { 0 };
};

// The lines of a view at the screen's bottom, with the view's top and left edge on the screen.
struct BottomLines {
    double top { 0 };
    double left { 0 };
    Lines lines;
};

// A gradient behind the page's lines [start, end) whose view reaches the screen's bottom.
struct GradientSpan {
    size_t start { 0 };
    size_t end { 0 };
    std::vector<UIColor> colours;
};

// Where the lines of a scrolled block of text begin among the page's, and how many there are.
struct TextBlock {
    const UIView* view { nullptr };
    size_t start { 0 };
    size_t count { 0 };
};

std::vector<Shown>& shownViews();

// The drawing under way (Snapshot::render sets them and puts them back when it is done).
extern const SnapshotStyle* s_style;
extern std::map<const UIView*, std::vector<NSIndexPath>>* s_numbered;
extern Lines* s_drawer;
extern size_t s_drawerWidth;
extern std::vector<BottomLines>* s_bottomBars;
extern Lines* s_overTop;
extern std::vector<GradientSpan>* s_gradients;
extern Lines* s_pageLines;
extern std::vector<TextBlock>* s_textBlocks;
extern std::map<const UIView*, size_t>* s_rowsCut;

bool forTerminal();
std::string ellipsis();
std::string safe(const std::string& text);
std::string safeLines(const std::string& text);
std::string labelText(const UILabel& label, const std::string& text);
Texts wrapWords(const std::string& text, size_t lineWidth);
std::string coloured(const std::string& text, const std::optional<UIColor>& colour);
std::string terminalText(std::string text);
std::string kitText(const UIView& view, const std::string& text);
std::string pictureText(const std::string& imageName);
std::string imageText(const UIImage& image);
std::string spread(const std::string& left, const std::string& right, size_t lineWidth);
std::string centre(const std::string& left, const std::string& middle, const std::string& right, size_t lineWidth);
void renderLabel(const UILabel& label, Lines& lines, size_t lineWidth);
void renderSublayers(const UIView& view, Lines& lines);
std::vector<UIColor> gradientOf(const UIView& view);
void collectInline(const UIView& view, std::vector<std::string>& texts);
std::string joined(const std::vector<std::string>& texts);
std::string inlineText(const UIView& view);
std::string systemItemName(UIBarButtonSystemItem item);
std::string itemText(const UIBarButtonItem& item);
std::string itemsText(const std::vector<std::shared_ptr<UIBarButtonItem>>& items);
void renderNavigationBar(const UINavigationBar& bar, Lines& lines, size_t lineWidth);
Texts splitLines(const std::string& text);
bool showsSelection(const UITableViewCell& cell);
std::string rowPrefix(const UITableViewCell& cell, long number);
bool renderStackedCell(const UITableViewCell& cell, long number, Lines& lines, size_t lineWidth);
std::optional<UIColor> solid(const std::optional<UIColor>& colour);
void renderCell(const UITableViewCell& cell, long number, Lines& lines, size_t lineWidth);
void renderTable(const UITableView& table, Lines& lines, size_t lineWidth);
void paintGradient(Lines& lines, size_t start, size_t end, const std::vector<UIColor>& gradient);
CGRect windowFrame(const UIView& view, const UIWindow& window);
bool liesAtScreenBottom(const UIView& view);
bool liesOverScreenTop(const UIView& view);
void indentTo(Lines& lines, double left, double screenWidth, size_t lineWidth);
void renderViewInPlace(const UIView& view, Lines& lines, size_t lineWidth);
void renderView(const UIView& view, Lines& lines, size_t lineWidth);
void renderAlert(const UIAlertController& alert, Lines& lines, size_t lineWidth);
std::string statusBarLine(size_t lineWidth);

}
