#pragma once

// What every battery page does on loading and appearing, in one place: it tags its navigation
// controller with its page number, titles its bar with its localized title and the menu button
// (and, on the pages that count down, the countdown view), and on appearing applies the health
// colours to its bar, has the side menu highlight its row, stores its number under "lastView",
// offers the advertising a turn and logs "select_content". Each page calls these duties in its own
// order from its appearance methods. What it asks of the side menu, the advertising and the page
// container goes through the PageHost that the page container hands it.
//
// The pages that redraw on BatteryDataRefreshedNotification register through
// observeBatteryDataRefreshed() on every appearance; only the first call registers, so a page shown
// ten times still hears each notification once. While the page is shown a notification runs
// batteryDataRefreshed(); while it is hidden, batteryDataRefreshedWhileHidden().

#include "CountdownView.h"
#include "PageHost.h"

#include <UIKit/NSIndexPath.h>
#include <UIKit/UIViewController.h>

#include <string>

class BatteryDataManager;

// The page numbers shared by the page container, the side menu's rows and "lastView".
enum BatteryPage : long {
    BatteryPageWearLevel = 1,
    BatteryPageRuntime = 2,
    BatteryPageRawData = 3,
    BatteryPageHistory = 4,
    BatteryPageChart = 5,
    BatteryPageExternalBatteries = 6,
};

// User-defaults key of the page shown last, reopened at the next start.
inline constexpr char LastViewKey[] = "lastView";

class BatteryPageBaseViewController : public UIViewController {
public:
    struct PageDescription {
        BatteryPage page;
        // The side menu's row of the page.
        NSIndexPath menuItem;
        // The localisation key of the title, as it is looked up.
        std::string titleKey;
        bool showsCountdown { false };
    };

    BatteryPageBaseViewController(PageDescription, std::shared_ptr<PageHost>);
    ~BatteryPageBaseViewController() override;

    BatteryPage page() const { return m_description.page; }
    // The localized title, once the view has loaded.
    const std::string& pageTitle() const { return title(); }
    const std::shared_ptr<CountdownView>& countdownView() const { return m_countdownView; }

    void viewDidLoad() override;

    // The countdown display rule: the number from 3 up, the spinner below 3.
    void showCountdown(long value);

protected:
    PageHost& pageHost() const { return *m_host; }

    void setUpNavigationBar();
    void initKVO();

    void applyThemeToOwnNavigationBar();
    void highlightOwnMenuItem();
    void storeLastView();
    void maybeShowInterstitial();
    void logSelectContent();
    // "view_item" with "item_id" = "id-ViewItem-<name>", the name and "User-Interaction".
    static void logViewItem(const std::string& itemName);

    // Registers for BatteryDataRefreshedNotification unless the page already is; the registration
    // lasts for the page's life.
    void observeBatteryDataRefreshed();
    bool isObservingBatteryDataRefreshed() const { return m_refreshObservation != 0; }
    // A notification while the page is shown.
    virtual void batteryDataRefreshed() { }
    // A notification while the page is hidden; a page whose figures would otherwise go stale until
    // its next notification brings them up to date here without a reading of its own.
    virtual void batteryDataRefreshedWhileHidden() { }
    // Ends the registration, for a page that hears nothing at all while it is away.
    void stopObservingBatteryDataRefreshed();

    // Registers for the text-size change (UIContentSizeCategoryDidChangeNotification) for the page's
    // life; each change calls didChangePreferredContentSize().
    void observeTextSizeChanges();
    virtual void didChangePreferredContentSize() { }
    void stopObservingTextSizeChanges();

private:
    PageDescription m_description;
    std::shared_ptr<PageHost> m_host;
    uint64_t m_refreshObservation { 0 };
    uint64_t m_contentSizeObservation { 0 };
    std::shared_ptr<CountdownView> m_countdownView;
    std::weak_ptr<BatteryDataManager> m_observedManager;
};
