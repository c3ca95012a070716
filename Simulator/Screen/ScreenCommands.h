#pragma once

// The commands that drive the screen from a host's input: swipe, tap, pull, press, bar, alert, snapshot
// (and memorywarning, textsize). A program that shows its screen (the app) puts them in place at its
// start; in a terminal the screen is drawn again after every command.

#include <UIKit/NSIndexPath.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UITableView;
class UIView;
class UIViewController;

namespace platform {

// Once per process; a later call does nothing.
void installScreenCommands();

// The first view of type T in the view tree that is on screen (depth first, in subview order).
template <typename T> std::shared_ptr<T> firstVisibleView(const std::shared_ptr<UIView>& root);

std::shared_ptr<UIView> firstVisibleViewMatching(const std::shared_ptr<UIView>& root, bool (*matches)(const UIView&));

// The rows of `table` as the screen numbers them, row N at N - 1: as the last drawing showed them,
// else the rows in view from the top. Every command that takes a row's number counts by these.
std::vector<NSIndexPath> rowsAsNumbered(const UITableView& table);

// What is presented over the key window's page (an alert, a full-screen advertisement, a dialog, a
// sheet): the topmost presented controller, or null when the page is uncovered.
std::shared_ptr<UIViewController> controllerOverPage();
// A kit whose presented screen has commands of its own says how to close it ("close it with \"advert
// close\""); nullopt for a screen that is not its own.
using CoverHint = std::function<std::optional<std::string>(const UIViewController&)>;
void addCoverHint(CoverHint);
// For commands that act on the page beneath (the side menu): when something covers the page, fails
// `command` with what covers it and how to close it, and gives true.
bool blockedByCover(const std::string& command);

}

#include <UIKit/UIView.h>

template <typename T> std::shared_ptr<T> platform::firstVisibleView(const std::shared_ptr<UIView>& root)
{
    auto found
        = firstVisibleViewMatching(root, [](const UIView& view) { return dynamic_cast<const T*>(&view) != nullptr; });
    return std::static_pointer_cast<T>(found);
}
