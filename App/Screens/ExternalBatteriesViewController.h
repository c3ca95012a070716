#pragma once

// Page 6 of the page container, the external-batteries page: the charge of the battery-powered
// accessories the system reports as connected (a watch, headphones, a battery case), each with a
// coloured bar, or one row saying there are none. The page shows the manager's list as the last
// automatic reading (or a pull) left it; appearing takes no reading of its own.

#include "BatteryTablePageViewController.h"

class ExternalBatteriesViewController : public BatteryTablePageViewController {
public:
    explicit ExternalBatteriesViewController(std::shared_ptr<PageHost> = PageHost::detached());

    void viewWillAppear(bool animated) override;

    long numberOfRowsInSection(UITableView&, long) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath&) override;

protected:
    void batteryDataRefreshed() override { refreshData(); }
    // Hidden, the page still follows the automatic readings, so that showing it again shows the list of
    // the last one; the reading that announced them already listed the accessories.
    void batteryDataRefreshedWhileHidden() override;
};
