#pragma once

// The bar of buttons at the bottom of a navigation controller: the items of the controller on top.
// A snapshot shows it as one line of its buttons, a disabled one in parentheses instead of brackets
// and spaces as room between them.

#include "UIBarButtonItem.h"
#include "UIView.h"

#include <vector>

class UIToolbar : public UIView {
public:
    using UIView::UIView;

    const std::vector<std::shared_ptr<UIBarButtonItem>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items) { m_items = std::move(items); }
    // The buttons a person can tap, left to right (the spaces left out).
    std::vector<std::shared_ptr<UIBarButtonItem>> buttons() const;

    std::string snapshotText() const override;

private:
    std::vector<std::shared_ptr<UIBarButtonItem>> m_items;
};
