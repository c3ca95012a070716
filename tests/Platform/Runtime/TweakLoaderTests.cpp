#include <Foundation/FileSystem.h>
#include <Runtime/Runtime.h>
#include <Runtime/TweakLoader.h>
#include <Support/DeviceFixture.h>

#include <filesystem>

namespace {

struct FilterCase {
    const char* name;
    platform::Value filter;
    const char* bundleIdentifier;
    bool usesUIKit;
    bool matches;
};

class TweakFilterTest : public ::testing::TestWithParam<FilterCase> { };

TEST_P(TweakFilterTest, SelectsProcesses)
{
    auto& c = GetParam();
    EXPECT_EQ(platform::tweakFilterMatches(c.filter, c.bundleIdentifier, c.usesUIKit), c.matches);
}

platform::Value bundles(platform::Array names)
{
    return platform::Dictionary { { "Filter", platform::Dictionary { { "Bundles", std::move(names) } } } };
}

INSTANTIATE_TEST_SUITE_P(Filters, TweakFilterTest,
    ::testing::Values(
        FilterCase { "springboard", bundles({ "com.apple.springboard" }), "com.apple.springboard", true, true },
        FilterCase { "other_app", bundles({ "com.apple.springboard" }), "com.example.app", true, false },
        FilterCase { "uikit_app", bundles({ "com.apple.UIKit" }), "com.example.app", true, true },
        FilterCase {
            "uikit_filter_in_plain_process", bundles({ "com.apple.UIKit" }), "com.example.daemon", false, false },
        FilterCase { "no_filter", platform::Dictionary {}, "com.apple.springboard", true, false },
        FilterCase { "filter_not_a_list",
            platform::Dictionary { { "Filter", platform::Dictionary { { "Bundles", "com.apple.springboard" } } } },
            "com.apple.springboard", true, false }),
    [](const auto& info) { return std::string(info.param.name); });

class TweakLoaderTest : public testing_support::DeviceFixture { };

TEST_F(TweakLoaderTest, LoadsOnlyLibrariesWhoseFilterNamesTheProcess)
{
    platform::resetRuntime();
    std::string folder = platform::kDynamicLibrariesFolder;
    auto host = platform::hostPath(folder);
    std::filesystem::create_directories(host);
    std::filesystem::copy_file(TAMSIO_PROBE_TWEAK, host / "probe.dylib");
    std::filesystem::copy_file(TAMSIO_PROBE_TWEAK, host / "unfiltered.dylib");
    std::filesystem::copy_file(TAMSIO_PROBE_TWEAK, host / "elsewhere.dylib");
    writePlist(folder + "/probe.plist", bundles({ "com.apple.springboard" }));
    writePlist(folder + "/elsewhere.plist", bundles({ "com.example.other" }));
    writeFile(folder + "/broken.plist", "not a property list");

    EXPECT_EQ(platform::loadTweaks("com.example.app"), std::vector<std::string> {});
    EXPECT_EQ(objc_getClass("ProbeTweakLoaded"), nullptr);
    EXPECT_EQ(platform::loadTweaks("com.apple.springboard"), std::vector<std::string> { "probe.dylib" });
    EXPECT_NE(objc_getClass("ProbeTweakLoaded"), nullptr);
}

}
