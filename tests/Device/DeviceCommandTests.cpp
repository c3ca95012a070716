/*
 * Tests the device tool's subcommands by running it against a temporary root. Covered are init's
 * layout and what a repeated init keeps, show and set for the battery registry and device
 * settings, notify, ioreg, the app launcher, help and version. Also covered are refusals of roots
 * that hold no device, of planted links and of command lines the tool does not take. The fixture
 * starts each test from an empty root so that init itself can be tested. makeDevice writes only
 * the settings file for tests that need a device without init's layout. Refusal tests compare file
 * bytes or folder listings before and after, so that a refused call is shown to have changed
 * nothing.
 */
#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Base/RunLoop.h>
#include <Darwin/NotifyCenter.h>
#include <IOKit/IOKitLib.h>
#include <Subcommands.h>
#include <Support/DeviceProcess.h>
#include <Support/ReadOnlyFolder.h>

#include <dlfcn.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace {

using testing_support::runDevice;

constexpr const char* kDevicePlist = "/.device/device.plist";
constexpr const char* kRegistry = "/.device/registry/IOPMPowerSource.plist";

// Each test starts from an empty root: init is what some of them test.
class DeviceCommandTest : public testing_support::DeviceProcessTest {
protected:
    // Start::Empty gives each test a root with no device files, as the later checks of a folder
    // without .device rely on.
    DeviceCommandTest()
        : DeviceProcessTest(Start::Empty)
    {
    }

    // A file that cannot be read compares as the text "<missing>", which the Missing refused-edit
    // case relies on.
    std::string bytes(const std::string& devicePath) { return platform::readFile(devicePath).value_or("<missing>"); }

    // The least that makes the root a device: its settings file.
    void makeDevice()
    {
        // Writes only a model, which is enough for commands that refuse roots without a device to
        // accept this one.
        writeFile(kDevicePlist, platform::propertyListXml(platform::Dictionary { { "model", "iPhone10,3" } }));
    }

    // A folder that stands in for the build's programs, holding a fake app that reports how it ran.
    std::filesystem::path fakeAppBuild()
    {
        // The fake app is a shell script that prints its environment and arguments, then copies
        // standard input to standard output with cat. Its output therefore shows both how it was
        // started and what input reached it.
        auto bin = m_outside / "bin";
        std::filesystem::create_directories(bin);
        auto app = bin / "Tamsio_Ruzuz";
        std::ofstream(app) << "#!/bin/sh\n"
                              "echo \"root=$TAMSIO_DEVICE_ROOT bundle=$TAMSIO_BUNDLE_PATH args=$* "
                              "stop=$TAMSIO_STOP_ON_ERROR\"\n"
                              "cat\n";
        // Without execute permission the tool could not run the script.
        std::filesystem::permissions(app, std::filesystem::perms::owner_all);
        return bin;
    }

    // Folders outside the device root: a build, a second device, a private file.
    testing_support::TemporaryFolder m_outside { "tamsio-outside" };
};

