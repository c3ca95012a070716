#pragma once

// Shows one page at a time inside its own scroll view and turns pages on a swipe, asking its data
// source for the page before or after the shown one. While a test asks (platform::keepingRecordsForTests),
// each change of pages is recorded (direction and whether it was animated) so it can see how it happened.

#include "UIScrollView.h"
#include "UIViewController.h"

#include <Base/Value.h>

class UIPageViewController;

enum class UIPageViewControllerTransitionStyle { PageCurl = 0, Scroll = 1 };
enum class UIPageViewControllerNavigationOrientation { Horizontal = 0, Vertical = 1 };
enum class UIPageViewControllerNavigationDirection { Forward = 0, Reverse = 1 };

// The data source's methods share the first part "pageViewController:" and are named after their
// second part.
class UIPageViewControllerDataSource {
public:
    virtual ~UIPageViewControllerDataSource() = default;
    virtual std::shared_ptr<UIViewController> viewControllerBeforeViewController(
        UIPageViewController&, const std::shared_ptr<UIViewController>&)
        = 0;
    virtual std::shared_ptr<UIViewController> viewControllerAfterViewController(
        UIPageViewController&, const std::shared_ptr<UIViewController>&)
        = 0;
};

class UIPageViewControllerDelegate {
public:
    virtual ~UIPageViewControllerDelegate() = default;
    virtual void didFinishAnimating(UIPageViewController&, bool finished,
        const std::vector<std::shared_ptr<UIViewController>>& previousViewControllers, bool transitionCompleted)
    {
        (void)finished;
        (void)previousViewControllers;
        (void)transitionCompleted;
    }
};

class UIPageViewController : public UIViewController {
public:
    struct Transition {
        UIPageViewControllerNavigationDirection direction;
        bool animated;
    };

    UIPageViewController(
        UIPageViewControllerTransitionStyle, UIPageViewControllerNavigationOrientation, platform::Value options = {});

    std::shared_ptr<UIPageViewControllerDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<UIPageViewControllerDataSource>& dataSource) { m_dataSource = dataSource; }
    std::shared_ptr<UIPageViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UIPageViewControllerDelegate>& delegate) { m_delegate = delegate; }

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return m_viewControllers; }
    void setViewControllers(const std::vector<std::shared_ptr<UIViewController>>&,
        UIPageViewControllerNavigationDirection, bool animated, std::function<void(bool)> completion = nullptr);

    // The user swipes: forward shows the page after the shown one, reverse the page before. Nothing
    // happens while the scroll view's scrolling is off or when the data source has no such page.
    bool swipe(UIPageViewControllerNavigationDirection);

    const std::vector<Transition>& transitions() const { return m_transitions; }

    void loadView() override;
    void viewWillLayoutSubviews() override;
    std::vector<std::shared_ptr<UIViewController>> appearanceChildren() const override { return m_viewControllers; }

private:
    std::shared_ptr<UIScrollView> scrollView();

    platform::Value m_options;
    std::weak_ptr<UIPageViewControllerDataSource> m_dataSource;
    std::weak_ptr<UIPageViewControllerDelegate> m_delegate;
    std::vector<std::shared_ptr<UIViewController>> m_viewControllers;
    std::vector<Transition> m_transitions;
    std::shared_ptr<UIScrollView> m_scrollView;
};
