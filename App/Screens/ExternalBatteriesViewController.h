#pragma once

// Page 6 of the page container, the external-batteries page: the charge of connected accessories.

#include "BatteryPageBaseViewController.h"

class ExternalBatteriesViewController : public BatteryPageBaseViewController {
public:
    ExternalBatteriesViewController();

    void viewWillAppear(bool animated) override;
};
