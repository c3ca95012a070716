#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Base/RunLoop.h>
#include <Darwin/NotifyCenter.h>
#include <Foundation/Format.h>
#include <Foundation/NSLocale.h>
#include <SimulatedDevice/DeviceSettings.h>
#include <Support/DeviceFixture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

#if defined(__SANITIZE_ADDRESS__)
#define NOTIFY_TESTS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NOTIFY_TESTS_UNDER_ASAN 1
#endif
#endif
#ifdef NOTIFY_TESTS_UNDER_ASAN
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

namespace {

constexpr const char* kName = "com.example.device.changed";

struct Received {
    std::vector<std::string> names;
    bool extrasWereNull { true };
};

void record(CFNotificationCenterRef, void* observer, CFStringRef name, const void* object, CFDictionaryRef userInfo)
{
    auto* received = static_cast<Received*>(observer);
    received->names.push_back(platform::textOf(name));
    received->extrasWereNull = received->extrasWereNull && !object && !userInfo;
}

// Another process of the same device (the NotifyPeer program), with its standard output on a pipe.
class Peer {
public:
    Peer(const std::filesystem::path& root, std::vector<std::string> arguments)
    {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::vector<std::string> environment { "TAMSIO_DEVICE_ROOT=" + root.string() };
        for (char** entry = environ; *entry; ++entry) {
            if (std::strncmp(*entry, "TAMSIO_DEVICE_ROOT=", 19) != 0)
                environment.emplace_back(*entry);
        }
        arguments.insert(arguments.begin(), NOTIFY_PEER_PATH);
        std::vector<char*> argv, envp;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        for (auto& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&m_pid, NOTIFY_PEER_PATH, &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_output = fds[0];
    }

    ~Peer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_output);
    }

    // Reads the peer's output up to and including `line`; false when the peer ends before it.
    bool waitForLine(const std::string& line)
    {
        for (;;) {
            if (auto end = m_buffer.find('\n'); end != std::string::npos) {
                std::string next = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                if (next == line)
                    return true;
                continue;
            }
            char chunk[256];
            ssize_t n = ::read(m_output, chunk, sizeof chunk);
            if (n <= 0)
                return false;
            m_buffer.append(chunk, size_t(n));
        }
    }

    int exitStatus()
    {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid { 0 };
    int m_output { -1 };
    std::string m_buffer;
};

class NotifyCenterTest : public testing_support::DeviceFixture {
protected:
    void observe(Received& received, const std::string& name = kName)
    {
        CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), &received, record, name, nullptr,
            CFNotificationSuspensionBehaviorCoalesce);
    }

    std::filesystem::path runFolder() const { return root() / ".device/run"; }

    // A socket file that nobody is bound to any more.
    static void leaveClosedSocket(const std::filesystem::path& path)
    {
        int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(bindTo(fd, path), 0);
        ::close(fd);
    }

    static int bindTo(int fd, const std::filesystem::path& path)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (path.string().size() >= sizeof address.sun_path)
            return -1;
        std::strcpy(address.sun_path, path.c_str());
        return ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    std::filesystem::path ownSocket() const { return runFolder() / (std::to_string(::getpid()) + ".sock"); }

    // Sends raw bytes to this process's socket, as any process of the user could.
    void sendRaw(const std::string& bytes)
    {
        int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::string path = ownSocket().string();
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        EXPECT_EQ(::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address),
            ssize_t(bytes.size()));
        ::close(fd);
    }
};

TEST_F(NotifyCenterTest, PostReachesObserversOfThatNameOnTheRunLoopNotBefore)
{
    Received received, other;
    observe(received);
    observe(other, "com.example.other");

    EXPECT_EQ(notify_post(kName), NOTIFY_STATUS_OK);
    EXPECT_TRUE(received.names.empty()) << "delivery must wait for the run loop";

    runUntilIdle();
    EXPECT_EQ(received.names, std::vector<std::string> { kName });
    EXPECT_TRUE(received.extrasWereNull);
    EXPECT_TRUE(other.names.empty());
}