TEST_F(DeviceCommandTest, InitLaysOutTheFoldersHardwareAndPackage)
{
    auto outcome = runDevice(root(), { "init" });
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    for (const char* folder : { "/Library/MobileSubstrate/DynamicLibraries", "/Library/PreferenceBundles",
             "/System/Library/PrivateFrameworks/BatteryCenter.framework", "/var/mobile/Library/Preferences",
             "/private/var/mobile/Library/Tamsio/Archives" })
        EXPECT_TRUE(platform::isDirectory(folder)) << folder;

    // Masking with 07777 keeps only the permission bits, so the check asks for 0700 on the run
    // folder and ignores the file type.
    struct stat info;
    ASSERT_EQ(::stat(platform::hostPath("/.device/run").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // The values init writes when no settings file exists.
    auto settings = platform::readDictionary(kDevicePlist);
    ASSERT_TRUE(settings);
    EXPECT_EQ((*settings)["model"].stringValue(), "iPhone10,3");
    EXPECT_EQ((*settings)["systemVersion"].stringValue(), "13.3");
    EXPECT_EQ((*settings)["screenHeight"].intValue(), 667);
    EXPECT_EQ((*settings)["locale"].stringValue(), "en_US");
    EXPECT_TRUE((*settings)["urlSchemes"].isArray());
    EXPECT_EQ((*settings)["urlSchemes"].count(), 0u);
    EXPECT_TRUE((*settings)["network"].boolValue());

    auto battery = platform::readDictionary(kRegistry);
    ASSERT_TRUE(battery);
    EXPECT_EQ((*battery)["DesignCapacity"].intValue(), 2716);
    EXPECT_EQ((*battery)["AppleRawMaxCapacity"].intValue(), 2444);
    EXPECT_EQ((*battery)["InstantAmperage"].intValue(), -345);
    EXPECT_TRUE((*battery)["IsCharging"].isBool());
    EXPECT_TRUE((*battery)["BatteryData"].isDictionary());

    // The installed Info.plist must be a byte-for-byte copy of the one in the source tree, whose
    // location the TAMSIO_SOURCE_DIR macro gives.
    std::ifstream source(TAMSIO_SOURCE_DIR "/Resources/App/Tamsio_Ruzuz.app/Info.plist");
    std::string sourceBytes((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes("/Applications/Tamsio_Ruzuz.app/Info.plist"), sourceBytes);
}

// The hardware files and the history print as XML in which no text steers the terminal: DEL and the C1
// controls (U+009B starts a sequence as ESC [ does) come as the character references that read the same.
TEST_F(DeviceCommandTest, ShowPrintsNoRawControlCharacters)
{
    makeDevice();
    // U+009B, DEL and U+0085 placed between ordinary letters. "2J" follows the first of them, so
    // raw output would form a terminal sequence.
    const std::string evil = "a\u009b2J\x7f\u0085b";
    const std::map<std::string, std::string> files {
        { "battery", kRegistry },
        { "device", kDevicePlist },
        { "history", "/var/mobile/Library/Preferences/com.kelvanoria.Tamsio.history.plist" },
    };
    for (const auto& [command, devicePath] : files) {
        // The same text also goes into a key, so keys must be escaped as well as values.
        platform::Dictionary contents { { "model", "iPhone10,3" }, { "Serial" + evil, evil } };
        writeFile(devicePath, platform::propertyListXml(platform::Value(contents)));
        auto outcome = run({ command, "show" });
        ASSERT_EQ(outcome.status, 0) << command << ": " << outcome.err;
        // The references are the three characters' decimal code points: U+009B is 155, 0x7F is 127
        // and U+0085 is 133.
        EXPECT_NE(outcome.out.find("<string>a&#155;2J&#127;&#133;b</string>"), std::string::npos) << outcome.out;
        EXPECT_NE(outcome.out.find("<key>Seriala&#155;2J&#127;&#133;b</key>"), std::string::npos) << outcome.out;
        EXPECT_EQ(outcome.out.find("\u009b"), std::string::npos) << command;
        EXPECT_EQ(outcome.out.find('\x7f'), std::string::npos) << command;
        // What is printed reads back as the file's own values.
        auto shown = platform::propertyListFromBytes(outcome.out);
        ASSERT_TRUE(shown.has_value()) << outcome.out;
        EXPECT_EQ((*shown)["Serial" + evil].stringValue(), evil);
    }
}

// A second init must keep what the owner set or wrote but replace the package's files.
TEST_F(DeviceCommandTest, InitAgainKeepsTheOwnersDataButInstallsThePackageAfresh)
{
    ASSERT_EQ(runDevice(root(), { "init" }).status, 0);
    ASSERT_EQ(runDevice(root(), { "device", "set", "locale=de_DE" }).status, 0);
    ASSERT_EQ(runDevice(root(), { "battery", "set", "CycleCount=999" }).status, 0);
    // The settings file is left as plain text, not a property list, and init must still keep it.
    writeFile("/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist", "owner's settings");
    writeFile("/Applications/Tamsio_Ruzuz.app/Info.plist", "stale copy");

    auto outcome = runDevice(root(), { "init" });
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    EXPECT_EQ(platform::readDictionary(kDevicePlist)->operator[]("locale").stringValue(), "de_DE");
    EXPECT_EQ(platform::readDictionary(kRegistry)->operator[]("CycleCount").intValue(), 999);
    EXPECT_EQ(bytes("/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist"), "owner's settings");
    EXPECT_NE(bytes("/Applications/Tamsio_Ruzuz.app/Info.plist"), "stale copy");

    // A hardware file that cannot be read is kept too, and init says so: the programs pass over it
    // without a word.
    writeFile(kRegistry, "<plist><dict><key>Cycle");
    outcome = runDevice(root(), { "init" });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(bytes(kRegistry), "<plist><dict><key>Cycle");
    EXPECT_NE(
        outcome.err.find("warning: " + platform::hostPath(kRegistry).string() + " cannot be read"), std::string::npos)
        << outcome.err;
}

TEST_F(DeviceCommandTest, IOKitOpenedByItsDevicePathIsTheLibraryAHostLinks)
{
    ASSERT_EQ(runDevice(root(), { "init" }).status, 0);

    // A second copy of the library would keep a registry of its own beside the linked one.
    void* handle = ::dlopen(platform::hostPath("/System/Library/Frameworks/IOKit.framework/IOKit").c_str(), RTLD_LAZY);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    // Equal addresses mean the opened path and the test's own link resolve to the same loaded copy
    // of the library.
    EXPECT_EQ(::dlsym(handle, "IOServiceMatching"), reinterpret_cast<void*>(&IOServiceMatching));
    ::dlclose(handle);
}

// The app takes no words of its own: the device's option reaches it through the environment, as the
// hosts take it.
TEST_F(DeviceCommandTest, AppRunsTheInstalledProgramOnThisDeviceWithItsInputAndOptions)
{
    auto bin = fakeAppBuild();
    // With the build folder given, init links the installed app binary to the build's program
    // rather than copying it.
    ASSERT_EQ(runDevice(root(), { "init" }, { { "TAMSIO_BUILD_BIN_DIR", bin.string() } }).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(root() / "Applications/Tamsio_Ruzuz.app/Tamsio_Ruzuz"));

    auto outcome = runDevice(root(), { "app", "--stop-on-error" }, {}, "snapshot\n");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The fake app's output shows the root and bundle path arriving through the environment,
    // "--stop-on-error" as TAMSIO_STOP_ON_ERROR=1 with no arguments, and the "snapshot" line
    // passed on from the tool's own input.
    EXPECT_EQ(
        outcome.out, "root=" + root().string() + " bundle=/Applications/Tamsio_Ruzuz.app args= stop=1\nsnapshot\n");
}

TEST_F(DeviceCommandTest, AppThatIsNotBuiltIsAClearError)
{
    makeDevice();
    auto empty = root() / "no-build";
    std::filesystem::create_directories(empty);
    // An empty build folder stands in for a build that does not have the app.
    auto outcome = runDevice(root(), { "app" }, { { "TAMSIO_BUILD_BIN_DIR", empty.string() } });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("not built"), std::string::npos) << outcome.err;
}

// Each value takes the type of its key, and the keys not named keep their values.
TEST_F(DeviceCommandTest, BatterySetTypesValuesRemovesEmptyKeysAndKeepsTheRest)
{
    ASSERT_EQ(runDevice(root(), { "init" }).status, 0);
    // "IsCharging=Yes" becomes true; "Serial=" with nothing after the '=' removes the key;
    // "BatteryData.Voltage" sets one entry inside the BatteryData dictionary.
    auto outcome = runDevice(root(),
        { "battery", "set", "Temperature=2500", "InstantAmperage=-500", "IsCharging=Yes",
            "Serial=", "BatteryData.Voltage=3700" });
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    auto battery = platform::readDictionary(kRegistry);
    ASSERT_TRUE(battery);
    EXPECT_EQ((*battery)["Temperature"], platform::Value(2500));
    EXPECT_EQ((*battery)["InstantAmperage"], platform::Value(-500));
    EXPECT_EQ((*battery)["IsCharging"], platform::Value(true));
    EXPECT_FALSE(battery->contains("Serial"));
    EXPECT_EQ((*battery)["DesignCapacity"], platform::Value(2716));
    EXPECT_EQ((*battery)["BatteryData"]["Voltage"], platform::Value(3700));
    // BatteryData's other entries keep the values init gave them.
    EXPECT_EQ((*battery)["BatteryData"]["CycleCount"], platform::Value(412));
}

TEST_F(DeviceCommandTest, DeviceSetTakesValuesOfEachKeysKind)
{
    ASSERT_EQ(runDevice(root(), { "init" }).status, 0);
    // The values come in several forms: a real, plain text, a bracketed list, "off" for false, and
    // JSON for accounts.
    auto outcome = runDevice(root(),
        { "device", "set", "screenScale=2.5", "timeZone=Europe/Berlin", "locale=de_DE", "urlSchemes=[twitter,fb]",
            "network=off", "accounts=[{\"type\":\"com.apple.twitter\",\"username\":\"owner\"}]" });
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    auto settings = platform::readDictionary(kDevicePlist);
    ASSERT_TRUE(settings);
    EXPECT_EQ((*settings)["screenScale"], platform::Value(2.5));
    EXPECT_EQ((*settings)["timeZone"], platform::Value("Europe/Berlin"));
    EXPECT_EQ((*settings)["urlSchemes"], platform::Value(platform::Array { "twitter", "fb" }));
    EXPECT_EQ((*settings)["network"], platform::Value(false));
    EXPECT_EQ((*settings)["accounts"][size_t(0)]["username"], platform::Value("owner"));
}

// One refused battery edit, run on a registry given as bytes.
struct RefusedEdit {
    const char* name;
    const char* registryBytes; // nullptr: the file is missing
    std::vector<std::string> words;
    // What the error names: the key, the value, or the keys it knows.
    const char* explanation;
};

class RefusedEditTest : public DeviceCommandTest, public ::testing::WithParamInterface<RefusedEdit> { };

// A refused edit says why and leaves the file byte for byte as it was: a broken registry is the
// owner's to look at, and half an edit is worse than none.
TEST_P(RefusedEditTest, LeavesTheFileAsItWas)
{
    const auto& edit = GetParam();
    makeDevice();
    if (edit.registryBytes)
        writeFile(kRegistry, edit.registryBytes);
    std::vector<std::string> arguments { "battery", "set" };
    arguments.insert(arguments.end(), edit.words.begin(), edit.words.end());

    auto outcome = runDevice(root(), arguments);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("error:"), std::string::npos);
    EXPECT_NE(outcome.err.find(edit.explanation), std::string::npos) << outcome.err;
    EXPECT_EQ(bytes(kRegistry), edit.registryBytes ? edit.registryBytes : "<missing>");
}

// A valid registry, so that the refusals in the cases using it come from the words alone.
const char* kValidRegistry = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                             "<key>CycleCount</key><integer>5</integer></dict></plist>\n";

// WordWithoutEquals and UnknownKey put a valid word first, and the byte check shows that this word
// is not applied either. UnknownKey's explanation is padded with two spaces on each side, the way
// the known keys are listed.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedEditTest,
    ::testing::Values(RefusedEdit { "Garbage", "not a property list", { "CycleCount=3" }, "not a readable" },
        RefusedEdit { "Truncated", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CycleCount</key>",
            { "CycleCount=3" }, "not a readable" },
        RefusedEdit { "ArrayRoot",
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1</integer></array></plist>",
            { "CycleCount=3" }, "not a readable" },
        RefusedEdit { "Missing", nullptr, { "CycleCount=3" }, "does not exist" },
        RefusedEdit { "WordWithoutEquals", kValidRegistry, { "CycleCount=3", "Temperature" }, "\"Temperature\"" },
        RefusedEdit { "NothingBeforeEquals", kValidRegistry, { "=3" }, "\"=3\"" },
        // A mistyped key would be stored where no program reads it: the known keys are listed instead.
        RefusedEdit { "UnknownKey", kValidRegistry, { "CycleCount=3", "Temprature=2500" }, "  Temperature  " },
        RefusedEdit { "TextForAnInteger", kValidRegistry, { "Temperature=hot" }, "\"hot\"" },
        RefusedEdit { "FractionForAnInteger", kValidRegistry, { "CycleCount=3.5" }, "\"3.5\"" },
        RefusedEdit { "WordForABoolean", kValidRegistry, { "IsCharging=sometimes" }, "\"sometimes\"" },
        RefusedEdit { "ScalarForADictionary", kValidRegistry, { "BatteryData=5" }, "KEY.ENTRY=VALUE" }),
    [](const auto& info) { return std::string(info.param.name); });

