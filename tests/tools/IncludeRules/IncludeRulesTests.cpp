#include "IncludeRules.h"
#include "Support/TemporaryFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Root of the source tree; include-rules.txt and the checked sources are read from here.
const fs::path kSourceTree = TAMSIO_SOURCE_DIR;

// A file that cannot be opened gives an empty string, which lets add create new files.
std::string readText(const fs::path& file)
{
    std::ifstream input(file);
    std::stringstream text;
    text << input.rdbuf();
    return text.str();
}

// A parse error is recorded as a test failure, and empty Rules are returned so that the caller
// still runs.
include_rules::Rules treeRules()
{
    std::string error;
    auto rules = include_rules::parseRules(readText(kSourceTree / "include-rules.txt"), error);
    EXPECT_TRUE(rules) << error;
    return rules.value_or(include_rules::Rules {});
}

// A copy of the tree's sources, with the tree's own rules, that a test adds lines to.
class TreeCopy {
public:
    TreeCopy()
    {
        // Only the roots named in the rules are copied, and only .h and .cpp files, each at the
        // same tree-relative path, so the checker sees the same layout and the same folder names.
        for (auto& folder : treeRules().roots) {
            for (auto& entry : fs::recursive_directory_iterator(kSourceTree / folder)) {
                auto extension = entry.path().extension();
                if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
                    continue;
                auto target = m_root.path() / entry.path().lexically_relative(kSourceTree);
                fs::create_directories(target.parent_path());
                fs::copy_file(entry.path(), target);
            }
        }
    }
    // Puts `text` at the top of `file`, a new file or one of the tree's.
    void add(const std::string& file, const std::string& text)
    {
        fs::create_directories((m_root / file).parent_path());
        // The old text is read before the ofstream opens the file, because opening for output
        // truncates it.
        std::string old = readText(m_root / file);
        std::ofstream(m_root / file) << text << old;
    }
    // The default argument rereads the tree's rules at every call.
    include_rules::Report check(const include_rules::Rules& rules = treeRules()) const
    {
        return include_rules::check(m_root.path(), rules);
    }

private:
    testing_support::TemporaryFolder m_root { "tamsio-includes" };
};

TEST(IncludeRules, TheTreeKeepsItsRules)
{
    // Each finding is reported as its own failure, so a broken rule lists every offending include.
    for (auto& finding : include_rules::describe(include_rules::check(kSourceTree, treeRules())))
        ADD_FAILURE() << finding;
}

// A probe: the text put at the top of file. refusedFile and rule describe the one refusal
// expected; rule is the rule line up to its arrow, for example "allow App/Engine".
struct AddedInclude {
    const char* name;
    const char* file;
    const char* text;
    const char* refusedFile; // null: the include is allowed
    const char* rule;
};

class AddedIncludeTest : public ::testing::TestWithParam<AddedInclude> { };

TEST_P(AddedIncludeTest, IsRefusedByTheRuleItBreaksOrPasses)
{
    TreeCopy tree;
    tree.add(GetParam().file, GetParam().text);
    auto report = tree.check();
    // A probe that is allowed must produce no finding of any kind, not even a loop.
    if (!GetParam().refusedFile) {
        for (auto& finding : include_rules::describe(report))
            ADD_FAILURE() << finding;
        return;
    }
    auto& violations = report.refused;
    // Exactly one refusal, so the probe's first include must itself be allowed.
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].file, GetParam().file);
    EXPECT_EQ(violations[0].line, 3);
    EXPECT_EQ(violations[0].included, GetParam().refusedFile);
    // Cutting at " ->" keeps the kind and the folder. From "allow App/Engine -> Platform" it keeps
    // "allow App/Engine".
    EXPECT_EQ(violations[0].rule.substr(0, violations[0].rule.find(" ->")), GetParam().rule);
}

