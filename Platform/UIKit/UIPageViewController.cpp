/*
 * Keeps the shown pages in m_viewControllers and puts their views into a paging scroll view inside
 * a screen-sized container. setViewControllers replaces the front page's view and moves the
 * child-controller links and appearance calls from the old front page to the new one. swipe asks
 * the data source for the neighbouring page, turns to it through setViewControllers and then tells
 * the delegate.
 */
#include "UIPageViewController.h"

#include "UIScreen.h"

#include <Base/ProcessState.h>

// A swipe turns the pages forward or back (swipe()), whichever orientation a phone would swipe them in.
UIPageViewController::UIPageViewController(
    UIPageViewControllerTransitionStyle, UIPageViewControllerNavigationOrientation, platform::Value options)
    : m_options(std::move(options))
{
}

// Pages set before the view loads are added here; every page in the list is added, not only the
// front one.
void UIPageViewController::loadView()
{
    auto container = std::make_shared<UIView>(UIScreen::mainScreen()->bounds());
    m_scrollView = std::make_shared<UIScrollView>(container->bounds());
    m_scrollView->setPagingEnabled(true);
    container->addSubview(m_scrollView);
    setView(container);
    for (auto& controller : m_viewControllers)
        m_scrollView->addSubview(controller->view());
}

// Loads the view first, so m_scrollView is never null when read through here.
std::shared_ptr<UIScrollView> UIPageViewController::scrollView()
{
    loadViewIfNeeded();
    return m_scrollView;
}

// Every page gets the full bounds, so the pages all lie on top of one another at the same frame.
void UIPageViewController::viewWillLayoutSubviews()
{
    auto bounds = view()->bounds();
    m_scrollView->setFrame(bounds);
    for (auto& controller : m_viewControllers)
        controller->view()->setFrame(bounds);
}

// An empty list is ignored and the completion is not called. The same front page swaps nothing but
// still calls the completion with true. shared_from_this requires the controller to be owned by a
// shared_ptr.
void UIPageViewController::setViewControllers(const std::vector<std::shared_ptr<UIViewController>>& controllers,
    UIPageViewControllerNavigationDirection direction, bool animated, std::function<void(bool)> completion)
{
    if (controllers.empty())
        return;
    auto keepAlive = shared_from_this();
    auto previous = m_viewControllers;
    std::shared_ptr<UIViewController> from = previous.empty() ? nullptr : previous.front();
    auto to = controllers.front();
    if (from != to) {
        addChildViewController(to);
        m_viewControllers = controllers;
        if (isViewLoaded()) {
            if (from && from->isViewLoaded())
                from->view()->removeFromSuperview();
            m_scrollView->addSubview(to->view());
            to->view()->setFrame(view()->bounds());
            view()->setNeedsLayout();
        }
        // Runs after the new child is added and before the old one is removed, so both are
        // children while the appearance calls run.
        transitionChildAppearance(from, to, animated);
        if (from)
            from->removeFromParentViewController();
        if (platform::keepingRecordsForTests())
            m_transitions.push_back({ direction, animated });
    }
    if (completion)
        completion(true);
}

// False when there is no data source, no page is shown, scrolling is off, or the neighbour is null
// or is the shown page itself.
bool UIPageViewController::swipe(UIPageViewControllerNavigationDirection direction)
{
    auto dataSource = this->dataSource();
    if (!dataSource || m_viewControllers.empty() || !scrollView()->isScrollEnabled())
        return false;
    auto shown = m_viewControllers.front();
    auto next = direction == UIPageViewControllerNavigationDirection::Forward
        ? dataSource->viewControllerAfterViewController(*this, shown)
        : dataSource->viewControllerBeforeViewController(*this, shown);
    if (!next || next == shown)
        return false;
    setViewControllers({ next }, direction, true);
    if (auto delegate = this->delegate())
        delegate->didFinishAnimating(*this, true, { shown }, true);
    return true;
}
