/*
 * Holds the battery pages as navigation controllers keyed by page number and serves them to a
 * horizontal, scrolling page view controller whose data source it is. viewDidLoad builds the pages
 * and records the lowest and highest numbers, which bound swiping. It then opens the page stored
 * under LastViewKey, or the runtime page. goToPage jumps to a page by number, sliding in the
 * direction of the move. The page controller's inner scroll view is remembered so swiping can be
 * switched off.
 */
#include "BatteryPageViewController.h"

#include "ShellPageHost.h"

#include <Base/SharedInstance.h>
#include <Foundation/NSUserDefaults.h>
#include <Screens/BatteryPageBaseViewController.h>
#include <Screens/ChartViewController.h>
#include <Screens/ExternalBatteriesViewController.h>
#include <Screens/HistoryViewController.h>
#include <Screens/RawDataViewController.h>
#include <Screens/RuntimeViewController.h>
#include <Screens/UINavigationControllerIndex.h>
#include <Screens/WearLevelViewController.h>
#include <UIKit/UIView.h>

namespace {

platform::SharedInstance<BatteryPageViewController> s_sharedBatteryPageViewController;

}

std::shared_ptr<BatteryPageViewController> BatteryPageViewController::create()
{
    return s_sharedBatteryPageViewController.registered(std::make_shared<BatteryPageViewController>());
}

std::shared_ptr<BatteryPageViewController> BatteryPageViewController::sharedInstance()
{
    // Creates and registers a container only when none is registered yet.
    return s_sharedBatteryPageViewController.get(&create);
}

void BatteryPageViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();

    m_pageController = std::make_shared<UIPageViewController>(
        UIPageViewControllerTransitionStyle::Scroll, UIPageViewControllerNavigationOrientation::Horizontal);
    // The page controller asks this container for the neighbours of the page shown.
    m_pageController->setDataSource(std::static_pointer_cast<BatteryPageViewController>(shared_from_this()));
    m_pageController->view()->setFrame(view()->bounds());

    initViewControllers();

    // A stored number that names no page falls back to the runtime page.
    long lastView = static_cast<long>(NSUserDefaults::standardUserDefaults()->integerForKey(LastViewKey));
    auto start = viewControllerAtIndex(lastView);
    if (!start)
        start = viewControllerAtIndex(BatteryPageRuntime);
    m_pageController->setViewControllers({ start }, UIPageViewControllerNavigationDirection::Forward, false);

    // Child containment order: add the child, add its view, then tell it the move is complete.
    addChildViewController(m_pageController);
    view()->addSubview(m_pageController->view());
    m_pageController->didMoveToParentViewController(this);

    // Keeps the page controller's own scroll view; if there are several, the last one found is
    // kept, and with none the field stays empty.
    for (auto& subview : m_pageController->view()->subviews()) {
        if (auto scrollView = std::dynamic_pointer_cast<UIScrollView>(subview))
            m_scrollView = scrollView;
    }
}

// The pages are kept: they are made once and live as long as the process.
void BatteryPageViewController::didReceiveMemoryWarning() { UIViewController::didReceiveMemoryWarning(); }

void BatteryPageViewController::initViewControllers()
{
    m_navControllerDict.clear();
    // Each page gets a navigation controller of its own, stored under its page number; a repeated
    // number replaces the earlier entry.
    auto store = [this](long page, std::shared_ptr<UIViewController> root) {
        m_navControllerDict[page] = std::make_shared<UINavigationController>(std::move(root));
    };
    // The pages reach the menu, the advertising and this container through the host.
    auto host = std::make_shared<ShellPageHost>();
    // All pages share one host.
    store(BatteryPageWearLevel, std::make_shared<WearLevelViewController>(host));
    store(BatteryPageRuntime, std::make_shared<RuntimeViewController>(host));
    store(BatteryPageRawData, std::make_shared<RawDataViewController>(host));
    store(BatteryPageHistory, std::make_shared<HistoryViewController>(host));
    store(BatteryPageChart, std::make_shared<ChartViewController>(host));
    store(BatteryPageExternalBatteries, std::make_shared<ExternalBatteriesViewController>(host));

    // -1 marks no pages; the first entry seeds both bounds and the rest widen them.
    m_minIndex = -1;
    m_maxIndex = -1;
    for (auto& [page, navigationController] : m_navControllerDict) {
        navigationController->navigationBar()->setTranslucent(false);
        if (m_minIndex == -1 && m_maxIndex == -1) {
            m_minIndex = page;
            m_maxIndex = page;
        }
        if (m_minIndex > page)
            m_minIndex = page;
        if (m_maxIndex < page)
            m_maxIndex = page;
    }
}

std::shared_ptr<UIViewController> BatteryPageViewController::viewControllerBeforeViewController(
    UIPageViewController&, const std::shared_ptr<UIViewController>& shown)
{
    auto navigationController = std::dynamic_pointer_cast<UINavigationController>(shown);
    if (!navigationController)
        return nullptr;
    long index = static_cast<long>(controllerIndex(*navigationController));
    // The lowest page has nothing before it; otherwise index 3 asks for 2, and a missing number
    // gives no page.
    if (index == m_minIndex)
        return nullptr;
    return viewControllerAtIndex(index - 1);
}

std::shared_ptr<UIViewController> BatteryPageViewController::viewControllerAfterViewController(
    UIPageViewController&, const std::shared_ptr<UIViewController>& shown)
{
    auto navigationController = std::dynamic_pointer_cast<UINavigationController>(shown);
    if (!navigationController)
        return nullptr;
    long index = static_cast<long>(controllerIndex(*navigationController));
    // Example: with pages up to 6, page 6 has nothing after it, and page 5 leads to 6.
    if (index + 1 > m_maxIndex)
        return nullptr;
    return viewControllerAtIndex(index + 1);
}

std::shared_ptr<UINavigationController> BatteryPageViewController::viewControllerAtIndex(long index) const
{
    auto it = m_navControllerDict.find(index);
    return it == m_navControllerDict.end() ? nullptr : it->second;
}

void BatteryPageViewController::goToPage(long page, bool animated)
{
    // Before viewDidLoad, or with nothing shown, there is nothing to move.
    if (!m_pageController || m_pageController->viewControllers().empty())
        return;
    auto current = std::dynamic_pointer_cast<UINavigationController>(m_pageController->viewControllers().front());
    auto target = viewControllerAtIndex(page);
    // An unknown page, or the one already shown, changes nothing.
    if (!target || target == current)
        return;
    long currentIndex = current ? static_cast<long>(controllerIndex(*current)) : 0;
    // Example: from page 4, page 2 slides in reverse and page 5 forward; a shown controller that
    // is not a navigation controller counts as index 0.
    auto direction = currentIndex > page ? UIPageViewControllerNavigationDirection::Reverse
                                         : UIPageViewControllerNavigationDirection::Forward;
    m_pageController->setViewControllers({ target }, direction, animated);
}
