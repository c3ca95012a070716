// The help screen in the app's window, opened from the side menu, with the maker's FAQ served by the
// device's web service: its toolbar and progress bar, the back-forward buttons, sharing, the
// advertising strip above the toolbar, and what it shows when the service is not there.

#include "App/Shell/ShellFixture.h"
#include "Support/TestCertificates.h"

#include "Screens/HelpViewController.h"

#include <WebService.h>

#include <Base/BackgroundWork.h>
#include <Base/FileSystem.h>
#include <NavigationBarProgress/NavigationBarProgress.h>
#include <SimulatedDevice/HTTPTransfer.h>
#include <UIKit/UIActivityViewController.h>
#include <UIKit/UINavigationController.h>

#include <gtest/gtest.h>

using platform::Value;

namespace {

// The two addresses the tests compare the web view's URL against: the FAQ, which every load of the
// screen targets, and the page that link 1 on the FAQ leads to.
constexpr const char* kFAQ = "https://www.tamsio.example/tamsio/faq.html";
constexpr const char* kHealth = "https://www.tamsio.example/tamsio/faq/health.html";

// The tests' certificate set: a test only picks the one it serves or pins.
const testing_support::TestCertificates& certificates() { return testing_support::testCertificates(); }

// Fixture for the help screen on top of the shell. Each test launches the window itself, and only
// tests that call serve() have a service answering the FAQ's host, so the others see the screen
// with nothing to load.
class HelpScreen : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp(); // installs the bundle's pictures, the toolbar's arrows among them
        // The test authority's certificate is written to the device's disk first, and the settings
        // then name that file as an extra trusted certificate, so the HTTPS load accepts the
        // certificate that serve() presents.
        writeFile("/.device/test-ca.pem", certificates().authority.certificatePEM);
        setDeviceSettings(Value(platform::Dictionary { { "extraTrustedCertificate", "/.device/test-ca.pem" } }));
    }
    void TearDown() override
    {
        // The service is destroyed first, ahead of the shell's own teardown, which reverses the
        // order of SetUp and serve().
        m_service.reset();
        ShellFixture::TearDown();
    }

    // Starts an HTTPS service with the test server certificate on port 0, so the system picks a
    // free port, then maps the FAQ's host to that address and port in the device's hosts list. If
    // the start fails, the ASSERT marks the test failed and returns from serve() before any
    // mapping is written.
    void serve()
    {
        m_service = std::make_unique<device::WebService>(certificates().server);
        auto started = m_service->start("127.0.0.1", 0);
        ASSERT_TRUE(started) << started.error();
        writePlist(std::string(platform::DeviceHosts::path),
            platform::Dictionary { { "www.tamsio.example", "127.0.0.1:" + std::to_string(m_service->port()) } });
    }

    // Opens the drawer's left side and taps the given menu item, failing if the tap is refused.
    // The window is then laid out, so constraints the new screen sets, such as the strip's offset,
    // are in place when a test reads them.
    void choose(NSIndexPath item)
    {
        drawer()->openLeftSide(true);
        ASSERT_TRUE(menu()->myTableView()->tapRowAtIndexPath(item));
        layOut();
    }
    // Launches the app and chooses Help in the side menu; the FAQ page has come in.
    std::shared_ptr<HelpViewController> openHelp()
    {
        launchWindow();
        // Menu item {1, 1} is Help, as the first test confirms through the menu's selected index
        // path.
        choose({ 1, 1 });
        settle();
        return shown();
    }
    std::shared_ptr<HelpViewController> shown() const
    {
        // Null when the drawer's center is not a navigation controller or its top screen is not
        // the help screen, so callers can assert on the result.
        auto navigation = std::dynamic_pointer_cast<UINavigationController>(drawer()->centerViewController());
        return navigation ? std::dynamic_pointer_cast<HelpViewController>(navigation->topViewController()) : nullptr;
    }
    std::shared_ptr<NavigationBarProgress> progress(HelpViewController& screen)
    {
        // The bar belongs to the navigation controller rather than to the screen, so each call
        // finds the same bar while the screen is shown.
        return NavigationBarProgress::of(*screen.navigationController());
    }
    void settle()
    {
        // Fails if background work is still running when the limit of 20 runs out, then lays out
        // so the finished loads are on screen.
        ASSERT_TRUE(platform::BackgroundWork::waitUntilIdle(20));
        layOut();
    }
    void layOut() { UIApplication::sharedApplication().keyWindow()->layoutIfNeeded(); }
    double bannerOffset() { return AdManager::sharedInstance()->bannerBottomConstraint()->constant(); }
    // Counts only GET requests for the FAQ's path in the service's log, so loads of linked pages
    // add nothing.
    size_t faqRequests()
    {
        auto requests = device::loggedWebServiceRequests();
        return size_t(std::count_if(requests.begin(), requests.end(),
            [](auto& request) { return request.method == "GET" && request.path == "/tamsio/faq.html"; }));
    }

    std::unique_ptr<device::WebService> m_service;
};

