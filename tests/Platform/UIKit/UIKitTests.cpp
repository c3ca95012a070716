/*
 * Exercises the UIKit layer on the simulated device through DeviceFixture. Table views ask their
 * data source only for rows inside their bounds, recycle cells through the reuse pool, and keep
 * the scroll offset within the content. Containers drive the appearance calls of what they show:
 * navigation, page swipes and alert dismissal. Animations apply at once and are recorded or not,
 * the view tree may be changed only on the main thread, and covering windows resize when a
 * device-settings change is posted. Small helper subclasses record what the framework calls on
 * them, so each test compares those records with what it expects.
 */
#include "Support/DeviceFixture.h"

#include <Base/ProcessState.h>
#include <Base/RunLoop.h>
#include <Darwin/NotifyCenter.h>
#include <SimulatedDevice/DeviceSettings.h>
#include <UIKit/AnimationRecorder.h>
#include <UIKit/UIAlertController.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UINavigationController.h>
#include <UIKit/UIPageViewController.h>
#include <UIKit/UITableView.h>
#include <UIKit/UIWindow.h>

#include <gtest/gtest.h>
#include <thread>

namespace {

// Data source and delegate in one: rows sets the row count (3 by default), made counts cells that
// had to be built, and selected lists each row the delegate was told of, in order.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    long rows { 3 };
    std::vector<std::shared_ptr<UITableViewCell>> made;
    std::vector<NSIndexPath> selected;

    long numberOfRowsInSection(UITableView&, long) override { return rows; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override
    {
        // A new cell is built and kept in made only when the pool under "Row" has no free cell;
        // every cell, reused or new, gets its label rewritten for this row.
        auto cell = table.dequeueReusableCellWithIdentifier("Row");
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Value1, "Row");
            made.push_back(cell);
        }
        cell->textLabel()->setText("row " + std::to_string(indexPath.row));
        return cell;
    }
    void didSelectRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) override { selected.push_back(indexPath); }
};

// Records its appearance calls so tests see what the containers drive.
class Recorder : public UIViewController {
public:
    std::vector<std::string> calls;
    int loads { 0 };
    void viewDidLoad() override { ++loads; }
    void viewWillAppear(bool) override { calls.push_back("willAppear"); }
    void viewDidAppear(bool) override { calls.push_back("didAppear"); }
    void viewWillDisappear(bool) override { calls.push_back("willDisappear"); }
    void viewDidDisappear(bool) override { calls.push_back("didDisappear"); }
};

class Pages : public UIPageViewControllerDataSource {
public:
    std::vector<std::shared_ptr<UIViewController>> pages;
    // Finds shown by pointer identity and returns the page step places away, or nullptr when that
    // falls outside the list or shown is not in it. With 3 pages, shown = pages[0] and step -1
    // gives index -1, so null; this is what makes a reverse swipe from the first page fail.
    std::shared_ptr<UIViewController> neighbour(const std::shared_ptr<UIViewController>& shown, int step)
    {
        for (size_t i = 0; i < pages.size(); ++i) {
            // Indexes are widened to long before step is added, since size_t plus a negative step
            // would wrap around.
            if (pages[i] == shown && long(i) + step >= 0 && long(i) + step < long(pages.size()))
                return pages[size_t(long(i) + step)];
        }
        return nullptr;
    }
    std::shared_ptr<UIViewController> viewControllerBeforeViewController(
        UIPageViewController&, const std::shared_ptr<UIViewController>& shown) override
    {
        return neighbour(shown, -1);
    }
    std::shared_ptr<UIViewController> viewControllerAfterViewController(
        UIPageViewController&, const std::shared_ptr<UIViewController>& shown) override
    {
        return neighbour(shown, 1);
    }
};

class UIKitTests : public testing_support::DeviceFixture { };

