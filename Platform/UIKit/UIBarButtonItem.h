#pragma once

// A button of a navigation bar: an image, a title, a system item or a custom view, with an action.

#include "UIImage.h"
#include "UIView.h"

#include <functional>

enum class UIBarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };
enum class UIBarButtonSystemItem {
    Done = 0,
    Cancel = 1,
    Edit = 2,
    Save = 3,
    Add = 4,
    FlexibleSpace = 5,
    FixedSpace = 6,
    Action = 9,
    Refresh = 13,
    Trash = 16
};

class UIBarButtonItem {
public:
    using Action = std::function<void()>;

    static std::shared_ptr<UIBarButtonItem> initWithImage(std::shared_ptr<UIImage>, UIBarButtonItemStyle, Action);
    static std::shared_ptr<UIBarButtonItem> initWithBarButtonSystemItem(UIBarButtonSystemItem, Action);
    static std::shared_ptr<UIBarButtonItem> initWithCustomView(std::shared_ptr<UIView>);

    const std::shared_ptr<UIImage>& image() const { return m_image; }
    // The image shown on a phone in landscape; the image where there is none.
    void setLandscapeImagePhone(std::shared_ptr<UIImage> image) { m_landscapeImagePhone = std::move(image); }
    // The width of a fixed space.
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }
    // A flexible or fixed space: room between buttons, nothing to tap.
    bool isSpace() const
    {
        return m_systemItem == UIBarButtonSystemItem::FlexibleSpace
            || m_systemItem == UIBarButtonSystemItem::FixedSpace;
    }
    void setImage(std::shared_ptr<UIImage> image) { m_image = std::move(image); }
    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    UIBarButtonItemStyle style() const { return m_style; }
    std::optional<UIBarButtonSystemItem> systemItem() const { return m_systemItem; }
    const std::shared_ptr<UIView>& customView() const { return m_customView; }
    std::optional<UIColor> tintColor() const { return m_tintColor; }
    void setTintColor(std::optional<UIColor> color) { m_tintColor = color; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    const Action& action() const { return m_action; }
    void setAction(Action action) { m_action = std::move(action); }

    // The user taps the item: its action, or the touch-up-inside of a custom button. False when the
    // item is disabled or has nothing to do.
    bool tap();

private:
    std::shared_ptr<UIImage> m_image;
    std::shared_ptr<UIImage> m_landscapeImagePhone;
    double m_width { 0 };
    std::string m_title;
    UIBarButtonItemStyle m_style { UIBarButtonItemStyle::Plain };
    std::optional<UIBarButtonSystemItem> m_systemItem;
    std::shared_ptr<UIView> m_customView;
    std::optional<UIColor> m_tintColor;
    bool m_enabled { true };
    Action m_action;
};