// One refused device setting: the bad word and a substring its error must contain.
struct RefusedDeviceSetting {
    const char* name;
    const char* word;
    const char* explanation;
};

class RefusedDeviceSettingTest : public DeviceCommandTest,
                                 public ::testing::WithParamInterface<RefusedDeviceSetting> { };

TEST_P(RefusedDeviceSettingTest, SaysWhyAndLeavesTheSettingsAsTheyWere)
{
    ASSERT_EQ(runDevice(root(), { "init" }).status, 0);
    std::string before = bytes(kDevicePlist);

    // A valid locale precedes the bad word, so the byte check shows that a refused call applies
    // none of its words.
    auto outcome = runDevice(root(), { "device", "set", "locale=de_DE", GetParam().word });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find(GetParam().explanation), std::string::npos) << outcome.err;
    EXPECT_EQ(bytes(kDevicePlist), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedDeviceSettingTest,
    ::testing::Values(RefusedDeviceSetting { "TextForANumber", "screenWidth=abc", "screenWidth takes a number" },
        RefusedDeviceSetting { "ZeroScreen", "screenHeight=0", "more than 0" },
        RefusedDeviceSetting { "UnknownTimeZone", "timeZone=Mars/Base", "not a time zone" },
        RefusedDeviceSetting { "UnknownLocale", "locale=xx_QQ", "not a locale" },
        RefusedDeviceSetting { "UnknownIdiom", "idiom=watch", "phone, pad, unspecified" },
        RefusedDeviceSetting { "SystemVersionText", "systemVersion=latest", "version such as" },
        RefusedDeviceSetting { "UnknownKey", "screenwidth=320", "  screenWidth  " },
        RefusedDeviceSetting { "AccountsNotAList", "accounts={\"username\":\"owner\"}", "list of accounts" }),
    [](const auto& info) { return std::string(info.param.name); });

