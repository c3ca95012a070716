/*
 * Registers text commands with the shared HostCommands registry that act on the on-screen UI:
 * paging, tapping table rows, pull-to-refresh, pressing buttons by their text, tapping navigation
 * bar buttons and answering alerts, plus snapshot, memory warning and text size. Each touch
 * command first takes the touch root (the topmost presented controller's view, or the key window),
 * refuses while an alert is up, and then searches the visible view tree. installScreenCommands
 * registers everything once. In an interactive host it also redraws the terminal after every
 * command, binds keys to command lines, and checks the screen once a second.
 */
#include "ScreenCommands.h"

#include <Foundation/NSTimer.h>

#include "HostCommands.h"
#include "Snapshot.h"
#include "UIAlertController.h"
#include "UIApplication.h"
#include "UIButton.h"
#include "UIFont.h"
#include "UINavigationBar.h"
#include "UIPageViewController.h"
#include "UIRefreshControl.h"
#include "UITableView.h"
#include "UIWindow.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace platform {

namespace {

    // A view counts as shown only when it is not hidden and its alpha is above 0.001, so a nearly
    // transparent view is treated like a hidden one.
    bool isShown(const UIView& view) { return !view.isHidden() && view.alpha() > 0.001; }

    // Pre-order depth-first search: a view is tested before its subviews, subviews in order, and
    // the first match wins. A null or unshown view cuts off its whole subtree, so nothing inside a
    // hidden container is ever found.
    std::shared_ptr<UIView> findVisible(const std::shared_ptr<UIView>& view, bool (*matches)(const UIView&))
    {
        if (!view || !isShown(*view))
            return nullptr;
        if (matches(*view))
            return view;
        for (auto& subview : view->subviews()) {
            if (auto found = findVisible(subview, matches))
                return found;
        }
        return nullptr;
    }

