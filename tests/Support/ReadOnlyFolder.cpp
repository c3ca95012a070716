/*
 * Makes a folder tree unwritable and records every change so undo can reverse it: as superuser by
 * setting the immutable flag on each path, otherwise by clearing write bits. A probe then tries to
 * create a file; if that works the changes are undone at once and m_reason stays empty, so the
 * object tests false. The destructor undoes whatever is left.
 */
#include "ReadOnlyFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace testing_support {

namespace {

    // Reads the path's own flags (O_NOFOLLOW) and flips only the immutable bit; false when it
    // cannot be opened or has no such flags.
    bool setImmutable(const std::filesystem::path& path, bool immutable)
    {
        int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

}

ReadOnlyFolder::ReadOnlyFolder(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> paths { folder };
    std::error_code ec;
    // Iteration stops at the first error, leaving later entries unchanged.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Symbolic links are left out, since permissions() would act on their targets.
        if (!it->is_symlink(ec))
            paths.push_back(it->path());
    }
    bool superuser = ::geteuid() == 0;
    for (auto& path : paths) {
        // Taken before the change, so undo restores the exact bits.
        auto permissions = std::filesystem::status(path, ec).permissions();
        if (superuser) {
            if (setImmutable(path, true))
                m_changed.push_back({ path, true, permissions });
        } else {
            std::filesystem::permissions(path,
                permissions
                    & ~(std::filesystem::perms::owner_write | std::filesystem::perms::group_write
                        | std::filesystem::perms::others_write),
                ec);
            m_changed.push_back({ path, false, permissions });
        }
    }
    // Exclusive creation: success means writes still work here, so everything is undone.
    auto probe = folder / ".read-only-probe";
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
        undo();
        return;
    }
    // The failed open's errno, e.g. EACCES gives "Permission denied".
    m_reason = std::strerror(errno);
}

ReadOnlyFolder::~ReadOnlyFolder() { undo(); }

void ReadOnlyFolder::undo()
{
    std::error_code ec;
    // Reverse order restores entries before the folders that hold them.
    for (auto it = m_changed.rbegin(); it != m_changed.rend(); ++it) {
        if (it->immutable)
            setImmutable(it->path, false);
        else
            std::filesystem::permissions(it->path, it->permissions, ec);
    }
    m_changed.clear();
}

}
