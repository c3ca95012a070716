#include "NotifyCenter.h"

#include <Foundation/FileSystem.h>
#include <Foundation/ProcessState.h>
#include <Foundation/RunLoop.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

struct __CFNotificationCenter {
    int unused { 0 };
};

namespace {

constexpr const char* kSocketSuffix = ".sock";

struct Registration {
    const void* observer;
    CFNotificationCallback callback;
    std::string name;
    bool active { true };
};

// A socket path that fits sockaddr_un. Deep device roots give paths longer than sun_path holds; those
// go through the folder's descriptor under /proc/self/fd, which the kernel resolves like the folder.
struct SocketAddress {
    sockaddr_un address {};
    socklen_t length { 0 };
};

std::optional<SocketAddress> socketAddress(const std::string& folder, int folderFd, const std::string& file)
{
    std::string path = folder + "/" + file;
    if (path.size() >= sizeof(sockaddr_un::sun_path)) {
        if (folderFd < 0)
            return std::nullopt;
        path = "/proc/self/fd/" + std::to_string(folderFd) + "/" + file;
        if (path.size() >= sizeof(sockaddr_un::sun_path))
            return std::nullopt;
    }
    SocketAddress result;
    result.address.sun_family = AF_UNIX;
    std::memcpy(result.address.sun_path, path.c_str(), path.size() + 1);
    result.length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return result;
}

bool isValidName(std::string_view name)
{
    return !name.empty() && name.size() <= platform::kMaximumNotifyNameLength
        && name.find('\0') == std::string_view::npos;
}

// Socket files are named "<pid>.sock"; anything else in the folder is not ours to touch.
std::optional<pid_t> pidOfSocketName(std::string_view file)
{
    std::string_view suffix = kSocketSuffix;
    if (file.size() <= suffix.size() || file.substr(file.size() - suffix.size()) != suffix)
        return std::nullopt;
    std::string_view digits = file.substr(0, file.size() - suffix.size());
    if (digits.size() > 9)
        return std::nullopt;
    pid_t pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
}

class DarwinCenter {
public:
    static DarwinCenter& shared()
    {
        static DarwinCenter* s_center = new DarwinCenter;
        return *s_center;
    }

    __CFNotificationCenter* ref() { return &m_ref; }

    void add(const void* observer, CFNotificationCallback callback, const std::string& name)
    {
        if (!callback || !isValidName(name))
            return;
        std::lock_guard guard(m_lock);
        m_registrations.push_back(std::make_shared<Registration>(Registration { observer, callback, name }));
        listenLocked();
    }

    void remove(const void* observer, const std::string& name)
    {
        std::lock_guard guard(m_lock);
        std::erase_if(m_registrations, [&](const std::shared_ptr<Registration>& registration) {
            if (registration->observer != observer || (!name.empty() && registration->name != name))
                return false;
            registration->active = false;
            return true;
        });
    }

    void removeAll()
    {
        std::lock_guard guard(m_lock);
        for (auto& registration : m_registrations)
            registration->active = false;
        m_registrations.clear();
    }

    uint32_t post(const std::string& name)
    {
        if (!isValidName(name))
            return NOTIFY_STATUS_INVALID_NAME;
        // The poster's own observers hear it too, but asynchronously, like everyone else's.
        platform::RunLoop::main().perform([this, name] { deliver(name); });
        sendToOtherProcesses(name);
        return NOTIFY_STATUS_OK;
    }

private:
    DarwinCenter() = default;

    // The run folder of the current device: created with mode 0700, and refused when it is not a
    // real folder of this user (a link, or someone else's folder, could hand our names to others).
    static std::optional<std::string> runFolder()
    {
        std::string folder = platform::hostPath("/.device/run").string();
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        struct stat info;
        if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
            return std::nullopt;
        if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
            return std::nullopt;
        return folder;
    }

    // Makes sure this process has its socket in the current device's run folder and that the main
    // run loop listens to it. Called on every registration: the device root may have changed, the
    // process may be a fork child holding its parent's socket, or a test may have reset the loop.
    void listenLocked()
    {
        pid_t pid = ::getpid();
        auto folder = runFolder();
        if (!folder)
            return;
        if (m_socket >= 0 && (m_boundPid != pid || m_boundFolder != *folder || !socketFileIsOurs()))
            closeSocketLocked(m_boundPid == pid);
        if (m_socket < 0 && !bindLocked(*folder, pid))
            return;
        int fd = m_socket;
        platform::RunLoop::main().addSource(fd, [this, fd] { receive(fd); });
    }

    bool socketFileIsOurs() const
    {
        struct stat info;
        return ::lstat(m_boundPath.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_ino == m_boundInode;
    }

    bool bindLocked(const std::string& folder, pid_t pid)
    {
        int folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        std::string file = std::to_string(pid) + kSocketSuffix;
        auto address = socketAddress(folder, folderFd, file);
        int fd = address ? ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
        bool bound = false;
        if (fd >= 0) {
            // A file of our pid is left over from an earlier process that had the same number.
            ::unlink((folder + "/" + file).c_str());
            bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) == 0;
        }
        if (folderFd >= 0)
            ::close(folderFd);
        if (!bound) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        struct stat info;
        m_socket = fd;
        m_boundPid = pid;
        m_boundFolder = folder;
        m_boundPath = folder + "/" + file;
        m_boundInode = ::lstat(m_boundPath.c_str(), &info) == 0 ? info.st_ino : 0;
        if (!m_exitHandlerInstalled) {
            m_exitHandlerInstalled = true;
            std::atexit([] { DarwinCenter::shared().removeOwnSocketAtExit(); });
        }
        return true;
    }

