#include "PaneTestFixture.h"

#include <Foundation/NSNotificationCenter.h>
#include <Preferences/PSListController.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIWindow.h>
#include <tamsioCustomCell.h>

namespace {

using pane_tests::PaneFixture;

struct Frames {
    CGRect title;
    CGRect copyright;
};

const Frames kPortraitPad { CGRectMake(-26, -15, 400, 60), CGRectMake(-26, 20, 400, 60) };
const Frames kLandscapePad { CGRectMake(-25, -15, 640, 60), CGRectMake(-25, 20, 640, 60) };

// Compares both labels' current frames, so calling it again after a turn checks the layout that
// the turn produced.
void expectFrames(const tamsioCustomCell& cell, const Frames& expected)
{
    EXPECT_EQ(cell.label()->frame(), expected.title);
    EXPECT_EQ(cell.underLabel()->frame(), expected.copyright);
}

class HeaderCellTest : public PaneFixture {
protected:
    // Builds a new header cell from a bare group specifier on each call, so every call picks up
    // the orientation state current at that moment.
    std::shared_ptr<tamsioCustomCell> makeCell()
    {
        PSSpecifier specifier(platform::Dictionary { { "cell", "PSGroupCell" } });
        return std::make_shared<tamsioCustomCell>(specifier);
    }
};

TEST_F(HeaderCellTest, ShowsTheNameOverTheCopyrightLine)
{
    tamsioSettingsController controller;
    auto cell = makeCell();
    EXPECT_EQ(cell->reuseIdentifier(), "Cell");
    EXPECT_EQ(cell->style(), UITableViewCellStyle::Default);
    EXPECT_EQ(cell->backgroundColor(), UIColor::clearColor());
    EXPECT_EQ(cell->label()->text(), "Tamsio");
    EXPECT_EQ(cell->label()->font().pointSize(), 44);
    EXPECT_EQ(cell->label()->textAlignment(), NSTextAlignment::Center);
    EXPECT_EQ(cell->label()->numberOfLines(), 1);
    EXPECT_EQ(cell->label()->backgroundColor(), UIColor::clearColor());
    EXPECT_EQ(cell->underLabel()->text(), kPaneCopyrightLine);
    EXPECT_EQ(cell->underLabel()->font().pointSize(), 14);
    EXPECT_EQ(cell->underLabel()->textColor(), UIColor::grayColor());
    EXPECT_EQ(cell->underLabel()->textAlignment(), NSTextAlignment::Center);
    EXPECT_EQ(cell->underLabel()->backgroundColor(), UIColor::clearColor());
    ASSERT_EQ(cell->subviews().size(), 3u) << "content view, title, copyright";
    EXPECT_EQ(cell->subviews()[1], cell->label());
    EXPECT_EQ(cell->subviews()[2], cell->underLabel());
    // The height is the same for any width, zero included.
    for (double width : { 0.0, 320.0, 1366.0 })
        EXPECT_EQ(cell->preferredHeightForWidth(width), 75.0);
}

TEST_F(HeaderCellTest, OnAPhoneTheLabelsSpanTheWholeScreenAndIgnoreTurns)
{
    for (double width : { 414.0, 375.7 }) {
        setDeviceSettings(platform::Dictionary { { "model", "iPhone11,6" }, { "screenWidth", width } });
        tamsioSettingsController controller;
        auto cell = makeCell();
        // The frames use the screen width with its fraction dropped: 375.7 gives 375, while 414
        // stays 414.
        double shown = width == 414.0 ? 414 : 375;
        const Frames phone { CGRectMake(0, -15, shown, 60), CGRectMake(0, 20, shown, 60) };
        expectFrames(*cell, phone);
        platform::turnDevice(UIDeviceOrientation::LandscapeLeft);
        expectFrames(*cell, phone);
        // A phone cell leaves no orientation observer registered, and its frames stay the same
        // after the turn.
        EXPECT_EQ(NSNotificationCenter::defaultCenter().observerCount(UIDeviceOrientationDidChangeNotification), 0u);
        // Turns the device back upright so that the next width starts from portrait.
        platform::turnDevice(UIDeviceOrientation::Portrait);
    }
}

TEST_F(HeaderCellTest, OnAnIPadTheLabelsFollowTheDevicesOrientation)
{
    setDeviceSettings(platform::Dictionary { { "model", "iPad7,3" }, { "screenWidth", 1112 } });
    tamsioSettingsController controller;
    // The controller is told of the landscape turn before the cell exists, so the cell's first
    // layout is already landscape.
    platform::turnDevice(controller, UIDeviceOrientation::LandscapeLeft);
    auto cell = makeCell();
    expectFrames(*cell, kLandscapePad);

    // Each turn is applied in order to the same cell. Only Portrait and PortraitUpsideDown give
    // the portrait frames; FaceUp, FaceDown and Unknown give the landscape ones, even right after
    // Portrait.
    const std::pair<UIDeviceOrientation, Frames> turns[] = {
        { UIDeviceOrientation::Portrait, kPortraitPad },
        { UIDeviceOrientation::FaceUp, kLandscapePad },
        { UIDeviceOrientation::PortraitUpsideDown, kPortraitPad },
        { UIDeviceOrientation::LandscapeRight, kLandscapePad },
        { UIDeviceOrientation::FaceDown, kLandscapePad },
        { UIDeviceOrientation::Unknown, kLandscapePad },
    };
    for (auto& [turn, frames] : turns) {
        SCOPED_TRACE(int(turn));
        platform::turnDevice(turn);
        expectFrames(*cell, frames);
    }
}

TEST_F(HeaderCellTest, AnIPadOpenedUprightStartsWithThePortraitFrames)
{
    setDeviceSettings(platform::Dictionary { { "model", "iPad7,3" } });
    tamsioSettingsController controller;
    expectFrames(*makeCell(), kPortraitPad);
    // A rotation the controller notes decides the frames of cells made after it; lying flat keeps
    // the interface as it was.
    platform::turnDevice(controller, UIDeviceOrientation::LandscapeRight);
    // After LandscapeRight the controller holds 4. FaceUp leaves it at 4 and PortraitUpsideDown
    // sets it to 2, and cells made afterwards follow that value.
    EXPECT_EQ(orientation, 4);
    expectFrames(*makeCell(), kLandscapePad);
    platform::turnDevice(controller, UIDeviceOrientation::FaceUp);
    EXPECT_EQ(orientation, 4);
    platform::turnDevice(controller, UIDeviceOrientation::PortraitUpsideDown);
    EXPECT_EQ(orientation, 2);
    expectFrames(*makeCell(), kPortraitPad);
}

TEST_F(HeaderCellTest, OnAPhoneTheControllerKeepsItsOpeningOrientation)
{
    tamsioSettingsController controller;
    platform::turnDevice(controller, UIDeviceOrientation::LandscapeLeft);
    // On the fixture's default device the controller stays at 1 despite the landscape turn.
    EXPECT_EQ(orientation, 1);
}

// One way of opening the pane: the device's reported setting, whether a key window exists, and the
// orientation value the controller should then hold.
struct OpeningCase {
    const char* name;
    const char* systemVersion;
    int deviceOrientation; // the device's setting as the pane opens
    bool window; // the Settings application has its window
    long expected;
};

class OpeningOrientationTest : public HeaderCellTest, public ::testing::WithParamInterface<OpeningCase> { };

// From 13.0 the pane takes the interface orientation of its window's scene, before that the status
// bar's; either way an iPad opened in landscape shows the landscape frames from the start.
TEST_P(OpeningOrientationTest, AnIPadOpensInTheInterfacesOrientation)
{
    setDeviceSettings(platform::Dictionary { { "model", "iPad7,3" }, { "systemVersion", GetParam().systemVersion },
        { "orientation", GetParam().deviceOrientation } });
    auto window = std::make_shared<UIWindow>();
    if (GetParam().window)
        UIApplication::sharedApplication().setKeyWindow(window);
    tamsioSettingsController controller;
    EXPECT_EQ(orientation, GetParam().expected);
    // Values 1 and 2 go with the portrait frames and any other value with the landscape ones.
    bool portrait = GetParam().expected == 1 || GetParam().expected == 2;
    expectFrames(*makeCell(), portrait ? kPortraitPad : kLandscapePad);
}

// A device lying flat (setting 5) opens at 1. With no key window, and on 12.4, a landscape setting
// of 3 still comes through as 3.
INSTANTIATE_TEST_SUITE_P(Openings, OpeningOrientationTest,
    ::testing::Values(OpeningCase { "LandscapeFromTheScene", "13.3", 3, true, 3 },
        OpeningCase { "OtherLandscapeFromTheScene", "13.3", 4, true, 4 },
        OpeningCase { "UpsideDownFromTheScene", "13.3", 2, true, 2 },
        OpeningCase { "LyingFlatOpensUpright", "13.3", 5, true, 1 },
        OpeningCase { "LandscapeWithoutAWindowYet", "13.3", 3, false, 3 },
        OpeningCase { "LandscapeBeforeScenesFromTheStatusBar", "12.4", 3, true, 3 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeaderCellTest, AGoneCellNoLongerObservesTurns)
{
    setDeviceSettings(platform::Dictionary { { "model", "iPad7,3" } });
    tamsioSettingsController controller;
    size_t before = NSNotificationCenter::defaultCenter().observerCount(UIDeviceOrientationDidChangeNotification);
    // The cell is built and destroyed at once. The observer count must return to its earlier
    // value, and the turn that follows must reach no destroyed cell.
    makeCell().reset();
    EXPECT_EQ(NSNotificationCenter::defaultCenter().observerCount(UIDeviceOrientationDidChangeNotification), before);
    platform::turnDevice(UIDeviceOrientation::LandscapeLeft);
}

TEST_F(HeaderCellTest, ThePaneShowsItAsTheHeaderOfItsFirstGroup)
{
    // Gives the pane's bundle a factory that makes the header cell from its class name.
    platform::registerCustomCellClass(
        "tamsioCustomCell", [](PSSpecifier& specifier) { return std::make_shared<tamsioCustomCell>(specifier); });
    tamsioSettingsController controller;
    auto first = controller.specifiers().at(0);
    auto header = std::dynamic_pointer_cast<tamsioCustomCell>(controller.headerCellForSpecifier(*first));
    ASSERT_TRUE(header);
    // Asking again for the same row returns the same cell object.
    EXPECT_EQ(controller.headerCellForSpecifier(*first), header) << "made once per row";
    EXPECT_EQ(controller.snapshot().substr(0, controller.snapshot().find('\n')),
        std::string("<Tamsio | ") + kPaneCopyrightLine + ">");
}

}
