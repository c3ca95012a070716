/*
 * Lists a toolbar's tappable items and renders them as one snapshot line, numbering the buttons
 * from 1 in the order that buttons() returns them.
 */
#include "UIToolbar.h"

#include <filesystem>

std::vector<std::shared_ptr<UIBarButtonItem>> UIToolbar::buttons() const
{
    std::vector<std::shared_ptr<UIBarButtonItem>> buttons;
    for (auto& item : m_items) {
        if (item && !item->isSpace())
            buttons.push_back(item);
    }
    return buttons;
}

std::string UIToolbar::snapshotText() const
{
    std::string line;
    size_t number = 0;
    for (auto& item : buttons()) {
        std::string name;
        // The name is the first that applies: fixed words for the refresh and action system items,
        // then the title, then the image's file name without directory or extension, else one
        // space.
        if (item->systemItem() == UIBarButtonSystemItem::Refresh)
            name = "refresh";
        else if (item->systemItem() == UIBarButtonSystemItem::Action)
            name = "share";
        else if (!item->title().empty())
            name = item->title();
        else if (item->image())
            name = std::filesystem::path(item->image()->name()).stem().string();
        else
            name = " ";
        std::string label = std::to_string(++number) + " " + name;
        // Buttons are joined by single spaces, enabled ones in brackets and disabled ones in
        // parentheses. For example, an enabled "Back" followed by a disabled refresh gives "[1
        // Back] (2 refresh)".
        line += (line.empty() ? "" : " ") + (item->isEnabled() ? "[" + label + "]" : "(" + label + ")");
    }
    return line;
}
