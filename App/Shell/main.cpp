#include "AppDelegate.h"
#include "ReadingPrinter.h"

#include <Foundation/Dispatch.h>
#include <UIKit/UIApplication.h>

int main(int argc, char* argv[])
{
    AppDelegate::registerClass();
    // The screen shows the readings; a background fetch still prints its result and reading. This runs
    // once the app has launched, on the main run loop.
    dispatch_async(dispatch_get_main_queue(), [] { ReadingPrinter::startFetchOutput(); });
    return UIApplicationMain(argc, argv, nullptr, "AppDelegate");
}