// The test process observes the Darwin notify center, with the received counter as the observer
// pointer, and counts only the one name.
TEST_F(DeviceCommandTest, NotifyPostsToTheProcessesOfThatDevice)
{
    makeDevice();
    int received = 0;
    CFNotificationCenterAddObserver(
        CFNotificationCenterGetDarwinNotifyCenter(), &received,
        [](CFNotificationCenterRef, void* observer, CFStringRef name, const void*, CFDictionaryRef) {
            if (platform::textOf(name) == "com.kvr.tamsio/respring")
                ++*static_cast<int*>(observer);
        },
        "com.kvr.tamsio/respring", nullptr, CFNotificationSuspensionBehaviorDeliverImmediately);

    auto outcome = runDevice(root(), { "notify", "com.kvr.tamsio/respring" });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The run loop must deliver exactly one notification within the given limit of 5.0.
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return received == 1; }, 5.0));

    // A name of 2000 characters is refused with status 1.
    EXPECT_EQ(runDevice(root(), { "notify", std::string(2000, 'n') }).status, 1);
    // The observer holds a pointer to the local counter, so it is removed before the counter goes
    // out of scope.
    platform::removeAllDarwinObservers();
}

TEST_F(DeviceCommandTest, NotifyThatCannotPostSaysSoAndFails)
{
    // The run folder is a link to somewhere else: no program of the device can be reached through it.
    makeDevice();
    auto elsewhere = root() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    // makeDevice already created .device, so the link stands where the run folder would be.
    std::filesystem::create_symlink(elsewhere, root() / ".device/run");

    auto outcome = runDevice(root(), { "notify", "com.kvr.tamsio/respring" });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("could not post"), std::string::npos) << outcome.err;
    // Nothing may be created through the link in the folder it points to.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

