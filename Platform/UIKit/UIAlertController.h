#pragma once

// An alert or action sheet with a title, a message and actions. Choosing an action dismisses the
// alert and then runs the action's handler, as on the platform.

#include "UIAlertAction.h"
#include "UIViewController.h"

#include <optional>

enum class UIAlertControllerStyle { ActionSheet = 0, Alert = 1 };

class UIAlertController : public UIViewController {
public:
    static std::shared_ptr<UIAlertController> alertControllerWithTitle(
        std::optional<std::string> title, std::optional<std::string> message, UIAlertControllerStyle style);

    const std::optional<std::string>& alertTitle() const { return m_title; }
    const std::optional<std::string>& message() const { return m_message; }
    UIAlertControllerStyle preferredStyle() const { return m_style; }
    void addAction(std::shared_ptr<UIAlertAction> action)
    {
        if (action)
            m_actions.push_back(std::move(action));
    }
    const std::vector<std::shared_ptr<UIAlertAction>>& actions() const { return m_actions; }

    // Where the alert points from when it shows as a popover (on a tablet).
    void setPopoverSourceView(const std::shared_ptr<UIView>& view) { m_popoverSourceView = view; }

    // The user chooses the action at an index; false when there is none there or it is disabled.
    bool chooseActionAtIndex(size_t index);

private:
    std::optional<std::string> m_title;
    std::optional<std::string> m_message;
    UIAlertControllerStyle m_style { UIAlertControllerStyle::Alert };
    std::vector<std::shared_ptr<UIAlertAction>> m_actions;
    std::weak_ptr<UIView> m_popoverSourceView;
};