TEST_F(HelpScreen, TheMenuOpensTheFAQWithTheToolbarAndTheStripAboveIt)
{
    serve();
    auto screen = openHelp();
    ASSERT_TRUE(screen);
    // Choosing an item closes the drawer, and Help records a select_content event whose item_id
    // names Help.
    EXPECT_FALSE(drawer()->isLeftOpen());
    EXPECT_EQ(screen->title(), "Help");
    EXPECT_EQ(menu()->selectedIndexPath(), NSIndexPath::indexPathForRow(1, 1));
    auto events = AnalyticsKit::recordedEvents();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](auto& event) {
        return event.name == "select_content" && event.parameters.at("item_id") == "id-SelectContent-Help";
    }));
    EXPECT_EQ(screen->wkWebView()->URL(), kFAQ);
    EXPECT_EQ(screen->wkWebView()->title(), "Tamsio FAQ");

    auto navigation = screen->navigationController();
    EXPECT_FALSE(navigation->isToolbarHidden());
    // Nine items. The first and last are the same fixed space of width 10, padding both ends of
    // the toolbar.
    ASSERT_EQ(navigation->toolbar()->items().size(), 9u);
    EXPECT_EQ(navigation->toolbar()->items().front(), navigation->toolbar()->items().back()) << "one fixed space";
    EXPECT_EQ(navigation->toolbar()->items().front()->width(), 10);
    EXPECT_FALSE(screen->backBarButtonItem()->isEnabled());
    EXPECT_FALSE(screen->forwardBarButtonItem()->isEnabled());
    // Once the FAQ has loaded, the bar reads 1.0 and is hidden.
    EXPECT_EQ(progress(*screen)->progress(), 1.0f);
    EXPECT_FALSE(progress(*screen)->isShown()) << "a progress of 1.0 finishes the bar";
    // With the toolbar up, the strip is lifted by 44. The web view ends 44 + 50 = 94 above the
    // bottom, under the strip that the snapshot shows as 320 x 50.
    EXPECT_EQ(bannerOffset(), -44);
    EXPECT_EQ(screen->webViewBottomConstraint()->constant(), -44 - 50);

    // The snapshot is the screen as text from top to bottom. The checks compare positions in it to
    // prove order: the strip's line comes before the toolbar's, and the toolbar's line ends where
    // the closing "+===" line begins.
    std::string snapshot = this->snapshot();
    size_t title = snapshot.find("Tamsio FAQ");
    ASSERT_NE(title, std::string::npos) << snapshot;
    EXPECT_EQ(snapshot.find("Tamsio FAQ", title + 1), std::string::npos) << "the page's title shows once\n" << snapshot;
    EXPECT_NE(snapshot.find("What does the battery health mean? [1]"), std::string::npos) << snapshot;
    size_t toolbar = snapshot.find("(1 ArrowLeft) (2 ArrowRight) [3 refresh] [4 share]");
    ASSERT_NE(toolbar, std::string::npos) << snapshot;
    EXPECT_LT(snapshot.find("[advertisement 320 x 50]"), toolbar) << "the strip sits above the toolbar\n" << snapshot;
    EXPECT_EQ(snapshot.find('\n', toolbar) + 1, snapshot.rfind("+===")) << "the toolbar is the screen's last line\n"
                                                                        << snapshot;

    // Leaving gives the strip back its place and hides the toolbar.
    choose({ 0, 2 });
    // Leaving for item {0, 2} sets the strip's offset back to 0 and hides the toolbar on the
    // navigation controller that Help used.
    EXPECT_EQ(bannerOffset(), 0);
    EXPECT_TRUE(navigation->isToolbarHidden());
}