TEST_F(UIKitTests, ReloadRecyclesTheShownCellsSoTheyAreHandedOutAgain)
{
    auto rows = std::make_shared<Rows>();
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480));
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->layoutIfNeeded();
    // A fresh 480-high table with 3 rows: all 3 fit, so 3 cells are built.
    ASSERT_EQ(rows->made.size(), 3u);
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 2 })->textLabel()->text(), "row 2");

    rows->rows = 4;
    table->reloadData();
    EXPECT_EQ(rows->made.size(), 4u) << "three cells come back from the pool, one is new";
    EXPECT_EQ(table->visibleCells().size(), 4u);

    // Rows below the table's bounds are not asked for.
    rows->rows = 100;
    table->reloadData();
    // Rows are 44 points high here: 480 / 44 is 10 in integer division, plus one for row 10, which
    // starts at 440 and is cut off at 480, giving 11 cells; row 50 lies far below and gets none.
    EXPECT_EQ(table->visibleCells().size(), size_t(480 / 44 + 1));
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 50 }), nullptr);
}

TEST_F(UIKitTests, ScrollingToARowBringsItIntoViewWithinTheContent)
{
    auto rows = std::make_shared<Rows>();
    rows->rows = 20;
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 100));
    table->setDataSource(rows);
    table->layoutIfNeeded();
    // 20 rows of 44 in a 100-high view: only rows 0 to 2 are laid out at first, so row 10 has no
    // cell.
    ASSERT_FALSE(table->cellForRowAtIndexPath({ 0, 10 }));

    table->scrollToRowAtIndexPath({ 0, 10 }, UITableViewScrollPosition::None, false);
    // Row 10 spans 440 to 484; with position None the table scrolls just far enough to show the
    // whole row at the bottom, 484 - 100 = 384.
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 11 * 44 - 100) << "the least distance: the row ends at the bottom";
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 10 })->textLabel()->text(), "row 10");
    EXPECT_FALSE(table->cellForRowAtIndexPath({ 0, 0 })) << "rows that left the view go back to the pool";

    table->scrollToRowAtIndexPath({ 0, 19 }, UITableViewScrollPosition::Top, false);
    // Top would put row 19's top, 836, at the view's top, but the content ends at 20 * 44 = 880,
    // so the offset stops at 880 - 100 = 780.
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 20 * 44 - 100) << "never past the end of the content";
    table->scrollToRowAtIndexPath({ 0, 20 }, UITableViewScrollPosition::Top, false);
    // Index 20 is one past the last of the 20 rows.
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 20 * 44 - 100) << "a row that does not exist changes nothing";

    table->setContentOffset({ 0, 0 });
    table->setNeedsLayout();
    table->layoutIfNeeded();
    EXPECT_TRUE(table->cellForRowAtIndexPath({ 0, 0 })) << "a layout pass follows a new offset";
}

// Rows that go away under a scrolled list (a deleted history, a shorter model's table, rows that
// hide) must not leave the list showing nothing with nowhere to scroll back to.
TEST_F(UIKitTests, AReloadOfShrunkContentBringsTheOffsetBackWithinIt)
{
    auto rows = std::make_shared<Rows>();
    rows->rows = 20;
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 100));
    table->setDataSource(rows);
    table->layoutIfNeeded();
    table->scrollToRowAtIndexPath({ 0, 19 }, UITableViewScrollPosition::Bottom, false);
    ASSERT_DOUBLE_EQ(table->contentOffset().y, 20 * 44 - 100);

    rows->rows = 5;
    table->reloadData();
    // 5 rows make 220 points of content, so the largest offset is 120, and 780 is pulled back to
    // it.
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 5 * 44 - 100) << "the end of the content";
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 4 })->textLabel()->text(), "row 4");

    rows->rows = 1;
    table->reloadData();
    // One row is 44 points, less than the 100-point view; the largest offset would be negative, so
    // it is 0.
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 0) << "content shorter than the view shows from its top";
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 0 })->textLabel()->text(), "row 0");

    // Content that grows keeps the offset where it was.
    rows->rows = 20;
    table->reloadData();
    table->scrollToRowAtIndexPath({ 0, 10 }, UITableViewScrollPosition::Top, false);
    rows->rows = 30;
    table->reloadData();
    // Row 10 at Top puts the offset at 440; growing to 30 rows (1320 points, largest offset 1220)
    // leaves 440 inside the content, so it stays.
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 10 * 44);
}