// Angle includes such as <Engine/...> resolve to the App/Engine file, and quoted includes such as
// "Shell/AppDelegate.h" resolve from the roots. Whitespace around # and before include does not
// hide a line. Refusals name the included file by its tree-relative path.
INSTANTIATE_TEST_SUITE_P(Probes, AddedIncludeTest,
    ::testing::Values(
        AddedInclude { "EngineIncludesTheShell", "App/Engine/Probe.cpp",
            "#include \"Probe.h\"\n\n#include <Shell/AppDelegate.h>\n", "App/Shell/AppDelegate.h", "allow App/Engine" },
        AddedInclude { "EngineIncludesAPage", "App/Engine/Probe.cpp",
            "#include <vector>\n\n#include \"Screens/WearLevelViewController.h\"\n",
            "App/Screens/WearLevelViewController.h", "allow App/Engine" },
        AddedInclude { "ScreensIncludeTheAppDelegate", "App/Screens/Probe.h",
            "#pragma once\n\n  #  include \"Shell/AppDelegate.h\"\n", "App/Shell/AppDelegate.h", "allow App/Screens" },
        AddedInclude { "PlatformIncludesTheApp", "Platform/UIKit/Probe.cpp",
            "#include <UIKit/UIView.h>\n\n#include <Engine/BatteryDataManager.h>\n", "App/Engine/BatteryDataManager.h",
            "forbid Platform" },
        AddedInclude { "OurOwnCodeIncludesTheApp", "Simulator/Screen/Probe.cpp",
            "#include \"Snapshot.h\"\n\n#include <Engine/BatteryDataManager.h>\n", "App/Engine/BatteryDataManager.h",
            "forbid Simulator" },
        AddedInclude { "TweakIncludesThePane", "Tweak/Probe.cpp",
            "#include <tamsio.h>\n\n#include <tamsioSettingsController.h>\n", "SettingsPane/tamsioSettingsController.h",
            "forbid Tweak" },
        AddedInclude { "AppIncludesTheTweak", "App/Shell/Probe.cpp", "#include <vector>\n\n#include <TweakState.h>\n",
            "Tweak/TweakState.h", "forbid App" },
        AddedInclude { "ContractIncludesTheTweak", "Contract/Probe.cpp",
            "#include \"HistoryFile.h\"\n\n#include <LockScreen.h>\n", "Tweak/LockScreen.h", "forbid Contract" },
        AddedInclude { "PlatformIncludesTheContract", "Platform/Foundation/Probe.cpp",
            "#include \"NSLocale.h\"\n\n#include <SettingsFile.h>\n", "Contract/SettingsFile.h", "forbid Platform" },
        AddedInclude { "RuntimeIncludesAStandIn", "Simulator/Base/Probe.cpp",
            "#include \"Value.h\"\n\n#include <Foundation/NSLocale.h>\n", "Platform/Foundation/NSLocale.h",
            "allow Simulator/Base" },
        AddedInclude { "RuntimeIncludesTheDevice", "Simulator/Base/Probe.cpp",
            "#include \"FileSystem.h\"\n\n#include <SimulatedDevice/DeviceSettings.h>\n",
            "Simulator/SimulatedDevice/DeviceSettings.h", "allow Simulator/Base" },
        AddedInclude { "QuartzCoreIncludesUIKit", "Platform/QuartzCore/Probe.cpp",
            "#include \"CALayer.h\"\n\n#include <UIKit/UIView.h>\n", "Platform/UIKit/UIView.h",
            "allow Platform/QuartzCore" },
        AddedInclude { "UIKitIncludesTheScreen", "Platform/UIKit/Probe.cpp",
            "#include \"UIView.h\"\n\n#include <Screen/ScreenCommands.h>\n", "Simulator/Screen/ScreenCommands.h",
            "allow Platform/UIKit" },
        AddedInclude { "CommandLoopIncludesUIKit", "Simulator/CommandLoop/Probe.cpp",
            "#include \"HostCommands.h\"\n\n#include <UIKit/UIApplication.h>\n", "Platform/UIKit/UIApplication.h",
            "allow Simulator/CommandLoop" },
        AddedInclude { "DarwinIncludesUIKit", "Platform/Darwin/NotifyCenter.cpp",
            "#include \"NotifyCenter.h\"\n\n#include <UIKit/UIView.h>\n", "Platform/UIKit/UIView.h",
            "allow Platform/Darwin" },
        AddedInclude { "TweakLoaderIncludesTheScreen", "Platform/Runtime/TweakLoader.cpp",
            "#include \"TweakLoader.h\"\n\n#include <Screen/Snapshot.h>\n", "Simulator/Screen/Snapshot.h",
            "allow Platform/Runtime" },
        AddedInclude { "DeviceIncludesTheEngine", "Device/SpringBoardHost.cpp",
            "#include \"SpringBoardHost.h\"\n\n#include <Engine/BatteryDataManager.h>\n",
            "App/Engine/BatteryDataManager.h", "allow Device" },
        AddedInclude { "ATestIncludesAnotherFoldersFixture", "tests/Tweak/Probe.cpp",
            "#include \"TweakFixture.h\"\n\n#include \"App/Shell/ShellFixture.h\"\n", "tests/App/Shell/ShellFixture.h",
            "allow tests/Tweak" },
        AddedInclude { "APlatformTestIncludesTheEngineFixture", "tests/Platform/Foundation/Probe.cpp",
            "// probe\n\n#include \"App/Engine/EngineFixture.h\"\n", "tests/App/Engine/EngineFixture.h",
            "allow tests/Platform" },
        AddedInclude { "AViewKitIncludesTheScreen", "Platform/StackView/Probe.cpp",
            "#include \"StackView.h\"\n\n#include <Screen/Snapshot.h>\n", "Simulator/Screen/Snapshot.h",
            "allow Platform/StackView" },
        AddedInclude { "StandInIncludesTheRuntimeAndTheDevice", "Platform/Foundation/Probe.cpp",
            "#include <Base/RunLoop.h>\n\n#include <SimulatedDevice/DeviceSettings.h>\n", nullptr, nullptr },
        AddedInclude { "ScreenIncludesUIKit", "Simulator/Screen/Probe.cpp",
            "#include \"Snapshot.h\"\n\n#include <UIKit/UIWindow.h>\n", nullptr, nullptr },
        AddedInclude { "TweakIncludesTheContract", "Tweak/Probe.cpp",
            "#include <tamsio.h>\n\n#include <HistoryFile.h>\n", nullptr, nullptr },
        AddedInclude { "ShellIncludesAPageDownward", "App/Shell/Probe.cpp",
            "#include <vector>\n\n#include <Screens/WearLevelViewController.h>\n", nullptr, nullptr },
        AddedInclude { "APageIncludesTheSideMenu", "App/Screens/Probe.cpp",
            "#include <vector>\n\n#include \"Shell/SideMenuViewController.h\"\n", "App/Shell/SideMenuViewController.h",
            "allow App/Screens" },
        AddedInclude { "EngineIncludesTheSideMenu", "App/Engine/Probe.cpp",
            "#include <vector>\n\n#include <Shell/SideMenuViewController.h>\n", "App/Shell/SideMenuViewController.h",
            "allow App/Engine" }),
    [](const auto& info) { return std::string(info.param.name); });

