#pragma once

// The app's window. Its root controller's view fills it; making it key and visible registers it as
// the application's key window, shows the root controller and puts the screen's commands in place.

#include "UIView.h"
#include "UIWindowScene.h"

class UIViewController;

class UIWindow : public UIView {
public:
    explicit UIWindow(CGRect frame = CGRectZero);

    const std::shared_ptr<UIViewController>& rootViewController() const { return m_rootViewController; }
    void setRootViewController(std::shared_ptr<UIViewController>);
    void makeKeyAndVisible();
    // The scene the window belongs to: the program's one scene from 13.0, none before.
    std::shared_ptr<UIWindowScene> windowScene() const { return UIWindowScene::currentScene(); }

    // The controller that a tap reaches first: the topmost presented one, else the root.
    std::shared_ptr<UIViewController> topmostViewController() const;

    void layoutSubviews() override;

private:
    // The screen's size is one of the device's settings: when they change, the windows follow it.
    static void followScreenSizeChanges();
    // Takes the screen's size when it changed (the device's settings changed) and the window covered
    // the screen: the root controller hears of the new size first (viewWillTransitionToSize), then
    // the window takes it and lays out.
    void followScreenSize();

    std::shared_ptr<UIViewController> m_rootViewController;
    CGSize m_screenSize;
};
