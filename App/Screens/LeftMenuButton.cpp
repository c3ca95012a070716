/*
 * Sends the menu button's tap to the side drawer holding the controller, if there is one.
 */
#include "LeftMenuButton.h"

#include <SideDrawer/SideDrawerController.h>

void openLeftMenu(UIViewController& controller)
{
    if (auto drawer = SideDrawerController::drawerContaining(controller))
        drawer->openLeftSide(true);
}
