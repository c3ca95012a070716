/*
 * Shows a FAQ web page in a web view, with a toolbar for back, forward, reload and share and a
 * progress bar on the navigation bar. viewDidLoad builds the navigation bar, then the toolbar,
 * then the web view. initViews registers key-value observers, and their callbacks reach
 * observeValueForKeyPath, which drives the progress bar and enables the arrow buttons; the
 * destructor removes those observers. Each appearance reloads the page, shows the toolbar and
 * lifts the banner by the toolbar's height, and disappearance undoes this. viewWillLayoutSubviews
 * makes its constraints once, then resizes the web view on every pass from the toolbar and banner
 * heights.
 */
#include "HelpViewController.h"

#include "LeftMenuButton.h"
#include "ScreenEvents.h"

#include <Analytics/AnalyticsKit.h>
#include <Base/FormEncoding.h>
#include <Base/NumericCompare.h>
#include <Engine/BatteryDataManager.h>
#include <Engine/SystemVersion.h>
#include <FlatColors/FlatColors.h>
#include <Foundation/Format.h>
#include <Foundation/NSBundle.h>
#include <NavigationBarProgress/NavigationBarProgress.h>
#include <OpenInBrowser/OpenInBrowserActivity.h>
#include <UIKit/UIActivityViewController.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UIImage.h>
#include <UIKit/UINavigationController.h>
#include <UIKit/UINavigationItem.h>

#include <algorithm>

namespace {

constexpr char kFAQPath[] = "/tamsio/faq.html";
// Used only when the bundle's "FAQHost" value fails the host-and-port check.
constexpr char kDefaultFAQHost[] = "www.tamsio.example";
// The toolbar's height: the web view ends above it (and above the advertising strip).
constexpr double kToolbarHeight = 44;
// The side menu's row of the Help item.
const NSIndexPath kHelpMenuItem { 1, 1 };
// Must name the same three key paths that initViews registers, because the destructor removes an
// observer for each of them.
const char* const kObservedKeyPaths[] = { "estimatedProgress", "canGoForward", "canGoBack" };

// Yields null while the controller sits in no navigation controller, so every caller checks the
// result before using it.
std::shared_ptr<NavigationBarProgress> progressBar(UIViewController& controller)
{
    auto navigationController = controller.navigationController();
    return navigationController ? NavigationBarProgress::of(*navigationController) : nullptr;
}

}

HelpViewController::~HelpViewController()
{
    // A controller whose view never loaded has no web view and registered no observers, so there
    // is nothing to remove.
    if (!m_wkWebView)
        return;
    for (const char* keyPath : kObservedKeyPaths)
        m_wkWebView->removeObserver(this, keyPath);
}

std::string HelpViewController::faqAddress()
{
    std::string host = NSBundle::mainBundle()->objectForInfoDictionaryKey("FAQHost").stringValue();
    // A host that is no host name (a path, blanks, a scheme) would make another address of the page.
    if (!platform::isValidHostAndPort(host))
        host = kDefaultFAQHost;
    return "https://" + host + kFAQPath;
}

// The toolbar is set up before initViews so the arrow items already exist when the first observer
// callback enables or disables them.
void HelpViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(platform::colorWithHexString("c4ccd4"));
    setUpNavigationBar();
    setUpToolBar();
    initViews();
}

void HelpViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    auto navigationController = this->navigationController();
    BatteryDataManager::sharedInstance()->applyThemeToNavigationBar(
        navigationController ? navigationController->navigationBar() : nullptr);
    // Highlights the side menu's Help row, because this screen is not a page that does so itself.
    m_host->setSelectedIndexPath(kHelpMenuItem);
    // Loads the FAQ again on every appearance, replacing whatever page the user had followed a
    // link to.
    openHelp();
    if (navigationController)
        navigationController->setToolbarHidden(false, false);
    logSelectContent(title());
    // Lifts the advertising strip above the toolbar; viewWillDisappear puts it back to 0.
    m_host->setBannerBottomOffset(-kToolbarHeight);
}

void HelpViewController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    if (auto navigationController = this->navigationController())
        navigationController->setToolbarHidden(true, true);
    // Ends the progress bar so it is not left on the navigation bar after the screen goes.
    if (auto progress = progressBar(*this))
        progress->finish();
    m_host->setBannerBottomOffset(0);
}

