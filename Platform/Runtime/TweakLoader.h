#pragma once

// The tweak loader that every host and every app runs at start: it reads the filter property lists
// in "/Library/MobileSubstrate/DynamicLibraries/" and loads (dlopen) each library beside a filter that
// names the process, so the library's constructors run inside it. A filter names processes by bundle
// identifier under Filter/Bundles; "com.apple.UIKit" there stands for every program that uses UIKit:
//
//     { Filter = { Bundles = ( "com.apple.springboard", "com.apple.UIKit" ); }; }

#include <Base/Failure.h>
#include <Base/Value.h>

#include <string>
#include <vector>

namespace platform {

constexpr const char* kDynamicLibrariesFolder = "/Library/MobileSubstrate/DynamicLibraries";

// Whether a filter dictionary (the whole property list) selects the process.
bool tweakFilterMatches(const Value& filterList, const std::string& bundleIdentifier, bool usesUIKit);

// Opens (dlopen) the library at a device path. Init puts the package's libraries on a device as links
// to the built or installed files; the loader takes the file the link names, since the folders a
// library's run path names relative to itself ($ORIGIN) are beside that file, not beside the link.
// Returns the handle, or a failure with the loader's message.
Expected<void*> openDeviceLibrary(const std::string& devicePath, int flags);

// Loads the matching libraries, in name order; returns the names of those loaded ("tamsio.dylib").
// A library that fails to load is reported on standard error and skipped.
std::vector<std::string> loadTweaks(const std::string& bundleIdentifier, bool usesUIKit = true);

}