TEST_F(HelpScreen, FollowingALinkEnablesBackAndGoingBackEnablesForward)
{
    serve();
    auto screen = openHelp();
    // Link 1 leads to the health page. A finished load with a page behind it enables back only.
    ASSERT_TRUE(screen->wkWebView()->followLink(1));
    settle();
    EXPECT_EQ(screen->wkWebView()->URL(), kHealth);
    EXPECT_TRUE(screen->backBarButtonItem()->isEnabled());
    EXPECT_FALSE(screen->forwardBarButtonItem()->isEnabled());

    ASSERT_TRUE(screen->backBarButtonItem()->tap());
    settle();
    EXPECT_EQ(screen->wkWebView()->URL(), kFAQ);
    EXPECT_FALSE(screen->backBarButtonItem()->isEnabled());
    EXPECT_TRUE(screen->forwardBarButtonItem()->isEnabled());
    // After going back, back is disabled again, and tapping it reports false.
    EXPECT_FALSE(screen->backBarButtonItem()->tap()) << "a disabled button does nothing";

    ASSERT_TRUE(screen->forwardBarButtonItem()->tap());
    settle();
    EXPECT_EQ(screen->wkWebView()->URL(), kHealth);
    // A load reached through forward also ends with the bar hidden.
    EXPECT_FALSE(progress(*screen)->isShown());
}

TEST_F(HelpScreen, EveryAppearanceLoadsTheFAQAgain)
{
    serve();
    auto screen = openHelp();
    // Link 2 leads away from the FAQ. The screen then disappears and appears again without
    // animation.
    ASSERT_TRUE(screen->wkWebView()->followLink(2));
    settle();
    ASSERT_NE(screen->wkWebView()->URL(), kFAQ);
    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
    settle();
    EXPECT_EQ(screen->wkWebView()->URL(), kFAQ);
    // Two FAQ requests: the first opening and the reappearance. The linked page has another path
    // and is not counted. The strip is back at -44 because the reappearance lifts it again.
    EXPECT_EQ(faqRequests(), 2u);
    EXPECT_EQ(bannerOffset(), -44);
}

TEST_F(HelpScreen, LeavingDuringALoadFinishesTheBar)
{
    serve();
    auto screen = openHelp();
    auto bar = progress(*screen);
    // The load is not settled, so it is still running and the bar shows again from 0.1.
    screen->wkWebView()->followLink(1);
    EXPECT_TRUE(bar->isShown()) << "a new load shows the bar again";
    EXPECT_FLOAT_EQ(bar->progress(), 0.1f);
    // Leaving mid-load sets the bar to 1.0 and hides it at once. The settle() that follows lets
    // the load end, and that end must not show the bar again.
    choose({ 0, 0 });
    EXPECT_FALSE(bar->isShown());
    EXPECT_EQ(bar->progress(), 1.0f);
    settle();
    EXPECT_FALSE(bar->isShown()) << "the load that ends later changes nothing";
}

