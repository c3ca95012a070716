#pragma once

// The app's window with one battery page shown, on a device whose registry the test lays out first.
// The page's refresh goes through the main queue, so showing a page runs the main loop until idle.

#include "App/Shell/ShellFixture.h"

#include "Screens/BatteryTablePageViewController.h"
#include "Screens/Statistics1Cell.h"
#include "Screens/Statistics2Cell.h"

#include <Base/RunLoop.h>
#include <Foundation/Dispatch.h>
#include <Foundation/NSBundle.h>
#include <Foundation/StringCase.h>
#include <UIKit/AnimationRecorder.h>
#include <UIKit/UIAlertController.h>
#include <UIKit/UINavigationController.h>

#include <string>
#include <vector>

namespace testing_support {

class PageFixture : public ShellFixture {
protected:
    void TearDown() override
    {
        runUntilIdle();
        ShellFixture::TearDown();
    }

    // Launches the window (once) and shows the page.
    template <typename Page> std::shared_ptr<Page> show(long number)
    {
        if (!m_launched) {
            launchWindow();
            m_launched = true;
        }
        container()->goToPage(number, false);
        settle();
        return std::dynamic_pointer_cast<Page>(navigationController(number)->topViewController());
    }

    std::shared_ptr<UINavigationController> navigationController(long number) const
    {
        return container()->viewControllerAtIndex(number);
    }

    // Runs what the main queue and the global queue hold, and what they queue, without moving the clock.
    void settle() { ASSERT_TRUE(runUntilIdle()); }

    // An automatic reading, as the manager's countdown takes it.
    void automaticReading()
    {
        manager()->setCountdown(1);
        manager()->countdownTick();
        settle();
    }

    static std::shared_ptr<UITableViewCell> cellAt(const BatteryTablePageViewController& page, long row)
    {
        return page.myTableView()->cellForRowAtIndexPath({ 0, row });
    }

    // Title and value of every row, as "TITLE = value".
    static std::vector<std::string> rowTexts(const BatteryTablePageViewController& page)
    {
        std::vector<std::string> texts;
        for (long row = 0; row < page.myTableView()->numberOfRowsInSection(0); ++row) {
            auto cell = cellAt(page, row);
            if (auto bar = std::dynamic_pointer_cast<Statistics1Cell>(cell))
                texts.push_back(bar->topLeftLabel()->text() + " = " + bar->topRightLabel()->text());
            else if (auto value = std::dynamic_pointer_cast<Statistics2Cell>(cell))
                texts.push_back(value->topLeftLabel()->text() + " = " + value->topRightLabel()->text());
            else
                texts.push_back("(row " + std::to_string(row) + " not shown)");
        }
        return texts;
    }

    // The flashes of changed cells: the 0.5 s linear animations since the last clear.
    static size_t flashes()
    {
        size_t count = 0;
        for (auto& record : platform::AnimationRecorder::shared().records()) {
            if (record.duration == 0.5 && record.options == UIViewAnimationOptionCurveLinear)
                ++count;
        }
        return count;
    }

    std::shared_ptr<UIAlertController> shownAlert() const
    {
        auto root = m_delegate->window()->rootViewController();
        return std::dynamic_pointer_cast<UIAlertController>(root ? root->presentedViewController() : nullptr);
    }

    static std::string localized(const std::string& key)
    {
        return NSBundle::mainBundle()->localizedStringForKey(key, "");
    }

    static double hueDegrees(const UIColor& color)
    {
        double hue = 0;
        color.getHue(&hue, nullptr, nullptr, nullptr);
        return hue * 360;
    }

private:
    bool m_launched { false };
};

}
