#include "NotifyCenter.h"

#include <Base/FileSystem.h>
#include <Base/ProcessState.h>
#include <Base/RunLoop.h>
#include <SimulatedDevice/DeviceSettings.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <set>
#include <signal.h>
#include <sys/eventfd.h>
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

// How long a post waits, in all, for one process whose socket queue is full before it gives that
// process up. A process that serves its run loop empties its queue in far less; one that does not
// must not hold every poster up for long.
std::atomic<double> s_receiverWait { 2.0 };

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

    // True when this process listens for other processes' posts.
    bool add(const void* observer, CFNotificationCallback callback, const std::string& name)
    {
        if (!callback || !isValidName(name))
            return false;
        std::lock_guard guard(m_lock);
        m_registrations.push_back(std::make_shared<Registration>(Registration { observer, callback, name }));
        listenForOwnPostsLocked();
        listenLocked();
        return m_socket >= 0 && m_boundPid == ::getpid();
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
        m_pending.clear();
        m_pendingNames.clear();
        // Nobody tells this process of a settings change any more.
        platform::DeviceSettings::readOnlyWhenChanged(false);
    }

    uint32_t post(const std::string& name)
    {
        if (!isValidName(name))
            return NOTIFY_STATUS_INVALID_NAME;
        // The poster's own observers hear it too, but asynchronously, like everyone else's.
        {
            std::lock_guard guard(m_lock);
            if (enqueueLocked(name)) {
                // A fork child posts with its parent's registrations: it wakes its own loop, not the
                // parent's.
                if (m_wakePid != ::getpid())
                    listenForOwnPostsLocked();
                wakeLocked();
            }
        }
        return sendToOtherProcesses(name) ? NOTIFY_STATUS_OK : NOTIFY_STATUS_FAILED;
    }