TEST_F(HelpScreen, WithoutTheServiceThePageStaysEmptyAndSharingSharesTheFAQ)
{
    // Without serve() no service answers the FAQ's host, so the web view ends with no URL and a
    // finished, hidden bar.
    auto screen = openHelp();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->wkWebView()->URL());
    EXPECT_FALSE(progress(*screen)->isShown());
    EXPECT_EQ(progress(*screen)->progress(), 1.0f);
    // The empty page says why, and where the device's web service comes from.
    std::string shown = snapshot();
    EXPECT_NE(shown.find("(blank page: https://www.tamsio.example/tamsio/faq.html"), std::string::npos) << shown;
    EXPECT_NE(shown.find("did not load: "), std::string::npos) << shown;
    EXPECT_NE(shown.find("tamsio-device"), std::string::npos) << shown;

    // Sharing offers the FAQ's address even though nothing loaded.
    screen->openActions();
    auto sheet = std::dynamic_pointer_cast<UIActivityViewController>(m_delegate->window()->topmostViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->activityItems(), std::vector<std::string> { kFAQ });
    EXPECT_FALSE(sheet->popoverPresentationController()) << "a phone shows no popover";
    // The activity at index 1 opens the address, which the simulated device appends to
    // /.device/opened-urls.log. Performing it also dismisses the sheet.
    ASSERT_TRUE(sheet->performActivityAtIndex(1));
    EXPECT_NE(platform::readFile("/.device/opened-urls.log").value_or("").find(kFAQ), std::string::npos);
    EXPECT_NE(m_delegate->window()->topmostViewController(), sheet) << "the sheet closes";
}

TEST_F(HelpScreen, SharingAFollowedPageSharesItsAddressFromTheMiddleOfATablet)
{
    // A tablet idiom and a 768 x 1024 screen are set before launch, so the sheet comes with a
    // popover.
    setDeviceSettings(
        Value(platform::Dictionary { { "idiom", "pad" }, { "screenWidth", 768 }, { "screenHeight", 1024 } }));
    serve();
    auto screen = openHelp();
    screen->wkWebView()->followLink(1);
    settle();
    screen->openActions();
    auto sheet = std::dynamic_pointer_cast<UIActivityViewController>(m_delegate->window()->topmostViewController());
    ASSERT_TRUE(sheet);
    // The shared address is the page now shown, not the FAQ.
    EXPECT_EQ(sheet->activityItems(), std::vector<std::string> { kHealth });
    auto* popover = sheet->popoverPresentationController();
    ASSERT_TRUE(popover);
    // The popover is anchored to the screen's own view, at a 1 x 1 rectangle in the middle of its
    // bounds.
    EXPECT_EQ(popover->sourceView.lock(), screen->view());
    CGRect bounds = screen->view()->bounds();
    EXPECT_EQ(popover->sourceRect, CGRectMake(bounds.width() / 2, bounds.height() / 2, 1, 1));
}

// One system version and where the web view's top constraint must attach. The name labels the
// instantiated test, and onTopLayoutGuide tells whether the second item is the top layout guide or
// the root view.
struct TopCase {
    const char* name;
    const char* systemVersion;
    bool onTopLayoutGuide;
};

class HelpScreenTop : public HelpScreen, public testing::WithParamInterface<TopCase> { };

TEST_P(HelpScreenTop, TheWebViewStartsAtTheTopLayoutGuideFromElevenOn)
{
    // The version is set before launch. No serve() is needed, since only constraints are checked.
    setDeviceSettings(Value(platform::Dictionary { { "systemVersion", GetParam().systemVersion } }));
    auto screen = openHelp();
    auto& top = *screen->webViewTopConstraint();
    EXPECT_EQ(top.firstItem(), screen->wkWebView().get());
    // From 11.0 on, the web view's top is tied to the top layout guide; on 10.3.3 it is tied to
    // the view itself. Both use a constant of 0.
    if (GetParam().onTopLayoutGuide)
        EXPECT_EQ(top.secondItem(), &screen->topLayoutGuide());
    else
        EXPECT_EQ(top.secondItem(), screen->view().get());
    EXPECT_EQ(top.constant(), 0);
}

INSTANTIATE_TEST_SUITE_P(SystemVersions, HelpScreenTop,
    testing::Values(
        TopCase { "Ten", "10.3.3", false }, TopCase { "Eleven", "11.0", true }, TopCase { "Twelve", "12.4", true }),
    [](const auto& info) { return std::string(info.param.name); });

}
