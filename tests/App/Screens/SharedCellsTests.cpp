/*
 * Tests for the shared screen helpers: how setColoredProgress turns a progress and a minimum into
 * a bar value and tint colours, what a new Statistics cell shows and how its constraints are
 * built, how a navigation controller keeps its index, and how the countdown view reacts to values.
 * The colour cases are table driven, with the expected hue read back in degrees. The countdown
 * tests run on the engine fixture, so the page has a manager whose ticks reach the view through
 * the main run loop.
 */
#include "App/Engine/EngineFixture.h"

#include "Screens/CountdownView.h"
#include "Screens/RuntimeViewController.h"
#include "Screens/Statistics1Cell.h"
#include "Screens/Statistics2Cell.h"
#include "Screens/StripedProgressBarColorProgress.h"
#include "Screens/UINavigationControllerIndex.h"

#include <Base/RunLoop.h>
#include <UIKit/AnimationRecorder.h>
#include <UIKit/UIBarButtonItem.h>
#include <UIKit/UINavigationItem.h>

#include <Support/TestNames.h>
#include <gtest/gtest.h>
#include <limits>

namespace {

// getHue reports hue as a fraction of a turn, so multiplying by 360 gives degrees. The nullptr
// arguments skip saturation, brightness and alpha.
double hueDegrees(const UIColor& color)
{
    double hue = 0;
    color.getHue(&hue, nullptr, nullptr, nullptr);
    return hue * 360;
}

// One row of the colour table: the input progress and minimum, then the progress the bar should
// show and the expected hue of its first tint colour in degrees.
struct ColorCase {
    float progress;
    double min;
    float shownProgress;
    double hue;
};

class ColoredProgressTest : public testing::TestWithParam<ColorCase> { };

TEST_P(ColoredProgressTest, ProgressAndHue)
{
    StripedProgressBar bar;
    setColoredProgress(bar, GetParam().progress, GetParam().min);
    EXPECT_FLOAT_EQ(bar.progress(), GetParam().shownProgress);
    // The bar gets exactly two tint colours, a solid one and a translucent copy of it, which the
    // lines below check.
    ASSERT_EQ(bar.progressTintColors().size(), 2u);
    // (1 − p) is formed in single precision, so 0.95 lands a few millionths of a degree off 90.
    EXPECT_NEAR(hueDegrees(bar.progressTintColors()[0]), GetParam().hue, 1e-3);
    EXPECT_DOUBLE_EQ(bar.progressTintColors()[0].alpha(), 1.0);
    EXPECT_DOUBLE_EQ(bar.progressTintColors()[1].alpha(), 0.75);
    // The second tint differs from the first only in alpha. Restoring alpha 1 must give back the
    // first colour.
    EXPECT_EQ(bar.progressTintColors()[1].colorWithAlphaComponent(1), bar.progressTintColors()[0]);
    ASSERT_TRUE(bar.trackTintColor());
    // The track alpha is set from a float, so the test compares against 0.15f widened to double
    // rather than the double literal 0.15.
    EXPECT_DOUBLE_EQ(bar.trackTintColor()->alpha(), double(0.15f));
}

// With minimum 0.8 the expected hues run linearly from 0° at the minimum to 120° at a full bar.
// For example, 0.9 is half of the 0.2 span, so it gives 60°. Anything at or below the minimum
// stays red.
INSTANTIATE_TEST_SUITE_P(Cases, ColoredProgressTest,
    testing::Values(ColorCase { 1.5f, 0.8, 1.0f, 120 }, // capped at a full green bar
        ColorCase { 0.95f, 0.8, 0.95f, 90 }, ColorCase { 0.9f, 0.8, 0.9f, 60 },
        ColorCase { 0.5f, 0.8, 0.5f, 0 }, // half full and red
        ColorCase { 0.1f, 0, 0.1f, 120 }, // without a minimum every bar is green
        ColorCase { -0.5f, 0, -0.5f, 120 }),
    [](const auto& info) {
        // Each case is named from its progress and minimum, so a failing row can be identified.
        return testing_support::testName("Progress", info.param.progress, "Minimum", info.param.min);
    }); // a negative progress reaches the bar unchanged

TEST(ColoredProgress, AProgressThatIsNotANumberDrawsRed)
{
    StripedProgressBar bar;
    // A NaN progress must give hue 0, the same red as a progress below the minimum.
    setColoredProgress(bar, std::numeric_limits<float>::quiet_NaN(), 0.8);
    EXPECT_NEAR(hueDegrees(bar.progressTintColors()[0]), 0, 1e-9);
}

TEST(SharedCells, ANewStatistics1CellShowsAHalfFullRedBarUnderItsLabels)
{
    Statistics1Cell cell(UITableViewCellStyle::Default, "Statistics1Cell");
    // A new cell starts at 0.5 with a red bar, so it matches the 0.5 row of the colour table when
    // the minimum is 0.8.
    EXPECT_FLOAT_EQ(cell.progressView()->progress(), 0.5f);
    EXPECT_NEAR(hueDegrees(cell.progressView()->progressTintColors()[0]), 0, 1e-9);
    EXPECT_EQ(cell.progressView()->type(), StripedProgressBarType::Flat);
    EXPECT_EQ(cell.progressView()->indicatorTextDisplayMode(), StripedProgressBarIndicatorTextDisplayMode::None);
    EXPECT_EQ(cell.topLeftLabel()->lineBreakMode(), NSLineBreakMode::ByTruncatingMiddle);
    EXPECT_DOUBLE_EQ(cell.topLeftLabel()->minimumScaleFactor(), 0.1);
    auto& subviews = cell.contentView()->subviews();
    // The lambda returns a view's position in contentView's subviews. The two comparisons pin the
    // insertion order: top-left label, then top-right label, then the progress bar.
    auto at = [&](const std::shared_ptr<UIView>& view) { return std::find(subviews.begin(), subviews.end(), view); };
    EXPECT_LT(at(cell.topLeftLabel()), at(cell.topRightLabel()));
    EXPECT_LT(at(cell.topRightLabel()), at(cell.progressView()));
}

TEST(SharedCells, ConstraintsAreMadeOnceAndKeepTheValueAtLeastFiftyPointsWide)
{
    // The lambda checks one cell. There is no setup before the first update pass, and a forced
    // second pass adds no constraints. It also checks for a width ≥ 50 constraint on the value
    // label and horizontal compression resistance below the default high priority.
    auto check = [](UITableViewCell& cell, UIView& value, auto didSetup) {
        EXPECT_FALSE(didSetup());
        cell.updateConstraintsIfNeeded();
        size_t count = cell.contentView()->constraints().size();
        EXPECT_TRUE(didSetup());
        // Marking the cell dirty forces a second update pass. An unchanged constraint count then
        // shows that the didSetupConstraints guard stops duplicates.
        cell.setNeedsUpdateConstraints();
        cell.updateConstraintsIfNeeded();
        EXPECT_EQ(cell.contentView()->constraints().size(), count);
        bool minimumWidth = false;
        for (auto& constraint : cell.contentView()->constraints()) {
            // The loop ORs over every constraint, so one matching width constraint anywhere in
            // contentView is enough.
            minimumWidth |= constraint->firstItem() == &value
                && constraint->firstAttribute() == NSLayoutAttribute::Width
                && constraint->relation() == NSLayoutRelation::GreaterThanOrEqual && constraint->constant() == 50;
        }
        EXPECT_TRUE(minimumWidth);
        EXPECT_LT(value.contentCompressionResistancePriorityForAxis(UILayoutConstraintAxis::Horizontal),
            UILayoutPriorityDefaultHigh);
    };
    auto one = std::make_shared<Statistics1Cell>(UITableViewCellStyle::Default, "1");
    check(*one, *one->topRightLabel(), [&] { return one->didSetupConstraints(); });
    auto two = std::make_shared<Statistics2Cell>(UITableViewCellStyle::Default, "2");
    check(*two, *two->topRightLabel(), [&] { return two->didSetupConstraints(); });
}

TEST(SharedCells, ControllerIndexIsZeroUntilSetAndThenTheLastNumber)
{
    UINavigationController navigationController;
    // A navigation controller that was never given an index reports 0.
    EXPECT_EQ(controllerIndex(navigationController), 0u);
    setControllerIndex(navigationController, 3);
    // A second set replaces the first value rather than adding to it.
    setControllerIndex(navigationController, 6);
    EXPECT_EQ(controllerIndex(navigationController), 6u);

    // The whole unsigned number is kept, not just its low 32 bits or its signed half.
    for (unsigned long index : { (1ul << 32) + 3, std::numeric_limits<unsigned long>::max() }) {
        setControllerIndex(navigationController, index);
        EXPECT_EQ(controllerIndex(navigationController), index);
    }
}

// The engine fixture provides the manager() used below and the shared run loop state.
class CountdownTests : public testing_support::EngineFixture { };

TEST_F(CountdownTests, CountdownShowsTheNumberFromThreeUpAndTheSpinnerBelow)
{
    auto page = std::make_shared<RuntimeViewController>();
    auto navigationController = std::make_shared<UINavigationController>(page);
    navigationController->loadViewIfNeeded();
    page->loadViewIfNeeded();
    auto countdown = page->countdownView();
    ASSERT_TRUE(countdown);
    // The countdown is not placed in the page's own view. It is the custom view of the right bar
    // button item.
    EXPECT_EQ(page->navigationItem()->rightBarButtonItem()->customView(), countdown);
    EXPECT_EQ(countdown->countdownLabel()->alpha(), 0) << "nothing shows before the first value";
    EXPECT_EQ(countdown->countdownIndicator()->alpha(), 0);
    // The spinner keeps animating while hidden, so showing it later only needs an alpha change.
    EXPECT_TRUE(countdown->countdownIndicator()->isAnimating());

    struct Step {
        long value;
        bool spinner;
    };
    // Values above 2 show the number and hide the spinner, and 2 down to 0 show the spinner
    // instead. The final 20 checks that a high value switches back to the number.
    for (auto step : { Step { 20, false }, Step { 3, false }, Step { 2, true }, Step { 1, true }, Step { 0, true },
             Step { 20, false } }) {
        // The recorder is cleared on each step, so the single record checked below belongs to this
        // showCountdown call alone.
        platform::AnimationRecorder::shared().clear();
        page->showCountdown(step.value);
        EXPECT_EQ(countdown->countdownLabel()->text(), std::to_string(step.value));
        EXPECT_EQ(countdown->countdownLabel()->alpha(), step.spinner ? 0 : 1) << step.value;
        EXPECT_EQ(countdown->countdownIndicator()->alpha(), step.spinner ? 1 : 0) << step.value;
        auto records = platform::AnimationRecorder::shared().records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_DOUBLE_EQ(records[0].duration, 0.75);
    }
}

TEST_F(CountdownTests, TheManagersCountdownReachesTheViewThroughTheMainQueue)
{
    auto page = std::make_shared<RuntimeViewController>();
    auto navigationController = std::make_shared<UINavigationController>(page);
    page->loadViewIfNeeded();
    // The tick changes the manager's countdown, but the label update is queued on the main queue.
    // It only appears after runPending drains that queue.
    manager()->countdownTick();
    EXPECT_TRUE(page->countdownView()->countdownLabel()->text().empty()) << "the change waits for the main queue";
    platform::RunLoop::main().runPending();
    EXPECT_EQ(page->countdownView()->countdownLabel()->text(), std::to_string(manager()->countdown()));
}

}
