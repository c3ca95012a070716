#include "AnalyticsKit.h"

#include <Foundation/Clock.h>
#include <Foundation/FileSystem.h>
#include <Foundation/Json.h>
#include <Foundation/ProcessState.h>
#include <Foundation/PropertyList.h>

#include <fstream>
#include <mutex>

namespace {

std::mutex s_lock;
platform::Value s_options;
bool s_configured = false;
std::vector<AnalyticsEvent> s_events;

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

bool AnalyticsKit::isConfigured()
{
    std::lock_guard guard(s_lock);
    return s_configured;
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
    std::ofstream log(platform::hostPath("/.device/analytics.jsonl"), std::ios::app);
    if (log)
        log << platform::toJson(platform::Value(std::move(entry))) << '\n';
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
