#pragma once

// Page 2 of the page container, the runtime page: for each typical use the device model has a rated
// runtime for (talking, browsing, video, audio, standby), how long the present charge lasts, under an
// explanatory header. A row that shows a new duration in a reused cell flashes; a tap explains the
// use; a pull takes a new reading; the bar counts down to the next automatic one.

#include "BatteryTablePageViewController.h"

#include <UIKit/UIColor.h>

#include <string>
#include <vector>

// One visible use: its key (also the localisation key of its title), its icon and the icon's colour.
struct RuntimeRow {
    std::string text;
    std::string icon;
    UIColor color;
};

class RuntimeViewController : public BatteryTablePageViewController {
public:
    explicit RuntimeViewController(std::shared_ptr<PageHost> = PageHost::detached());

    void viewWillAppear(bool animated) override;

    // The abbreviated duration of `seconds` in the current locale, with the units its length allows.
    static std::string formattedStringFromTimeInterval(double seconds);

    const std::vector<RuntimeRow>& runtimeArray() const { return m_runtimeArray; }

    long numberOfRowsInSection(UITableView&, long section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath&) override;
    void didSelectRowAtIndexPath(UITableView&, const NSIndexPath&) override;

    // The icon size of the rows, in points.
    static constexpr double kIconSize = 25;

protected:
    void createArray() override;
    void batteryDataRefreshed() override;

private:
    std::vector<RuntimeRow> m_runtimeArray;
};
