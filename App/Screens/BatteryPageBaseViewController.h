#pragma once

// What every battery page does on loading and appearing, in one place: it tags its navigation
// controller with its page number, titles its bar with its localized title and the menu button
// (and, on the pages that count down, the countdown view), and on appearing applies the health
// colours to its bar, has the side menu highlight its row, stores its number under "lastView",
// offers the advertising a turn and logs "select_content". Each page calls these duties in its own
// order from its appearance methods.

#include "CountdownView.h"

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

    explicit BatteryPageBaseViewController(PageDescription);
    ~BatteryPageBaseViewController() override;

    BatteryPage page() const { return m_description.page; }
    // The localized title, once the view has loaded.
    const std::string& pageTitle() const { return title(); }
    const std::shared_ptr<CountdownView>& countdownView() const { return m_countdownView; }

    void viewDidLoad() override;

    // The countdown display rule: the number from 3 up, the spinner below 3.
    void showCountdown(long value);

protected:
    void setUpNavigationBar();
    void initKVO();

    void applyThemeToOwnNavigationBar();
    void highlightOwnMenuItem();
    void storeLastView();
    void maybeShowInterstitial();
    void logSelectContent();

private:
    PageDescription m_description;
    std::shared_ptr<CountdownView> m_countdownView;
    std::weak_ptr<BatteryDataManager> m_observedManager;
};
