/*
 * Checks two device hooks. The first is that hw.machine answers the usual two-call sysctl protocol
 * from the model in the device settings. The second is that symbol lookup can be swapped for a
 * test and put back by passing null.
 */
#include <Darwin/Symbols.h>
#include <Darwin/Sysctl.h>
#include <Support/DeviceFixture.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <vector>

namespace {

using SysctlTest = testing_support::DeviceFixture;

TEST_F(SysctlTest, MachineIsAskedForItsSizeThenFilledFromTheDeviceModel)
{
    setDeviceSettings(platform::Dictionary { { "model", "iPad8,1" } });

    size_t size = 0;
    ASSERT_EQ(sysctlbyname("hw.machine", nullptr, &size, nullptr, 0), 0);
    // sizeof on a string literal counts its terminator: "iPad8,1" has seven characters, so the
    // size reported is 8.
    EXPECT_EQ(size, sizeof "iPad8,1");
    std::vector<char> machine(size, 'x');
    ASSERT_EQ(sysctlbyname("hw.machine", machine.data(), &size, nullptr, 0), 0);
    EXPECT_STREQ(machine.data(), "iPad8,1");

    // A buffer one byte short is refused and left alone rather than filled without its terminator.
    std::vector<char> shortBuffer(size - 1, 'x');
    // The short buffer holds 7 bytes, one fewer than the 8 just reported.
    size_t shortSize = shortBuffer.size();
    EXPECT_EQ(sysctlbyname("hw.machine", shortBuffer.data(), &shortSize, nullptr, 0), -1);
    EXPECT_EQ(std::string(shortBuffer.begin(), shortBuffer.end()), std::string(shortBuffer.size(), 'x'));

    // Only hw.machine is answered from the settings here; hw.model fails with -1.
    EXPECT_EQ(sysctlbyname("hw.model", nullptr, &size, nullptr, 0), -1);
}

TEST(SymbolLookupTest, ReplacedLookUpCanMakeANameMissingAndIsRestored)
{
    void* found = platform::lookupSymbol("sysctlbyname");
    EXPECT_NE(found, nullptr);
    EXPECT_EQ(platform::lookupSymbol("noSuchSymbolAnywhere"), nullptr);

    // The replacement hides this one name and hands every other name to dlsym over all loaded
    // images.
    platform::setSymbolLookup([](const std::string& name) -> void* {
        return name == "sysctlbyname" ? nullptr : ::dlsym(RTLD_DEFAULT, name.c_str());
    });
    EXPECT_EQ(platform::lookupSymbol("sysctlbyname"), nullptr);
    EXPECT_NE(platform::lookupSymbol("CFRelease"), nullptr) << "only the chosen name goes missing";

    // Passing null restores the default lookup, which must give back the same address as before
    // the swap.
    platform::setSymbolLookup(nullptr);
    EXPECT_EQ(platform::lookupSymbol("sysctlbyname"), found);
}

}
