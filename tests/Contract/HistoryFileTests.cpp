#include "Support/DeviceFixture.h"

#include <HistoryFile.h>

#include <Foundation/Clock.h>
#include <Foundation/FileSystem.h>
#include <Foundation/PropertyList.h>

#include <ostream>

namespace platform {

inline void PrintTo(const Value& value, std::ostream* out) { *out << value.description(); }

}

namespace {

using platform::Value;

// The fixture's clock stands at 14 November 2023, 22:13:20 UTC.
constexpr char kToday[] = "14.11.2023";

Value record(const char* mC, const char* dC, const char* cy, const char* count)
{
    return platform::Dictionary { { "mC", mC }, { "dC", dC }, { "cy", cy }, { "count", count } };
}

const char* nameOf(HistoryWriter writer) { return writer == HistoryWriter::App ? "App" : "Tweak"; }

class HistoryFile : public testing_support::DeviceFixture {
protected:
    Value history() { return platform::readDictionary(kHistoryFilePath).value_or(Value()); }
    double now() { return platform::nowSinceReferenceDate(); }
};

class HistoryFileWriters : public HistoryFile, public ::testing::WithParamInterface<HistoryWriter> {
protected:
    HistoryMergeOutcome merge()
    {
        return mergeIntoHistoryFile(
            GetParam(), { 2700, 2716, 412 }, now(), GetParam() == HistoryWriter::App ? &m_cache : nullptr);
    }

private:
    HistoryFileCache m_cache;
};

TEST_P(HistoryFileWriters, AFileDeletedBetweenTwoStepsOfAMergeStartsANewHistory)
{
    writePlist(kHistoryFilePath, platform::Dictionary { { kToday, record("2600.00", "2716", "410", "5") } });
    platform::setFileStepObserverForTesting([](platform::FileStep step, std::string_view path) {
        if (step == platform::FileStep::WillOpenForReading && path == kHistoryFilePath)
            platform::removeItem(kHistoryFilePath);
    });
    EXPECT_EQ(merge(), HistoryMergeOutcome::Merged);
    platform::setFileStepObserverForTesting(nullptr);
    EXPECT_EQ(history(), Value(platform::Dictionary { { kToday, record("2700.00", "2716", "412", "1") } }));
}

TEST_P(HistoryFileWriters, AnUnreadableFileIsLeftAsItIs)
{
    writeFile(kHistoryFilePath, "<plist><dict><key>14.11.2023</key>");
    EXPECT_EQ(merge(), HistoryMergeOutcome::FileUnreadable);
    EXPECT_EQ(platform::readFile(kHistoryFilePath), "<plist><dict><key>14.11.2023</key>");
}

INSTANTIATE_TEST_SUITE_P(Writers, HistoryFileWriters, ::testing::Values(HistoryWriter::App, HistoryWriter::Tweak),
    [](const auto& info) { return std::string(nameOf(info.param)); });

}
