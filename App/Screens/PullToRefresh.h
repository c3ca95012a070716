#pragma once

// The pull on a page's table, as every page with pull-to-refresh has it: the page's refresh runs
// 0.5 s later on the main run loop, and meanwhile the navigation bar's progress line fills in 60
// steps of 1/120 s, timed on a global queue and drawn on the main queue, and finishes.
//
//     m_pull.pull(navigationController(), [weakSelf] { if (auto self = weakSelf.lock()) self->populateData(); });

#include <functional>
#include <memory>

class NSTimer;
class UINavigationController;
class UIRefreshControl;

class PullToRefresh {
public:
    static constexpr double kRefreshDelay = 0.5;
    static constexpr int kProgressSteps = 60;

    PullToRefresh() = default;
    ~PullToRefresh();
    PullToRefresh(const PullToRefresh&) = delete;
    PullToRefresh& operator=(const PullToRefresh&) = delete;

    // The control a page puts on its table: titled "PULL TO REFRESH" (localized) in light grey type,
    // calling `onPull` when pulled.
    static std::shared_ptr<UIRefreshControl> makeControl(std::function<void()> onPull);

    // Schedules `refresh` (in place of one still waiting) and fills the progress line of the
    // navigation controller, when there is one.
    void pull(const std::shared_ptr<UINavigationController>&, std::function<void()> refresh);

private:
    std::shared_ptr<NSTimer> m_refreshTimer;
};