TEST_F(DeviceCommandTest, IoregOfABrokenRegistryPrintsNoProperty)
{
    makeDevice();
    writeFile(kRegistry, "garbage");
    auto outcome = runDevice(root(), { "ioreg" });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    // The error text must not contain '=', so a reader that merges standard output and standard
    // error finds no "key = value" line.
    EXPECT_EQ(outcome.err.find('='), std::string::npos) << "a reader of merged output must find no property";
}

TEST_F(DeviceCommandTest, IoregReadsTheRootGivenAfterItsOptions)
{
    ASSERT_EQ(runDevice(root(), { "init" }).status, 0);
    auto other = m_outside / "other";
    // The second root gets its own init and a distinct cycle count, so the output shows which
    // registry was read.
    ASSERT_EQ(runDevice(other, { "init" }).status, 0);
    ASSERT_EQ(runDevice(other, { "battery", "set", "CycleCount=777" }).status, 0);

    // The registry tool's own options come first, as ioreg.sh gives them; the root follows.
    auto outcome = runDevice(root(), { "ioreg", "-r", "-c", "IOPMPowerSource", "--root", other.string() });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("\"CycleCount\" = 777"), std::string::npos) << outcome.out;
}

// A mistyped root would be half created and show nonsense: every command but init refuses a folder
// that is not a laid-out device, and creates nothing there.
class NonDeviceRootTest : public DeviceCommandTest, public ::testing::WithParamInterface<std::vector<std::string>> { };

