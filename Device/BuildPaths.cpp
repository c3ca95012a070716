#include "BuildPaths.h"

#include <cstdlib>

namespace device {

namespace {

    std::filesystem::path fromEnvironment(const char* name, const std::filesystem::path& fallback)
    {
        const char* value = std::getenv(name);
        return value && *value ? std::filesystem::path(value) : fallback;
    }

    // The folder of the running executable, or empty.
    std::filesystem::path executableFolder()
    {
        std::error_code ec;
        auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::filesystem::path() : self.parent_path();
    }

}

BuildPaths BuildPaths::current()
{
    BuildPaths paths { TAMSIO_SOURCE_DIR, TAMSIO_BUILD_BIN_DIR, TAMSIO_BUILD_LIB_DIR };
    // An installed copy: its share/tamsio beside the bin folder of this executable.
    if (auto folder = executableFolder(); !folder.empty()) {
        auto prefix = folder.parent_path();
        std::error_code ec;
        if (std::filesystem::is_directory(prefix / "share/tamsio/Resources", ec))
            paths = { prefix / "share/tamsio", prefix / "lib/tamsio", prefix / "lib/tamsio" };
    }
    return { fromEnvironment("TAMSIO_SOURCE_DIR", paths.sourceDir),
        fromEnvironment("TAMSIO_BUILD_BIN_DIR", paths.binDir), fromEnvironment("TAMSIO_BUILD_LIB_DIR", paths.libDir) };
}

}