private:
    DarwinCenter() = default;

    // The run folder of the current device: created with mode 0700, and refused when it or the
    // device's ".device" folder is not a real folder of this user (a link, or someone else's folder,
    // could hand our names to others, and would put our socket outside the device).
    static std::optional<std::string> runFolder()
    {
        std::error_code ec;
        std::filesystem::create_directories(platform::hostPath("/"), ec);
        std::string folder;
        struct stat info;
        for (const char* step : { "/.device", "/.device/run" }) {
            folder = platform::hostPath(step).string();
            // mkdir makes nothing where a link stands, so nothing is made in a link's target.
            ::mkdir(folder.c_str(), 0700);
            if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
                return std::nullopt;
        }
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

    // The eventfd that wakes the main run loop for deliveries this process posted to itself. Like the
    // socket, it is made again in a fork child and handed to the run loop at every registration.
    void listenForOwnPostsLocked()
    {
        pid_t pid = ::getpid();
        if (m_wakeFd >= 0 && m_wakePid != pid) {
            ::close(m_wakeFd);
            m_wakeFd = -1;
        }
        if (m_wakeFd < 0) {
            m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
            m_wakePid = pid;
        }
        if (m_wakeFd < 0)
            return;
        int fd = m_wakeFd;
        platform::RunLoop::main().addSource(fd, [this, fd] {
            uint64_t count;
            while (::read(fd, &count, sizeof count) > 0) { }
            deliverPending();
        });
        // Deliveries queued before the run loop last forgot its sources still need their wake-up.
        if (!m_pending.empty())
            wakeLocked();
    }

    void wakeLocked()
    {
        if (m_wakeFd < 0)
            return;
        uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(m_wakeFd, &one, sizeof one);
    }

    // Queues `name` for this process's observers. Only names someone here observes are kept, and a
    // name already waiting is not queued twice (repeated posts coalesce, as the platform's do), so
    // the queue never holds more than the names observed. True when the name was queued.
    bool enqueueLocked(const std::string& name)
    {
        if (m_pendingNames.count(name) > 0)
            return false;
        bool observed = false;
        for (auto& registration : m_registrations)
            observed = observed || registration->name == name;
        if (!observed)
            return false;
        m_pendingNames.insert(name);
        m_pending.push_back(name);
        return true;
    }

    void deliverPending()
    {
        std::deque<std::string> batch;
        {
            std::lock_guard guard(m_lock);
            batch.swap(m_pending);
            m_pendingNames.clear();
        }
        for (auto& name : batch)
            deliver(name);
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

    // Sends the name to every other process of the device that listens. False when the run folder
    // cannot be used or a live process could not be given the name in time.
    bool sendToOtherProcesses(const std::string& name)
    {
        auto folder = runFolder();
        if (!folder)
            return false;
        int folderFd = ::open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0)
            return false;
        std::vector<std::string> files;
        if (DIR* directory = ::fdopendir(::dup(folderFd))) {
            while (dirent* entry = ::readdir(directory))
                files.emplace_back(entry->d_name);
            ::closedir(directory);
        }
        bool allSent = true;
        pid_t self = ::getpid();
        for (const std::string& file : files) {
            auto pid = pidOfSocketName(file);
            if (!pid || *pid == self)
                continue;
            // Only a socket of this user is a process to send to: a link could lead the name to a
            // socket outside the folder, and a plain file is nobody's.
            struct stat info;
            if (::fstatat(folderFd, file.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(info.st_mode)
                || info.st_uid != ::geteuid())
                continue;
            if (::kill(*pid, 0) != 0 && errno == ESRCH) {
                ::unlinkat(folderFd, file.c_str(), 0);
                continue;
            }
            auto address = socketAddress(*folder, folderFd, file);
            if (!address)
                continue;
            switch (sendTo(*address, name)) {
            case SendOutcome::Sent:
                break;
            case SendOutcome::NobodyBound:
                // Its process died or closed it.
                ::unlinkat(folderFd, file.c_str(), 0);
                break;
            case SendOutcome::Failed:
                allSent = false;
                break;
            }
        }
        ::close(folderFd);
        return allSent;
    }

    enum class SendOutcome { Sent, NobodyBound, Failed };

    // One datagram to one process. A full queue is waited on (the socket is connected, so the kernel
    // tells when that process has taken datagrams off it) until the receiver wait runs out.
    static SendOutcome sendTo(const SocketAddress& address, const std::string& name)
    {
        int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return SendOutcome::Failed;
        SendOutcome outcome = SendOutcome::Failed;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0) {
            if (errno == ECONNREFUSED)
                outcome = SendOutcome::NobodyBound;
            ::close(fd);
            return outcome;
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(s_receiverWait.load());
        for (;;) {
            ssize_t sent = ::send(fd, name.data(), name.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent == ssize_t(name.size())) {
                outcome = SendOutcome::Sent;
                break;
            }
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && errno == ECONNREFUSED) {
                outcome = SendOutcome::NobodyBound;
                break;
            }
            if (sent >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                break;
            auto left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                break;
            pollfd writable { fd, POLLOUT, 0 };
            ::poll(&writable, 1, std::max(1, int(left * 1000.0)));
        }
        ::close(fd);
        return outcome;
    }

    // Reads every waiting datagram. Their senders are other processes: each one is checked for a
    // sane length and content before it is taken as a name.
    void receive(int fd)
    {
        // The queue is emptied before any callback runs, so senders waiting on it go on at once.
        drain(fd);
        deliverPending();
    }

    void drain(int fd)
    {
        // A poster that keeps the queue full cannot hold the run loop here for ever: after this many
        // the names taken so far are delivered, and the rest wait for the loop's next turn.
        constexpr int kMostAtOnce = 4096;
        char buffer[platform::kMaximumNotifyNameLength + 1];
        for (int taken = 0; taken < kMostAtOnce; ++taken) {
            ssize_t length = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC);
            if (length < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (length == 0 || size_t(length) > platform::kMaximumNotifyNameLength)
                continue;
            std::string name(buffer, size_t(length));
            if (!isValidName(name))
                continue;
            std::lock_guard guard(m_lock);
            enqueueLocked(name);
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
    int m_wakeFd { -1 };
    pid_t m_wakePid { 0 };
    // Names waiting for delivery to this process's observers, in the order they came, each once.
    std::deque<std::string> m_pending;
    std::set<std::string, std::less<>> m_pendingNames;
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

bool observeDeviceSettingsChanges()
{
    static int s_observer;
    auto callback
        = [](CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef) { DeviceSettings::changed(); };
    auto& center = DarwinCenter::shared();
    center.remove(&s_observer, DeviceSettings::changedNotification);
    if (!center.add(&s_observer, callback, DeviceSettings::changedNotification))
        return false;
    // What was read before this process listened may be out of date already.
    DeviceSettings::changed();
    DeviceSettings::readOnlyWhenChanged();
    return true;
}

void removeAllDarwinObservers() { DarwinCenter::shared().removeAll(); }

void setDarwinReceiverWait(double seconds) { s_receiverWait = seconds; }

}

namespace {

platform::ProcessStateReset s_forgetObservers([] { platform::removeAllDarwinObservers(); });

}
