#pragma once

// The analytics kit: configured once from a property list in the app bundle, then logs named events
// with string parameters. Events go to ".device/analytics.jsonl" of the device root (one JSON object a
// line; past 1 MiB it becomes ".device/analytics.1.jsonl", the one older file kept) and, while a test
// asks (platform::keepingRecordsForTests), to an in-process recorder that it reads.

#include <Base/Value.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct AnalyticsEvent {
    std::string name;
    std::map<std::string, std::string> parameters;
};

class AnalyticsKit {
public:
    static constexpr const char* logPath = "/.device/analytics.jsonl";
    static constexpr const char* olderLogPath = "/.device/analytics.1.jsonl";
    static constexpr uint64_t logSizeLimit = 1024 * 1024;

    // Reads the options file (a dictionary) of the given device path; false when it is missing or
    // unreadable, in which case the kit stays unconfigured and logs nothing (a test's recorder still
    // keeps the events).
    static bool configureWithContentsOfFile(const std::string& devicePath);
    static platform::Value options();

    static void logEvent(const std::string& name, const std::map<std::string, std::string>& parameters = {});

    static std::vector<AnalyticsEvent> recordedEvents();
    static void clearRecordedEvents();
    // Forgets the configuration too; for tests.
    static void reset();
};
