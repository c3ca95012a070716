/*
 * Loads tweak libraries whose filter property list selects this process. loadTweaks walks the
 * DynamicLibraries folder, and for each ".dylib" entry it reads the "<name>.plist" beside it and
 * tests it with tweakFilterMatches. It then checks the file with untrustedPathProblem and opens it
 * through openDeviceLibrary, which follows links before dlopen. It returns the names of the
 * entries that opened.
 */
#include "TweakLoader.h"

#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Base/TrustedPath.h>

#include <cstdio>
#include <dlfcn.h>

namespace platform {

bool tweakFilterMatches(const Value& filterList, const std::string& bundleIdentifier, bool usesUIKit)
{
    const Value& bundles = filterList["Filter"]["Bundles"];
    const Array* names = bundles.array();
    // A filter whose Bundles is not an array selects nothing.
    if (!names)
        return false;
    for (auto& name : *names) {
        if (!name.isString())
            continue;
        // An empty bundle identifier matches no name, so such a process is selected only through
        // "com.apple.UIKit".
        if (!bundleIdentifier.empty() && name.stringValue() == bundleIdentifier)
            return true;
        if (usesUIKit && name.stringValue() == "com.apple.UIKit")
            return true;
    }
    return false;
}

Expected<void*> openDeviceLibrary(const std::string& devicePath, int flags)
{
    auto path = hostPath(devicePath);
    std::error_code ec;
    // When canonical fails, for example on a missing file, the unresolved path is kept and dlopen
    // reports the error.
    if (auto target = std::filesystem::canonical(path, ec); !ec)
        path = target;
    void* handle = ::dlopen(path.c_str(), flags);
    if (!handle) {
        const char* message = ::dlerror();
        return failure(message ? message : "cannot load " + path.string());
    }
    return handle;
}

std::vector<std::string> loadTweaks(const std::string& bundleIdentifier, bool usesUIKit)
{
    std::vector<std::string> loaded;
    std::string folder = kDynamicLibrariesFolder;
    for (auto& entry : contentsOfDirectory(folder)) {
        // The name must be longer than the suffix: "x.dylib" passes with base "x", while ".dylib"
        // alone is skipped.
        if (entry.size() <= 6 || entry.compare(entry.size() - 6, 6, ".dylib") != 0)
            continue;
        std::string base = entry.substr(0, entry.size() - 6);
        // A library without a readable filter is never loaded: it would otherwise land in every process.
        auto filter = readDictionary(folder + "/" + base + ".plist");
        if (!filter || !tweakFilterMatches(*filter, bundleIdentifier, usesUIKit))
            continue;
        // Code that another user could have put or changed there would run as us.
        if (auto problem = untrustedPathProblem(folder + "/" + entry)) {
            std::fprintf(stderr, "tweak loader: refusing %s: %s\n", entry.c_str(), problem->c_str());
            continue;
        }
        // RTLD_NOW resolves every symbol at load, so a missing symbol fails here rather than
        // later; RTLD_GLOBAL makes the library's symbols visible to libraries loaded after it.
        if (auto opened = openDeviceLibrary(folder + "/" + entry, RTLD_NOW | RTLD_GLOBAL); !opened) {
            std::fprintf(stderr, "tweak loader: %s: %s\n", entry.c_str(), opened.error().c_str());
            continue;
        }
        loaded.push_back(entry);
    }
    return loaded;
}

}
