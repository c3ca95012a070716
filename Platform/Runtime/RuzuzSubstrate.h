#pragma once

// Method replacement for tweaks. MSHookMessageEx puts `replacement` in place of the class's
// implementation of `selector` and hands the implementation it replaced back through `original`, so
// the replacement can call it. An inherited method is overridden in the class itself, its inherited
// implementation becoming the original; a class that is null leaves everything as it was.
//
// Every replacement, and every method a tweak adds with class_addMethod through platform::addMethod,
// is recorded, so a host or a test can tell which hooks a tweak installed.

#include "Runtime.h"

#include <string>
#include <vector>

void MSHookMessageEx(Class, SEL, IMP replacement, IMP* original);

namespace platform {

struct InstalledHook {
    enum class Kind { Hook, Added };
    std::string className;
    std::string selector;
    Kind kind;
    bool operator==(const InstalledHook&) const = default;
};

// Adds a method to a class and records it as a tweak's addition (class_addMethod does the adding).
bool addMethod(Class, SEL, IMP, const char* types);

std::vector<InstalledHook> installedHooks();
void clearInstalledHooks();
// "hook SpringBoard applicationDidFinishLaunching:" / "add SpringBoard respringDevice", one per line.
std::string installedHooksText();

}
