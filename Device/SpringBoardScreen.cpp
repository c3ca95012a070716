/*
 * Draws SpringBoard's screen as text. A window holds a status bar view above two views that share
 * one frame: a home screen grid and a lock screen. Each view renders lines for a given terminal
 * width. makeSpringBoardWindow builds the views into the file's shared s_views and must run before
 * updateSpringBoardWindow, which otherwise does nothing. The update shows the home or the lock
 * view according to the locked state from platform::springBoardScreen(). The status bar and lock
 * screen read that state afresh and format the current time each time they render, so a snapshot
 * shows the moment it is drawn.
 */
#include "SpringBoardScreen.h"

#include <Base/Clock.h>
#include <CommandLoop/TextWidth.h>
#include <Foundation/NSDateFormatter.h>
#include <Foundation/NSLocale.h>
#include <Screen/Snapshot.h>
#include <SpringBoard/SpringBoardClasses.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIColor.h>
#include <UIKit/UIScreen.h>
#include <UIKit/UIView.h>
#include <UIKit/UIViewController.h>
#include <UIKit/UIWindow.h>

#include <algorithm>
#include <array>

namespace device {

namespace {

    // Light enough for the dark text the screen draws on them.
    constexpr UIColor kHomeWallpaper { 0.80, 0.88, 0.96, 1 };
    constexpr UIColor kLockWallpaper { 0.86, 0.86, 0.92, 1 };

    // Formats platform::now() with a fresh formatter per call, in the given pattern, such as
    // "H:mm" for 9:05.
    std::string formattedNow(const std::string& format)
    {
        NSDateFormatter formatter;
        formatter.setDateFormat(format);
        return formatter.stringFromDate(platform::now());
    }

    // Pads on the left only, by half the spare width rounded down: "[T]" (3 cells) in 10 cells
    // gets 3 spaces, and callers pad the right where they need a full cell. Text at least as wide
    // as the cells is clipped to them instead.
    std::string centred(const std::string& text, size_t width)
    {
        size_t used = platform::displayWidth(text);
        return used >= width ? platform::clipToWidth(text, width) : std::string((width - used) / 2, ' ') + text;
    }

    // The battery symbol in one cell per fifth of the charge; the charging accessory beside it.
    std::string batterySymbol(const platform::SpringBoardScreen& screen)
    {
        std::string symbol;
        // A blank battery symbol still lets the charging accessory show alone.
        if (!screen.batterySymbolBlank)
            symbol = platform::Snapshot::batterySymbol(screen.batteryPercent);
        if (screen.chargingAccessoryShown)
            symbol += "\u21af";
        return symbol;
    }

    // The status bar's one line: the time on the left; the battery text the status bar was given and
    // the symbol on the right.
    class StatusBarView final : public UIView {
    public:
        using UIView::UIView;
        std::vector<std::string> snapshotLines(size_t width) const override
        {
            auto screen = platform::springBoardScreen();
            std::string left = formattedNow("H:mm");
            std::string right;
            if (screen.posted) {
                right = platform::terminalSafeText(screen.batteryText);
                if (std::string symbol = batterySymbol(screen); !symbol.empty())
                    right += (right.empty() ? "" : " ") + symbol;
            }
            size_t used = platform::displayWidth(left) + platform::displayWidth(right);
            // At least one space must part the time from the battery text. When they don't fit,
            // the time is dropped and the right-hand side alone is clipped to the width.
            if (used + 1 > width)
                return { platform::clipToWidth(right, width) };
            // The gap takes every spare cell, so the battery text ends at the last column.
            return { left + std::string(width - used, ' ') + right };
        }
    };

    class HomeScreenView final : public UIView {
    public:
        using UIView::UIView;
        std::vector<std::string> snapshotLines(size_t width) const override
        {
            static const std::array<std::array<const char*, 4>, 2> kApps { {
                { "Tamsio", "Settings", "Clock", "Photos" },
                { "Calendar", "Camera", "Weather", "Notes" },
            } };
            // Four tiles across, each a quarter of the width rounded down (40 columns give 10),
            // and never zero, so a very narrow screen still draws.
            size_t tile = std::max<size_t>(width / 4, 1);
            // The result is a blank line, then for each of the two rows its icon line, its name
            // line and a blank: seven lines in all.
            std::vector<std::string> lines { "" };
            for (auto& row : kApps) {
                std::string icons, names;
                for (const char* name : row) {
                    // The icon is the app's first letter in brackets. padToWidth fills each tile
                    // so that the next one starts on its own column.
                    icons += platform::padToWidth(centred(std::string("[") + name[0] + "]", tile), tile);
                    names += platform::padToWidth(centred(name, tile), tile);
                }
                lines.push_back(icons);
                lines.push_back(names);
                lines.push_back("");
            }
            return lines;
        }
    };