TEST_F(NotifyCenterTest, EachRegistrationIsCalledAndRemovalStopsDelivery)
{
    Received first, second;
    observe(first);
    observe(first);
    observe(second);
    CFNotificationCenterPostNotification(CFNotificationCenterGetDarwinNotifyCenter(), kName, nullptr, nullptr, true);
    platform::RunLoop::main().runPending();
    EXPECT_EQ(first.names.size(), 2u);
    EXPECT_EQ(second.names.size(), 1u);

    CFNotificationCenterRemoveObserver(CFNotificationCenterGetDarwinNotifyCenter(), &first, kName, nullptr);
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetDarwinNotifyCenter(), &second);
    notify_post(kName);
    platform::RunLoop::main().runPending();
    EXPECT_EQ(first.names.size(), 2u);
    EXPECT_EQ(second.names.size(), 1u);
}

TEST_F(NotifyCenterTest, NamesThatAreEmptyOrTooLongAreRefused)
{
    std::string longest(platform::kMaximumNotifyNameLength, 'n');
    std::string tooLong = longest + "n";
    Received received, refused;
    observe(received, longest);
    observe(refused, tooLong);
    observe(refused, "");

    EXPECT_EQ(notify_post(tooLong.c_str()), NOTIFY_STATUS_INVALID_NAME);
    EXPECT_EQ(notify_post(""), NOTIFY_STATUS_INVALID_NAME);
    EXPECT_EQ(notify_post(nullptr), NOTIFY_STATUS_INVALID_NAME);
    EXPECT_EQ(notify_post(longest.c_str()), NOTIFY_STATUS_OK);
    platform::RunLoop::main().runPending();
    EXPECT_EQ(received.names, std::vector<std::string> { longest });
    EXPECT_TRUE(refused.names.empty());
}

