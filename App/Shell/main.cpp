#include "AppDelegate.h"
#include "ReadingPrinter.h"

#include <Foundation/Dispatch.h>
#include <UIKit/UIApplication.h>

int main(int argc, char* argv[])
{
    AppDelegate::registerClass();
    // Until the pages show the figures themselves, every announced reading and each background fetch
    // is printed beside the screen. This runs once the app has launched, on the main run loop.
    dispatch_async(dispatch_get_main_queue(), [] { ReadingPrinter::start(); });
    return UIApplicationMain(argc, argv, nullptr, "AppDelegate");
}
