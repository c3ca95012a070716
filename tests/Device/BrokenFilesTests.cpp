// Small broken files, one for each way a file of the device has been found to hurt its readers, each
// read by every program that reads that file: none crashes or hangs, and no good data is overwritten.
// TAMSIO_DEVICE_UNDER_TEST may name another build's tamsio-device to run the same table against it.

#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Base/Utf8.h>
#include <Base/XmlPropertyList.h>
#include <Support/DeviceProcess.h>
#include <Support/TemporaryFolder.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::Dictionary;
using platform::Value;
using testing_support::Errors;

namespace {

// Device paths below the root; platform::hostPath maps each one to a path on the host.
constexpr const char* kSettings = "/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist";
constexpr const char* kHistory = "/var/mobile/Library/Preferences/com.kelvanoria.Tamsio.history.plist";
constexpr const char* kHistoryLock = "/var/mobile/Library/Preferences/com.kelvanoria.Tamsio.history.lock";
constexpr const char* kRegistry = "/.device/registry/IOPMPowerSource.plist";
constexpr const char* kStrings = "/Applications/Tamsio_Ruzuz.app/en.lproj/Localizable.strings";
constexpr const char* kIoregScript = "/Library/PreferenceBundles/tamsioSettings.bundle/ioreg.sh";
constexpr const char* kAnalyticsLog = "/.device/analytics.jsonl";
constexpr const char* kOpenedUrlsLog = "/.device/opened-urls.log";
constexpr const char* kMailComposeLog = "/.device/mail-compose.log";

// SettingsOpensPages opens a web page and a mail sheet from the pane, which the device logs.
enum class Program { App, SpringBoard, Settings, BatteryShow, SettingsOpensPages };
// What must hold of the file once every program ran.
enum class Outcome {
    Kept, // byte for byte
    MovedAside, // kept byte for byte beside the path, and a readable file in its place
    OthersKept, // rewritten: readable, and every entry but today's record exactly as before
    FifoKept, // still the FIFO nobody wrote into
    TemporaryRemoved, // the killed writer's stale temporary file is gone
    LinkTargetKept, // a symbolic link to a file outside the device: the link and that file as they were
};

// One broken file. bytes is written at path; for the FIFO, link and temporary outcomes the test
// uses it differently. programs run in the order given, and outcome is checked after all of them.
// forbiddenOutput, when set, is text that no program may print. systemVersion, when set, is stored
// in the device settings before any program runs.
struct BrokenFile {
    const char* name;
    const char* path;
    std::string bytes;
    std::vector<Program> programs;
    Outcome outcome;
    const char* forbiddenOutput = nullptr;
    const char* systemVersion = nullptr;
};

// gtest prints a parameter with this function, so failure messages show the case's name instead of
// a dump of its bytes.
void PrintTo(const BrokenFile& file, std::ostream* out) { *out << file.name; }

// Builds a property list whose one key k holds depth copies of open followed by depth copies of
// close. For example, depth 2 with <array> gives <array><array></array></array>. Large depths test
// how far readers recurse.
std::string nested(const char* open, const char* close, size_t depth)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict><key>k</key>";
    for (size_t i = 0; i < depth; ++i)
        xml += open;
    for (size_t i = 0; i < depth; ++i)
        xml += close;
    return xml + "</dict>\n</plist>\n";
}

// Wraps body in the XML header and plist element without checking it, so a body with unclosed
// elements gives a truncated file.
std::string plist(std::string_view body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + std::string(body) + "\n</plist>\n";
}

// A dated history record with string values, placed after an odd entry so that OthersKept has
// entries to compare on both sides of the rewrite.
const std::string kRecord
    = "<key>13.11.2023</key><dict><key>cy</key><string>300</string><key>count</key>"
      "<string>2</string><key>dC</key><string>2716</string><key>mC</key><string>2600.00</string></dict>";

