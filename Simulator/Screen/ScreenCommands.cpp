/*
 * Registers the text commands that drive the app's screen from a host's input and carries them
 * out. Each command starts at touchRoot, refuses to act while an alert is topmost, then searches
 * the visible view tree for the first view of its kind. When nothing is found it fails through
 * failOnScreen, which appends the first registered cover hint that recognises the presented
 * screen. Row numbers follow rowsAsNumbered, so "tap N" counts rows as the last snapshot drew
 * them, as long as that table has not scrolled since. The commands exist only after
 * installScreenCommands has run.
 */
#include "ScreenCommands.h"

#include <Foundation/NSTimer.h>

#include "Snapshot.h"
#include "SnapshotJson.h"
#include <CommandLoop/CommandArguments.h>
#include <CommandLoop/HostCommands.h>
#include <UIKit/UIActivityViewController.h>
#include <UIKit/UIAlertController.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIButton.h>
#include <UIKit/UIFont.h>
#include <UIKit/UINavigationBar.h>
#include <UIKit/UIPageViewController.h>
#include <UIKit/UIRefreshControl.h>
#include <UIKit/UITableView.h>
#include <UIKit/UIToolbar.h>
#include <UIKit/UIWindow.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

    // Depth first, parent before children, in subview order; a hidden or fully transparent view
    // cuts off its whole subtree, so a matching child under a hidden parent is never returned.
    std::shared_ptr<UIView> findVisible(const std::shared_ptr<UIView>& view, bool (*matches)(const UIView&))
    {
        if (!view || !Snapshot::isShown(*view))
            return nullptr;
        if (matches(*view))
            return view;
        for (auto& subview : view->subviews()) {
            if (auto found = findVisible(subview, matches))
                return found;
        }
        return nullptr;
    }

    void fail(const std::string& text) { HostCommands::shared().fail(text); }

    std::vector<CoverHint>& coverHints()
    {
        // A function-local static, so the list exists on first use whatever the order of static
        // initialisation; it only grows, and hints are asked in the order they were added.
        static std::vector<CoverHint> s_hints;
        return s_hints;
    }

    // A command that found nothing to act on, where a kit's own screen (a full-screen advertisement,
    // the consent dialog) covers the page, says what covers it and how to close it: the page's
    // tables and texts are beneath it.
    void failOnScreen(const std::string& text)
    {
        // Hints are consulted only when a controller is presented over the root; the first hint
        // that returns text wins and the rest are skipped.
        if (auto cover = controllerOverPage()) {
            for (auto& hint : coverHints()) {
                if (auto what = hint(*cover))
                    return fail(text + ": " + *what);
            }
        }
        fail(text);
    }

    // The view that takes touches: the topmost presented controller's, else the window.
    std::shared_ptr<UIView> touchRoot()
    {
        auto window = UIApplication::sharedApplication().keyWindow();
        if (!window)
            return nullptr;
        // Lays out first so the subviews and frames that the commands search are current.
        window->layoutIfNeeded();
        auto top = window->topmostViewController();
        // With nothing presented, or only the root, touches go to the whole window; a presented
        // controller whose view is not loaded yields null, and the command then finds nothing to
        // act on.
        if (top && top != window->rootViewController())
            return top->isViewLoaded() ? top->view() : nullptr;
        return window;
    }

    std::shared_ptr<UIAlertController> shownAlert()
    {
        auto window = UIApplication::sharedApplication().keyWindow();
        // The cast gives null whenever the topmost controller is anything other than an alert.
        return window ? std::dynamic_pointer_cast<UIAlertController>(window->topmostViewController()) : nullptr;
    }

    bool blockedByAlert(const char* command)
    {
        if (!shownAlert())
            return false;
        HostCommands::shared().fail(std::string(command) + ": an alert is open; answer it with \"alert N\"");
        return true;
    }

    void swipe(const std::vector<std::string>& arguments)
    {
        // Indexing arguments[0] relies on the command being registered with exactly one argument.
        if (arguments[0] != "left" && arguments[0] != "right")
            return HostCommands::shared().failUsage("swipe");
        if (blockedByAlert("swipe"))
            return;
        // This matches the page view controller's own view, the one whose viewController() is the
        // pager.
        auto view = findVisible(touchRoot(),
            [](const UIView& view) { return dynamic_cast<UIPageViewController*>(view.viewController()) != nullptr; });
        if (!view)
            return failOnScreen("swipe: nothing to swipe");
        // The lambda has already checked the controller's type, which is why a static cast is used
        // here.
        auto* pages = static_cast<UIPageViewController*>(view->viewController());
        // The finger moves left to bring in the next page.
        auto direction = arguments[0] == "left" ? UIPageViewControllerNavigationDirection::Forward
                                                : UIPageViewControllerNavigationDirection::Reverse;
        // swipe gives false when there is no page in that direction, for example "swipe right" on
        // the first page.
        if (!pages->swipe(direction))
            fail("swipe: no page that way");
    }

    void tap(const std::vector<std::string>& arguments)
    {
        std::optional<long> number;
        std::optional<long> section;
        std::optional<long> row;
        // One argument is a screen number counted from 1; two are a section and a row counted from
        // 0. Every value is capped at 1 << 20 (1048576).
        if (arguments.size() == 1) {
            auto parsed = parseInteger(arguments[0], 1, 1 << 20);
            if (!parsed)
                return fail("tap: " + parsed.error());
            number = *parsed;
        } else {
            auto parsedSection = parseInteger(arguments[0], 0, 1 << 20);
            if (!parsedSection)
                return fail("tap: " + parsedSection.error());
            auto parsedRow = parseInteger(arguments[1], 0, 1 << 20);
            if (!parsedRow)
                return fail("tap: " + parsedRow.error());
            section = *parsedSection;
            row = *parsedRow;
        }
        if (blockedByAlert("tap"))
            return;
        auto table = firstVisibleView<UITableView>(touchRoot());
        if (!table)
            return failOnScreen("tap: no table on screen");
        if (number) {
            auto rows = rowsAsNumbered(*table);
            // The parse has already ensured number >= 1. With 5 rows on screen, "tap 6" fails with
            // "numbered 1 to 5", while "tap 3" taps rows[2].
            if (size_t(*number) > rows.size())
                return fail("tap: no row " + arguments[0] + " on screen (the rows on screen are numbered 1 to "
                    + std::to_string(rows.size()) + ")");
            table->tapRowAtIndexPath(rows[size_t(*number - 1)]);
            return;
        }
        // Unlike the numbered form, this row need not be on screen; tapRowAtIndexPath alone
        // decides whether it exists.
        NSIndexPath indexPath { *section, *row };
        if (!table->tapRowAtIndexPath(indexPath))
            fail("tap: no row " + arguments[1] + " in section " + arguments[0]);
    }

    void pull(const std::vector<std::string>&)
    {
        if (blockedByAlert("pull"))
            return;
        auto table = firstVisibleView<UITableView>(touchRoot());
        // Only the first visible table is asked for a refresh control.
        auto control = table ? table->findRefreshControl() : nullptr;
        if (!control)
            return failOnScreen("pull: nothing to refresh here");
        // A pull during a refresh is reported, not failed, so a script continues.
        if (!control->pull())
            HostCommands::shared().say("pull: already refreshing");
    }

    void bar(const std::vector<std::string>& arguments)
    {
        if (arguments[0] != "left" && arguments[0] != "right")
            return HostCommands::shared().failUsage("bar");
        if (blockedByAlert("bar"))
            return;
        auto navigationBar = firstVisibleView<UINavigationBar>(touchRoot());
        auto item = navigationBar ? navigationBar->topItem() : nullptr;
        auto button
            = item ? (arguments[0] == "left" ? item->leftBarButtonItem() : item->rightBarButtonItem()) : nullptr;
        // A button that exists but refuses the tap gets the same message as a missing one.
        if (!button || !button->tap())
            failOnScreen("bar: no button there");
    }

    // Collects in the same pre-order as findVisible, so a scroll view comes before the scroll
    // views nested inside it.
    void collectScrollViews(const std::shared_ptr<UIView>& view, std::vector<std::shared_ptr<UIScrollView>>& found)
    {
        if (!view || !Snapshot::isShown(*view))
            return;
        if (auto scrollView = std::dynamic_pointer_cast<UIScrollView>(view))
            found.push_back(scrollView);
        for (auto& subview : view->subviews())
            collectScrollViews(subview, found);
    }

    // Moves a table by the rows the screen showed: the row after the last one shown comes to the top,
    // or, upwards, the rows before the first one shown fill the screen again.
    bool scrollTable(UITableView& table, bool down)
    {
        auto shown = rowsAsNumbered(table);
        // Every row of the table in section-then-row order; the lower_bound calls below search
        // this list.
        std::vector<NSIndexPath> all;
        for (long section = 0; section < table.numberOfSections(); ++section) {
            for (long row = 0; row < table.numberOfRowsInSection(section); ++row)
                all.push_back({ section, row });
        }
        if (all.empty())
            return false;
        // With nothing recorded as shown, the first row counts as shown. Scrolling down then
        // brings the second row to the top, and scrolling up fails.
        if (shown.empty())
            shown.push_back(all.front());
        auto first = std::lower_bound(all.begin(), all.end(), shown.front());
        auto last = std::lower_bound(all.begin(), all.end(), shown.back());
        // One page is as many rows as the screen showed, with a minimum of one.
        long page = std::max<long>(1, long(shown.size()));
        if (down) {
            // Example: 20 rows with rows 0 to 7 shown; last sits at index 7, so row 8 comes to the
            // top. When the last shown row is also the table's last row, nothing moves.
            if (last == all.end() || last + 1 == all.end())
                return false;
            table.scrollToRowAtIndexPath(*(last + 1), UITableViewScrollPosition::Top, false);
        } else {
            if (first == all.begin())
                return false;
            // Example: the first shown row is at index 8 with a page of 8, so the list scrolls to
            // index 0. From index 5 it clamps to 0 rather than going negative.
            long index = std::max<long>(0, long(first - all.begin()) - page);
            table.scrollToRowAtIndexPath(all[size_t(index)], UITableViewScrollPosition::Top, false);
        }
        // Lays out at once so that a following call, such as the loop in scroll, reads the rows
        // visible at the new position. Once the offset has moved, the snapshot's record no longer
        // matches and rowsAsNumbered falls back to the visible rows.
        table.setNeedsLayout();
        table.layoutIfNeeded();
        return true;
    }

    void scroll(const std::vector<std::string>& arguments)
    {
        const std::string& way = arguments[0];
        if (way != "down" && way != "up" && way != "top" && way != "end")
            return HostCommands::shared().failUsage("scroll");
        if (blockedByAlert("scroll"))
            return;
        // "end" scrolls down and "top" scrolls up; only the distance differs from "down" and "up".
        bool down = way == "down" || way == "end";
        // top and end go as many pages as there are: to the first or last row or line.
        bool allTheWay = way == "top" || way == "end";
        auto said = [&] { HostCommands::shared().say("scroll: already at the " + std::string(down ? "end" : "top")); };
        // What scrolls is what the screen showed part of: a text (a text view, a web page) by the lines
        // it showed, else a table by its rows, else the first text in view.
        std::vector<std::shared_ptr<UIScrollView>> views;
        collectScrollViews(touchRoot(), views);
        std::shared_ptr<UIScrollView> text;
        std::shared_ptr<UITableView> table;
        // The first non-table scroll view that showed text lines wins at once. Otherwise the first
        // table is kept, and the first non-table scroll view is held as a fallback text.
        for (auto& view : views) {
            auto asTable = std::dynamic_pointer_cast<UITableView>(view);
            if (!asTable && Snapshot::textLinesOnScreen(*view) > 0) {
                text = view;
                break;
            }
            if (asTable && !table)
                table = asTable;
            if (!asTable && !text)
                text = view;
        }
        // A text is skipped in favour of a table only when the text showed no lines.
        if (text && (!table || Snapshot::textLinesOnScreen(*text) > 0)) {
            // Example: 12 lines shown at a line height of 17 give a page of 204 points.
            double page = double(Snapshot::textLinesOnScreen(*text)) * text->scrollLineHeight();
            // 1 << 20 pages runs to the end or the start; scrollByPages gives false when the view
            // did not move, and that is reported as already at the edge.
            int pages = allTheWay ? 1 << 20 : 1;
            if (!text->scrollByPages(down ? pages : -pages, page))
                said();
            return;
        }
        if (table) {
            // Only the first step can report "already at"; after that, "top" and "end" repeat page
            // by page until scrollTable refuses.
            if (!scrollTable(*table, down))
                return said();
            while (allTheWay && scrollTable(*table, down)) {
            }
            return;
        }
        failOnScreen("scroll: nothing to scroll");
    }

    void toolbar(const std::vector<std::string>& arguments)
    {
        if (blockedByAlert("toolbar"))
            return;
        auto bar = firstVisibleView<UIToolbar>(touchRoot());
        if (!bar)
            return failOnScreen("toolbar: no toolbar on screen");
        auto buttons = bar->buttons();
        // Buttons count from 1. A toolbar with no buttons has the range 1 to 0, so every number
        // fails to parse.
        auto index = parseInteger(arguments[0], 1, long(buttons.size()));
        if (!index)
            return fail("toolbar: no such button: " + index.error());
        // The tap is refused when the button is disabled.
        if (!buttons[size_t(*index - 1)]->tap())
            fail("toolbar: button " + arguments[0] + " is disabled");
    }

    void activity(const std::vector<std::string>& arguments)
    {
        auto window = UIApplication::sharedApplication().keyWindow();
        // The share sheet must be the topmost controller; one beneath another presented screen is
        // not found.
        auto sheet
            = window ? std::dynamic_pointer_cast<UIActivityViewController>(window->topmostViewController()) : nullptr;
        if (!sheet)
            return fail("activity: no share sheet is open");
        // The range starts at 0, which the command's help text describes as closing the sheet. Any
        // other index is passed on unchanged, not shifted by one.
        auto index = parseInteger(arguments[0], 0, long(sheet->offeredActivities().size()));
        if (!index || !sheet->performActivityAtIndex(size_t(*index)))
            fail("activity: no such activity: " + index.error());
    }

    std::string lowercased(std::string text)
    {
        // Lower-cases byte by byte; the unsigned char conversion keeps bytes above 127 valid for
        // tolower.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }

    // The frontmost button on screen whose title or accessibility label holds `wanted` (lower case).
    std::shared_ptr<UIButton> findButton(const std::shared_ptr<UIView>& view, const std::string& wanted)
    {
        if (!view || !Snapshot::isShown(*view))
            return nullptr;
        // Subviews are visited from last to first, front to back, and before the view itself. The
        // deepest, frontmost match is therefore returned.
        for (auto it = view->subviews().rbegin(); it != view->subviews().rend(); ++it) {
            if (auto found = findButton(*it, wanted))
                return found;
        }
        auto button = std::dynamic_pointer_cast<UIButton>(view);
        // Disabled buttons never match. The match is a substring, so "ok" finds both "OK" and
        // "Book"; the frontmost one is chosen.
        if (button && button->isEnabled()
            && (lowercased(button->currentTitle()).find(wanted) != std::string::npos
                || lowercased(button->accessibilityLabel()).find(wanted) != std::string::npos))
            return button;
        return nullptr;
    }

    void press(const std::vector<std::string>& arguments)
    {
        if (blockedByAlert("press"))
            return;
        std::string typed;
        // The words are joined with single spaces, so "press Sign in" looks for "sign in".
        for (auto& word : arguments)
            typed += (typed.empty() ? "" : " ") + word;
        std::string wanted = lowercased(typed);
        auto button = findButton(touchRoot(), wanted);
        if (!button)
            return failOnScreen("press: no button on screen says \"" + typed + "\"");
        button->tap();
    }

    void alert(const std::vector<std::string>& arguments)
    {
        auto shown = shownAlert();
        if (!shown)
            return fail("alert: no alert is open");
        // Actions are numbered from 1 on the command line and from 0 in chooseActionAtIndex.
        auto index = parseInteger(arguments[0], 1, long(shown->actions().size()));
        if (!index || !shown->chooseActionAtIndex(size_t(*index - 1)))
            fail("alert: no such action: " + index.error());
    }

}

