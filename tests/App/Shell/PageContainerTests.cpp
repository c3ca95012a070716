/*
 * Tests the page container that the window launches: which page it shows first, its six pages and
 * their bars, where swiping and goToPage stop, what each page does each time it appears, and what
 * a memory warning leaves in place. Each test first calls launchWindow from the fixture, then
 * drives container() and checks shownPage() and the transitions recorded by pageController(). The
 * start-page cases seed the "lastView" user default before launch, and every later move is
 * expected to write the shown page back to that same key.
 */
#include "ShellFixture.h"

#include <Base/RunLoop.h>
#include <Foundation/NSUserDefaults.h>

#include <Support/TestNames.h>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using testing_support::ShellFixture;

class PageContainerTests : public ShellFixture { };

// lastView is what the user defaults hold before launch, with nullopt meaning the key is never
// set; startPage is the page expected on screen.
struct StartCase {
    std::optional<long> lastView;
    long startPage;
};

class StartPageTests : public ShellFixture, public testing::WithParamInterface<StartCase> { };

TEST_P(StartPageTests, ReopensThePageShownLastOrElseTheRuntimePage)
{
    // The value is stored before launchWindow, so the launch is the first thing to read it.
    if (GetParam().lastView)
        NSUserDefaults::standardUserDefaults()->setInteger(*GetParam().lastView, "lastView");
    launchWindow();
    EXPECT_EQ(shownPage(), GetParam().startPage);
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->integerForKey("lastView"), GetParam().startPage)
        << "the shown page stores its own number";
    auto& transitions = container()->pageController()->transitions();
    // The start page counts as exactly one recorded transition, so any extra move at launch fails
    // here.
    ASSERT_EQ(transitions.size(), 1u);
    EXPECT_FALSE(transitions[0].animated) << "the start page shows without a transition animation";
}

// Stored 5 and 1 are kept, 1 showing that the lowest page is allowed. Stored 7 and -1 lie outside
// pages 1 to 6, so they fall back to page 2, like a missing value.
INSTANTIATE_TEST_SUITE_P(LastView, StartPageTests,
    testing::Values(
        StartCase { std::nullopt, 2 }, StartCase { 5, 5 }, StartCase { 7, 2 }, StartCase { -1, 2 }, StartCase { 1, 1 }),
    [](const auto& info) {
        return info.param.lastView ? testing_support::testName("LastView", *info.param.lastView)
                                   : std::string("NoLastView");
    });

TEST_F(PageContainerTests, SixPagesInOrderWithOpaqueBars)
{
    launchWindow();
    EXPECT_EQ(container()->minIndex(), 1);
    EXPECT_EQ(container()->maxIndex(), 6);
    // The dictionary holds one navigation controller per page, keyed by page number, and each of
    // its bars must be opaque.
    ASSERT_EQ(container()->navControllerDict().size(), 6u);
    for (auto& [page, navigationController] : container()->navControllerDict())
        EXPECT_FALSE(navigationController->navigationBar()->isTranslucent()) << page;
    ASSERT_TRUE(container()->scrollView());
    // The scroll view must sit directly in the page controller's view, not deeper in the view
    // tree.
    EXPECT_EQ(container()->scrollView()->superview(), container()->pageController()->view().get());
}

TEST_F(PageContainerTests, SwipingStopsAtTheFirstAndTheLastPage)
{
    launchWindow();
    auto pages = container()->pageController();
    container()->goToPage(1, false);
    // At the first page a reverse swipe returns false and leaves the page as it was; the last page
    // does the same for forward.
    EXPECT_FALSE(pages->swipe(UIPageViewControllerNavigationDirection::Reverse));
    EXPECT_EQ(shownPage(), 1);
    EXPECT_TRUE(pages->swipe(UIPageViewControllerNavigationDirection::Forward));
    EXPECT_EQ(shownPage(), 2);
    container()->goToPage(6, false);
    EXPECT_FALSE(pages->swipe(UIPageViewControllerNavigationDirection::Forward));
    EXPECT_EQ(shownPage(), 6);
    EXPECT_TRUE(pages->swipe(UIPageViewControllerNavigationDirection::Reverse));
    EXPECT_EQ(shownPage(), 5);
}

struct MoveCase {
    long from;
    long to;
    bool animated;
    long expectedPage;
    std::optional<UIPageViewControllerNavigationDirection> direction; // nullopt: no transition
};

class GoToPageTests : public ShellFixture, public testing::WithParamInterface<MoveCase> { };

TEST_P(GoToPageTests, MovesInTheDirectionASwipeWould)
{
    launchWindow();
    container()->goToPage(GetParam().from, false);
    ASSERT_EQ(shownPage(), GetParam().from);
    // The count is taken after the untimed move to `from`, so only the transitions of the second
    // goToPage are compared.
    size_t before = container()->pageController()->transitions().size();
    container()->goToPage(GetParam().to, GetParam().animated);
    EXPECT_EQ(shownPage(), GetParam().expectedPage);
    auto& transitions = container()->pageController()->transitions();
    if (!GetParam().direction) {
        EXPECT_EQ(transitions.size(), before);
        return;
    }
    ASSERT_EQ(transitions.size(), before + 1);
    EXPECT_EQ(transitions.back().direction, *GetParam().direction);
    EXPECT_EQ(transitions.back().animated, GetParam().animated);
}

