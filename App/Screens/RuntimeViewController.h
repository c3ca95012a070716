#pragma once

// Page 2 of the page container, the runtime page: how long the present charge lasts for typical uses.

#include "BatteryPageBaseViewController.h"

class RuntimeViewController : public BatteryPageBaseViewController {
public:
    RuntimeViewController();

    void viewWillAppear(bool animated) override;
};
