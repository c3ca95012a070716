#pragma once

// Where the package's pieces come from when a device is laid out: the source tree (resources) and
// the build's program and library folders. The build records its own folders; the environment
// (TAMSIO_SOURCE_DIR, TAMSIO_BUILD_BIN_DIR, TAMSIO_BUILD_LIB_DIR) overrides them, so a device can be
// laid out from another build.

#include <filesystem>

namespace device {

struct BuildPaths {
    std::filesystem::path sourceDir;
    std::filesystem::path binDir;
    std::filesystem::path libDir;

    static BuildPaths current();
};

}
