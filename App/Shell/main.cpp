#include "AppDelegate.h"

#include <Screen/ScreenCommands.h>
#include <UIKit/UIApplication.h>

int main(int argc, char* argv[])
{
    AppDelegate::registerClass();
    // The app's window is the screen a host's input drives and a terminal shows.
    platform::installScreenCommands();
    return UIApplicationMain(argc, argv, nullptr, "AppDelegate");
}
