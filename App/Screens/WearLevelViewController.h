#pragma once

// Page 1 of the page container, the wear-level page: the battery's health as a ring over a background in the health
// colour.

#include "BatteryPageBaseViewController.h"

class WearLevelViewController : public BatteryPageBaseViewController {
public:
    WearLevelViewController();

    void viewWillAppear(bool animated) override;

private:
    void paintBackground();
};