    // The format takes at most one %s, filled from text. snprintf truncates anything beyond the
    // 512-byte buffer.
    void say(const char* format, const std::string& text = {})
    {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, format, text.c_str());
        HostCommands::shared().say(buffer);
    }

    // The view that takes touches: the topmost presented controller's, else the window.
    std::shared_ptr<UIView> touchRoot()
    {
        // Without a key window every touch command finds nothing and reports so.
        auto window = UIApplication::sharedApplication().keyWindow();
        if (!window)
            return nullptr;
        // Lays out pending changes first so the search runs over an up-to-date view tree.
        window->layoutIfNeeded();
        auto top = window->topmostViewController();
        // A presented controller whose view is not loaded yields nullptr instead of the window, so
        // touches never reach the views behind it.
        if (top && top != window->rootViewController())
            return top->isViewLoaded() ? top->view() : nullptr;
        return window;
    }

    std::shared_ptr<UIAlertController> shownAlert()
    {
        auto window = UIApplication::sharedApplication().keyWindow();
        // The cast gives null whenever the topmost controller is anything other than an alert
        // controller.
        return window ? std::dynamic_pointer_cast<UIAlertController>(window->topmostViewController()) : nullptr;
    }

    // Every touch command calls this before searching. The alert command does not, since it is the
    // way to answer the alert.
    bool blockedByAlert(const char* command)
    {
        if (!shownAlert())
            return false;
        HostCommands::shared().say(std::string(command) + ": an alert is open; answer it with \"alert N\"");
        return true;
    }

    void swipe(const std::vector<std::string>& arguments)
    {
        if (arguments.empty() || (arguments[0] != "left" && arguments[0] != "right"))
            return say("usage: swipe left|right");
        if (blockedByAlert("swipe"))
            return;
        auto view = findVisible(touchRoot(),
            [](const UIView& view) { return dynamic_cast<UIPageViewController*>(view.viewController()) != nullptr; });
        if (!view)
            return say("swipe: nothing to swipe");
        // The predicate has already checked the controller's dynamic type, so a static_cast is
        // enough here.
        auto* pages = static_cast<UIPageViewController*>(view->viewController());
        // The finger moves left to bring in the next page.
        auto direction = arguments[0] == "left" ? UIPageViewControllerNavigationDirection::Forward
                                                : UIPageViewControllerNavigationDirection::Reverse;
        // swipe returns false when there is no page in that direction.
        if (!pages->swipe(direction))
            say("swipe: no page that way");
    }

    void tap(const std::vector<std::string>& arguments)
    {
        if (arguments.size() < 2)
            return say("usage: tap SECTION ROW");
        if (blockedByAlert("tap"))
            return;
        auto table = firstVisibleView<UITableView>(touchRoot());
        if (!table)
            return say("tap: no table on screen");
        // atol reads non-numeric text as 0, so "tap x y" taps section 0, row 0, while "tap 1 3"
        // taps row 3 of section 1.
        NSIndexPath indexPath { std::atol(arguments[0].c_str()), std::atol(arguments[1].c_str()) };
        if (!table->tapRowAtIndexPath(indexPath))
            say("tap: no such row");
    }

    void pull(const std::vector<std::string>&)
    {
        if (blockedByAlert("pull"))
            return;
        auto table = firstVisibleView<UITableView>(touchRoot());
        // Only the first visible table is asked for its refresh control.
        auto control = table ? table->findRefreshControl() : nullptr;
        if (!control)
            return say("pull: nothing to refresh here");
        // pull() returns false while a refresh is already running.
        if (!control->pull())
            say("pull: already refreshing");
    }

    void bar(const std::vector<std::string>& arguments)
    {
        if (arguments.empty() || (arguments[0] != "left" && arguments[0] != "right"))
            return say("usage: bar left|right");
        if (blockedByAlert("bar"))
            return;
        auto navigationBar = firstVisibleView<UINavigationBar>(touchRoot());
        auto item = navigationBar ? navigationBar->topItem() : nullptr;
        // With no navigation bar or no top item, button stays null and the same "no button"
        // message covers it.
        auto button
            = item ? (arguments[0] == "left" ? item->leftBarButtonItem() : item->rightBarButtonItem()) : nullptr;
        if (!button || !button->tap())
            say("bar: no button there");
    }

    std::string lowercased(std::string text)
    {
        // Each byte goes through unsigned char so that tolower stays defined for bytes above 127.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }

    // The frontmost button on screen whose title or accessibility label holds `wanted` (lower case).
    std::shared_ptr<UIButton> findButton(const std::shared_ptr<UIView>& view, const std::string& wanted)
    {
        if (!view || !isShown(*view))
            return nullptr;
        // Subviews are walked from last to first, and children before the view itself, so the
        // frontmost and deepest match wins. An unshown view hides its whole subtree.
        for (auto it = view->subviews().rbegin(); it != view->subviews().rend(); ++it) {
            if (auto found = findButton(*it, wanted))
                return found;
        }
        auto button = std::dynamic_pointer_cast<UIButton>(view);
        // Disabled buttons are skipped. Matching is a case-insensitive substring test, so "sign
        // in" matches a title of "Sign In Now".
        if (button && button->isEnabled()
            && (lowercased(button->currentTitle()).find(wanted) != std::string::npos
                || lowercased(button->accessibilityLabel()).find(wanted) != std::string::npos))
            return button;
        return nullptr;
    }

    void press(const std::vector<std::string>& arguments)
    {
        if (arguments.empty())
            return say("usage: press TEXT");
        if (blockedByAlert("press"))
            return;
        std::string wanted;
        // Words are lowercased and joined with single spaces, so the arguments ["Sign", "In"]
        // become "sign in".
        for (auto& word : arguments)
            wanted += (wanted.empty() ? "" : " ") + lowercased(word);
        auto button = findButton(touchRoot(), wanted);
        if (!button)
            return say("press: no button on screen says \"%s\"", wanted);
        button->tap();
    }

    void alert(const std::vector<std::string>& arguments)
    {
        auto shown = shownAlert();
        if (!shown)
            return say("alert: no alert is open");
        if (arguments.empty())
            return say("usage: alert N (1 for the first action)");
        // Numbering starts at 1. Non-numeric text reads as 0 and is rejected, while "alert 2"
        // chooses the action at index 1.
        long index = std::atol(arguments[0].c_str());
        if (index < 1 || !shown->chooseActionAtIndex(size_t(index - 1)))
            say("alert: no such action");
    }

}