// The rules with the targets `added` on the line of the rule for `from`.
include_rules::Rules rulesWithTargets(const std::string& from, const std::string& added)
{
    // The leading newline ties the match to the start of a line, and " ->" ends the folder name,
    // so "Platform/Darwin" cannot match a longer folder. The targets go straight after the arrow.
    std::string text = readText(kSourceTree / "include-rules.txt");
    std::string line = "\nallow " + from + " ->";
    auto at = text.find(line);
    EXPECT_NE(at, std::string::npos) << line;
    text.insert(at + line.size(), " " + added);
    std::string error;
    auto rules = include_rules::parseRules(text, error);
    EXPECT_TRUE(rules) << error;
    return rules.value_or(include_rules::Rules {});
}

// The added edge is allowed here, so nothing is refused, and the only report is the loop it closes
// with UIKit's existing include of Darwin.
TEST(IncludeRules, ALoopBetweenFoldersIsReportedWhereTheRulesAllowEachEdge)
{
    TreeCopy tree;
    tree.add("Platform/Darwin/NotifyCenter.cpp", "#include \"NotifyCenter.h\"\n\n#include <UIKit/UIView.h>\n");
    auto report = tree.check(rulesWithTargets("Platform/Darwin", "Platform/UIKit"));
    EXPECT_TRUE(report.refused.empty());
    ASSERT_EQ(report.loops.size(), 1u);
    auto& loop = report.loops[0];
    EXPECT_EQ(loop.folders, (std::vector<std::string> { "Platform/Darwin", "Platform/UIKit" }));
    ASSERT_EQ(loop.steps.size(), 2u);
    EXPECT_EQ(loop.steps[0].file, "Platform/Darwin/NotifyCenter.cpp");
    EXPECT_EQ(loop.steps[0].line, 3);
    EXPECT_EQ(loop.steps[0].included, "Platform/UIKit/UIView.h");
    // Which UIKit file reaches Darwin is not fixed, so only the folder prefixes of the second step
    // are checked.
    EXPECT_EQ(loop.steps[1].file.rfind("Platform/UIKit/", 0), 0u) << loop.steps[1].file;
    EXPECT_EQ(loop.steps[1].included.rfind("Platform/Darwin/", 0), 0u) << loop.steps[1].included;
    EXPECT_NE(
        include_rules::describe(loop).find("Platform/Darwin -> Platform/UIKit -> Platform/Darwin"), std::string::npos)
        << include_rules::describe(loop);
}

