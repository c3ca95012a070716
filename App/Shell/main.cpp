#include "AppDelegate.h"

#include <UIKit/UIApplication.h>

int main(int argc, char* argv[])
{
    AppDelegate::registerClass();
    return UIApplicationMain(argc, argv, nullptr, "AppDelegate");
}