TEST_F(NotifyCenterTest, SocketFolderIsOpenOnlyToTheDeviceUser)
{
    // A folder that someone made open to all is closed again before it is used.
    std::filesystem::create_directories(runFolder());
    ::chmod(runFolder().c_str(), 0777);

    Received received;
    observe(received);

    struct stat info;
    ASSERT_EQ(::stat(runFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_EQ(::lstat(ownSocket().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
}

// A folder on the way to the sockets that is a link, made by the owner or anyone: the socket would be
// bound in the link's target, outside the device.
struct LinkedFolderCase {
    const char* name;
    const char* folder;
};

class NotifyCenterLinkedFolder : public NotifyCenterTest, public testing::WithParamInterface<LinkedFolderCase> {
protected:
    static std::vector<std::string> entriesOf(const std::filesystem::path& folder)
    {
        std::vector<std::string> entries;
        for (auto& entry : std::filesystem::recursive_directory_iterator(folder))
            entries.push_back(entry.path().lexically_relative(folder).string());
        std::sort(entries.begin(), entries.end());
        return entries;
    }
};

TEST_P(NotifyCenterLinkedFolder, IsNotUsed)
{
    auto elsewhere = root() / "elsewhere";
    auto link = root() / GetParam().folder;
    std::filesystem::create_directories(link.parent_path());
    // What the folder held stays reachable through the link, as the owner would have it.
    if (std::filesystem::exists(link))
        std::filesystem::rename(link, elsewhere);
    else
        std::filesystem::create_directories(elsewhere);
    std::filesystem::create_symlink(elsewhere, link);
    auto before = entriesOf(elsewhere);

    Received received;
    observe(received);
    EXPECT_EQ(entriesOf(elsewhere), before) << "nothing was made in the link's target";
    // The process still hears its own posts.
    notify_post(kName);
    platform::RunLoop::main().runPending();
    EXPECT_EQ(received.names.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Folders, NotifyCenterLinkedFolder,
    testing::Values(LinkedFolderCase { "RunFolder", ".device/run" }, LinkedFolderCase { "DeviceFolder", ".device" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NotifyCenterTest, DatagramsThatAreNoNameAreIgnored)
{
    Received received;
    observe(received);
    sendRaw(std::string(platform::kMaximumNotifyNameLength + 500, 'x'));
    sendRaw(std::string("com.example\0hidden", 18));
    sendRaw(kName);

    runUntilIdle();
    EXPECT_EQ(received.names, std::vector<std::string> { kName });
}

TEST_F(NotifyCenterTest, PostReachesAnObserverInAnotherProcess)
{
    Peer observer(root(), { "observe", kName });
    ASSERT_TRUE(observer.waitForLine("ready"));

    EXPECT_EQ(notify_post(kName), NOTIFY_STATUS_OK);
    EXPECT_TRUE(observer.waitForLine(std::string("received ") + kName));
    EXPECT_EQ(observer.exitStatus(), 0);
}

TEST_F(NotifyCenterTest, PostInAnotherProcessReachesThisOne)
{
    Received received;
    observe(received);

    Peer poster(root(), { "post", kName });
    EXPECT_EQ(poster.exitStatus(), 0);
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return !received.names.empty(); }, 5.0));
    EXPECT_EQ(received.names, std::vector<std::string> { kName });
}

TEST_F(NotifyCenterTest, DeviceRootTooDeepForASocketAddressStillCarriesPosts)
{
    auto deep = root() / std::string(60, 'd') / std::string(60, 'e');
    std::filesystem::create_directories(deep);
    platform::setDeviceRoot(deep);
    ASSERT_GT((deep / ".device/run/1234567.sock").string().size(), sizeof(sockaddr_un::sun_path));

    Peer observer(deep, { "observe", kName });
    ASSERT_TRUE(observer.waitForLine("ready"));
    Received received;
    observe(received);
    notify_post(kName);
    EXPECT_TRUE(observer.waitForLine(std::string("received ") + kName));
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return !received.names.empty(); }, 5.0));
}

TEST_F(NotifyCenterTest, SocketsOfEndedProcessesAreClearedByTheNextPost)
{
    std::filesystem::create_directories(runFolder());
    ::chmod(runFolder().c_str(), 0700);

    // A process that has ended: its number no longer names a process.
    pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    auto endedSocket = runFolder() / (std::to_string(ended) + ".sock");
    leaveClosedSocket(endedSocket);

    // A living process (our parent) whose socket was closed: sending to it is refused.
    auto closedSocket = runFolder() / (std::to_string(::getppid()) + ".sock");
    leaveClosedSocket(closedSocket);

    // Files that are not sockets of the center stay.
    auto unrelated = runFolder() / "notes.txt";
    std::ofstream(unrelated).flush();

    notify_post(kName);
    EXPECT_FALSE(std::filesystem::exists(endedSocket));
    EXPECT_FALSE(std::filesystem::exists(closedSocket));
    EXPECT_TRUE(std::filesystem::exists(unrelated));
}

// A flood of distinct names from this process: the observer, slower than the poster, gets every one.
TEST_F(NotifyCenterTest, AFloodOfDistinctNamesReachesAnotherProcessWhole)
{
    constexpr int kNames = 400;
    Peer observer(root(), { "observe-all", "com.example.flood", std::to_string(kNames) });
    ASSERT_TRUE(observer.waitForLine("ready"));
    int failed = 0;
    for (int index = 0; index < kNames; ++index)
        failed += notify_post(("com.example.flood." + std::to_string(index)).c_str()) != NOTIFY_STATUS_OK;
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(observer.waitForLine("all received"));
    EXPECT_EQ(observer.exitStatus(), 0);
}

// The same flood the other way: this process's queue fills while it does not serve its loop.
TEST_F(NotifyCenterTest, AFloodOfDistinctNamesFromAnotherProcessArrivesWhole)
{
    constexpr int kNames = 400;
    std::set<std::string> names;
    auto record = [](CFNotificationCenterRef, void* observer, CFStringRef name, const void*, CFDictionaryRef) {
        static_cast<std::set<std::string>*>(observer)->insert(platform::textOf(name));
    };
    for (int index = 0; index < kNames; ++index)
        CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), &names, record,
            "com.example.flood." + std::to_string(index), nullptr, CFNotificationSuspensionBehaviorCoalesce);

    Peer poster(root(), { "post-all", "com.example.flood", std::to_string(kNames) });
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return names.size() == size_t(kNames); }, 60.0))
        << names.size() << " of " << kNames;
    EXPECT_EQ(poster.exitStatus(), 0);
}

