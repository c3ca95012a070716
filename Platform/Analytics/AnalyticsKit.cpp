#include "AnalyticsKit.h"

#include <Base/Clock.h>
#include <Base/FileSystem.h>
#include <Base/Json.h>
#include <Base/ProcessState.h>
#include <Base/PropertyList.h>

#include <cstdint>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex s_lock;
platform::Value s_options;
bool s_configured = false;
std::vector<AnalyticsEvent> s_events;

// A reading every 20 s logs an event, so a device that runs for long would fill its disk: past the
// cap the log becomes the one older file (replacing the one before) and starts afresh.
void appendLine(const std::string& line)
{
    int fd = platform::openLogForAppending(AnalyticsKit::logPath);
    if (fd < 0)
        return;
    struct stat status { };
    if (::fstat(fd, &status) == 0 && status.st_size > 0
        && uint64_t(status.st_size) + line.size() > AnalyticsKit::logSizeLimit) {
        ::close(fd);
        // Another program of the device may have rotated it already; then the rename moves its fresh log
        // aside, which loses nothing.
        ::rename(
            platform::hostPath(AnalyticsKit::logPath).c_str(), platform::hostPath(AnalyticsKit::olderLogPath).c_str());
        fd = platform::openLogForAppending(AnalyticsKit::logPath);
        if (fd < 0)
            return;
    }
    // One write of the whole line, so lines of programs that log at once never interleave.
    std::string text = platform::logLine(line);
    [[maybe_unused]] ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

}

bool AnalyticsKit::configureWithContentsOfFile(const std::string& devicePath)
{
    auto options = platform::readDictionary(devicePath);
    std::lock_guard guard(s_lock);
    if (!options)
        return false;
    s_options = *options;
    s_configured = true;
    return true;
}

platform::Value AnalyticsKit::options()
{
    std::lock_guard guard(s_lock);
    return s_options;
}

void AnalyticsKit::logEvent(const std::string& name, const std::map<std::string, std::string>& parameters)
{
    bool configured;
    {
        std::lock_guard guard(s_lock);
        if (platform::keepingRecordsForTests())
            s_events.push_back({ name, parameters });
        configured = s_configured;
    }
    if (!configured)
        return;
    platform::Dictionary entry { { "event", name }, { "time", platform::now() } };
    platform::Dictionary values;
    for (auto& [key, value] : parameters)
        values.emplace(key, value);
    entry.emplace("parameters", platform::Value(std::move(values)));
    appendLine(platform::toJson(platform::Value(std::move(entry))) + "\n");
}

std::vector<AnalyticsEvent> AnalyticsKit::recordedEvents()
{
    std::lock_guard guard(s_lock);
    return s_events;
}

void AnalyticsKit::clearRecordedEvents()
{
    std::lock_guard guard(s_lock);
    s_events.clear();
}

void AnalyticsKit::reset()
{
    std::lock_guard guard(s_lock);
    s_events.clear();
    s_options = {};
    s_configured = false;
}

namespace {

platform::ProcessStateReset s_forgetEvents([] { AnalyticsKit::reset(); });

}
