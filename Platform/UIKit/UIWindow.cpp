#include "UIWindow.h"

#include "ScreenCommands.h"
#include "UIApplication.h"
#include "UIViewController.h"

UIWindow::UIWindow(CGRect frame)
    : UIView(frame)
{
    setHidden(true);
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller)
{
    if (controller == m_rootViewController)
        return;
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
    platform::installScreenCommands();
    if (!isHidden())
        return;
    setHidden(false);
    if (m_rootViewController)
        m_rootViewController->beginAppearanceTransition(true, false);
    layoutIfNeeded();
    if (m_rootViewController)
        m_rootViewController->endAppearanceTransition();
}

bool UIWindow::isKeyWindow() const { return UIApplication::sharedApplication().keyWindow().get() == this; }

std::shared_ptr<UIViewController> UIWindow::topmostViewController() const
{
    auto controller = m_rootViewController;
    while (controller && controller->presentedViewController())
        controller = controller->presentedViewController();
    return controller;
}

void UIWindow::layoutSubviews()
{
    if (m_rootViewController && m_rootViewController->isViewLoaded())
        m_rootViewController->view()->setFrame(bounds());
}