// The header's firstVisibleView template calls this, so findVisible itself can stay in the
// anonymous namespace.
std::shared_ptr<UIView> firstVisibleViewMatching(const std::shared_ptr<UIView>& root, bool (*matches)(const UIView&))
{
    return findVisible(root, matches);
}

// Redraws the screen, its footer and the prompt when anything changed (or always, when forced).
static void redrawTerminal(bool force)
{
    // s_shown holds the last text drawn, so an unforced redraw skips printing when nothing
    // differs.
    static std::string s_shown;
    auto& commands = HostCommands::shared();
    std::string screen = Snapshot::renderKeyWindow() + commands.footer();
    if (!commands.message().empty())
        screen += "\n" + commands.message() + "\n";
    // The typed text is appended after the prompt, so a redraw still shows what the user has typed
    // so far.
    screen += "\n(type help for the commands, quit to end) > " + commands.typedText();
    if (!force && screen == s_shown)
        return;
    s_shown = screen;
    // ANSI sequences clear the screen and move the cursor home before the new text is printed.
    std::fputs("\033[2J\033[H", stdout);
    std::fputs(screen.c_str(), stdout);
    std::fflush(stdout);
}

void installScreenCommands()
{
    static std::once_flag s_once;
    // call_once makes repeated calls register the commands and the timer only once.
    std::call_once(s_once, [] {
        auto& commands = HostCommands::shared();
        commands.add("snapshot", "snapshot: print the screen",
            [](const std::vector<std::string>&) { std::fputs(Snapshot::renderKeyWindow().c_str(), stdout); });
        commands.add("swipe", "swipe left|right: show the next (left) or previous (right) page", swipe);
        commands.add("tap", "tap SECTION ROW: tap a row of the table on screen (counting from 0)", tap);
        commands.add("pull", "pull: pull the table on screen down to refresh it", pull);
        commands.add("press", "press TEXT: tap the button on screen that says TEXT (or part of it)", press);
        commands.add("bar", "bar left|right: tap the left or right button of the navigation bar", bar);
        commands.add("alert", "alert N: choose the N-th action of the open alert", alert);
        commands.add(
            "memorywarning", "memorywarning: send the app a memory warning", [](const std::vector<std::string>&) {
                if (auto window = UIApplication::sharedApplication().keyWindow())
                    UIViewController::sendMemoryWarning(window->rootViewController());
            });
        commands.add("textsize", "textsize CATEGORY: change the system text size (XS, S, M, L, XL, XXL, XXXL)",
            [](const std::vector<std::string>& arguments) {
                if (arguments.empty())
                    return say("usage: textsize CATEGORY");
                // The argument is appended as typed, so "textsize XL" sets
                // "UICTContentSizeCategoryXL".
                setPreferredContentSizeCategory("UICTContentSizeCategory" + arguments[0]);
            });
        // In a terminal the screen follows every change, checked once a second; a script asks for it
        // with "snapshot".
        if (HostCommands::isInteractive()) {
            // Forced, so the screen is redrawn after every command even when its text matches the
            // last drawing.
            commands.setAfterCommand([] { redrawTerminal(true); });
            commands.addKey("\033[C", "swipe left", "→: the next page");
            commands.addKey("\033[D", "swipe right", "←: the previous page");
            commands.addKey("\t", "menu", "Tab: open the side menu");
            commands.addKey("\033", "close", "Esc: close the side menu");
            // The repeating timer redraws only when the rendered text has changed since the last
            // drawing.
            NSTimer::scheduledTimerWithTimeInterval(1.0, true, [](NSTimer&) { redrawTerminal(false); });
        }
    });
}

}