// A poster that never serves its run loop keeps no more than one waiting delivery per name it
// observes itself: repeated posts coalesce, and names nobody here observes are not kept at all.
TEST_F(NotifyCenterTest, APosterThatNeverRunsItsLoopStaysBounded)
{
    auto residentKilobytes = [] {
        long pages = 0, resident = 0;
        std::ifstream("/proc/self/statm") >> pages >> resident;
        return resident * (::sysconf(_SC_PAGESIZE) / 1024);
    };
    Received received;
    observe(received, "com.example.first");
    observe(received, "com.example.second");
    long before = residentKilobytes();
    for (int index = 0; index < 50000; ++index) {
        notify_post(index % 2 ? "com.example.second" : "com.example.first");
        notify_post(("com.example.unobserved." + std::to_string(index)).c_str());
    }
    // AddressSanitizer keeps freed memory in quarantine (256 MB by default), so under it the resident
    // size grows with every allocation however bounded the queue is, and says nothing here.
    if (!kUnderAddressSanitizer) {
        EXPECT_LT(residentKilobytes() - before, 4 * 1024) << "kilobytes grown over 100000 posts";
    }

    platform::RunLoop::main().runPending();
    EXPECT_EQ(received.names, (std::vector<std::string> { "com.example.first", "com.example.second" }));
}

// Only sockets of this user in the run folder are sent to: a link named like a socket could carry
// the name to a socket elsewhere, and a file is nobody's. Neither is touched.
TEST_F(NotifyCenterTest, EntriesThatAreNotSocketsAreRefused)
{
    Received received;
    observe(received);

    // A socket outside the run folder, bound and listening, and a link to it in the folder under the
    // number of a living process (our parent).
    auto outside = root() / "outside.sock";
    int listener = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    ASSERT_EQ(bindTo(listener, outside), 0);
    auto link = runFolder() / (std::to_string(::getppid()) + ".sock");
    std::filesystem::create_symlink(outside, link);
    // A plain file under the number of another living process (the first one).
    auto file = runFolder() / "1.sock";
    std::ofstream(file) << "not a socket";

    EXPECT_EQ(notify_post(kName), NOTIFY_STATUS_OK);
    char buffer[64];
    EXPECT_LT(::recv(listener, buffer, sizeof buffer, MSG_DONTWAIT), 0) << "nothing went through the link";
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return !received.names.empty(); }, 5.0));
    ::close(listener);
}

// A process that never takes its notifications fills its queue; posts wait for it a short while
// and then report that they could not reach it, instead of holding the poster up or queueing.
TEST_F(NotifyCenterTest, AProcessThatTakesNothingMakesLaterPostsFailAfterAShortWait)
{
    platform::setDarwinReceiverWait(0.1);
    Peer stuck(root(), { "observe-stuck", kName });
    ASSERT_TRUE(stuck.waitForLine("ready"));
    int failed = 0;
    for (int index = 0; index < 16; ++index)
        failed += notify_post(kName) == NOTIFY_STATUS_FAILED;
    platform::setDarwinReceiverWait(2.0);
    EXPECT_GT(failed, 0);
    EXPECT_LT(failed, 16) << "the first posts fit into its queue";
}

}

namespace {

// A program that observes the device's settings change reads them again once the device's post of it
// is delivered, or once the device root moves; until then it keeps what it read, so a number on
// screen reads no file.
TEST_F(NotifyCenterTest, ObservedDeviceSettingsAreReadAgainWhenTheChangeIsPostedOrTheRootMoves)
{
    ASSERT_TRUE(platform::observeDeviceSettingsChanges());
    EXPECT_EQ(platform::localizedStringWithFormat("%.1f", 29.5), "29.5");
    setDeviceSettings(platform::Value(platform::Dictionary { { "locale", "de_DE" } }));
    EXPECT_EQ(NSLocale::currentLocale()->localeIdentifier(), "en_US") << "kept until the device posts the change";

    EXPECT_EQ(notify_post(platform::DeviceSettings::changedNotification), NOTIFY_STATUS_OK);
    EXPECT_TRUE(platform::RunLoop::main().runUntil(
        [] { return NSLocale::currentLocale()->localeIdentifier() == "de_DE"; }, 5.0));
    EXPECT_EQ(platform::localizedStringWithFormat("%.1f", 29.5), "29,5");

    auto original = platform::deviceRoot();
    platform::setDeviceRoot(root() / "other");
    platform::createDirectories("/.device");
    EXPECT_TRUE(platform::writePropertyListAtomically(
        platform::DeviceSettings::path, platform::Value(platform::Dictionary { { "locale", "en_GB" } })));
    std::string other = NSLocale::currentLocale()->localeIdentifier();
    platform::setDeviceRoot(original);
    EXPECT_EQ(other, "en_GB");
    EXPECT_EQ(NSLocale::currentLocale()->localeIdentifier(), "de_DE");
}

}