    void closeSocketLocked(bool unlinkFile)
    {
        platform::RunLoop::main().removeSource(m_socket);
        ::close(m_socket);
        if (unlinkFile && socketFileIsOurs())
            ::unlink(m_boundPath.c_str());
        m_socket = -1;
        m_boundPid = 0;
        m_boundFolder.clear();
        m_boundPath.clear();
    }

    void removeOwnSocketAtExit()
    {
        std::lock_guard guard(m_lock);
        // A fork child that never registered shares the parent's socket; the file stays the parent's.
        if (m_socket >= 0 && m_boundPid == ::getpid() && socketFileIsOurs())
            ::unlink(m_boundPath.c_str());
    }

    void sendToOtherProcesses(const std::string& name)
    {
        auto folder = runFolder();
        if (!folder)
            return;
        int folderFd = ::open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0)
            return;
        std::vector<std::string> files;
        if (DIR* directory = ::fdopendir(::dup(folderFd))) {
            while (dirent* entry = ::readdir(directory))
                files.emplace_back(entry->d_name);
            ::closedir(directory);
        }
        int sender = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        pid_t self = ::getpid();
        for (const std::string& file : files) {
            auto pid = pidOfSocketName(file);
            if (!pid || *pid == self || sender < 0)
                continue;
            if (::kill(*pid, 0) != 0 && errno == ESRCH) {
                ::unlinkat(folderFd, file.c_str(), 0);
                continue;
            }
            auto address = socketAddress(*folder, folderFd, file);
            if (!address)
                continue;
            ssize_t sent = ::sendto(sender, name.data(), name.size(), MSG_NOSIGNAL,
                reinterpret_cast<const sockaddr*>(&address->address), address->length);
            // Refused: nobody is bound to the file any more (its process died or closed it). A full
            // queue (EAGAIN) drops this post for that process, like a coalescing observer would.
            if (sent < 0 && errno == ECONNREFUSED)
                ::unlinkat(folderFd, file.c_str(), 0);
        }
        if (sender >= 0)
            ::close(sender);
        ::close(folderFd);
    }

    // Reads every waiting datagram. Their senders are other processes: each one is checked for a
    // sane length and content before it is taken as a name.
    void receive(int fd)
    {
        char buffer[platform::kMaximumNotifyNameLength + 1];
        for (;;) {
            ssize_t length = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC);
            if (length < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (length == 0 || size_t(length) > platform::kMaximumNotifyNameLength)
                continue;
            std::string name(buffer, size_t(length));
            if (isValidName(name))
                deliver(name);
        }
    }

    void deliver(const std::string& name)
    {
        std::vector<std::shared_ptr<Registration>> matching;
        {
            std::lock_guard guard(m_lock);
            for (auto& registration : m_registrations) {
                if (registration->name == name)
                    matching.push_back(registration);
            }
        }
        for (auto& registration : matching) {
            // A callback may remove a later registration; that one is no longer called.
            if (!registration->active)
                continue;
            CFStringRef text = platform::createCFString(name);
            registration->callback(&m_ref, const_cast<void*>(registration->observer), text, nullptr, nullptr);
            CFRelease(text);
        }
    }

    __CFNotificationCenter m_ref;
    std::mutex m_lock;
    std::vector<std::shared_ptr<Registration>> m_registrations;
    int m_socket { -1 };
    pid_t m_boundPid { 0 };
    std::string m_boundFolder;
    std::string m_boundPath;
    ino_t m_boundInode { 0 };
    bool m_exitHandlerInstalled { false };
};

}

CFNotificationCenterRef CFNotificationCenterGetDarwinNotifyCenter() { return DarwinCenter::shared().ref(); }

void CFNotificationCenterAddObserver(CFNotificationCenterRef center, const void* observer,
    CFNotificationCallback callback, const std::string& name, const void*, CFNotificationSuspensionBehavior)
{
    if (center)
        DarwinCenter::shared().add(observer, callback, name);
}

void CFNotificationCenterRemoveObserver(
    CFNotificationCenterRef center, const void* observer, const std::string& name, const void*)
{
    if (center)
        DarwinCenter::shared().remove(observer, name);
}

void CFNotificationCenterRemoveEveryObserver(CFNotificationCenterRef center, const void* observer)
{
    if (center)
        DarwinCenter::shared().remove(observer, {});
}

void CFNotificationCenterPostNotification(
    CFNotificationCenterRef center, const std::string& name, const void*, CFDictionaryRef, bool)
{
    if (center)
        DarwinCenter::shared().post(name);
}

uint32_t notify_post(const char* name)
{
    if (!name)
        return NOTIFY_STATUS_INVALID_NAME;
    size_t length = ::strnlen(name, platform::kMaximumNotifyNameLength + 1);
    if (length > platform::kMaximumNotifyNameLength)
        return NOTIFY_STATUS_INVALID_NAME;
    return DarwinCenter::shared().post(std::string(name, length));
}

namespace platform {

void removeAllDarwinObservers() { DarwinCenter::shared().removeAll(); }

}

namespace {

platform::ProcessStateReset s_forgetObservers([] { platform::removeAllDarwinObservers(); });

}