void HelpViewController::viewWillLayoutSubviews()
{
    UIViewController::viewWillLayoutSubviews();
    auto* container = view().get();
    auto* web = m_wkWebView.get();
    using A = NSLayoutAttribute;
    // The constraints are made only on the first pass. The bottom one is kept so its constant can
    // follow the banner height on later passes.
    if (!m_webViewTopConstraint) {
        // From 11.0 on, the top is pinned under the top layout guide; on older systems it is
        // pinned to the container's top.
        m_webViewTopConstraint = !systemVersionBelow("11.0")
            ? NSLayoutConstraint::constraintWithItem(
                web, A::Top, NSLayoutRelation::Equal, &topLayoutGuide(), A::Bottom, 1, 0)
            : NSLayoutConstraint::constraintWithItem(web, A::Top, NSLayoutRelation::Equal, container, A::Top, 1, 0);
        m_webViewBottomConstraint = NSLayoutConstraint::constraintWithItem(
            web, A::Bottom, NSLayoutRelation::Equal, container, A::Bottom, 1, 0);
        container->addConstraints({
            m_webViewTopConstraint,
            m_webViewBottomConstraint,
            NSLayoutConstraint::constraintWithItem(
                web, A::Leading, NSLayoutRelation::Equal, container, A::Leading, 1, 0),
            NSLayoutConstraint::constraintWithItem(
                web, A::Trailing, NSLayoutRelation::Equal, container, A::Trailing, 1, 0),
        });
    }
    // For example, a 50-point banner gives a constant of -44 - 50 = -94.
    m_webViewBottomConstraint->setConstant(-kToolbarHeight - m_host->bannerHeight());
    // There is no solver: place the web view where the constraints put it.
    CGRect bounds = container->bounds();
    // With bounds 667 high and a constant of -94, the frame is 573 high; std::max keeps the height
    // at 0 when the bounds are shorter than the toolbar and banner together.
    m_wkWebView->setFrame(
        CGRectMake(0, 0, bounds.width(), std::max(0.0, bounds.height() + m_webViewBottomConstraint->constant())));
}

void HelpViewController::setUpNavigationBar()
{
    // Held weakly so the menu button's closure does not keep the controller alive.
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    navigationItem()->setLeftBarButtonItem(
        UIBarButtonItem::initWithImage(UIImage::imageNamed("menuButton.png"), UIBarButtonItemStyle::Done, [weakSelf] {
            if (auto self = weakSelf.lock())
                openLeftMenu(*self);
        }));
    setTitle(NSBundle::mainBundle()->localizedStringForKey("Help", ""));
    // Switches the bar to determinate progress, since the estimatedProgress observer feeds it real
    // fractions.
    if (auto progress = progressBar(*this)) {
        progress->setIndeterminate(false);
        progress->show();
    }
}

void HelpViewController::setUpToolBar()
{
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    // Wraps a member-function pointer in a closure that locks the weak pointer and calls the
    // method. Once the controller is gone, the closure does nothing.
    auto call = [weakSelf](void (HelpViewController::*method)()) {
        return [weakSelf, method] {
            if (auto self = std::static_pointer_cast<HelpViewController>(weakSelf.lock()))
                (self.get()->*method)();
        };
    };
    // A single fixed-space item sits at both ends of the toolbar.
    auto fixedSpace = UIBarButtonItem::initWithBarButtonSystemItem(UIBarButtonSystemItem::FixedSpace, nullptr);
    fixedSpace->setWidth(10);
    auto flexibleSpace
        = [] { return UIBarButtonItem::initWithBarButtonSystemItem(UIBarButtonSystemItem::FlexibleSpace, nullptr); };

    m_backBarButtonItem = UIBarButtonItem::initWithImage(
        UIImage::imageNamed("ArrowLeft.png"), UIBarButtonItemStyle::Plain, call(&HelpViewController::webGoBack));
    m_backBarButtonItem->setLandscapeImagePhone(UIImage::imageNamed("ArrowLeftLandscape.png"));
    m_forwardBarButtonItem = UIBarButtonItem::initWithImage(
        UIImage::imageNamed("ArrowRight.png"), UIBarButtonItemStyle::Plain, call(&HelpViewController::webGoForward));
    m_forwardBarButtonItem->setLandscapeImagePhone(UIImage::imageNamed("ArrowRightLandscape.png"));
    m_refreshBarButtonItem = UIBarButtonItem::initWithBarButtonSystemItem(
        UIBarButtonSystemItem::Refresh, call(&HelpViewController::webReload));
    auto share = UIBarButtonItem::initWithBarButtonSystemItem(
        UIBarButtonSystemItem::Action, call(&HelpViewController::openActions));

    setToolbarItems({ fixedSpace, m_backBarButtonItem, flexibleSpace(), m_forwardBarButtonItem, flexibleSpace(),
        m_refreshBarButtonItem, flexibleSpace(), share, fixedSpace });
    // Both arrows start disabled; the canGoBack and canGoForward observers enable them once the
    // web view has history.
    m_backBarButtonItem->setEnabled(false);
    m_forwardBarButtonItem->setEnabled(false);
}

