#include "DeviceProcess.h"

#include <Darwin/NotifyCenter.h>
#include <Foundation/FileSystem.h>
#include <Foundation/PropertyList.h>
#include <Foundation/RunLoop.h>
#include <IOKit/IOKitLib.h>
#include <Support/DeviceFixture.h>

#include <dlfcn.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using device_tests::runDevice;

constexpr const char* kDevicePlist = "/.device/device.plist";
constexpr const char* kRegistry = "/.device/registry/IOPMPowerSource.plist";

class DeviceCommandTest : public testing_support::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // The fixture's own device files are not what init lays out: start from an empty root.
        std::filesystem::remove_all(root() / ".device");
        std::filesystem::remove_all(root() / "var");
    }

    std::string bytes(const std::string& devicePath) { return platform::readFile(devicePath).value_or("<missing>"); }

    // A folder that stands in for the build's programs, holding a fake app that reports how it ran.
    std::filesystem::path fakeAppBuild()
    {
        auto bin = root().parent_path() / (root().filename().string() + "-bin");
        std::filesystem::create_directories(bin);
        m_extraFolders.push_back(bin);
        auto app = bin / "Tamsio_Ruzuz";
        std::ofstream(app) << "#!/bin/sh\n"
                              "echo \"root=$TAMSIO_DEVICE_ROOT bundle=$TAMSIO_BUNDLE_PATH args=$*\"\n"
                              "cat\n";
        std::filesystem::permissions(app, std::filesystem::perms::owner_all);
        return bin;
    }

    void TearDown() override
    {
        for (auto& folder : m_extraFolders)
            std::filesystem::remove_all(folder);
        DeviceFixture::TearDown();
    }

private:
    std::vector<std::filesystem::path> m_extraFolders;
};

