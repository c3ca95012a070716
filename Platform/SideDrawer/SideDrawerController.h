#pragma once

// A side-drawer container: a centre controller that fills the screen and a left controller that
// slides in over its left edge when asked. The left side is as wide as the left controller's
// preferred content width (280 points when it names none). Any controller inside the drawer finds
// it with drawerContaining(). The drawer also adds the host commands "menu", "close" and "choose".

#include <UIKit/UIViewController.h>

class SideDrawerController : public UIViewController {
public:
    SideDrawerController(
        std::shared_ptr<UIViewController> centerViewController, std::shared_ptr<UIViewController> leftViewController);

    const std::shared_ptr<UIViewController>& centerViewController() const { return m_center; }
    // Replaces the centre; the old one disappears and is released by the drawer.
    void setCenterViewController(std::shared_ptr<UIViewController>);
    const std::shared_ptr<UIViewController>& leftViewController() const { return m_left; }

    // Opens the left side; an open side stays open.
    void openLeftSide(bool animated);
    void close(bool animated);
    bool isLeftOpen() const { return m_leftOpen; }

    // The drawer among the controller's ancestors (or the controller itself); null when none holds it.
    static std::shared_ptr<SideDrawerController> drawerContaining(const UIViewController&);

    static constexpr double kAnimationDuration = 0.35;
    static constexpr double kDefaultLeftWidth = 280;

    void loadView() override;
    void viewWillLayoutSubviews() override;
    std::vector<std::shared_ptr<UIViewController>> appearanceChildren() const override;

private:
    double leftWidth();

    std::shared_ptr<UIViewController> m_center;
    std::shared_ptr<UIViewController> m_left;
    std::shared_ptr<UIView> m_leftPanel;
    std::shared_ptr<UIView> m_centerPanel;
    bool m_leftOpen { false };
};
