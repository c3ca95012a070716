#pragma once

// Each page's navigation controller carries the page's BatteryPage number, which the page container
// reads to page left and right. The number lives on the navigation controller itself, so any code
// holding the controller can read it; 0 when none was set, which is no page.

#include <UIKit/UINavigationController.h>

unsigned long controllerIndex(const UINavigationController&);
void setControllerIndex(UINavigationController&, unsigned long index);
