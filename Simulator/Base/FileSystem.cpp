#include "FileSystem.h"

#include "ProcessState.h"
#include "Utf8.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

    std::mutex s_rootLock;
    std::atomic<uint64_t> s_rootGeneration { 0 };
    std::optional<std::filesystem::path> s_root;
    std::atomic<bool> s_durableWrites { true };

    using FileStepObserver = std::function<void(FileStep, std::string_view)>;
    std::atomic<bool> s_hasFileStepObserver { false };
    std::mutex s_fileStepObserverLock;
    std::shared_ptr<FileStepObserver> s_fileStepObserver;

    void fileStep(FileStep step, std::string_view devicePath)
    {
        if (!s_hasFileStepObserver.load(std::memory_order_acquire))
            return;
        std::shared_ptr<FileStepObserver> observer;
        {
            std::lock_guard lock(s_fileStepObserverLock);
            observer = s_fileStepObserver;
        }
        if (observer)
            (*observer)(step, devicePath);
    }

    FileStamp stampOf(const struct stat& status)
    {
        return FileStamp { uint64_t(status.st_dev), uint64_t(status.st_ino), int64_t(status.st_size),
            int64_t(status.st_mtim.tv_sec), int64_t(status.st_mtim.tv_nsec) };
    }

    // A writer killed between creating its temporary file and renaming it leaves the file behind.
    // Its name is ".NAME." and six letters or digits (mkstemp's pattern); once it is older than any
    // write takes, no writer can still be using it.
    constexpr auto kStaleTemporaryAge = std::chrono::minutes(2);

    // A folder is looked through at most once in a while per file: a script writes the same files
    // thousands of times a second, and a temporary becomes stale only after minutes.
    constexpr auto kStaleTemporaryLookInterval = std::chrono::seconds(10);
    std::mutex s_staleLookLock;
    std::map<std::string, std::chrono::steady_clock::time_point>& lastStaleLooks()
    {
        static auto* s_looks = new std::map<std::string, std::chrono::steady_clock::time_point>;
        return *s_looks;
    }

    bool timeToLookForStaleTemporaries(const std::filesystem::path& target)
    {
        auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(s_staleLookLock);
        auto [look, added] = lastStaleLooks().try_emplace(target.string(), now);
        if (!added && now - look->second < kStaleTemporaryLookInterval)
            return false;
        look->second = now;
        return true;
    }

    void removeStaleTemporaries(const std::filesystem::path& target)
    {
        if (!timeToLookForStaleTemporaries(target))
            return;
        std::string prefix = "." + target.filename().string() + ".";
        std::error_code ec;
        auto now = std::filesystem::file_time_type::clock::now();
        for (std::filesystem::directory_iterator it(target.parent_path(), ec), end; !ec && it != end;
             it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (name.size() != prefix.size() + 6 || !name.starts_with(prefix))
                continue;
            bool patterned = std::all_of(name.begin() + std::ptrdiff_t(prefix.size()), name.end(),
                [](unsigned char c) { return std::isalnum(c); });
            std::error_code statError;
            if (!patterned || !it->is_regular_file(statError) || statError)
                continue;
            auto modified = it->last_write_time(statError);
            if (!statError && now - modified > kStaleTemporaryAge)
                std::filesystem::remove(it->path(), statError);
        }
    }

    // Puts the written file at the target in one step, as rename(2) does. Over a regular file the two
    // are exchanged and the old one then unlinked: readers see the same, but ext4 takes a rename over a
    // file for a replacement that must reach the disk before the old file goes, starts writing the new
    // file at once and frees the old one's blocks, which on a disk mounted with `discard` waits for the
    // device; a script that writes thousands of files waited seconds for that. A process killed between
    // the two steps leaves the old file under the temporary name, which the next writer removes once
    // stale. Anything but a regular file at the target (a folder, a link) is left to rename(2).
    bool moveIntoPlace(const std::string& temporary, const std::filesystem::path& target)
    {
        struct stat existing { };
        if (::lstat(target.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)
            || ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0)
            return ::rename(temporary.c_str(), target.c_str()) == 0;
        if (::unlink(temporary.c_str()) == 0)
            return true;
        // What was swapped out is no file to drop (it changed after the look): put it back.
        ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
        return false;
    }

    // Why a step of a write failed, from the errno it left.
    Failure writeFailure(const char* step, int error)
    {
        return failure(std::string(step) + ": " + std::strerror(error));
    }

    // Writes beside the target, flushes when durable and moves it into place; the stamp is that of the
    // file moved into place.
    Expected<FileStamp> writeAtomically(std::string_view devicePath, std::string_view bytes)
    {
        auto target = hostPath(devicePath);
        std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
        int fd = ::mkstemp(temporary.data());
        if (fd < 0)
            return writeFailure("cannot create a file beside it", errno);
        size_t written = 0;
        while (written < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n <= 0) {
                int error = n < 0 ? errno : EIO;
                ::close(fd);
                ::unlink(temporary.c_str());
                return writeFailure("cannot write", error);
            }
            written += size_t(n);
        }
        ::fchmod(fd, 0644);
        struct stat status { };
        bool flushed = !s_durableWrites.load(std::memory_order_relaxed) || ::fsync(fd) == 0;
        int flushError = flushed ? 0 : errno;
        bool stamped = ::fstat(fd, &status) == 0;
        int stampError = stamped ? 0 : errno;
        bool closed = ::close(fd) == 0;
        int closeError = closed ? 0 : errno;
        if (!closed || !flushed || !stamped) {
            ::unlink(temporary.c_str());
            return !flushed
                ? writeFailure("cannot flush", flushError)
                : writeFailure(!stamped ? "cannot stat" : "cannot close", !stamped ? stampError : closeError);
        }
        if (!moveIntoPlace(temporary, target)) {
            int error = errno;
            ::unlink(temporary.c_str());
            return writeFailure("cannot put it in place", error);
        }
        fileStep(FileStep::DidRenameIntoPlace, devicePath);
        removeStaleTemporaries(target);
        return stampOf(status);
    }

}