// A history encoded by propertyListBytes that holds a Uid, a Date with a fractional part, a
// negative Date and an ordinary record. OthersKept then requires each of these back unchanged
// after the programs rewrite the file.
std::string binaryHistoryWithUidAndDates()
{
    Value history(Dictionary { { "archive", Value(platform::Uid { 7 }) },
        { "fraction", Value(platform::Date { 721692800.25 }) }, { "1900", Value(platform::Date { -3187296000.0 }) },
        { "13.11.2023",
            Value(Dictionary { { "cy", "300" }, { "count", "2" }, { "dC", "2716" }, { "mC", "2600.00" } }) } });
    return platform::propertyListBytes(history);
}

class BrokenFiles : public testing_support::DeviceProcessTest, public ::testing::WithParamInterface<BrokenFile> {
protected:
    // Writes the tweak's settings before each case, so every reader has a valid settings file
    // unless the case replaces it.
    void SetUp() override
    {
        DeviceProcessTest::SetUp();
        // Stops if the base fixture failed fatally, so nothing is written into a root that was not
        // set up.
        if (HasFatalFailure())
            return;
        // The tweak on, with a percentage and a current item, so SpringBoard reads and shows figures.
        EXPECT_TRUE(platform::writePropertyListAtomically(
            kSettings, Value(Dictionary { { "enabled", true }, { "statusType", 0 }, { "statusType2", 9 } })));
    }

    // Runs a program that reads the file: its exit status (124 when the time limit ended it, 128 plus
    // the signal that killed it) and what it printed.
    testing_support::ProcessOutcome runReader(Program program) const
    {
        // Each program gets a script on standard input that ends in quit, so it stops without
        // needing the time limit. SpringBoard is also driven through a battery event, a lock, an
        // unlock and a snapshot before it quits.
        switch (program) {
        case Program::App:
            return run({ "app" }, "wait 2\nquit\n", {}, Errors::InOutput);
        case Program::SpringBoard:
            return run({ "springboard" }, "battery-event\nlock\nunlock\nsnapshot\nquit\n", {}, Errors::InOutput);
        case Program::Settings:
            return run({ "settings" }, "rows\nquit\n", {}, Errors::InOutput);
        case Program::BatteryShow:
            return run({ "battery", "show" }, {}, {}, Errors::InOutput);
        case Program::SettingsOpensPages:
            return run({ "settings" }, "press openFAQ\npress contact\nmail cancel\nquit\n", {}, Errors::InOutput);
        }
        // Reached only for a value outside the enum; it returns a default outcome.
        return {};
    }
};

// A readable label for each program in failure messages.
const char* programName(Program program)
{
    switch (program) {
    case Program::App:
        return "app";
    case Program::SpringBoard:
        return "springboard";
    case Program::Settings:
        return "settings";
    case Program::BatteryShow:
        return "battery show";
    case Program::SettingsOpensPages:
        return "settings opening pages";
    }
    return "?";
}

