/*
 * Checks and reads files under the device root without being led elsewhere by symbolic links.
 * untrustedPathProblem follows the root itself, then lstat()s each name below it and passes each
 * result to problemOf, which judges ownership and write permission. readFileThroughNoLink instead
 * opens each folder with openat() from the descriptor of the one before, with O_NOFOLLOW.
 * openFailure turns a failed open into "missing" or "unreadable", and byteCountText writes the
 * sizes shown when a file is over the limit.
 */
#include "TrustedPath.h"

#include "FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

    // Passes when the owner is this effective user or uid 0; a group or other write bit fails the
    // path whoever owns it.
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
    // Normalizing folds "." and "a/../b", and relative_path drops the leading "/", so "/var/x" is
    // appended to the root as "var/x".
    auto relative = std::filesystem::path(devicePath).lexically_normal().relative_path();
    auto path = root;
    for (auto it = relative.begin(); it != relative.end(); ++it) {
        path /= *it;
        // lstat so a link on the way is reported, not followed. With mayBeMissing, an ENOENT at
        // any depth ends the check with no problem, because the caller creates the rest.
        if (::lstat(path.c_str(), &info) != 0)
            return mayBeMissing && errno == ENOENT ? std::nullopt : std::optional(path.string() + " cannot be read");
        // Only the last name may be a link; the stat below replaces `info` with its target's, so
        // problemOf judges what it points to.
        if (S_ISLNK(info.st_mode)) {
            if (std::next(it) != relative.end())
                return path.string() + " is a symbolic link";
            if (::stat(path.c_str(), &info) != 0)
                return path.string() + " points to nothing";
        }
        if (auto problem = problemOf(path, info))
            return problem;
    }
    return std::nullopt;
}

namespace {

    // A descriptor closed when it goes.
    class Descriptor {
    public:
        // A negative fd holds nothing; reset closes the old descriptor first, so in the walk each
        // folder is closed only once the next one is open.
        explicit Descriptor(int fd)
            : m_fd(fd)
        {
        }
        ~Descriptor()
        {
            if (m_fd >= 0)
                ::close(m_fd);
        }
        Descriptor(const Descriptor&) = delete;
        Descriptor& operator=(const Descriptor&) = delete;
        int get() const { return m_fd; }
        void reset(int fd)
        {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = fd;
        }

    private:
        int m_fd;
    };

    // Why `name` in the folder `folder` could not be opened without following a link.
    ReadResult<std::string> openFailure(int folder, const std::string& name, const std::string& shown, int error)
    {
        struct stat info;
        // The errno of an open with O_NOFOLLOW does not by itself say that a link was met, so the
        // name is looked at again without following it.
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
            return ReadResult<std::string>::unreadable(shown + " is a symbolic link");
        if (error == ENOENT)
            return ReadResult<std::string>::missing(shown + " does not exist");
        if (error == ENOTDIR)
            return ReadResult<std::string>::unreadable(shown + " is not a folder");
        return ReadResult<std::string>::unreadable(shown + ": " + std::strerror(error));
    }

    // A size for a person: "812 bytes", "14.2 KB", "300.0 MB" (1 KB = 1024 bytes).
    std::string byteCountText(uint64_t bytes)
    {
        // Example: 812 gives "812 bytes"; 14540 gives 14540/1024 = 14.2, so "14.2 KB"; 16777216
        // gives "16.0 MB". Just under 1 MB, 1048575 prints as "1024.0 KB".
        if (bytes < 1024)
            return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
        // Always a point: the text goes to logs and messages, not through the owner's locale.
        bool kilobytes = bytes < (uint64_t(1) << 20);
        char text[32];
        std::snprintf(text, sizeof text, kilobytes ? "%.1f KB" : "%.1f MB",
            double(bytes) / (kilobytes ? 1024.0 : double(uint64_t(1) << 20)));
        return text;
    }

}

ReadResult<std::string> readFileThroughNoLink(std::string_view devicePath, size_t maximumBytes)
{
    auto relative = std::filesystem::path(devicePath).lexically_normal().relative_path();
    std::string shown(devicePath);
    // An empty path, or one that still starts with ".." after normalizing, would name the root
    // itself or a place above it.
    if (relative.empty() || *relative.begin() == "..")
        return ReadResult<std::string>::unreadable(shown + " is not inside the device");
    Descriptor folder(::open(deviceRoot().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return ReadResult<std::string>::unreadable(
            "the device root cannot be opened: " + std::string(std::strerror(errno)));
    std::string reached;
    for (auto it = relative.begin(); it != relative.end(); ++it) {
        std::string name = it->string();
        reached += "/" + name;
        // A name that is empty, "." or ".." could step out of the folder already opened, so any
        // such name is refused.
        if (name.empty() || name == "." || name == "..")
            return ReadResult<std::string>::unreadable(shown + " is not inside the device");
        if (std::next(it) != relative.end()) {
            // Every name but the last must open as a folder; O_NOFOLLOW refuses a link put there
            // after an earlier check.
            int next = ::openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0)
                return openFailure(folder.get(), name, reached, errno);
            folder.reset(next);
            continue;
        }
        // O_NONBLOCK: a FIFO in its place must not wait for a writer.
        Descriptor file(
            ::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (file.get() < 0)
            return openFailure(folder.get(), name, shown, errno);
        struct stat info;
        if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
            return ReadResult<std::string>::unreadable(shown + " is not a regular file");
        auto tooLarge = [&](uint64_t size) {
            std::string sizeText = byteCountText(size);
            std::string limitText = byteCountText(maximumBytes);
            // Sizes that round alike are told in bytes.
            if (sizeText == limitText) {
                sizeText = std::to_string(size) + " bytes";
                limitText = std::to_string(maximumBytes) + " bytes";
            }
            return ReadResult<std::string>::unreadable(
                shown + " is " + sizeText + ", more than the " + limitText + " allowed");
        };
        // The size from fstat refuses a large file before any read.
        if (uint64_t(info.st_size) > maximumBytes)
            return tooLarge(uint64_t(info.st_size));
        std::string bytes;
        bytes.reserve(size_t(info.st_size));
        char buffer[65536];
        for (;;) {
            ssize_t n = ::read(file.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return ReadResult<std::string>::unreadable(shown + ": " + std::strerror(errno));
            if (n == 0)
                break;
            // A file that grows while it is read is held to the same limit.
            if (size_t(n) > maximumBytes - bytes.size())
                return tooLarge(bytes.size() + size_t(n));
            bytes.append(buffer, size_t(n));
        }
        return bytes;
    }
    return ReadResult<std::string>::unreadable(shown + " is not inside the device");
}

}