TEST_P(NonDeviceRootTest, IsRefusedWithAClearMessage)
{
    // A root that does not exist is refused with status 2. The message names the path and points
    // to init, and the folder is not created.
    auto missing = root() / "typo";
    auto outcome = runDevice(missing, GetParam(), {}, "quit\n");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("no device at " + missing.string()), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("init"), std::string::npos) << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(missing));

    // A folder that exists but holds no device (the fixture's root without .device).
    outcome = runDevice(root(), GetParam(), {}, "quit\n");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("is not a device root"), std::string::npos) << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(root() / ".device"));
}

// Every call of every subcommand but init: its name, and the words a call needs past it to parse
// where it needs any (some are called in more than one way).
std::vector<std::vector<std::string>> callsOfEveryCommandButInit()
{
    // Subcommands that need more words to parse; battery yields two calls, {battery, show} and
    // {battery, set, CycleCount=1}.
    const std::map<std::string, std::vector<std::vector<std::string>>> wordsAfterTheName {
        { "battery", { { "show" }, { "set", "CycleCount=1" } } },
        { "device", { { "show" } } },
        { "notify", { { "com.kvr.tamsio/respring" } } },
        { "history", { { "show" } } },
    };
    std::vector<std::vector<std::string>> calls;
    // Iterates the tool's own table of subcommands, so a new subcommand joins this suite without
    // being listed here.
    for (const auto& row : device::kSubcommands) {
        if (std::string_view(row.name) == "init")
            continue;
        auto words = wordsAfterTheName.find(row.name);
        if (words == wordsAfterTheName.end()) {
            // A subcommand not in the map is called by its name alone.
            calls.push_back({ row.name });
            continue;
        }
        for (const auto& rest : words->second) {
            std::vector<std::string> call { row.name };
            call.insert(call.end(), rest.begin(), rest.end());
            calls.push_back(call);
        }
    }
    return calls;
}

INSTANTIATE_TEST_SUITE_P(
    EveryCommandButInit, NonDeviceRootTest, ::testing::ValuesIn(callsOfEveryCommandButInit()), [](const auto& info) {
        std::string name;
        for (auto& word : info.param) {
            std::string part = word.substr(0, word.find('='));
            part.erase(std::remove_if(part.begin(), part.end(), [](char c) { return !std::isalnum(c); }), part.end());
            part[0] = char(std::toupper(part[0]));
            name += part;
        }
        return name;
    });

