/*
 * Checks which dynamic libraries the tweak loader loads into a process. tweakFilterMatches decides
 * from a filter dictionary, the bundle identifier and whether the process uses UIKit. loadTweaks
 * applies that to the libraries in kDynamicLibrariesFolder and returns the names it loaded. The
 * probe library defines a class in its constructor, so objc_getClass shows whether it really ran.
 * A second suite spoils the ownership, permissions or path of the device root, the folder or the
 * library, and expects each library to be refused with a message on stderr.
 */
#include <Base/FileSystem.h>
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

// Builds the filter shape the loader reads: a Filter dictionary whose Bundles entry is the given
// list.
platform::Value bundles(platform::Array names)
{
    return platform::Dictionary { { "Filter", platform::Dictionary { { "Bundles", std::move(names) } } } };
}

// A UIKit entry matches any process that uses UIKit, whatever its identifier. A missing filter, or
// a Bundles that is a string instead of a list, matches nothing.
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
    // resetRuntime clears any ProbeTweakLoaded class left by an earlier test, so the check below
    // sees only this load.
    platform::resetRuntime();
    std::string folder = platform::kDynamicLibrariesFolder;
    auto host = platform::hostPath(folder);
    std::filesystem::create_directories(host);
    std::filesystem::copy_file(TAMSIO_PROBE_TWEAK, host / "probe.dylib");
    std::filesystem::copy_file(TAMSIO_PROBE_TWEAK, host / "unfiltered.dylib");
    // The three copies differ only in their plists. probe names the process, unfiltered has no
    // plist, and elsewhere names another bundle. broken.plist has no library beside it.
    std::filesystem::copy_file(TAMSIO_PROBE_TWEAK, host / "elsewhere.dylib");
    writePlist(folder + "/probe.plist", bundles({ "com.apple.springboard" }));
    writePlist(folder + "/elsewhere.plist", bundles({ "com.example.other" }));
    writeFile(folder + "/broken.plist", "not a property list");

    // A process named by no filter loads nothing, and the probe's constructor does not run.
    EXPECT_EQ(platform::loadTweaks("com.example.app"), std::vector<std::string> {});
    EXPECT_EQ(objc_getClass("ProbeTweakLoaded"), nullptr);
    // Only probe.dylib is loaded. unfiltered.dylib has no plist and elsewhere.dylib names another
    // bundle, so both are left out.
    EXPECT_EQ(platform::loadTweaks("com.apple.springboard"), std::vector<std::string> { "probe.dylib" });
    EXPECT_NE(objc_getClass("ProbeTweakLoaded"), nullptr);
}

// A library of a root, or a folder on the way to it, that someone else owns or may write is not
// loaded: it would run that user's code in our SpringBoard.
struct UntrustedCase {
    const char* name;
    bool needsAdministrator;
    // Gets the host paths of the device root and of the libraries folder, and makes one of them
    // untrusted.
    std::function<void(const std::filesystem::path& root, const std::filesystem::path& folder)> spoil;
};

class UntrustedTweakTest : public testing_support::DeviceFixture, public testing::WithParamInterface<UntrustedCase> { };

TEST_P(UntrustedTweakTest, IsRefusedWithAMessage)
{
    // Giving a file to another owner needs root, so those cases are skipped for other users.
    if (GetParam().needsAdministrator && ::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs the administrator";
    platform::resetRuntime();
    std::string folder = platform::kDynamicLibrariesFolder;
    auto host = platform::hostPath(folder);
    std::filesystem::create_directories(host);
    std::filesystem::copy_file(TAMSIO_PROBE_TWEAK, host / "probe.dylib");
    writePlist(folder + "/probe.plist", bundles({ "com.apple.springboard" }));
    // The spoiling comes after the library and a matching plist are in place, so the only reason
    // left to refuse is the spoiled path.
    GetParam().spoil(platform::deviceRoot(), host);

    // The refusal is reported on stderr, which is captured so its text can be checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::loadTweaks("com.apple.springboard"), std::vector<std::string> {});
    std::string error = testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("tweak loader: refusing probe.dylib: "), std::string::npos) << error;
    EXPECT_EQ(objc_getClass("ProbeTweakLoaded"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Roots, UntrustedTweakTest,
    testing::Values(UntrustedCase { "RootOfAnotherUser", true,
                        [](auto& root, auto&) { ASSERT_EQ(::chown(root.c_str(), 4242, 4242), 0); } },
        UntrustedCase { "LibraryOfAnotherUser", true,
            [](auto&, auto& folder) { ASSERT_EQ(::chown((folder / "probe.dylib").c_str(), 4242, 4242), 0); } },
        UntrustedCase { "FolderWritableByAll", false,
            [](auto&, auto& folder) { std::filesystem::permissions(folder, std::filesystem::perms::all); } },
        UntrustedCase { "LibraryWritableByItsGroup", false,
            [](auto&, auto& folder) {
                std::filesystem::permissions(
                    folder / "probe.dylib", std::filesystem::perms::group_write, std::filesystem::perm_options::add);
            } },
        UntrustedCase { "FolderLinkedElsewhere", false,
            [](auto& root, auto&) {
                // Moves the directory above the libraries to a new name and links the old name to
                // it. The files are unchanged, but the path now passes through a link.
                std::filesystem::rename(root / "Library/MobileSubstrate", root / "elsewhere");
                std::filesystem::create_directory_symlink(root / "elsewhere", root / "Library/MobileSubstrate");
            } }),
    [](const auto& info) { return std::string(info.param.name); });

}
