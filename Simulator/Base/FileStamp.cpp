/*
 * Reads a file's device, inode, size and modification time through stat(2) on its host path;
 * nullopt whenever stat fails, not only when nothing is there.
 */
#include "FileStamp.h"

#include "FileSystem.h"

#include <sys/stat.h>

namespace platform {

std::optional<FileStamp> fileStamp(std::string_view devicePath)
{
    struct stat status { };
    if (::stat(hostPath(devicePath).c_str(), &status) != 0)
        return std::nullopt;
    return FileStamp { uint64_t(status.st_dev), uint64_t(status.st_ino), int64_t(status.st_size),
        int64_t(status.st_mtim.tv_sec), int64_t(status.st_mtim.tv_nsec) };
}

}
