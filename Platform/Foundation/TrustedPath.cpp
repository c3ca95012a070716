/*
 * Checks a device path step by step, from the device root down. lstat is used so that links on the
 * way are seen rather than followed. Each step must be owned by this user or by root and must not
 * be writable by group or others. The first failure is returned as text.
 */
#include "TrustedPath.h"

#include "FileSystem.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

    std::optional<std::string> problemOf(const std::filesystem::path& path, const struct stat& info)
    {
        if (info.st_uid != ::geteuid() && info.st_uid != 0)
            return path.string() + " is owned by another user (" + std::to_string(info.st_uid) + ")";
        if (info.st_mode & (S_IWGRP | S_IWOTH))
            return path.string() + " may be written by other users";
        return std::nullopt;
    }

}

std::optional<std::string> untrustedPathProblem(std::string_view devicePath, bool mayBeMissing)
{
    auto root = deviceRoot();
    struct stat info;
    // The root as the owner named it (it may itself be a link the owner made).
    if (::stat(root.c_str(), &info) != 0)
        return mayBeMissing && errno == ENOENT ? std::nullopt : std::optional(root.string() + " cannot be read");
    if (auto problem = problemOf(root, info))
        return problem;
    // Normalizing first turns "/a/./b/../c" into "a/c", which is then joined to the root one
    // component at a time.
    auto relative = std::filesystem::path(devicePath).lexically_normal().relative_path();
    auto path = root;
    for (auto it = relative.begin(); it != relative.end(); ++it) {
        path /= *it;
        if (::lstat(path.c_str(), &info) != 0)
            return mayBeMissing && errno == ENOENT ? std::nullopt : std::optional(path.string() + " cannot be read");
        if (S_ISLNK(info.st_mode)) {
            if (std::next(it) != relative.end())
                return path.string() + " is a symbolic link";
            // Only the final component may be a link; stat replaces info with its target's
            // details, and problemOf then checks those.
            if (::stat(path.c_str(), &info) != 0)
                return path.string() + " points to nothing";
        }
        if (auto problem = problemOf(path, info))
            return problem;
    }
    return std::nullopt;
}

}