TEST_F(DeviceCommandTest, InitLaysOutTheFoldersHardwareAndPackage)
{
    auto outcome = runDevice(root(), { "init" });
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    for (const char* folder : { "/Library/MobileSubstrate/DynamicLibraries", "/Library/PreferenceBundles",
             "/System/Library/PrivateFrameworks/BatteryCenter.framework", "/var/mobile/Library/Preferences",
             "/private/var/mobile/Library/Tamsio/Archives" })
        EXPECT_TRUE(platform::isDirectory(folder)) << folder;

    struct stat info;
    ASSERT_EQ(::stat(platform::hostPath("/.device/run").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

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

    std::ifstream source(TAMSIO_SOURCE_DIR "/Resources/App/Tamsio_Ruzuz.app/Info.plist");
    std::string sourceBytes((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes("/Applications/Tamsio_Ruzuz.app/Info.plist"), sourceBytes);
}

TEST_F(DeviceCommandTest, InitAgainKeepsTheOwnersDataButInstallsThePackageAfresh)
{
    ASSERT_EQ(runDevice(root(), { "init" }).status, 0);
    ASSERT_EQ(runDevice(root(), { "device", "set", "locale=de_DE" }).status, 0);
    ASSERT_EQ(runDevice(root(), { "battery", "set", "CycleCount=999" }).status, 0);
    writeFile("/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist", "owner's settings");
    writeFile("/Applications/Tamsio_Ruzuz.app/Info.plist", "stale copy");

    auto outcome = runDevice(root(), { "init" });
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    EXPECT_EQ(platform::readDictionary(kDevicePlist)->operator[]("locale").stringValue(), "de_DE");
    EXPECT_EQ(platform::readDictionary(kRegistry)->operator[]("CycleCount").intValue(), 999);
    EXPECT_EQ(bytes("/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist"), "owner's settings");
    EXPECT_NE(bytes("/Applications/Tamsio_Ruzuz.app/Info.plist"), "stale copy");
}

TEST_F(DeviceCommandTest, IOKitOpenedByItsDevicePathIsTheLibraryAHostLinks)
{
    ASSERT_EQ(runDevice(root(), { "init" }).status, 0);

    // A second copy of the library would keep a registry of its own beside the linked one.
    void* handle = ::dlopen(platform::hostPath("/System/Library/Frameworks/IOKit.framework/IOKit").c_str(), RTLD_LAZY);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    EXPECT_EQ(::dlsym(handle, "IOServiceMatching"), reinterpret_cast<void*>(&IOServiceMatching));
    ::dlclose(handle);
}

TEST_F(DeviceCommandTest, AppRunsTheInstalledProgramOnThisDeviceWithItsInputAndArguments)
{
    auto bin = fakeAppBuild();
    ASSERT_EQ(runDevice(root(), { "init" }, { { "TAMSIO_BUILD_BIN_DIR", bin.string() } }).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(root() / "Applications/Tamsio_Ruzuz.app/Tamsio_Ruzuz"));

    auto outcome = runDevice(root(), { "app", "--flag" }, {}, "snapshot\n");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(
        outcome.out, "root=" + root().string() + " bundle=/Applications/Tamsio_Ruzuz.app args=--flag\nsnapshot\n");
}

TEST_F(DeviceCommandTest, AppThatIsNotBuiltIsAClearError)
{
    auto empty = root() / "no-build";
    std::filesystem::create_directories(empty);
    auto outcome = runDevice(root(), { "app" }, { { "TAMSIO_BUILD_BIN_DIR", empty.string() } });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("not built"), std::string::npos) << outcome.err;
}

TEST_F(DeviceCommandTest, BatterySetTypesValuesRemovesEmptyKeysAndKeepsTheRest)
{
    ASSERT_EQ(runDevice(root(), { "init" }).status, 0);
    auto outcome = runDevice(root(),
        { "battery", "set", "Temperature=2500", "InstantAmperage=-500", "IsCharging=Yes", "Serial=", "Note=worn out" });
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    auto battery = platform::readDictionary(kRegistry);
    ASSERT_TRUE(battery);
    EXPECT_EQ((*battery)["Temperature"], platform::Value(2500));
    EXPECT_EQ((*battery)["InstantAmperage"], platform::Value(-500));
    EXPECT_EQ((*battery)["IsCharging"], platform::Value(true));
    EXPECT_EQ((*battery)["Note"], platform::Value("worn out"));
    EXPECT_FALSE(battery->contains("Serial"));
    EXPECT_EQ((*battery)["DesignCapacity"], platform::Value(2716));
    EXPECT_TRUE((*battery)["BatteryData"].isDictionary());
}

struct RefusedEdit {
    const char* name;
    const char* registryBytes; // nullptr: the file is missing
    std::vector<std::string> words;
};

class RefusedEditTest : public DeviceCommandTest, public ::testing::WithParamInterface<RefusedEdit> { };

// A refused edit says why and leaves the file byte for byte as it was: a broken registry is the
// owner's to look at, and half an edit is worse than none.
TEST_P(RefusedEditTest, LeavesTheFileAsItWas)
{
    const auto& edit = GetParam();
    if (edit.registryBytes)
        writeFile(kRegistry, edit.registryBytes);
    std::vector<std::string> arguments { "battery", "set" };
    arguments.insert(arguments.end(), edit.words.begin(), edit.words.end());

    auto outcome = runDevice(root(), arguments);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("error:"), std::string::npos);
    EXPECT_EQ(bytes(kRegistry), edit.registryBytes ? edit.registryBytes : "<missing>");
}

const char* kValidRegistry = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                             "<key>CycleCount</key><integer>5</integer></dict></plist>\n";

INSTANTIATE_TEST_SUITE_P(Cases, RefusedEditTest,
    ::testing::Values(RefusedEdit { "Garbage", "not a property list", { "CycleCount=3" } },
        RefusedEdit { "Truncated", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CycleCount</key>",
            { "CycleCount=3" } },
        RefusedEdit { "ArrayRoot",
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1</integer></array></plist>",
            { "CycleCount=3" } },
        RefusedEdit { "Missing", nullptr, { "CycleCount=3" } },
        RefusedEdit { "WordWithoutEquals", kValidRegistry, { "CycleCount=3", "Temperature" } },
        RefusedEdit { "NothingBeforeEquals", kValidRegistry, { "=3" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceCommandTest, NotifyPostsToTheProcessesOfThatDevice)
{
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
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return received == 1; }, 5.0));

    EXPECT_EQ(runDevice(root(), { "notify", std::string(2000, 'n') }).status, 1);
    platform::removeAllDarwinObservers();
}

TEST_F(DeviceCommandTest, NotifyThatCannotPostSaysSoAndFails)
{
    // The run folder is a link to somewhere else: no program of the device can be reached through it.
    auto elsewhere = root() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_directories(root() / ".device");
    std::filesystem::create_symlink(elsewhere, root() / ".device/run");

    auto outcome = runDevice(root(), { "notify", "com.kvr.tamsio/respring" });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("could not post"), std::string::npos) << outcome.err;
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

TEST_F(DeviceCommandTest, IoregOfABrokenRegistryPrintsNoProperty)
{
    writeFile(kRegistry, "garbage");
    auto outcome = runDevice(root(), { "ioreg" });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.find('='), std::string::npos) << "a reader of merged output must find no property";
}

}
