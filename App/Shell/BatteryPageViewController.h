#pragma once

// The page container: the six battery pages, each in a navigation controller of its own, shown one
// at a time by a page view controller and paged by swiping in the order of their page numbers. It
// reopens the page shown last ("lastView") and moves to a page by number for the side menu and the
// wear-level page. One shared container; creating one makes it the shared one.

#include <UIKit/UINavigationController.h>
#include <UIKit/UIPageViewController.h>

#include <map>

class BatteryPageViewController : public UIViewController,
                                  public UIPageViewControllerDataSource,
                                  public UIPageViewControllerDelegate {
public:
    // Creates a container and registers it as the shared one.
    static std::shared_ptr<BatteryPageViewController> create();
    // The shared container, created once when none is registered.
    static std::shared_ptr<BatteryPageViewController> sharedInstance();

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;
    void initViewControllers();
    std::shared_ptr<UIViewController> viewControllerBeforeViewController(
        UIPageViewController&, const std::shared_ptr<UIViewController>&) override;
    std::shared_ptr<UIViewController> viewControllerAfterViewController(
        UIPageViewController&, const std::shared_ptr<UIViewController>&) override;
    std::shared_ptr<UINavigationController> viewControllerAtIndex(long index) const;
    void goToPage(long page, bool animated);

    const std::shared_ptr<UIPageViewController>& pageController() const { return m_pageController; }
    const std::map<long, std::shared_ptr<UINavigationController>>& navControllerDict() const
    {
        return m_navControllerDict;
    }
    const std::shared_ptr<UIScrollView>& scrollView() const { return m_scrollView; }
    long minIndex() const { return m_minIndex; }
    long maxIndex() const { return m_maxIndex; }

private:
    std::shared_ptr<UIPageViewController> m_pageController;
    std::map<long, std::shared_ptr<UINavigationController>> m_navControllerDict;
    std::shared_ptr<UIScrollView> m_scrollView;
    long m_minIndex { -1 };
    long m_maxIndex { -1 };
};
