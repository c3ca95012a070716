#pragma once

// The commands that drive the screen from a host's input: swipe, tap, pull, press, bar, alert, snapshot
// (and memorywarning, textsize). The key window puts them in place when it becomes visible; in a
// terminal the screen is drawn again after every command.

#include <memory>

class UIView;

namespace platform {

void installScreenCommands();

// The first view of type T in the view tree that is on screen (depth first, in subview order).
template <typename T> std::shared_ptr<T> firstVisibleView(const std::shared_ptr<UIView>& root);

std::shared_ptr<UIView> firstVisibleViewMatching(const std::shared_ptr<UIView>& root, bool (*matches)(const UIView&));

}

#include "UIView.h"

template <typename T> std::shared_ptr<T> platform::firstVisibleView(const std::shared_ptr<UIView>& root)
{
    auto found
        = firstVisibleViewMatching(root, [](const UIView& view) { return dynamic_cast<const T*>(&view) != nullptr; });
    return std::static_pointer_cast<T>(found);
}
