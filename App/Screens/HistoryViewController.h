#pragma once

// Page 4 of the page container, the history page: one entry a day of the history file, newest first.

#include "BatteryPageBaseViewController.h"

class HistoryViewController : public BatteryPageBaseViewController {
public:
    HistoryViewController();

    void viewWillAppear(bool animated) override;
};