TEST(IncludeRules, FoldersThatReachEachOtherAreReportedAsOneLoop)
{
    // Darwin and Foundation include each other, and so do Foundation and the device: one group of
    // three folders, reported once, from its first folder.
    TreeCopy tree;
    tree.add("Platform/Foundation/Probe.cpp", "// probe\n\n#include <Darwin/NotifyCenter.h>\n");
    tree.add("Simulator/SimulatedDevice/Probe.cpp", "// probe\n\n#include <Foundation/NSLocale.h>\n");
    auto rules = rulesWithTargets("Platform/Foundation", "Platform/Darwin");
    // The second edge is added to the parsed rules directly, as a target on SimulatedDevice's
    // rule.
    for (auto& rule : rules.rules) {
        if (rule.from == "Simulator/SimulatedDevice")
            rule.targets.push_back("Platform/Foundation");
    }
    auto report = tree.check(rules);
    EXPECT_TRUE(report.refused.empty());
    // On failure, the last loop found is described.
    ASSERT_EQ(report.loops.size(), 1u) << include_rules::describe(report.loops.back());
    EXPECT_EQ(report.loops[0].folders, (std::vector<std::string> { "Platform/Darwin", "Platform/Foundation" }));
}

TEST(IncludeRules, AFolderWithoutARuleOfItsOwnIsReported)
{
    TreeCopy tree;
    // Platform/NewKit has no rule line of its own; the include it makes is not refused.
    tree.add("Platform/NewKit/NewKit.cpp", "#include <Base/Value.h>\n");
    auto report = tree.check();
    EXPECT_TRUE(report.refused.empty());
    // The entry is the folder name followed by the parenthesised text, exactly as given here.
    EXPECT_EQ(report.unruled, (std::vector<std::string> { "Platform/NewKit (each Platform)" }));
}

TEST(IncludeRules, AMalformedRulesLineIsRefusedWithItsNumber)
{
    std::string error;
    EXPECT_FALSE(include_rules::parseRules("root App\nallow App/Engine Platform\n", error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_FALSE(include_rules::parseRules("root App\nforbid App ->\n", error)) << "a forbid that refuses nothing";
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    // An arrow with nothing after it is accepted for allow, but refused for forbid.
    EXPECT_TRUE(include_rules::parseRules("root App\nallow App/Engine ->\n", error)) << "its own folder only";
    // Indented lines carry on the previous rule's targets, and an indented # line is skipped, so
    // the targets are Platform and Contract.
    auto continued = include_rules::parseRules("root App\nallow App/Engine -> Platform\n  # note\n  Contract\n", error);
    ASSERT_TRUE(continued) << error;
    EXPECT_EQ(continued->rules[0].targets, (std::vector<std::string> { "Platform", "Contract" }));
    // An indented line before any rule has nothing to continue.
    EXPECT_FALSE(include_rules::parseRules("root App\n  Contract\nallow App ->\n", error)) << "nothing to go on with";
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    // A text with a root but no allow or forbid line is refused with exactly "no rules".
    EXPECT_FALSE(include_rules::parseRules("# only a comment\nroot App\n", error));
    EXPECT_EQ(error, "no rules");
}

}
