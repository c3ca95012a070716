/*
 * Maps absolute device paths onto a host folder, the device root, and does the file operations
 * through that mapping. The root is chosen once and cached under a mutex: first setDeviceRoot,
 * then the environment variable, then a folder in the user's data directory. Failures come back as
 * false, nullopt or an empty list, and no exceptions are thrown.
 */
#include "FileSystem.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

    std::mutex s_rootLock;
    std::optional<std::filesystem::path> s_root;

}

std::filesystem::path defaultDeviceRoot()
{
    // Uses the data-home variable when it is set and not empty; otherwise HOME's .local/share, and
    // /tmp when HOME is also unset.
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome)
        return std::filesystem::path(dataHome) / "tamsio-device";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".local/share/tamsio-device";
}

std::filesystem::path deviceRoot()
{
    std::lock_guard lock(s_rootLock);
    if (!s_root) {
        const char* fromEnvironment = std::getenv("TAMSIO_DEVICE_ROOT");
        // The environment is read only on the first call; later changes to the variable have no
        // effect unless setDeviceRoot replaces the root.
        s_root = fromEnvironment && *fromEnvironment ? std::filesystem::path(fromEnvironment) : defaultDeviceRoot();
    }
    return *s_root;
}

void setDeviceRoot(const std::filesystem::path& root)
{
    std::lock_guard lock(s_rootLock);
    // Stored as an absolute path, so a later change of working directory does not move the root.
    s_root = std::filesystem::absolute(root);
}

std::filesystem::path hostPath(std::string_view devicePath)
{
    if (devicePath.empty() || devicePath.front() != '/')
        return std::filesystem::path(devicePath);
    // Keep the device path inside the root: ".." components are resolved lexically first.
    auto relative = std::filesystem::path(devicePath).lexically_normal().relative_path();
    return deviceRoot() / relative;
}

bool fileExists(std::string_view devicePath)
{
    std::error_code ec;
    return std::filesystem::exists(hostPath(devicePath), ec);
}

bool isDirectory(std::string_view devicePath)
{
    std::error_code ec;
    return std::filesystem::is_directory(hostPath(devicePath), ec);
}

std::optional<std::string> readFile(std::string_view devicePath)
{
    int fd = ::open(hostPath(devicePath).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    // Large files (a history of years) are read without regrowing the buffer.
    struct stat status { };
    // Reserving from fstat lets a file grow after the stat: the read loop still runs until read
    // gives 0.
    if (::fstat(fd, &status) == 0 && status.st_size > 0)
        bytes.reserve(size_t(status.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, size_t(n));
    }
    ::close(fd);
    return bytes;
}

bool writeFileAtomically(std::string_view devicePath, std::string_view bytes)
{
    auto target = hostPath(devicePath);
    // The temporary file sits in the target's own folder, so rename stays on one filesystem and
    // replaces the target in a single step.
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        written += size_t(n);
    }
    ::fchmod(fd, 0644);
    // fsync before rename, so the new name never points at content that is not yet on disk.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool createDirectories(std::string_view devicePath)
{
    std::error_code ec;
    std::filesystem::create_directories(hostPath(devicePath), ec);
    return !ec;
}

std::vector<std::string> contentsOfDirectory(std::string_view devicePath, bool* ok)
{
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(hostPath(devicePath), ec);
    if (ok)
        *ok = !ec;
    if (ec)
        return names;
    for (auto& entry : it)
        names.push_back(entry.path().filename().string());
    // Directory iteration order is unspecified, so names are sorted to give a stable order.
    std::sort(names.begin(), names.end());
    return names;
}

bool removeItem(std::string_view devicePath)
{
    std::error_code ec;
    // Removing a path that does not exist counts as failure, because remove_all reports zero
    // items.
    return std::filesystem::remove_all(hostPath(devicePath), ec) > 0 && !ec;
}

}
