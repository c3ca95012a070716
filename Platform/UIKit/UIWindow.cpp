/*
 * Keeps a window's root view filling the window, runs the root controller's appearance steps when
 * the window is shown or its root swapped, and follows screen-size changes announced through the
 * Darwin notify center. makeKeyAndVisible registers the key window and the observer before
 * showing; followScreenSize tells the root controller of a new size before resizing and laying
 * out.
 */
#include "UIWindow.h"

#include "UIApplication.h"
#include "UIScreen.h"
#include "UIViewController.h"

#include <Darwin/NotifyCenter.h>
#include <SimulatedDevice/DeviceSettings.h>

void UIWindow::followScreenSizeChanges()
{
    // The static's address is the observer's identity: removing before adding leaves one
    // registration however often windows are shown.
    static int s_observer;
    auto callback = [](CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef) {
        // This may run before the observer that marks the settings as changed.
        platform::DeviceSettings::changed();
        // Every window of the application follows, not only the key one.
        for (auto& window : UIApplication::sharedApplication().windows())
            window->followScreenSize();
    };
    auto center = CFNotificationCenterGetDarwinNotifyCenter();
    CFNotificationCenterRemoveObserver(center, &s_observer, platform::DeviceSettings::changedNotification, nullptr);
    CFNotificationCenterAddObserver(center, &s_observer, callback, platform::DeviceSettings::changedNotification,
        nullptr, CFNotificationSuspensionBehaviorCoalesce);
}

UIWindow::UIWindow(CGRect frame)
    : UIView(frame)
    , m_screenSize(UIScreen::mainScreen()->bounds().size)
{
    // Windows start hidden, so a root set before showing gets its appearance calls from
    // makeKeyAndVisible.
    setHidden(true);
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller)
{
    if (controller == m_rootViewController)
        return;
    // The local keeps the old root alive through its disappearance calls.
    auto previous = m_rootViewController;
    if (previous && previous->isViewLoaded())
        previous->view()->removeFromSuperview();
    m_rootViewController = std::move(controller);
    bool visible = !isHidden();
    if (m_rootViewController) {
        auto view = m_rootViewController->view();
        view->setFrame(bounds());
        addSubview(view);
    }
    // Both begins run, then layout, then both ends, so the new root's view is sized before
    // viewDidAppear.
    if (visible) {
        if (previous)
            previous->beginAppearanceTransition(false, false);
        if (m_rootViewController)
            m_rootViewController->beginAppearanceTransition(true, false);
        layoutIfNeeded();
        if (previous)
            previous->endAppearanceTransition();
        if (m_rootViewController)
            m_rootViewController->endAppearanceTransition();
    }
}

void UIWindow::makeKeyAndVisible()
{
    UIApplication::sharedApplication().setKeyWindow(std::static_pointer_cast<UIWindow>(shared_from_this()));
    followScreenSizeChanges();
    // Registration repeats on every call; the appearance steps run only on the first show.
    if (!isHidden())
        return;
    setHidden(false);
    if (m_rootViewController)
        m_rootViewController->beginAppearanceTransition(true, false);
    layoutIfNeeded();
    if (m_rootViewController)
        m_rootViewController->endAppearanceTransition();
}

std::shared_ptr<UIViewController> UIWindow::topmostViewController() const
{
    auto controller = m_rootViewController;
    while (controller && controller->presentedViewController())
        controller = controller->presentedViewController();
    return controller;
}

void UIWindow::followScreenSize()
{
    CGRect screen = UIScreen::mainScreen()->bounds();
    // Example: a 390x844 window on a 390x844 screen that turns 844x390 is covered, so the root
    // hears 844x390 and the frame follows; a 300x300 window only records the size.
    if (screen.size == m_screenSize)
        return;
    // A window that did not cover the screen keeps the frame it was given.
    bool coveredScreen = frame().size == m_screenSize;
    // Recorded before the early return so later changes compare with the current screen.
    m_screenSize = screen.size;
    if (!coveredScreen)
        return;
    if (m_rootViewController)
        m_rootViewController->viewWillTransitionToSize(
            screen.size, std::make_shared<UIViewControllerTransitionCoordinator>());
    setFrame(screen);
    setNeedsLayout();
    layoutIfNeeded();
}

void UIWindow::layoutSubviews()
{
    // Runs on each layout pass to keep the root view filling the window after a resize; an
    // unloaded view is not loaded here.
    if (m_rootViewController && m_rootViewController->isViewLoaded())
        m_rootViewController->view()->setFrame(bounds());
}
