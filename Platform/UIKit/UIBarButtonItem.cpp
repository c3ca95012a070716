/*
 * Builds bar button items from an image, a system item or a custom view, and carries out a tap. A
 * tap runs the item's action. An item without an action passes the tap to its custom view when
 * that is a button.
 */
#include "UIBarButtonItem.h"

#include "UIButton.h"

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::initWithImage(
    std::shared_ptr<UIImage> image, UIBarButtonItemStyle style, Action action)
{
    auto item = std::make_shared<UIBarButtonItem>();
    item->m_image = std::move(image);
    item->m_style = style;
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::initWithBarButtonSystemItem(
    UIBarButtonSystemItem systemItem, Action action)
{
    auto item = std::make_shared<UIBarButtonItem>();
    item->m_systemItem = systemItem;
    // Only the Done system item gets the Done style; every other system item is Plain.
    item->m_style
        = systemItem == UIBarButtonSystemItem::Done ? UIBarButtonItemStyle::Done : UIBarButtonItemStyle::Plain;
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::initWithCustomView(std::shared_ptr<UIView> view)
{
    auto item = std::make_shared<UIBarButtonItem>();
    item->m_customView = std::move(view);
    return item;
}

bool UIBarButtonItem::tap()
{
    // A disabled item ignores taps, even one with a custom button.
    if (!m_enabled)
        return false;
    if (m_action) {
        // A copy is called, so the action stays alive even if it replaces itself through
        // setAction.
        auto action = m_action;
        action();
        return true;
    }
    // A custom view that is not a button, or a title, image or space item without an action,
    // leaves the tap unhandled and gives false.
    if (auto button = std::dynamic_pointer_cast<UIButton>(m_customView)) {
        button->tap();
        return true;
    }
    return false;
}
