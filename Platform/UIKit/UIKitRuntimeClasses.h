#pragma once

// UIKit's classes as the object runtime knows them, for code that looks them up by name rather than
// linking UIKit (tweaks): NSObject, NSUUID, UIImage, UIApplication (sharedApplication,
// openURL:options:completionHandler:), UIDevice (currentDevice, systemVersion, identifierForVendor;
// answered by the UIKit stand-in's UIDevice), and the private status-bar classes _UIBatteryView,
// UIStatusBarBatteryItemView and _UILegibilityImageSet with their own behaviour. Built into the UIKit
// library, so every UIKit program has them before its tweaks load.

#include <Runtime/Runtime.h>

namespace platform {

// Registers the classes once per process (again after resetRuntime).
void registerUIKitRuntimeClasses();

// A new UIImage object of the given size in points.
id makeRuntimeImage(double width, double height, const std::string& name);

}
