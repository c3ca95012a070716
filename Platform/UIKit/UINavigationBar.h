#pragma once

// The bar at the top of a navigation controller: its colours, title attributes, translucency and
// the items of the controllers on the stack (the top one shows).

#include "NSAttributedString.h"
#include "UINavigationItem.h"
#include "UIView.h"

enum class UIBarStyle { Default = 0, Black = 1 };

class UINavigationBar : public UIView {
public:
    using UIView::UIView;

    std::optional<UIColor> barTintColor() const { return m_barTintColor; }
    void setBarTintColor(std::optional<UIColor> color) { m_barTintColor = color; }
    // Replaces all title attributes at once, as the platform's dictionary does.
    const NSTextAttributes& titleTextAttributes() const { return m_titleTextAttributes; }
    void setTitleTextAttributes(NSTextAttributes attributes) { m_titleTextAttributes = std::move(attributes); }
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent) { m_translucent = translucent; }

    const std::vector<std::shared_ptr<UINavigationItem>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<UINavigationItem>> items) { m_items = std::move(items); }
    std::shared_ptr<UINavigationItem> topItem() const { return m_items.empty() ? nullptr : m_items.back(); }

private:
    std::optional<UIColor> m_barTintColor;
    NSTextAttributes m_titleTextAttributes;
    bool m_translucent { true };
    std::vector<std::shared_ptr<UINavigationItem>> m_items;
};