TEST_F(UIKitTests, TappingARowSelectsItAndTellsTheDelegateUnlessSelectionIsOff)
{
    auto rows = std::make_shared<Rows>();
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480));
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->layoutIfNeeded();
    // Row 9 does not exist with 3 rows, so its tap is refused; with selection off, row 0's tap is
    // refused too, and the delegate hears only of row 1.
    EXPECT_TRUE(table->tapRowAtIndexPath({ 0, 1 }));
    EXPECT_FALSE(table->tapRowAtIndexPath({ 0, 9 }));
    table->setAllowsSelection(false);
    EXPECT_FALSE(table->tapRowAtIndexPath({ 0, 0 }));
    ASSERT_EQ(rows->selected.size(), 1u);
    // The parentheses keep the braced initializer's comma from splitting the macro's arguments.
    EXPECT_EQ(rows->selected[0], (NSIndexPath { 0, 1 }));
    EXPECT_TRUE(table->cellForRowAtIndexPath({ 0, 1 })->isSelected());
}

TEST_F(UIKitTests, ContainersDriveTheAppearanceOfWhatTheyShow)
{
    auto first = std::make_shared<Recorder>();
    auto second = std::make_shared<Recorder>();
    auto navigation = std::make_shared<UINavigationController>(first);
    // Constructing the navigation controller with a root does not load the root's view; making the
    // window key and visible below loads it, once.
    EXPECT_EQ(first->loads, 0) << "views load lazily";

    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    EXPECT_EQ(UIApplication::sharedApplication().keyWindow(), window);
    EXPECT_EQ(first->loads, 1);
    EXPECT_EQ(first->calls, (std::vector<std::string> { "willAppear", "didAppear" }));
    EXPECT_EQ(first->navigationController(), navigation);

    // An animated push still finishes within the call: first's last call is already didDisappear,
    // and second has both appear calls when the method returns.
    navigation->pushViewController(second, true);
    EXPECT_EQ(first->calls.back(), "didDisappear");
    EXPECT_EQ(second->calls, (std::vector<std::string> { "willAppear", "didAppear" }));
    EXPECT_EQ(navigation->navigationBar()->topItem(), second->navigationItem());

    navigation->popViewControllerAnimated(true);
    EXPECT_EQ(second->calls.back(), "didDisappear");
    EXPECT_EQ(first->calls.back(), "didAppear");
}

TEST_F(UIKitTests, PageViewControllerSwipesThroughItsDataSourceWhileScrollingIsOn)
{
    auto pages = std::make_shared<Pages>();
    for (int i = 0; i < 3; ++i)
        pages->pages.push_back(std::make_shared<Recorder>());
    auto pager = std::make_shared<UIPageViewController>(
        UIPageViewControllerTransitionStyle::Scroll, UIPageViewControllerNavigationOrientation::Horizontal);
    pager->setDataSource(pages);
    pager->setViewControllers({ pages->pages[0] }, UIPageViewControllerNavigationDirection::Forward, false);
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    window->setRootViewController(pager);
    window->makeKeyAndVisible();

    // Reverse from page 0 finds no neighbour (see Pages::neighbour), so the swipe fails and
    // nothing moves.
    EXPECT_FALSE(pager->swipe(UIPageViewControllerNavigationDirection::Reverse));
    EXPECT_TRUE(pager->swipe(UIPageViewControllerNavigationDirection::Forward));
    EXPECT_EQ(pager->viewControllers().front(), pages->pages[1]);
    // The cast holds because every page was built as a Recorder above.
    auto* previous = static_cast<Recorder*>(pages->pages[0].get());
    EXPECT_EQ(previous->calls.back(), "didDisappear");
    EXPECT_TRUE(pager->transitions().back().animated);

    std::shared_ptr<UIScrollView> scrollView;
    // The loop keeps only the cast of the last subview, so the assert below passes only when the
    // pager's last subview is a UIScrollView.
    for (auto& subview : pager->view()->subviews())
        scrollView = std::dynamic_pointer_cast<UIScrollView>(subview);
    ASSERT_TRUE(scrollView);
    scrollView->setScrollEnabled(false);
    // With scrolling off on the pager's scroll view, a swipe is refused even though a third page
    // exists.
    EXPECT_FALSE(pager->swipe(UIPageViewControllerNavigationDirection::Forward));
    EXPECT_EQ(pager->viewControllers().front(), pages->pages[1]);
}