std::filesystem::path defaultDeviceRoot()
{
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
        s_root = fromEnvironment && *fromEnvironment ? std::filesystem::path(fromEnvironment) : defaultDeviceRoot();
    }
    return *s_root;
}

void setDeviceRoot(const std::filesystem::path& root)
{
    std::lock_guard lock(s_rootLock);
    s_root = std::filesystem::absolute(root);
    s_rootGeneration.fetch_add(1, std::memory_order_release);
}

uint64_t deviceRootGeneration() { return s_rootGeneration.load(std::memory_order_acquire); }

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

ReadResult<std::string> readFile(std::string_view devicePath)
{
    fileStep(FileStep::WillOpenForReading, devicePath);
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    int fd = ::open(hostPath(devicePath).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return ReadResult<std::string>::missing();
        return ReadResult<std::string>::unreadable(std::strerror(error));
    }
    struct stat status { };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return ReadResult<std::string>::unreadable("not a regular file");
    }
    std::string bytes;
    // Large files (a history of years) are read without regrowing the buffer.
    if (status.st_size > 0)
        bytes.reserve(size_t(status.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int error = errno;
            ::close(fd);
            return ReadResult<std::string>::unreadable(std::strerror(error));
        }
        if (n == 0)
            break;
        bytes.append(buffer, size_t(n));
    }
    ::close(fd);
    return bytes;
}

Outcome writeFileAtomically(std::string_view devicePath, std::string_view bytes)
{
    return writeAtomically(devicePath, bytes).outcome();
}

Expected<FileStamp> writeFileAtomicallyStamped(std::string_view devicePath, std::string_view bytes)
{
    return writeAtomically(devicePath, bytes);
}

void setDurableWrites(bool durable) { s_durableWrites.store(durable, std::memory_order_relaxed); }

bool durableWrites() { return s_durableWrites.load(std::memory_order_relaxed); }

std::optional<std::string> deviceWriteProblem()
{
    for (const char* folder : { "/.device", "/var/mobile/Library/Preferences" }) {
        auto path = hostPath(folder);
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec) && ::access(path.c_str(), W_OK) != 0)
            return path.string() + ": " + std::strerror(errno);
    }
    return std::nullopt;
}

int openFile(std::string_view devicePath, int flags, mode_t mode)
{
    return ::open(hostPath(devicePath).c_str(), flags, mode);
}

int openRegularFile(std::string_view devicePath, int flags, mode_t mode)
{
    int descriptor = openFile(devicePath, flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, mode);
    if (descriptor < 0)
        return -1;
    struct stat status { };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

int openLogForAppending(std::string_view devicePath, mode_t mode)
{
    return openRegularFile(devicePath, O_WRONLY | O_APPEND | O_CREAT, mode);
}

bool appendToLog(std::string_view devicePath, std::string_view text, mode_t mode)
{
    int descriptor = openLogForAppending(devicePath, mode);
    if (descriptor < 0)
        return false;
    std::string line = logLine(text);
    ssize_t written = ::write(descriptor, line.data(), line.size());
    ::close(descriptor);
    return written == ssize_t(line.size());
}

std::string logLine(std::string_view text)
{
    bool endsLine = !text.empty() && text.back() == '\n';
    if (endsLine)
        text.remove_suffix(1);
    std::string line = rewriteCharacters(text, [](std::string& out, uint32_t c) {
        if (!isControlCharacter(c) && c != 0x2028 && c != 0x2029)
            return false;
        appendUnicodeEscape(out, c);
        return true;
    });
    if (endsLine)
        line += '\n';
    return line;
}

bool createDirectories(std::string_view devicePath)
{
    std::error_code ec;
    std::filesystem::create_directories(hostPath(devicePath), ec);
    return !ec;
}

std::vector<std::string> contentsOfDirectory(std::string_view devicePath)
{
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(hostPath(devicePath), ec);
    if (ec)
        return names;
    for (auto& entry : it)
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool removeItem(std::string_view devicePath)
{
    std::error_code ec;
    return std::filesystem::remove_all(hostPath(devicePath), ec) > 0 && !ec;
}

std::optional<std::string> moveAside(std::string_view devicePath, std::string_view reason)
{
    auto from = hostPath(devicePath);
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string suffix = "." + std::string(reason) + (attempt > 1 ? "-" + std::to_string(attempt) : "");
        auto to = from;
        to += suffix;
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return std::string(devicePath) + suffix;
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

void setFileStepObserverForTesting(std::function<void(FileStep, std::string_view devicePath)> observer)
{
    std::lock_guard lock(s_fileStepObserverLock);
    s_fileStepObserver = observer ? std::make_shared<FileStepObserver>(std::move(observer)) : nullptr;
    s_hasFileStepObserver.store(bool(s_fileStepObserver), std::memory_order_release);
}

}

namespace {

platform::ProcessStateReset s_forgetFileStepObserver([] {
    platform::setFileStepObserverForTesting(nullptr);
    platform::setDurableWrites(true);
    std::lock_guard lock(platform::s_staleLookLock);
    platform::lastStaleLooks().clear();
});

}
