// Scripts piped into the device's hosts: every failing command is reported on standard error with
// its line and makes the run exit non-zero; values are checked; the device keeps its own time.

#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <SimulatedDevice/RunningPrograms.h>
#include <Support/DeviceProcess.h>
#include <Support/ReadOnlyFolder.h>

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kSettingsFile = "/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist";

class HostScriptTest : public testing_support::DeviceProcessTest {
protected:
    // The device's time as the host's `time` command shows it ("2024-05-01 12:00:00 EDT").
    std::string deviceTime(const std::map<std::string, std::string>& environment = {})
    {
        auto outcome = run({ "springboard" }, "time\nquit\n", environment);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        size_t start = outcome.out.find("SpringBoard: launched\n");
        return start == std::string::npos ? outcome.out : outcome.out.substr(start + 22, 19);
    }
};

TEST_F(HostScriptTest, FailingCommandsAreReportedWithTheirLineAndTheRunExitsNonZero)
{
    auto outcome = run({ "app" },
        "wait abc\nchoose nope\ntextsize HUGE\nbogus\ntap 1 2 3\nwait 1000000000\nwait 1e9\nsnapshot\nquit\n");
    EXPECT_EQ(outcome.status, 1);
    for (const char* error :
        { "error: line 1: wait: \"abc\" is not a duration", "error: line 2: choose: the menu is closed",
            "error: line 3: textsize: \"HUGE\" is not a size", "error: line 4: unknown command \"bogus\"",
            "error: line 5: usage: tap N | tap SECTION ROW", "error: line 6: wait: \"1000000000\" is longer than 7d",
            "error: line 7: wait: \"1e9\" is not a duration" })
        EXPECT_NE(outcome.err.find(error), std::string::npos) << error << "\n" << outcome.err;
    // The script ran on to its end.
    EXPECT_NE(outcome.out.find("Runtime"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find("error:"), std::string::npos) << "errors go to standard error only";
}

TEST_F(HostScriptTest, StopOnErrorEndsTheScriptAtItsFirstFailure)
{
    for (const char* host : { "app", "springboard", "settings" }) {
        auto outcome = run({ host, "--stop-on-error" }, "bogus\nwait abc\ntime\nquit\n");
        EXPECT_EQ(outcome.status, 1) << host;
        EXPECT_NE(outcome.err.find("error: line 1: unknown command \"bogus\""), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find("line 2"), std::string::npos) << host << " ran on\n" << outcome.err;
        EXPECT_EQ(outcome.out.find(" 20"), std::string::npos) << host << " ran on to `time`\n" << outcome.out;
    }
    EXPECT_EQ(run({ "springboard" }, "time\nquit\n").status, 0) << "a clean script exits 0";
}

// What a person types keeps its # signs ("Issue #5"): only a line that starts with # or a # standing
// alone begins a comment.
TEST_F(HostScriptTest, TypedTextKeepsItsHashSigns)
{
    turnAdvertisingOff();
    auto outcome = run({ "app" },
        "# the feedback form\nmenu\nchoose Feedback\nalert 1\nfield message Issue #5 is back # since today\n"
        "field name \"Jo #2\"\nform\nquit\n");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("message (textView, required): Issue #5 is back\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("name (name): Jo #2\n"), std::string::npos) << outcome.out;
}

struct SettingCase {
    const char* name;
    const char* command;
    const char* key;
    // Null: the command is refused and nothing is stored.
    platform::Value stored;
};

class SettingsSetTest : public HostScriptTest, public ::testing::WithParamInterface<SettingCase> { };

// A value the tweak cannot read (the text "ON" for a switch, a status item 99) is refused by the row's
// kind and choices; what is stored is what the rows hand over: booleans and the list's numbers.
TEST_P(SettingsSetTest, StoresValuesOfTheRowsKindAndRefusesOthers)
{
    auto outcome = run({ "settings" }, std::string(GetParam().command) + "\nquit\n");
    auto settings = platform::readDictionary(kSettingsFile);
    ASSERT_TRUE(settings);
    if (GetParam().stored.isNull()) {
        EXPECT_EQ(outcome.status, 1) << outcome.err;
        EXPECT_NE(outcome.err.find("error: line 1: "), std::string::npos) << outcome.err;
        EXPECT_EQ((*settings)[GetParam().key], platform::Value(GetParam().key == std::string("enabled") ? false : 0))
            << "the default stays";
        return;
    }
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ((*settings)[GetParam().key], GetParam().stored);
    EXPECT_EQ((*settings)[GetParam().key].type(), GetParam().stored.type());
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsSetTest,
    ::testing::Values(SettingCase { "SwitchOnInCapitals", "set enabled ON", "enabled", true },
        SettingCase { "SwitchTrue", "set enabled true", "enabled", true },
        SettingCase { "SwitchOne", "set enabled 1", "enabled", true },
        SettingCase { "SwitchMaybe", "set enabled maybe", "enabled", {} },
        SettingCase { "ListValue", "set statusType 3", "statusType", 3 },
        SettingCase { "ListTitle", "set statusType temperature", "statusType", 3 },
        SettingCase { "ListTitleWithBlanks", "set statusType \"time left\"", "statusType", 5 },
        SettingCase { "ListValueNotOffered", "set statusType 99", "statusType", {} },
        SettingCase { "ListText", "set statusType big", "statusType", {} },
        SettingCase { "UnknownRow", "set statusTyp 3", "statusType", {} },
        SettingCase { "ButtonRow", "set respring 1", "statusType", {} },
        SettingCase { "MissingValue", "set statusType", "statusType", {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostScriptTest, RowsShowEachRowsKeyBesideItsLabel)
{
    auto outcome = run({ "settings" }, "rows\nquit\n");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    for (const char* pair : { "Enabled", "enabled", "Temperature unit", "iUnit" })
        EXPECT_NE(outcome.out.find(pair), std::string::npos) << outcome.out;
    size_t line = outcome.out.find("  Temperature unit ");
    ASSERT_NE(line, std::string::npos) << outcome.out;
    std::string text = outcome.out.substr(line, outcome.out.find('\n', line) - line);
    EXPECT_NE(text.find(" iUnit "), std::string::npos) << text;
    EXPECT_NE(text.find("= 1 (Celsius)"), std::string::npos) << text;
}

// The pane keeps only its latest alerts; the host still shows and answers every one, the hundredth as
// the first.
TEST_F(HostScriptTest, EveryAlertOfALongRunIsShownAndAnswered)
{
    std::string script;
    for (int i = 0; i < 100; ++i)
        script += "press donate\nalert 1\n";
    auto outcome = run({ "settings" }, script + "press donate\nalert 9\nalert 1\nquit\n");
    EXPECT_EQ(outcome.status, 1) << "alert 9 is no action of the alert";
    size_t shown = 0;
    for (size_t at = outcome.out.find("Alert: "); at != std::string::npos; at = outcome.out.find("Alert: ", at + 1))
        ++shown;
    EXPECT_EQ(shown, 101u) << outcome.out;
    EXPECT_NE(outcome.err.find("alert: no such action"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("no alert on screen"), std::string::npos) << outcome.err;
}

// The pane does not look at its writes: the host checks that the setting stuck.
TEST_F(HostScriptTest, ASettingThatCannotBeStoredIsAnError)
{
    // A folder where the settings file belongs, which the pane cannot even keep aside because every
    // name it would keep it under is taken: no write can replace it (also not for root).
    auto settings = platform::hostPath(kSettingsFile);
    std::filesystem::remove(settings);
    std::filesystem::create_directories(settings / "in-the-way");
    for (int taken = 1; taken <= 100; ++taken)
        std::filesystem::create_directories(
            settings.string() + ".unreadable" + (taken > 1 ? "-" + std::to_string(taken) : ""));

    auto outcome = run({ "settings" }, "set enabled on\nquit\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("enabled could not be stored"), std::string::npos) << outcome.err;
}

// Scripted waits move the device's time forward, and a later run never starts before it, even when
// asked to.
TEST_F(HostScriptTest, TheDevicesTimeGoesOnAcrossRunsAndNeverBack)
{
    auto waited = run({ "springboard" }, "time\nwait 3d\ntime\nquit\n", { { "TAMSIO_CLOCK_START", "1700000000" } });
    ASSERT_EQ(waited.status, 0) << waited.err;
    EXPECT_NE(waited.out.find("2023-11-14 17:13:20 EST"), std::string::npos) << waited.out;
    EXPECT_NE(waited.out.find("2023-11-17 17:13:20 EST"), std::string::npos) << waited.out;

    // Today in real time lies after 2023: the device goes on from now ...
    std::string later = deviceTime();
    EXPECT_GT(later, "2023-11-17 17:13:20") << later;
    // ... and a start before the device's time is not taken.
    ASSERT_EQ(run({ "springboard" }, "wait 7d\nquit\n").status, 0);
    std::string afterWeek = deviceTime();
    EXPECT_GT(afterWeek, later);
    EXPECT_GE(deviceTime({ { "TAMSIO_CLOCK_START", "1700000000" } }), afterWeek);
}

// The stored time is a file of the device: one no clock can go on from is not taken, so the app's
// every-second timer moves time on and a wait ends.
TEST_F(HostScriptTest, AStoredTimeBeyondAnyCalendarIsNotTaken)
{
    writePlist("/.device/clock.plist", platform::Dictionary { { "now", 1e300 } });
    auto waited = run({ "app" }, "wait 2\nquit\n", { { "TAMSIO_CLOCK_START", "1700000000" } });
    EXPECT_EQ(waited.status, 0) << waited.err;
    auto stored = platform::readDictionary("/.device/clock.plist");
    ASSERT_TRUE(stored);
    EXPECT_DOUBLE_EQ((*stored)["now"].doubleValue(), 1700000002.0);
}

TEST_F(HostScriptTest, ALongWaitIsBoundedAndCostsNothingPerSecond)
{
    // SpringBoard's one timer fires once a minute (its status bar's clock), none every second.
    auto outcome
        = run({ "springboard" }, "wait 7d\nwait 7d\nwait 7d\nquit\n", { { "TAMSIO_CLOCK_START", "1700000000" } });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    auto stored = platform::readDictionary("/.device/clock.plist");
    ASSERT_TRUE(stored);
    EXPECT_DOUBLE_EQ((*stored)["now"].doubleValue(), 1700000000.0 + 21 * 86400.0);
}

// What the phone would show on its own screen (a page opening in the browser, Settings opening on the
// pane, SpringBoard relaunching) the device says in a line, as the command's reply.
struct ShownOutcome {
    const char* name;
    const char* host;
    const char* script;
    const char* line;
};

class ShownOutcomeTest : public HostScriptTest, public ::testing::WithParamInterface<ShownOutcome> { };

TEST_P(ShownOutcomeTest, IsALineOfTheReply)
{
    auto outcome = run({ GetParam().host }, std::string(GetParam().script) + "\nquit\n");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(("\n" + outcome.out).find(std::string("\n") + GetParam().line), std::string::npos) << outcome.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, ShownOutcomeTest,
    ::testing::Values(ShownOutcome { "AppSettingsRowWithoutSpringBoard", "app", "menu\nchoose Settings",
                          "Settings would open on the tweak's pane now, but no SpringBoard runs on this device" },
        ShownOutcome { "AppTwitterRow", "app", "menu\nchoose Twitter", "Opened https://twitter.com/TamsioApp\n" },
        ShownOutcome { "AppHelpTranslateRow", "app", "menu\nchoose HelpTranslate", "Opened http://" },
        ShownOutcome { "PaneFAQ", "settings", "press openFAQ", "Opened https://" },
        ShownOutcome { "PaneCredits", "settings", "press openCredits", "Opened https://" },
        ShownOutcome { "PaneMoreTweaks", "settings", "press openTweaks", "Opened https://" },
        ShownOutcome { "PaneRespringWithoutSpringBoard", "settings", "press respring",
            "Respring: SpringBoard would relaunch now, but none runs on this device" },
        // SpringBoard reads the master switch only when it starts.
        ShownOutcome { "PaneTweakSwitchedOn", "settings", "set enabled on",
            "The tweak is switched on when SpringBoard starts again: press respring" },
        ShownOutcome { "PaneTweakSwitchedOff", "settings", "set enabled on\nset enabled off",
            "The tweak is switched off when SpringBoard starts again" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostScriptTest, AnUnknownPaneIsRefusedNamingTheDevicesPanes)
{
    auto outcome = run({ "settings", "--pane", "Tamsi" }, "quit\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("no pane named Tamsi; the device's panes: tamsioSettings"), std::string::npos)
        << outcome.err;
}

TEST_F(HostScriptTest, OpenedPagesAreStillLogged)
{
    ASSERT_EQ(run({ "settings" }, "press openFAQ\nquit\n").status, 0);
    auto log = platform::readFile("/.device/opened-urls.log");
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->starts_with("https://")) << *log;
}

TEST_F(HostScriptTest, ANewSpringBoardKnowsTheBatteryFromItsLaunch)
{
    ASSERT_EQ(run({ "settings" }, "set enabled on\nquit\n").status, 0);
    auto outcome = run({ "springboard" }, "post\nsnapshot\nquit\n");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("status bar: 57% \"57%\""), std::string::npos) << outcome.out;
}

// A device that cannot be written keeps nothing a run changes: the run says so once, and a script
// fails, since what it did is lost.
TEST_F(HostScriptTest, ARunOnADeviceThatCannotBeWrittenSaysSoOnce)
{
    testing_support::ReadOnlyFolder readOnly(root());
    if (!readOnly)
        GTEST_SKIP() << "no way to make a folder read-only for this user here";
    for (const char* host : { "app", "springboard", "settings" }) {
        auto outcome = run({ host }, "wait 1m\nwait 1m\nquit\n");
        EXPECT_EQ(outcome.status, 1) << host;
        size_t first = outcome.err.find("cannot be written");
        ASSERT_NE(first, std::string::npos) << host << "\n" << outcome.err;
        EXPECT_EQ(outcome.err.find("cannot be written", first + 1), std::string::npos) << host << " said it twice";
        EXPECT_NE(outcome.err.find(readOnly.reason()), std::string::npos) << outcome.err;
    }
}

// The phone runs one copy of an app: a second start on the same device is refused and names the first.
TEST_F(HostScriptTest, ASecondStartOfTheAppIsRefusedNamingTheRunningOne)
{
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[1]);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        std::string tool = testing_support::deviceTool();
        std::string folder = root().string();
        ::execl(tool.c_str(), tool.c_str(), "--root", folder.c_str(), "app", nullptr);
        ::_exit(127);
    }
    ::close(input[0]);
    // The first app marks itself running as it starts; another process is waited for, with a bound.
    std::optional<pid_t> running;
    for (int tries = 0; tries < 1000 && !running; ++tries) {
        running = platform::processRunningProgram("com.kelvanoria.Tamsio");
        if (!running)
            ::usleep(10000);
    }
    EXPECT_EQ(running, first);

    auto second = run({ "app" }, "snapshot\nquit\n");
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("already runs on this device (process " + std::to_string(first) + ")"), std::string::npos)
        << second.err;
    EXPECT_EQ(second.out, "") << "the second app ran";

    ::close(input[1]);
    int status = 0;
    ::waitpid(first, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(run({ "app" }, "quit\n").status, 0) << "once the first has ended, the app starts";
}

}