void HelpViewController::webGoBack()
{
    // The check turns a tap with no history into a no-op.
    if (m_wkWebView->canGoBack())
        m_wkWebView->goBack();
}

void HelpViewController::webGoForward()
{
    if (m_wkWebView->canGoForward())
        m_wkWebView->goForward();
}

void HelpViewController::webReload() { m_wkWebView->reload(); }

void HelpViewController::initViews()
{
    // Starts with a zero frame; viewWillLayoutSubviews sets the real one.
    m_wkWebView = std::make_shared<WKWebView>(CGRectZero, WKWebViewConfiguration {});
    m_wkWebView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_wkWebView->setBackgroundColor(platform::colorWithHexString("f9f9f9"));
    view()->addSubview(m_wkWebView);
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    // Each callback holds only a weak pointer, so an observation arriving after the controller is
    // gone is dropped.
    for (const char* keyPath : { "estimatedProgress", "canGoBack", "canGoForward" }) {
        m_wkWebView->addObserver(this, keyPath, [weakSelf](const std::string& path, const platform::Value& value) {
            if (auto self = std::static_pointer_cast<HelpViewController>(weakSelf.lock()))
                self->observeValueForKeyPath(path, value);
        });
    }
}

void HelpViewController::observeValueForKeyPath(const std::string& keyPath, const platform::Value& newValue)
{
    // Reads the web view's own estimatedProgress rather than the passed value. For example, 0.3
    // shows the bar and sets 0.3, while 1.0 sets the value and then finishes the bar.
    if (keyPath == "estimatedProgress") {
        auto progress = progressBar(*this);
        if (!progress)
            return;
        double value = m_wkWebView->estimatedProgress();
        // A load after a finished one (a link followed) shows the bar again.
        if (value < 1.0)
            progress->show();
        progress->setProgress(float(value), true);
        if (value == 1.0)
            progress->finish();
    } else if (keyPath == "canGoBack") {
        // Uses the new value delivered with the notification to enable or disable the back item.
        m_backBarButtonItem->setEnabled(newValue.boolValue());
    } else if (keyPath == "canGoForward") {
        m_forwardBarButtonItem->setEnabled(newValue.boolValue());
    }
}

void HelpViewController::openHelp() { m_wkWebView->loadRequest(NSURLRequest(faqAddress())); }

void HelpViewController::openActions()
{
    // Shares the page currently shown, or the FAQ address when the web view has no URL yet.
    std::string item = m_wkWebView->URL().value_or(faqAddress());
    auto sheet = std::make_shared<UIActivityViewController>(std::vector<std::string> { item },
        std::vector<std::shared_ptr<UIActivity>> { std::make_shared<OpenInBrowserActivity>() });
    // When the sheet is a popover, it is anchored to a 1×1 rectangle at the view's centre; bounds
    // of 768×1024 give an origin of (384, 512).
    if (auto* popover = sheet->popoverPresentationController()) {
        popover->sourceView = view();
        CGRect bounds = view()->bounds();
        popover->sourceRect = CGRectMake(bounds.width() / 2, bounds.height() / 2, 1, 1);
    }
    // The handler ignores both the activity and the completion result.
    sheet->setCompletionWithItemsHandler([](const std::string&, bool) {});
    presentViewController(sheet, true);
}
