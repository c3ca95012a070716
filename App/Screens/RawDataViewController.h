#pragma once

// Page 3 of the page container, the raw-data page: the battery's figures as the controller reports them.

#include "BatteryPageBaseViewController.h"

class RawDataViewController : public BatteryPageBaseViewController {
public:
    RawDataViewController();

    void viewWillAppear(bool animated) override;
};
