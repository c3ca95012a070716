#pragma once

// Page 5 of the page container, the chart page: the battery's health over the days of the history file.

#include "BatteryPageBaseViewController.h"

class ChartViewController : public BatteryPageBaseViewController {
public:
    ChartViewController();

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
};