TEST_F(UIKitTests, ChoosingAnAlertActionDismissesTheAlertBeforeItsHandlerRuns)
{
    auto root = std::make_shared<Recorder>();
    auto child = std::make_shared<Recorder>();
    root->addChildViewController(child);
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    window->setRootViewController(root);
    window->makeKeyAndVisible();

    auto alert = UIAlertController::alertControllerWithTitle("Title", "Message", UIAlertControllerStyle::Alert);
    // Starts true so that the check below also fails if the handler never ran; the handler sets it
    // from whether root still has a presented controller.
    bool presentedDuringHandler = true;
    alert->addAction(UIAlertAction::actionWithTitle("Yes", UIAlertActionStyle::Default,
        [&](UIAlertAction&) { presentedDuringHandler = root->presentedViewController() != nullptr; }));
    child->presentViewController(alert, true);
    EXPECT_EQ(window->topmostViewController(), alert) << "a child presents over the whole screen";

    // The only action has index 0, so index 3 is refused without dismissing anything.
    EXPECT_FALSE(alert->chooseActionAtIndex(3));
    // Choosing dismisses first: by the time the handler runs, root presents nothing, and
    // afterwards root is the topmost controller again.
    EXPECT_TRUE(alert->chooseActionAtIndex(0));
    EXPECT_FALSE(presentedDuringHandler);
    EXPECT_EQ(window->topmostViewController(), root);
}

TEST_F(UIKitTests, AnimationsApplyAtOnceAndAreRecorded)
{
    // The recorder is shared process-wide, so it is cleared first to leave only this test's
    // record.
    platform::AnimationRecorder::shared().clear();
    auto view = std::make_shared<UIView>();
    bool completed = false;
    // The animation block and then the completion, with true, both run inside the call, before the
    // asserts.
    UIView::animateWithDuration(
        0.75, [&] { view->setAlpha(0); }, [&](bool finished) { completed = finished; });
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_TRUE(completed);
    auto records = platform::AnimationRecorder::shared().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_DOUBLE_EQ(records[0].duration, 0.75);
}

// A program left running animates every second and turns pages for as long as it runs; unless a test
// asks, nothing of it is kept. The animations still apply, and an observer still hears of each.
TEST_F(UIKitTests, AProgramKeepsNoRecordOfItsAnimationsAndPageTurns)
{
    // With records off, the observer is still called for each animation, but nothing is stored.
    platform::keepRecordsForTests(false);
    int heard = 0;
    platform::AnimationRecorder::shared().setObserver([&](const platform::AnimationRecord&) { ++heard; });
    auto view = std::make_shared<UIView>();
    for (int i = 1; i <= 1000; ++i)
        UIView::animateWithDuration(0.3, [&] { view->setAlpha(i % 2); });
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(heard, 1000);
    EXPECT_TRUE(platform::AnimationRecorder::shared().records().empty());

    auto pages = std::make_shared<Pages>();
    for (int i = 0; i < 2; ++i)
        pages->pages.push_back(std::make_shared<Recorder>());
    auto pager = std::make_shared<UIPageViewController>(
        UIPageViewControllerTransitionStyle::Scroll, UIPageViewControllerNavigationOrientation::Horizontal);
    pager->setDataSource(pages);
    pager->setViewControllers({ pages->pages[0] }, UIPageViewControllerNavigationDirection::Forward, false);
    // With 2 pages, forward from 0 to 1 and back to 0 both succeed, 200 turns in all, and none is
    // kept in transitions() while records are off.
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(pager->swipe(UIPageViewControllerNavigationDirection::Forward));
        EXPECT_TRUE(pager->swipe(UIPageViewControllerNavigationDirection::Reverse));
    }
    EXPECT_EQ(pager->viewControllers().front(), pages->pages[0]);
    EXPECT_TRUE(pager->transitions().empty());
}

}