    class LockScreenView final : public UIView {
    public:
        using UIView::UIView;
        std::vector<std::string> snapshotLines(size_t width) const override
        {
            // From the top: a blank, the three clock rows, the localized date, the charging line
            // when the charging view shows, a blank and "locked".
            std::vector<std::string> lines { "" };
            for (auto& line : largeClockLines(formattedNow("H:mm")))
                lines.push_back(centred(line, width));
            // Weekday, day and month in the order and words of the device's language.
            lines.push_back(centred(
                formattedNow(NSDateFormatter::dateFormatFromTemplate("EEEEdMMMM", *NSLocale::currentLocale())), width));
            auto screen = platform::springBoardScreen();
            // The percentage is the one given to the lock screen's charging view
            // (lockScreenPercent), kept apart from the status bar's battery text.
            if (screen.chargingViewShown) {
                lines.push_back("");
                lines.push_back(centred("\u21af Charging: " + std::to_string(screen.lockScreenPercent) + "%", width));
            }
            lines.push_back("");
            lines.push_back(centred("locked", width));
            return lines;
        }
    };

    struct Views {
        std::shared_ptr<UIView> statusBar;
        std::shared_ptr<UIView> home;
        std::shared_ptr<UIView> lock;
    };
    // Filled by makeSpringBoardWindow and read by updateSpringBoardWindow. There is one set per
    // process, so a second window's views replace the first's.
    Views s_views;

}

std::vector<std::string> largeClockLines(const std::string& time)
{
    static const char* const kDigits[10][3] = {
        { " _ ", "| |", "|_|" },
        { "   ", "  |", "  |" },
        { " _ ", " _|", "|_ " },
        { " _ ", " _|", " _|" },
        { "   ", "|_|", "  |" },
        { " _ ", "|_ ", " _|" },
        { " _ ", "|_ ", "|_|" },
        { " _ ", "  |", "  |" },
        { " _ ", "|_|", "|_|" },
        { " _ ", "|_|", " _|" },
    };
    std::vector<std::string> lines(3);
    // Each digit adds its three-column glyph row and a colon adds one column, with a space before
    // every piece but the first. "9:05" gives rows 13 columns wide (3+1+1+1+3+1+3).
    for (char c : time) {
        for (size_t row = 0; row < 3; ++row) {
            if (!lines[row].empty())
                lines[row] += ' ';
            if (c >= '0' && c <= '9')
                lines[row] += kDigits[c - '0'][row];
            else if (c == ':')
                lines[row] += row == 1 ? ":" : " ";
        }
    }
    return lines;
}

std::shared_ptr<UIWindow> makeSpringBoardWindow()
{
    CGRect bounds = UIScreen::mainScreen()->bounds();
    auto window = std::make_shared<UIWindow>(bounds);
    auto controller = std::make_shared<UIViewController>();
    auto root = controller->view();
    // The status bar takes the top 20 points. Home and lock are stacked in the same frame below
    // it, and after each update only one of them is visible.
    constexpr double kStatusBarHeight = 20;
    s_views.statusBar = std::make_shared<StatusBarView>(CGRectMake(0, 0, bounds.width(), kStatusBarHeight));
    CGRect below = CGRectMake(0, kStatusBarHeight, bounds.width(), bounds.height() - kStatusBarHeight);
    s_views.home = std::make_shared<HomeScreenView>(below);
    s_views.home->setBackgroundColor(kHomeWallpaper);
    s_views.lock = std::make_shared<LockScreenView>(below);
    s_views.lock->setBackgroundColor(kLockWallpaper);
    root->addSubview(s_views.statusBar);
    root->addSubview(s_views.home);
    // Lock is added last, so it sits above home; the update hides whichever one is not in use.
    root->addSubview(s_views.lock);
    window->setRootViewController(controller);
    window->setHidden(false);
    // The application's own status bar is hidden so that StatusBarView is the only status bar
    // drawn.
    UIApplication::sharedApplication().setStatusBarHidden(true);
    UIApplication::sharedApplication().setKeyWindow(window);
    // Runs only after s_views is filled, since the update needs the views to do anything.
    updateSpringBoardWindow(*window);
    return window;
}

void updateSpringBoardWindow(UIWindow& window)
{
    // Before makeSpringBoardWindow runs, there are no views to show or hide.
    if (!s_views.statusBar)
        return;
    bool locked = platform::springBoardScreen().locked;
    s_views.home->setHidden(locked);
    s_views.lock->setHidden(!locked);
    // The status bar takes the wallpaper colour of the view under it, so the top strip matches the
    // screen shown.
    s_views.statusBar->setBackgroundColor(locked ? kLockWallpaper : kHomeWallpaper);
    window.layoutIfNeeded();
}

}