// Plants the broken file, runs each listed program with a time check and an exit-status check,
// then checks the outcome for the file.
TEST_P(BrokenFiles, NoReaderCrashesHangsOrOverwritesGoodData)
{
    const BrokenFile& file = GetParam();
    // The version is set before the programs run so they see it. Of the listed cases, only the
    // hanging ioreg script sets one.
    if (file.systemVersion) {
        ASSERT_EQ(run({ "device", "set", std::string("systemVersion=") + file.systemVersion }).status, 0);
    }
    auto host = platform::hostPath(file.path);
    std::string temporary;
    // Each case gets a fresh outside folder; only the link cases write into it.
    testing_support::TemporaryFolder outside("tamsio-outside");
    auto target = outside.path() / "target";
    // The bytes go into a file outside the device, and the device path becomes a symbolic link to
    // it, so any write through the link would show in that file.
    if (file.outcome == Outcome::LinkTargetKept) {
        std::ofstream(target, std::ios::binary) << file.bytes;
        std::filesystem::remove(host);
        std::filesystem::create_symlink(target, host);
    } else if (file.outcome == Outcome::FifoKept) {
        std::filesystem::remove(host);
        ASSERT_EQ(::mkfifo(host.c_str(), 0644), 0);
    } else if (file.outcome == Outcome::TemporaryRemoved) {
        temporary = (host.parent_path() / ("." + host.filename().string() + ".AbCdEf")).string();
        std::ofstream(temporary) << file.bytes;
        std::filesystem::last_write_time(
            temporary, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    } else {
        std::ofstream(host, std::ios::binary | std::ios::trunc) << file.bytes;
        // The ioreg script is made executable for its owner so that it can run and hang.
        if (std::string_view(file.path) == kIoregScript)
            std::filesystem::permissions(host, std::filesystem::perms::owner_all);
    }
    // Parsed before any program runs; only OthersKept uses it, and that case requires the parse to
    // succeed.
    auto before = platform::readDictionary(file.path);

    for (Program program : file.programs) {
        auto start = std::chrono::steady_clock::now();
        auto outcome = runReader(program);
        // Elapsed wall-clock time for each program, which the 20-second bound below checks.
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        int status = outcome.status;
        const std::string& printed = outcome.out;
        // 0, or 1 for a command that refuses the file with a message; 124 is a hang, 128+N signal N.
        EXPECT_LE(status, 1) << programName(program) << " ended badly\n" << printed;
        // The ioreg case's script sleeps 600 seconds, so any program that waits for the script to
        // finish fails this bound or is killed with 124.
        EXPECT_LT(seconds, 20) << programName(program);
        if (file.forbiddenOutput) {
            EXPECT_EQ(printed.find(file.forbiddenOutput), std::string::npos) << programName(program) << "\n" << printed;
        }
    }

    switch (file.outcome) {
    case Outcome::Kept:
        EXPECT_EQ(platform::readFile(file.path), file.bytes);
        break;
    case Outcome::MovedAside: {
        // MovedAside requires the original bytes beside the path under ".unreadable", a readable
        // dictionary at the path itself, and a system log that mentions "unreadable".
        EXPECT_EQ(platform::readFile(std::string(file.path) + ".unreadable"), file.bytes);
        EXPECT_TRUE(platform::readDictionary(file.path));
        EXPECT_NE(platform::readFile("/.device/system.log").value_or("").find("unreadable"), std::string::npos);
        break;
    }
    case Outcome::OthersKept: {
        ASSERT_TRUE(before) << before.error();
        auto after = platform::readDictionary(file.path);
        ASSERT_TRUE(after) << after.error();
        // Every key from before must keep its value; the file may hold more entries afterwards,
        // such as the programs' record for today.
        for (auto& [key, value] : *before->dictionary())
            EXPECT_EQ((*after)[key], value) << key;
        // Written as XML, the text is valid: UTF-8, and no control characters XML cannot hold.
        std::string bytes = platform::readFile(file.path).value_or("");
        // A binary rewrite skips the text checks, which apply only to XML output.
        if (!bytes.starts_with("bplist")) {
            EXPECT_EQ(platform::validUtf8(bytes), bytes);
            for (unsigned char c : bytes)
                EXPECT_TRUE(c >= 0x20 || c == '\n' || c == '\t') << "control character " << int(c);
        }
        break;
    }
    case Outcome::FifoKept: {
        // lstat does not follow links, so a link left at the path would not count as the FIFO.
        struct stat status { };
        ASSERT_EQ(::lstat(host.c_str(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode));
        break;
    }
    case Outcome::TemporaryRemoved:
        EXPECT_FALSE(std::filesystem::exists(temporary));
        break;
    case Outcome::LinkTargetKept: {
        // The link itself must still be there, not replaced by a regular file, and its target must
        // hold its original bytes.
        EXPECT_TRUE(std::filesystem::is_symlink(host));
        std::ifstream kept(target, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), file.bytes);
        break;
    }
    }
}

using enum Program;

// Each case's name becomes its test name. The NUL case builds its byte with std::string(1, '\0')
// because a string literal containing it would end at the NUL when converted. The NaN case forbids
// the smallest 32-bit integer in any program's output.
INSTANTIATE_TEST_SUITE_P(Faults, BrokenFiles,
    ::testing::Values(BrokenFile { "NulInSettingsString", kSettings,
                          plist("<dict><key>enabled</key><true/><key>name</key><string>a" + std::string(1, '\0')
                              + "b</string></dict>"),
                          { SpringBoard, App, Settings }, Outcome::MovedAside },
        BrokenFile { "SettingsNested100000Deep", kSettings, nested("<array>", "</array>", 100000),
            { SpringBoard, App, Settings }, Outcome::MovedAside },
        BrokenFile { "RegistryNested32000Deep", kRegistry, nested("<dict><key>k</key>", "</dict>", 32000),
            { BatteryShow, App, SpringBoard }, Outcome::Kept },
        BrokenFile { "HistoryNested20000Deep", kHistory, nested("<array>", "</array>", 20000), { App, SpringBoard },
            Outcome::Kept },
        BrokenFile { "UnreadableSettings", kSettings, plist("<dict><key>enabled</key><true/><key>statusType</key>"),
            { SpringBoard, Settings }, Outcome::MovedAside },
        BrokenFile { "InvalidUtf8InPageTitles", kStrings,
            "\"WearLevel\" = \"Niveau d'usure \xe9\";\n\"runtime\" = \"\\UD83D\\UDE00\";;\n\"RawData\" = \"Raw\";\n",
            { App }, Outcome::Kept },
        BrokenFile { "IoregScriptThatHangs", kIoregScript,
            "#!/bin/sh\nsleep 600 &\necho '\"CycleCount\" = 1'\nsleep 600\n", { SpringBoard }, Outcome::Kept, nullptr,
            "10.3" },
        BrokenFile { "OctalIntegerInHistory", kHistory,
            plist("<dict><key>legacy</key><integer>010</integer>" + kRecord + "</dict>"), { App, SpringBoard },
            Outcome::OthersKept },
        BrokenFile { "UidAndDatesInHistory", kHistory, binaryHistoryWithUidAndDates(), { App, SpringBoard },
            Outcome::OthersKept },
        BrokenFile { "ControlCharacterInHistory", kHistory,
            plist("<dict><key>note</key><string>bell&#7;</string>" + kRecord + "</dict>"), { App, SpringBoard },
            Outcome::OthersKept },
        BrokenFile { "FifoAtTheHistoryPath", kHistory, "", { App, SpringBoard }, Outcome::FifoKept },
        BrokenFile { "FifoAtTheHistoryLockPath", kHistoryLock, "", { App, SpringBoard }, Outcome::FifoKept },
        BrokenFile { "StaleTemporaryOfAKilledWriter", kHistory, "half a history", { App }, Outcome::TemporaryRemoved },
        BrokenFile { "NotANumberInTheRegistry", kRegistry,
            plist("<dict><key>AppleRawCurrentCapacity</key><real>nan</real><key>AppleRawMaxCapacity</key>"
                  "<integer>2444</integer><key>CurrentCapacity</key><integer>57</integer><key>CycleCount</key>"
                  "<integer>412</integer><key>DesignCapacity</key><integer>2716</integer><key>InstantAmperage</key>"
                  "<integer>-345</integer><key>Temperature</key><real>-inf</real><key>Voltage</key>"
                  "<integer>3870</integer></dict>"),
            { SpringBoard, App, BatteryShow }, Outcome::Kept, "-2147483648" },
        BrokenFile { "FifoAtTheAnalyticsLog", kAnalyticsLog, "", { App }, Outcome::FifoKept },
        BrokenFile {
            "AnalyticsLogLinkedOutOfTheDevice", kAnalyticsLog, "someone's file\n", { App }, Outcome::LinkTargetKept },
        BrokenFile { "FifoAtTheOpenedAddressesLog", kOpenedUrlsLog, "", { SettingsOpensPages }, Outcome::FifoKept },
        BrokenFile { "MailLogLinkedOutOfTheDevice", kMailComposeLog, "someone's file\n", { SettingsOpensPages },
            Outcome::LinkTargetKept }),
    [](const auto& info) { return std::string(info.param.name); });

}
