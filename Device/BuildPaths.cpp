#include "BuildPaths.h"

#include <cstdlib>

namespace device {

namespace {

    std::filesystem::path fromEnvironment(const char* name, const char* built)
    {
        const char* value = std::getenv(name);
        return value && *value ? std::filesystem::path(value) : std::filesystem::path(built);
    }

}

BuildPaths BuildPaths::current()
{
    return { fromEnvironment("TAMSIO_SOURCE_DIR", TAMSIO_SOURCE_DIR),
        fromEnvironment("TAMSIO_BUILD_BIN_DIR", TAMSIO_BUILD_BIN_DIR),
        fromEnvironment("TAMSIO_BUILD_LIB_DIR", TAMSIO_BUILD_LIB_DIR) };
}

}
