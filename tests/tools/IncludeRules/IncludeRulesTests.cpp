#include "IncludeRules.h"
#include "Support/TemporaryFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const fs::path kSourceTree = TAMSIO_SOURCE_DIR;

std::string readText(const fs::path& file)
{
    std::ifstream input(file);
    std::stringstream text;
    text << input.rdbuf();
    return text.str();
}

include_rules::Rules treeRules()
{
    std::string error;
    auto rules = include_rules::parseRules(readText(kSourceTree / "include-rules.txt"), error);
    EXPECT_TRUE(rules) << error;
    return rules.value_or(include_rules::Rules {});
}

// A copy of the tree's sources, with the tree's own rules, that a test adds one file to.
class TreeCopy {
public:
    TreeCopy()
    {
        for (const char* folder : { "App", "Platform", "Contract", "Tweak", "SettingsPane", "Device" }) {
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
    void add(const std::string& file, const std::string& text)
    {
        fs::create_directories((m_root / file).parent_path());
        std::ofstream(m_root / file) << text;
    }
    std::vector<include_rules::Violation> check() const { return include_rules::check(m_root.path(), treeRules()); }

private:
    testing_support::TemporaryFolder m_root { "tamsio-includes" };
};

TEST(IncludeRules, TheTreeKeepsItsRules)
{
    auto violations = include_rules::check(kSourceTree, treeRules());
    for (auto& violation : violations)
        ADD_FAILURE() << include_rules::describe(violation);
}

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
    auto violations = tree.check();
    if (!GetParam().refusedFile) {
        EXPECT_TRUE(violations.empty()) << include_rules::describe(violations.front());
        return;
    }
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].file, GetParam().file);
    EXPECT_EQ(violations[0].line, 3);
    EXPECT_EQ(violations[0].included, GetParam().refusedFile);
    EXPECT_EQ(violations[0].rule.substr(0, violations[0].rule.find(" ->")), GetParam().rule);
}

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
        AddedInclude { "TweakIncludesThePane", "Tweak/Probe.cpp",
            "#include <tamsio.h>\n\n#include <tamsioSettingsController.h>\n", "SettingsPane/tamsioSettingsController.h",
            "forbid Tweak" },
        AddedInclude { "AppIncludesTheTweak", "App/Shell/Probe.cpp", "#include <vector>\n\n#include <TweakState.h>\n",
            "Tweak/TweakState.h", "forbid App" },
        AddedInclude { "ContractIncludesTheTweak", "Contract/Probe.cpp",
            "#include \"HistoryFile.h\"\n\n#include <LockScreen.h>\n", "Tweak/LockScreen.h", "forbid Contract" },
        AddedInclude { "PlatformIncludesTheContract", "Platform/Foundation/Probe.cpp",
            "#include \"NSLocale.h\"\n\n#include <SettingsFile.h>\n", "Contract/SettingsFile.h", "forbid Platform" },
        AddedInclude { "RuntimeIncludesAStandIn", "Platform/Base/Probe.cpp",
            "#include \"Value.h\"\n\n#include <Foundation/NSLocale.h>\n", "Platform/Foundation/NSLocale.h",
            "allow Platform/Base" },
        AddedInclude { "RuntimeIncludesTheDevice", "Platform/Base/Probe.cpp",
            "#include \"FileSystem.h\"\n\n#include <SimulatedDevice/DeviceSettings.h>\n",
            "Platform/SimulatedDevice/DeviceSettings.h", "allow Platform/Base" },
        AddedInclude { "QuartzCoreIncludesUIKit", "Platform/QuartzCore/Probe.cpp",
            "#include \"CALayer.h\"\n\n#include <UIKit/UIView.h>\n", "Platform/UIKit/UIView.h",
            "allow Platform/QuartzCore" },
        AddedInclude { "UIKitIncludesTheScreen", "Platform/UIKit/Probe.cpp",
            "#include \"UIView.h\"\n\n#include <Screen/ScreenCommands.h>\n", "Platform/Screen/ScreenCommands.h",
            "forbid Platform/UIKit" },
        AddedInclude { "CommandLoopIncludesUIKit", "Platform/CommandLoop/Probe.cpp",
            "#include \"HostCommands.h\"\n\n#include <UIKit/UIApplication.h>\n", "Platform/UIKit/UIApplication.h",
            "forbid Platform/CommandLoop" },
        AddedInclude { "StandInIncludesTheRuntimeAndTheDevice", "Platform/Foundation/Probe.cpp",
            "#include <Base/RunLoop.h>\n\n#include <SimulatedDevice/DeviceSettings.h>\n", nullptr, nullptr },
        AddedInclude { "ScreenIncludesUIKit", "Platform/Screen/Probe.cpp",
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

TEST(IncludeRules, AMalformedRulesLineIsRefusedWithItsNumber)
{
    std::string error;
    EXPECT_FALSE(include_rules::parseRules("root App\nallow App/Engine Platform\n", error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_FALSE(include_rules::parseRules("root App\nforbid App ->\n", error)) << "a forbid that refuses nothing";
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_TRUE(include_rules::parseRules("root App\nallow App/Engine ->\n", error)) << "its own folder only";
    EXPECT_FALSE(include_rules::parseRules("# only a comment\nroot App\n", error));
    EXPECT_EQ(error, "no rules");
}

}
