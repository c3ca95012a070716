#pragma once

// The action of the menu button at the left of every screen's navigation bar: asks the side drawer
// that holds the controller to open its left side, animated. It does not toggle: an open menu stays
// open; a controller that no drawer holds does nothing.

class UIViewController;

void openLeftMenu(UIViewController&);