using Direction = UIPageViewControllerNavigationDirection;
// Moving to a higher page goes Forward and to a lower one Reverse, as in 2 to 4 and 3 to 1. The
// cases 3 to 3, 3 to 0 and 3 to 7 leave page 3 shown and record no transition, since 0 and 7 are
// outside pages 1 to 6.
INSTANTIATE_TEST_SUITE_P(Moves, GoToPageTests,
    testing::Values(MoveCase { 2, 4, true, 4, Direction::Forward }, MoveCase { 3, 1, true, 1, Direction::Reverse },
        MoveCase { 3, 5, false, 5, Direction::Forward }, MoveCase { 3, 3, true, 3, std::nullopt },
        MoveCase { 3, 0, true, 3, std::nullopt }, MoveCase { 3, 7, true, 3, std::nullopt }),
    [](const auto& info) {
        return testing_support::testName(
            "From", info.param.from, "To", info.param.to, info.param.animated ? "Animated" : "Instantly");
    });

struct DutiesCase {
    const char* name;
    long page;
    long menuRow;
    const char* title;
};

class PageDutiesTests : public ShellFixture, public testing::WithParamInterface<DutiesCase> { };

TEST_P(PageDutiesTests, TheShownPageDoesItsDutiesOnEveryAppearance)
{
    launchWindow();
    // Page 1 steps away to 2 and every other page to 1, so each goToPage really changes the page.
    long other = GetParam().page == 1 ? 2 : 1;
    // The checks run on two appearances, so duties done only on the first appearance would fail
    // the second round.
    for (int appearance = 0; appearance < 2; ++appearance) {
        container()->goToPage(other, false);
        // The queue is drained before the events are cleared, so work left from the other page
        // cannot add events after the clear.
        platform::RunLoop::main().runPending();
        AnalyticsKit::clearRecordedEvents();
        container()->goToPage(GetParam().page, false);
        // Some pages colour their bar in their refresh, which they hand to the main queue; the chart
        // page does its duties once it is fully on screen. The result is the same.
        platform::RunLoop::main().runPending();
        EXPECT_EQ(NSUserDefaults::standardUserDefaults()->integerForKey("lastView"), GetParam().page);
        // The selected menu row is the page number minus one in every case, in section 0.
        EXPECT_EQ(menu()->selectedIndexPath(), (NSIndexPath { 0, GetParam().menuRow }));
        auto bar = std::static_pointer_cast<UINavigationController>(container()->viewControllerAtIndex(GetParam().page))
                       ->navigationBar();
        EXPECT_EQ(bar->barTintColor(), manager()->ratioColorDark());
        EXPECT_EQ(bar->titleTextAttributes().foregroundColor, UIColor::whiteColor());
        EXPECT_EQ(bar->topItem()->title(), GetParam().title);
        EXPECT_EQ(m_delegate->window()->backgroundColor(), manager()->ratioColorDark());
        auto events = AnalyticsKit::recordedEvents();
        // The list is searched from its end, so a later select_content event wins over an earlier
        // one.
        auto selected = std::find_if(
            events.rbegin(), events.rend(), [](const auto& event) { return event.name == "select_content"; });
        ASSERT_NE(selected, events.rend());
        EXPECT_EQ(selected->parameters,
            (std::map<std::string, std::string> { { "item_id", std::string("id-SelectContent-") + GetParam().title },
                { "item_name", GetParam().title }, { "content_type", "ViewController" } }));
    }
}

// The chart page's title is "Capacity", so its expected item_id is "id-SelectContent-Capacity".
INSTANTIATE_TEST_SUITE_P(Pages, PageDutiesTests,
    testing::Values(DutiesCase { "WearLevel", 1, 0, "Wear Level" }, DutiesCase { "Runtime", 2, 1, "Runtime" },
        DutiesCase { "RawData", 3, 2, "Raw Data" }, DutiesCase { "History", 4, 3, "History" },
        DutiesCase { "Chart", 5, 4, "Capacity" }, DutiesCase { "ExternalBatteries", 6, 5, "External Batteries" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageContainerTests, AMemoryWarningKeepsAllSixPagesAndTheShownPage)
{
    launchWindow();
    container()->goToPage(4, false);
    // The dictionary is copied before the warning and compared afterwards, so the same controllers
    // must remain for all six pages.
    auto pages = container()->navControllerDict();
    UIViewController::sendMemoryWarning(m_delegate->window()->rootViewController());
    // The warning goes both through the window's root view controller and straight to the
    // container.
    container()->didReceiveMemoryWarning();
    EXPECT_EQ(container()->navControllerDict(), pages);
    EXPECT_EQ(shownPage(), 4);
}

}