TEST_F(DeviceCommandTest, EveryCommandHasHelpAndTheProgramItsVersion)
{
    // The version output names the tool first, then the app and the settings pane on lines of
    // their own.
    auto version = runDevice(root(), { "--version" });
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("tamsio-device ")) << version.out;
    EXPECT_NE(version.out.find("\napp Tamsio_Ruzuz "), std::string::npos) << version.out;
    EXPECT_NE(version.out.find("\nsettings pane tamsioSettings "), std::string::npos) << version.out;

    for (const auto& row : device::kSubcommands) {
        const std::string command = row.name;
        // Help needs no device and posts, lays out or runs nothing.
        auto help = runDevice(root() / "nowhere", { command, "--help" });
        EXPECT_EQ(help.status, 0) << command << help.err;
        EXPECT_NE(help.out.find(std::string("Usage: tamsio-device ") + command), std::string::npos) << help.out;
        EXPECT_FALSE(std::filesystem::exists(root() / "nowhere"));
    }
    auto setHelp = runDevice(root(), { "battery", "set", "--help" });
    EXPECT_NE(setHelp.out.find("  Temperature  "), std::string::npos) << setHelp.out;
    auto appHelp = runDevice(root(), { "app", "--help" });
    EXPECT_NE(appHelp.out.find("--stop-on-error"), std::string::npos) << appHelp.out;
    // Values are named by what they are, not by the checks the parser runs on them.
    auto fillHelp = runDevice(root(), { "history", "fill", "--help" });
    // Help for history fill must name its values by what they mean, such as "DAYS" and "MAH".
    for (const char* named : { "DAYS N REQUIRED", "--design MAH ", "--full MAH ", "--cycles N " })
        EXPECT_NE(fillHelp.out.find(named), std::string::npos) << named << "\n" << fillHelp.out;
    auto serviceHelp = runDevice(root(), { "webservice", "--help" });
    EXPECT_NE(serviceHelp.out.find("--port N "), std::string::npos) << serviceHelp.out;
    for (const auto& help : { fillHelp.out, serviceHelp.out }) {
        // Words that describe checks rather than values must not appear in either help text.
        for (const char* jargon : { "FLOAT", "INT", " AND ", "FINITE", ":PORT" })
            EXPECT_EQ(help.find(jargon), std::string::npos) << jargon << "\n" << help;
    }

    auto unknown = runDevice(root(), { "bogus" });
    // An unknown command is a usage error, with status 2, and the message quotes the word.
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown command \"bogus\""), std::string::npos) << unknown.err;
}

// A link planted in a root is never written through: the file it points to keeps its bytes and its
// privacy, and a folder of the root linked elsewhere makes init refuse the root before writing there.
TEST_F(DeviceCommandTest, InitWritesNothingThroughALinkPlantedInTheRoot)
{
    auto secret = m_outside / "secret";
    std::filesystem::create_directories(secret);
    auto privateFile = secret / "private";
    std::ofstream(privateFile) << "secret";
    // The private file is readable and writable by its owner only, so the check below also shows
    // that its mode was kept.
    auto privateMode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    std::filesystem::permissions(privateFile, privateMode);
    makeDevice();
    // A link placed where the package installs one of its own files, pointing at the private file.
    auto planted = root() / "Library/MobileSubstrate/DynamicLibraries/tamsio.plist";
    std::filesystem::create_directories(planted.parent_path());
    std::filesystem::create_symlink(privateFile, planted);

    auto outcome = runDevice(root(), { "init", "--quiet" });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    auto contents = [](const std::filesystem::path& path) {
        std::ifstream file(path);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(contents(privateFile), "secret");
    EXPECT_EQ(std::filesystem::status(privateFile).permissions(), privateMode);
    // The link is replaced by a regular file, while the private file keeps both its contents and
    // its mode.
    EXPECT_FALSE(std::filesystem::is_symlink(planted)) << "replaced by the package's own file";

    std::filesystem::remove_all(root() / "Library/PreferenceBundles");
    // The whole PreferenceBundles folder becomes a link to the private folder, and init must
    // refuse the root.
    std::filesystem::create_directory_symlink(secret, root() / "Library/PreferenceBundles");
    outcome = runDevice(root(), { "init", "--quiet" });
    EXPECT_NE(outcome.status, 0);
    EXPECT_NE(outcome.err.find("PreferenceBundles is a symbolic link"), std::string::npos) << outcome.err;
    // The private folder still holds one entry, its private file, so nothing was written there
    // before the refusal.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(secret), std::filesystem::directory_iterator()), 1)
        << "nothing written beside the private file";
}

// A command line the tool does not take is refused before anything runs or is laid out, with a word on
// what was wrong and where the usage is; the folder holds only its owner's file, as before.
struct RefusedCommandLine {
    const char* name;
    std::vector<std::string> words;
    const char* explanation;
};

class RefusedCommandLineTest : public DeviceCommandTest, public ::testing::WithParamInterface<RefusedCommandLine> { };

TEST_P(RefusedCommandLineTest, SaysWhatWasWrongAndRunsNothing)
{
    // The fake build lives outside the root, so the listing below sees only what the tool might
    // have created.
    auto bin = fakeAppBuild();
    std::ofstream(root() / "notes.txt") << "the owner's";

    auto outcome = runDevice(root(), GetParam().words, { { "TAMSIO_BUILD_BIN_DIR", bin.string() } }, "snapshot\n");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find(GetParam().explanation), std::string::npos) << outcome.err;
    // The fake app prints on start, so empty output shows that it never ran.
    EXPECT_EQ(outcome.out, "") << "nothing ran";
    std::vector<std::string> entries;
    for (auto& entry : std::filesystem::directory_iterator(root()))
        entries.push_back(entry.path().filename().string());
    // Only the owner's file remains, so nothing was laid out.
    EXPECT_EQ(entries, std::vector<std::string> { "notes.txt" });
}