namespace {

TEST(UIKitThreads, ChangingTheViewTreeOffTheMainThreadStopsATestRun)
{
    // gtest's threadsafe style re-executes the binary to run only this death test, instead of
    // forking the current process with its threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto parent = std::make_shared<UIView>();
    auto child = std::make_shared<UIView>();
    parent->addSubview(child); // the main thread: fine
    // The add from a second thread must abort with a message containing "main thread"; the thread
    // and join run inside the dying child.
    EXPECT_DEATH(std::thread([&] { parent->addSubview(std::make_shared<UIView>()); }).join(), "main thread");
}

}

namespace {

// Records the sizes it is told of, and passes them on as controllers do.
class SizeRecorder : public UIViewController {
public:
    std::vector<CGSize> sizes;
    void viewWillTransitionToSize(
        CGSize size, const std::shared_ptr<UIViewControllerTransitionCoordinator>& coordinator) override
    {
        sizes.push_back(size);
        UIViewController::viewWillTransitionToSize(size, coordinator);
    }
};

// The screen's size is a device setting: when the device posts a change of it, every window that
// covered the screen tells its controllers (children and presented ones) and then takes the size.
TEST_F(UIKitTests, AWindowFollowsTheScreenSizeWhenTheDeviceChangesIt)
{
    // The navigation's window covers the 375 by 667 screen; inset, 200 by 100, does not, and is
    // made key last, so window follows the screen below without being the key window.
    auto shown = std::make_shared<SizeRecorder>();
    auto navigation = std::make_shared<UINavigationController>(shown);
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto presented = std::make_shared<SizeRecorder>();
    navigation->presentViewController(presented, false);
    auto inset = std::make_shared<UIWindow>(CGRectMake(0, 0, 200, 100));
    auto insetRoot = std::make_shared<SizeRecorder>();
    inset->setRootViewController(insetRoot);
    inset->makeKeyAndVisible();

    // Posts the change and waits until this process has been handed it.
    static int s_delivered = 0;
    s_delivered = 0;
    CFNotificationCenterAddObserver(
        CFNotificationCenterGetDarwinNotifyCenter(), &s_delivered,
        [](CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef) { ++s_delivered; },
        platform::DeviceSettings::changedNotification, nullptr, CFNotificationSuspensionBehaviorCoalesce);
    auto post = [] {
        int before = s_delivered;
        ASSERT_EQ(notify_post(platform::DeviceSettings::changedNotification), NOTIFY_STATUS_OK);
        // Spins the main run loop until the observer's count rises past its value before the post,
        // giving up after 5.
        ASSERT_TRUE(platform::RunLoop::main().runUntil([before] { return s_delivered > before; }, 5.0));
    };
    // A change that leaves the size alone is no transition.
    setDeviceSettings(platform::Value(platform::Dictionary { { "locale", "de_DE" } }));
    post();
    // A locale-only change leaves 375 by 667 as it was, so no controller hears of a size.
    EXPECT_TRUE(shown->sizes.empty());

    setDeviceSettings(platform::Value(platform::Dictionary { { "screenWidth", 414 }, { "screenHeight", 896 } }));
    post();
    // shown, a child of navigation, and presented, presented by it, each hear of 414 by 896 once.
    EXPECT_EQ(shown->sizes, (std::vector<CGSize> { { 414, 896 } }));
    EXPECT_EQ(presented->sizes, (std::vector<CGSize> { { 414, 896 } }));
    EXPECT_EQ(window->frame(), CGRectMake(0, 0, 414, 896));
    EXPECT_EQ(navigation->view()->frame(), CGRectMake(0, 0, 414, 896));
    // A window that did not cover the screen keeps its frame.
    EXPECT_TRUE(insetRoot->sizes.empty());
    EXPECT_EQ(inset->frame(), CGRectMake(0, 0, 200, 100));
}

}
