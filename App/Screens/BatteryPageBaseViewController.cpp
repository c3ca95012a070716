/*
 * Base of the battery pages. It keeps the page's description and host and sets up the navigation
 * bar, plus the countdown when the page shows one. It registers notification and key-value
 * observations and removes them in the destructor. Each observer captures a weak pointer, so a
 * page being destroyed is never called back. viewDidLoad must run first: it creates the countdown
 * view that the observed values are written into.
 */
#include "BatteryPageBaseViewController.h"

#include "LeftMenuButton.h"
#include "ScreenEvents.h"
#include "UINavigationControllerIndex.h"

#include <Analytics/AnalyticsKit.h>
#include <Engine/BatteryDataManager.h>
#include <Foundation/Dispatch.h>
#include <Foundation/Format.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSNotificationCenter.h>
#include <Foundation/NSUserDefaults.h>
#include <NavigationBarProgress/NavigationBarProgress.h>
#include <UIKit/UIBarButtonItem.h>
#include <UIKit/UIImage.h>
#include <UIKit/UINavigationController.h>
#include <UIKit/UINavigationItem.h>

// Only stores its arguments. Nothing is observed until viewDidLoad or an observe call.
BatteryPageBaseViewController::BatteryPageBaseViewController(
    PageDescription description, std::shared_ptr<PageHost> host)
    : m_description(std::move(description))
    , m_host(std::move(host))
{
}

// The manager is held weakly, so a manager that is already gone is not touched.
BatteryPageBaseViewController::~BatteryPageBaseViewController()
{
    if (m_refreshObservation)
        NSNotificationCenter::defaultCenter().removeObserverToken(m_refreshObservation);
    if (m_contentSizeObservation)
        NSNotificationCenter::defaultCenter().removeObserverToken(m_contentSizeObservation);
    if (auto manager = m_observedManager.lock())
        manager->removeObserver(this, "countdown");
}

// Calling it again while registered does nothing, so there is never more than one observer.
void BatteryPageBaseViewController::observeTextSizeChanges()
{
    if (m_contentSizeObservation)
        return;
    // Weak, so the notification center's block does not keep the page alive.
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    m_contentSizeObservation = NSNotificationCenter::defaultCenter().addObserver(
        this, UIContentSizeCategoryDidChangeNotification, nullptr, [weakSelf](const NSNotification&) {
            if (auto self = std::static_pointer_cast<BatteryPageBaseViewController>(weakSelf.lock()))
                self->didChangePreferredContentSize();
        });
}

void BatteryPageBaseViewController::stopObservingTextSizeChanges()
{
    if (m_contentSizeObservation)
        NSNotificationCenter::defaultCenter().removeObserverToken(m_contentSizeObservation);
    // Reset so that a later observeTextSizeChanges registers again.
    m_contentSizeObservation = 0;
}

void BatteryPageBaseViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // The index is the page's enum value.
    if (auto navigationController = this->navigationController())
        setControllerIndex(*navigationController, static_cast<unsigned long>(m_description.page));
    setUpNavigationBar();
    // After setUpNavigationBar, which creates the countdown view that showCountdown writes into.
    if (m_description.showsCountdown)
        initKVO();
}

void BatteryPageBaseViewController::setUpNavigationBar()
{
    setTitle(NSBundle::mainBundle()->localizedStringForKey(m_description.titleKey, ""));
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    navigationItem()->setLeftBarButtonItem(
        UIBarButtonItem::initWithImage(UIImage::imageNamed("menuButton.png"), UIBarButtonItemStyle::Done, [weakSelf] {
            if (auto self = weakSelf.lock())
                openLeftMenu(*self);
        }));
    // Pages without a countdown get only the menu button.
    if (!m_description.showsCountdown)
        return;
    if (auto navigationController = this->navigationController())
        NavigationBarProgress::of(*navigationController)->setIndeterminate(false);
    m_countdownView = std::make_shared<CountdownView>();
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::initWithCustomView(m_countdownView));
}

void BatteryPageBaseViewController::initKVO()
{
    auto manager = BatteryDataManager::sharedInstance();
    // Kept weakly for the destructor's removal of this observer.
    m_observedManager = manager;
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    manager->addObserver(this, "countdown", [weakSelf](const std::string& keyPath, const platform::Value& newValue) {
        if (keyPath != "countdown")
            return;
        // Read on the manager's side before hopping to the main queue.
        long value = static_cast<long>(newValue.intValue());
        // The views change on the main queue, in the order the values were counted.
        dispatch_async(dispatch_get_main_queue(), [weakSelf, value] {
            if (auto self = std::static_pointer_cast<BatteryPageBaseViewController>(weakSelf.lock()))
                self->showCountdown(value);
        });
    });
}

void BatteryPageBaseViewController::showCountdown(long value)
{
    // No countdown view means nothing is shown, for example when a value arrives before the view
    // exists.
    if (!m_countdownView)
        return;
    // The value is narrowed to int for display.
    m_countdownView->countdownLabel()->setText(platform::stringWithFormat("%i", int(value)));
    // Text is hidden below 3: 3 shows, and 2, 1, 0 and negative values hide it.
    m_countdownView->hideText(value < 3);
}

void BatteryPageBaseViewController::applyThemeToOwnNavigationBar()
{
    auto navigationController = this->navigationController();
    // Outside a navigation controller, a null bar is passed on.
    BatteryDataManager::sharedInstance()->applyThemeToNavigationBar(
        navigationController ? navigationController->navigationBar() : nullptr);
}

void BatteryPageBaseViewController::highlightOwnMenuItem() { pageHost().setSelectedIndexPath(m_description.menuItem); }

void BatteryPageBaseViewController::storeLastView()
{
    // The page's enum value is stored as an integer under LastViewKey.
    NSUserDefaults::standardUserDefaults()->setInteger(m_description.page, LastViewKey);
}

void BatteryPageBaseViewController::maybeShowInterstitial() { pageHost().maybeShowInterstitial(); }

void BatteryPageBaseViewController::observeBatteryDataRefreshed()
{
    if (m_refreshObservation)
        return;
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    m_refreshObservation = NSNotificationCenter::defaultCenter().addObserver(
        this, BatteryDataRefreshedNotification, nullptr, [weakSelf](const NSNotification&) {
            auto self = std::static_pointer_cast<BatteryPageBaseViewController>(weakSelf.lock());
            if (!self)
                return;
            // A visible page refreshes now, and a hidden page takes the other hook.
            if (self->isAppearing())
                self->batteryDataRefreshed();
            else
                self->batteryDataRefreshedWhileHidden();
        });
}

void BatteryPageBaseViewController::stopObservingBatteryDataRefreshed()
{
    // Does nothing when not registered, so calling it twice is harmless.
    if (!m_refreshObservation)
        return;
    NSNotificationCenter::defaultCenter().removeObserverToken(m_refreshObservation);
    m_refreshObservation = 0;
}

void BatteryPageBaseViewController::logViewItem(const std::string& itemName)
{
    // An itemName of "Health" gives item_id "id-ViewItem-Health".
    AnalyticsKit::logEvent("view_item",
        {
            { "item_id", platform::stringWithFormat("id-ViewItem-%s", itemName.c_str()) },
            { "item_name", itemName },
            { "item_category", "User-Interaction" },
        });
}

// The global-scope call reaches the free function, not this member, which would call itself.
void BatteryPageBaseViewController::logSelectContent() { ::logSelectContent(pageTitle()); }
