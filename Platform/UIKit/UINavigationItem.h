/*
 * Holds one controller's title and its left and right bar button lists. The single-item accessors
 * read the first entry of a list. Setting a single item replaces the whole list with that item, or
 * empties it when the item is null.
 */
#pragma once

// What a navigation bar shows for one controller: its title and its bar button items.

#include "UIBarButtonItem.h"

#include <memory>
#include <string>
#include <vector>

class UINavigationItem {
public:
    explicit UINavigationItem(std::string title = {})
        : m_title(std::move(title))
    {
    }

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::shared_ptr<UIView>& titleView() const { return m_titleView; }

    std::shared_ptr<UIBarButtonItem> leftBarButtonItem() const { return m_left.empty() ? nullptr : m_left.front(); }
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item)
    {
        // Any extra left items are dropped, so leftBarButtonItems then holds at most this one.
        m_left = item ? decltype(m_left) { item } : decltype(m_left) {};
    }
    const std::vector<std::shared_ptr<UIBarButtonItem>>& leftBarButtonItems() const { return m_left; }
    std::shared_ptr<UIBarButtonItem> rightBarButtonItem() const { return m_right.empty() ? nullptr : m_right.front(); }
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item)
    {
        // The right side follows the same rule: the item alone, or no items for null.
        m_right = item ? decltype(m_right) { item } : decltype(m_right) {};
    }
    const std::vector<std::shared_ptr<UIBarButtonItem>>& rightBarButtonItems() const { return m_right; }
    const std::shared_ptr<UIBarButtonItem>& backBarButtonItem() const { return m_back; }

private:
    std::string m_title;
    std::shared_ptr<UIView> m_titleView;
    std::vector<std::shared_ptr<UIBarButtonItem>> m_left;
    std::vector<std::shared_ptr<UIBarButtonItem>> m_right;
    std::shared_ptr<UIBarButtonItem> m_back;
};
