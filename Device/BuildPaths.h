#pragma once

// Where the package's pieces come from when a device is laid out: the folder holding Resources/
// (the source tree, or share/tamsio of an installed copy) and the folders of the programs and
// libraries. An installed copy (`cmake --install build --prefix P`) finds everything beside its own
// executable, so it runs from any folder and does not need the build folder; a build finds its own
// folders. The environment (TAMSIO_SOURCE_DIR, TAMSIO_BUILD_BIN_DIR, TAMSIO_BUILD_LIB_DIR) overrides
// either, so a device can be laid out from another build.
//
// The installed layout:
//
//     P/bin/tamsio-device
//     P/lib/tamsio/          the app's executable, the tweak, the pane and every shared library
//     P/share/tamsio/Resources/

#include <filesystem>

namespace device {

struct BuildPaths {
    // The folder that holds Resources/.
    std::filesystem::path sourceDir;
    std::filesystem::path binDir;
    std::filesystem::path libDir;

    static BuildPaths current();
};

}