// MistypedRootOption checks that "somewhere" is not taken as the command. InitAmongTheOwnersFiles
// shows that init also refuses a folder that is not empty.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedCommandLineTest,
    ::testing::Values(RefusedCommandLine { "AppWithAMistypedOption", { "app", "--stop-on-eror" }, "--stop-on-eror" },
        RefusedCommandLine { "AppWithAWordOfItsOwn", { "app", "extra" }, "extra" },
        // The mistyped option's value is not taken for the command.
        RefusedCommandLine { "MistypedRootOption", { "--rot", "somewhere", "app" }, "unknown option \"--rot\"" },
        RefusedCommandLine {
            "HistoryFillOfText", { "history", "fill", "abc" }, "Run `tamsio-device history fill --help`" },
        RefusedCommandLine { "InitAmongTheOwnersFiles", { "init" }, "is not empty and holds no device" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceCommandTest, InitLaysOutAmongOtherFilesOnlyWhenForced)
{
    std::ofstream(root() / "notes.txt") << "the owner's";
    // Without --force, init refuses a folder that holds other files with usage status 2.
    ASSERT_EQ(runDevice(root(), { "init", "--quiet" }).status, 2);

    auto forced = runDevice(root(), { "init", "--quiet", "--force" });
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(platform::readDictionary(kDevicePlist));
    // A forced init lays out the device beside the owner's file and leaves that file alone.
    EXPECT_EQ(bytes("/notes.txt"), "the owner's");
    // Now a device: init lays it out again without being forced.
    auto again = runDevice(root(), { "init", "--quiet" });
    EXPECT_EQ(again.status, 0) << again.err;
}

TEST_F(DeviceCommandTest, InitIntoAFolderThatCannotBeWrittenSaysWhyInOneLine)
{
    // Makes the root read-only for the length of the test; the test is skipped where this cannot
    // be done for the current user.
    testing_support::ReadOnlyFolder readOnly(root());
    if (!readOnly)
        GTEST_SKIP() << "no way to make a folder read-only for this user here";
    auto outcome = runDevice(root(), { "init" });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    // Exactly one newline in err means the failure is reported as a single line.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_NE(outcome.err.find("error: cannot lay out a device in " + root().string() + ": "), std::string::npos)
        << outcome.err;
    // The message ends with the reason the read-only helper reports.
    EXPECT_NE(outcome.err.find(readOnly.reason()), std::string::npos) << outcome.err;
}

}
