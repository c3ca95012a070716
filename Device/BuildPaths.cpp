/*
 * Works out where tamsio-device takes the package from. The executable's folder, read through
 * /proc/self/exe, is compared with the compiled-in build bin folder. That comparison chooses
 * either the build's compiled-in folders or those under the executable's installed prefix. Each of
 * the three folders can then be replaced by its environment variable. problem() reports an
 * installed copy whose share/tamsio has no Resources folder.
 */
#include "BuildPaths.h"

#include <cstdlib>

namespace device {

namespace {

    // An unset or empty variable keeps the fallback.
    std::filesystem::path fromEnvironment(const char* name, const std::filesystem::path& fallback)
    {
        const char* value = std::getenv(name);
        return value && *value ? std::filesystem::path(value) : fallback;
    }

    // The folder of the running executable (links resolved), or empty.
    std::filesystem::path executableFolder()
    {
        std::error_code ec;
        auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::filesystem::path() : self.parent_path();
    }

    BuildPaths forExecutable(const std::filesystem::path& executableFolder, const std::filesystem::path& buildBinDir)
    {
        std::error_code ec;
        // Without /proc the executable cannot be placed; only a build runs where that happens.
        if (executableFolder.empty() || std::filesystem::equivalent(executableFolder, buildBinDir, ec))
            return { TAMSIO_SOURCE_DIR, TAMSIO_BUILD_BIN_DIR, TAMSIO_BUILD_LIB_DIR, BuildPaths::Origin::Build };
        // For an executable in P/bin the prefix is P. Resources come from P/share/tamsio, and
        // programs and libraries both come from P/lib/tamsio.
        auto prefix = executableFolder.parent_path();
        return { prefix / "share/tamsio", prefix / "lib/tamsio", prefix / "lib/tamsio", BuildPaths::Origin::Installed };
    }

}

BuildPaths BuildPaths::current()
{
    auto paths = forExecutable(executableFolder(), TAMSIO_BUILD_BIN_DIR);
    BuildPaths chosen { fromEnvironment("TAMSIO_SOURCE_DIR", paths.sourceDir),
        fromEnvironment("TAMSIO_BUILD_BIN_DIR", paths.binDir), fromEnvironment("TAMSIO_BUILD_LIB_DIR", paths.libDir),
        paths.origin };
    // The origin becomes Environment only when a variable actually changed a folder. A variable
    // equal to the chosen path leaves the origin as it was.
    if (chosen.sourceDir != paths.sourceDir || chosen.binDir != paths.binDir || chosen.libDir != paths.libDir)
        chosen.origin = Origin::Environment;
    return chosen;
}

std::optional<std::string> BuildPaths::problem() const
{
    std::error_code ec;
    // Only an installed copy is checked, by looking for Resources under its share folder. Build
    // and environment paths are never reported here.
    if (origin != Origin::Installed || std::filesystem::is_directory(sourceDir / "Resources", ec))
        return std::nullopt;
    return "this tamsio-device runs neither from its build folder (" TAMSIO_BUILD_BIN_DIR
           ") nor from an installed copy (there is no "
        + (sourceDir / "Resources").string()
        + "); install it with `cmake --install BUILD --prefix PREFIX`, run the build's own, or set "
          "TAMSIO_SOURCE_DIR, TAMSIO_BUILD_BIN_DIR and TAMSIO_BUILD_LIB_DIR";
}

}