// The last snapshot's rows are used only while the table's content offset still matches the offset
// recorded by that drawing. Otherwise the currently visible rows are sorted into order.
std::vector<NSIndexPath> rowsAsNumbered(const UITableView& table)
{
    if (auto rows = Snapshot::rowsOnScreen(table))
        return *rows;
    auto rows = table.indexPathsForVisibleRows();
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::shared_ptr<UIViewController> controllerOverPage()
{
    auto window = UIApplication::sharedApplication().keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    auto top = window ? window->topmostViewController() : nullptr;
    // Null when there is no window (root and top are then both null), and also when nothing is
    // presented over the root.
    return top != root ? top : nullptr;
}

void addCoverHint(CoverHint hint) { coverHints().push_back(std::move(hint)); }

// Unlike failOnScreen, this fails whenever anything covers the page. An alert is checked before
// the hints, and a generic message is used when no hint recognises the screen.
bool blockedByCover(const std::string& command)
{
    auto cover = controllerOverPage();
    if (!cover)
        return false;
    std::string what = "a screen is shown over the page; close it first";
    if (dynamic_cast<const UIAlertController*>(cover.get())) {
        what = "an alert is open; answer it with \"alert N\"";
    } else {
        for (auto& hint : coverHints()) {
            if (auto text = hint(*cover)) {
                what = *text;
                break;
            }
        }
    }
    HostCommands::shared().fail(command + ": " + what);
    return true;
}

std::shared_ptr<UIView> firstVisibleViewMatching(const std::shared_ptr<UIView>& root, bool (*matches)(const UIView&))
{
    return findVisible(root, matches);
}

void installScreenCommands()
{
    // call_once registers the commands a single time, even if several callers install them.
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        auto& commands = HostCommands::shared();
        HostCommands::Owner owner("screen");
        commands.add("snapshot", "snapshot [--json]: print the screen, or the views on it as JSON",
            [](const std::vector<std::string>& arguments) {
                // The command accepts zero or one argument, and the only accepted argument is
                // "--json".
                if (!arguments.empty()) {
                    if (arguments[0] != "--json")
                        return HostCommands::shared().failUsage("snapshot");
                    // A terminal keeps its screen; the document opens in a pane over it, a member a
                    // line, so the pane breaks no line inside a name or a number.
                    if (HostCommands::shared().screen())
                        HostCommands::shared().showText("snapshot --json", snapshotJson(1));
                    else
                        std::fputs((snapshotJson() + "\n").c_str(), stdout);
                    return;
                }
                // A terminal shows the screen all the time; typed there, the text comes in a pane over it.
                if (!HostCommands::shared().screen())
                    std::fputs(Snapshot::renderKeyWindow().c_str(), stdout);
                else
                    HostCommands::shared().showText("snapshot", Snapshot::renderKeyWindow());
            },
            { 0, 1 });
        // Each pair gives the number of arguments the command accepts; the handlers index their
        // arguments on that basis.
        commands.add("swipe", "swipe left|right: show the next (left) or previous (right) page", swipe, { 1, 1 });
        commands.add("tap",
            "tap N | tap SECTION ROW: tap the row numbered N on screen, or a row of the table on screen by its section "
            "and row (counting from 0)",
            tap, { 1, 2 });
        commands.add("pull", "pull: pull the table on screen down to refresh it", pull, { 0, 0 });
        // press is given all its words and joins them, so a button title may contain spaces.
        commands.add("press", "press TEXT: tap the button on screen that says TEXT (or part of it)", press, { 1 });
        commands.add("toolbar", "toolbar N: tap the N-th button of the toolbar (counting from 1)", toolbar, { 1, 1 });
        // Numbering starts at 0 here, unlike toolbar and alert, which count from 1.
        commands.add("activity", "activity N: choose the N-th activity of the open share sheet (0 closes it)", activity,
            { 1, 1 });
        commands.add("scroll",
            "scroll down|up|top|end: scroll the text or table on screen by what the screen shows of it, or to its "
            "first or last row",
            scroll, { 1, 1 });
        commands.add("bar", "bar left|right: tap the left or right button of the navigation bar", bar, { 1, 1 });
        commands.add("alert", "alert N: choose the N-th action of the open alert", alert, { 1, 1 });
        commands.add("memorywarning", "memorywarning: send the app a memory warning",
            [](const std::vector<std::string>&) {
                // The warning is sent starting at the root controller, and only when there is a
                // key window.
                if (auto window = UIApplication::sharedApplication().keyWindow())
                    UIViewController::sendMemoryWarning(window->rootViewController());
            },
            { 0, 0 });
        commands.add("textsize", "textsize SIZE: change the system text size (XS, S, M, L, XL, XXL, XXXL)",
            [](const std::vector<std::string>& arguments) {
                // Only these names are accepted; a valid name is appended to the category prefix
                // and applied as the system text size.
                static const std::vector<std::string> s_sizes { "XS", "S", "M", "L", "XL", "XXL", "XXXL" };
                if (std::find(s_sizes.begin(), s_sizes.end(), arguments[0]) == s_sizes.end())
                    return fail("textsize: \"" + arguments[0] + "\" is not a size (XS, S, M, L, XL, XXL, XXXL)");
                setPreferredContentSizeCategory("UICTContentSizeCategory" + arguments[0]);
            },
            { 1, 1 });
        // In a terminal the loop shows the screen and draws it again whenever it changes; a script asks
        // for it with "snapshot".
        if (HostCommands::isInteractive()) {
            commands.setScreen(
                [](int columns, int rows) { return Snapshot::renderKeyWindowForTerminal(columns, rows); });
            // The right arrow runs "swipe left", the finger motion that brings in the next page,
            // and the left arrow does the reverse.
            commands.addKey("\033[C", "swipe left", "→: the next page");
            commands.addKey("\033[D", "swipe right", "←: the previous page");
            commands.addKey("\033[6~", "scroll down", "Page Down: scroll down by what the screen shows");
            commands.addKey("\033[5~", "scroll up", "Page Up: scroll up by what the screen shows");
            commands.addKey("\033[H", "scroll top", "Home, End: the first or last row of the text or table on screen");
            // End shares the help line given for Home, so its own help text is empty.
            commands.addKey("\033[F", "scroll end", "");
        }
    });
}

}
