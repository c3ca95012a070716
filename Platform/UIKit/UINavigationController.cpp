/*
 * Keeps the navigation stack as the controller's child list, with the last child as the top. Every
 * stack change goes through showTop. It rebuilds the bar's and the toolbar's items, swaps the
 * shown child view once the view is loaded, and runs the appearance transitions. loadView stacks
 * the bar, the top view and the toolbar in that order. viewWillLayoutSubviews places them below a
 * status bar whose height comes from the main screen and the device idiom.
 */
#include "UINavigationController.h"

#include "UIDevice.h"
#include "UINavigationItem.h"
#include "UIScreen.h"

#include <algorithm>

UINavigationController::UINavigationController(std::shared_ptr<UIViewController> rootViewController)
    : m_navigationBar(std::make_shared<UINavigationBar>())
    , m_toolbar(std::make_shared<UIToolbar>())
{
    // The toolbar starts hidden until a controller shows it. updateBarItems fills the bar even
    // when there is no root controller.
    m_toolbar->setHidden(true);
    if (rootViewController)
        addChildViewController(rootViewController);
    updateBarItems();
}

double UINavigationController::statusBarHeight()
{
    auto bounds = UIScreen::mainScreen()->bounds();
    double longSide = std::max(bounds.width(), bounds.height());
    // An unknown idiom counts as a phone. A phone with a long side of 844 gets 44, one of 736 gets
    // 20, and other idioms always get 20.
    bool phone = UIDevice::currentDevice()->userInterfaceIdiom().value_or(UIUserInterfaceIdiom::Phone)
        == UIUserInterfaceIdiom::Phone;
    return phone && longSide >= 812 ? 44 : 20;
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const
{
    auto& children = childViewControllers();
    return children.empty() ? nullptr : children.back();
}

void UINavigationController::setToolbarHidden(bool hidden, bool)
{
    m_toolbar->setHidden(hidden);
    // Before the view exists there is nothing to lay out; viewWillLayoutSubviews places the
    // toolbar once the view is loaded.
    if (isViewLoaded())
        view()->setNeedsLayout();
}

void UINavigationController::updateToolbarItems()
{
    auto top = topViewController();
    m_toolbar->setItems(top ? top->toolbarItems() : std::vector<std::shared_ptr<UIBarButtonItem>> {});
}

void UINavigationController::updateBarItems()
{
    std::vector<std::shared_ptr<UINavigationItem>> items;
    for (auto& controller : childViewControllers())
        items.push_back(controller->navigationItem());
    m_navigationBar->setItems(std::move(items));
    updateToolbarItems();
}

void UINavigationController::showTop(const std::shared_ptr<UIViewController>& previousTop, bool animated)
{
    updateBarItems();
    auto top = topViewController();
    if (isViewLoaded()) {
        // The old top view leaves only when it is no longer the top, because setViewControllers
        // can keep the same top.
        if (previousTop && previousTop != top && previousTop->isViewLoaded())
            previousTop->view()->removeFromSuperview();
        if (top)
            view()->addSubview(top->view());
        // The toolbar stays over the controller's view.
        view()->bringSubviewToFront(m_toolbar);
        // Adding the top's view put it above the toolbar, so the toolbar is raised again before
        // layout.
        view()->setNeedsLayout();
    }
    transitionChildAppearance(previousTop, top, animated);
}

void UINavigationController::setViewControllers(
    const std::vector<std::shared_ptr<UIViewController>>& controllers, bool animated)
{
    auto previousTop = topViewController();
    // Children missing from the new list leave first; the given order then becomes the stack,
    // bottom to top.
    for (auto child : childViewControllers()) {
        if (std::find(controllers.begin(), controllers.end(), child) == controllers.end())
            child->removeFromParentViewController();
    }
    for (auto& controller : controllers)
        addChildViewController(controller);
    showTop(previousTop, animated);
}

void UINavigationController::pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated)
{
    // A null controller is ignored and leaves the stack as it was.
    if (!controller)
        return;
    auto previousTop = topViewController();
    addChildViewController(controller);
    showTop(previousTop, animated);
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated)
{
    // The root is never popped; with one controller or none this returns null.
    if (childViewControllers().size() < 2)
        return nullptr;
    auto popped = topViewController();
    popped->removeFromParentViewController();
    // The popped controller is passed as the previous top so that its view is removed from the
    // container.
    showTop(popped, animated);
    return popped;
}

void UINavigationController::loadView()
{
    auto container = std::make_shared<UIView>(UIScreen::mainScreen()->bounds());
    setView(container);
    container->addSubview(m_navigationBar);
    if (auto top = topViewController())
        container->addSubview(top->view());
    // Added last, so the toolbar lies over the top controller's view.
    container->addSubview(m_toolbar);
}

void UINavigationController::viewWillLayoutSubviews()
{
    auto bounds = view()->bounds();
    double barBottom = 0;
    if (!m_navigationBar->isHidden()) {
        // On a 390 × 844 phone the bar spans y 44 to 88. The top view then fills 88 to 844, and
        // the toolbar sits at y 800. A hidden bar lets the top view start at 0.
        m_navigationBar->setFrame(CGRectMake(0, statusBarHeight(), bounds.width(), 44));
        barBottom = m_navigationBar->frame().maxY();
    }
    // The controller's view reaches under the toolbar, which lies along the bottom.
    if (auto top = topViewController())
        top->view()->setFrame(CGRectMake(0, barBottom, bounds.width(), std::max(0.0, bounds.height() - barBottom)));
    m_toolbar->setFrame(CGRectMake(0, std::max(0.0, bounds.height() - 44), bounds.width(), 44));
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::appearanceChildren() const
{
    // Only the top controller receives appearance callbacks.
    if (auto top = topViewController())
        return { top };
    return {};
}
