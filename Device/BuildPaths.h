#pragma once

// Where the package's pieces come from when a device is laid out: the folder holding Resources/
// (the source tree, or share/tamsio of an installed copy) and the folders of the programs and
// libraries.
//
// A tamsio-device that runs from its own build folder takes the build's folders (compiled in). Any
// other is an installed copy (`cmake --install build --prefix P`): it takes everything beside its own
// executable, so it runs from any folder and needs neither the build nor the source tree, and it never
// falls back to them, so a moved or deleted build cannot be used unnoticed. The environment
// (TAMSIO_SOURCE_DIR, TAMSIO_BUILD_BIN_DIR, TAMSIO_BUILD_LIB_DIR) overrides either, so a device can be
// laid out from another build.
//
// The installed layout (cmake/Install.cmake):
//
//     P/bin/tamsio-device
//     P/lib/tamsio/          the app's executable, the tweak, the pane and every shared library
//     P/share/tamsio/Resources/

#include <filesystem>
#include <optional>
#include <string>

namespace device {

struct BuildPaths {
    // Where the paths came from: the build's own folders, an installed copy's, or the environment.
    enum class Origin { Build, Installed, Environment };

    // The folder that holds Resources/.
    std::filesystem::path sourceDir;
    std::filesystem::path binDir;
    std::filesystem::path libDir;
    Origin origin { Origin::Build };

    static BuildPaths current();

    // Why no package can be taken from here (an installed copy without its share/tamsio), or nothing.
    std::optional<std::string> problem() const;
};

}
