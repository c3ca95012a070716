#pragma once

// A stack of controllers under a navigation bar; the top one shows. The bar shows the navigation
// items of the stack.

#include "UINavigationBar.h"
#include "UIToolbar.h"
#include "UIViewController.h"

class UINavigationController : public UIViewController {
public:
    explicit UINavigationController(std::shared_ptr<UIViewController> rootViewController = nullptr);

    const std::shared_ptr<UINavigationBar>& navigationBar() const { return m_navigationBar; }

    // The toolbar along the bottom, hidden until a controller shows it; it holds the top controller's
    // toolbar items.
    const std::shared_ptr<UIToolbar>& toolbar() const { return m_toolbar; }
    bool isToolbarHidden() const { return m_toolbar->isHidden(); }
    void setToolbarHidden(bool hidden, bool animated = false);
    // Shows the top controller's toolbar items (a controller calls it when it changes them).
    void updateToolbarItems();

    std::vector<std::shared_ptr<UIViewController>> viewControllers() const { return childViewControllers(); }
    void setViewControllers(const std::vector<std::shared_ptr<UIViewController>>&, bool animated = false);
    std::shared_ptr<UIViewController> topViewController() const;
    void pushViewController(const std::shared_ptr<UIViewController>&, bool animated);
    std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);

    void loadView() override;
    void viewWillLayoutSubviews() override;
    std::vector<std::shared_ptr<UIViewController>> appearanceChildren() const override;

private:
    // Height of the status bar above the bar: 44 on phones with a notch (long side 812 or more), else 20.
    static double statusBarHeight();
    void showTop(const std::shared_ptr<UIViewController>& previousTop, bool animated);
    void updateBarItems();

    std::shared_ptr<UINavigationBar> m_navigationBar;
    std::shared_ptr<UIToolbar> m_toolbar;
};
