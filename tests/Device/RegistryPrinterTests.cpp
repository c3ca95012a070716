#include <RegistryPrinter.h>
#include <Support/DeviceProcess.h>

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

struct ValueCase {
    const char* name;
    platform::Value value;
    const char* text;
};

class RegistryValueTest : public ::testing::TestWithParam<ValueCase> { };

TEST_P(RegistryValueTest, PrintsAsTheRegistryToolDoes)
{
    EXPECT_EQ(device::registryValueText(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryValueTest,
    ::testing::Values(ValueCase { "Positive", 1200, "1200" },
        // Registry numbers are unsigned 64-bit: a negative one prints as its two's complement.
        ValueCase { "Negative", -500, "18446744073709551116" }, ValueCase { "MinusOne", -1, "18446744073709551615" },
        ValueCase { "Zero", 0, "0" }, ValueCase { "True", true, "Yes" }, ValueCase { "False", false, "No" },
        ValueCase { "String", "C0183450ABCDEFGH1", "\"C0183450ABCDEFGH1\"" },
        ValueCase { "StringWithLineBreak", "a\n\"CycleCount\" = 1", "\"a\\n\"CycleCount\" = 1\"" },
        // Nothing of a value steers the terminal the tool prints to: C0 and C1 controls show as escapes.
        ValueCase { "StringWithEscapeSequences", "C01\x1b[2J\u009b31m\x7f", "\"C01\\x1b[2J\\u009b31m\\x7f\"" },
        ValueCase { "Real", 1.5, "1.5" },
        ValueCase { "NestedDictionary",
            platform::Dictionary { { "A", 1 }, { "B", platform::Dictionary { { "C", "x" } } } },
            "{\"A\"=1,\"B\"={\"C\"=\"x\"}}" },
        ValueCase { "Array", platform::Array { 3870, 3871 }, "(3870,3871)" }),
    [](const auto& info) { return std::string(info.param.name); });

// Reads the tool's output the way the settings pane's script output is read on the phone: blanks,
// tabs, bars and quotes go, and a line with exactly one "=" is a property.
std::map<std::string, std::string> readAsTheTweakDoes(std::string text)
{
    std::erase_if(text, [](char c) { return c == ' ' || c == '\t' || c == '|' || c == '"'; });
    std::map<std::string, std::string> properties;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (std::count(line.begin(), line.end(), '=') != 1)
            continue;
        auto equals = line.find('=');
        properties[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return properties;
}

using IoregCommandTest = testing_support::DeviceProcessTest;

TEST_F(IoregCommandTest, OutputReadsBackAsTheEntrysFlatProperties)
{
    ASSERT_EQ(run({ "battery", "set", "InstantAmperage=-500", "CycleCount=312" }).status, 0);

    auto outcome = run({ "ioreg", "-rn", "AppleSmartBattery" });
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out.rfind("+-o AppleSmartBattery  <class AppleSmartBattery,", 0), 0u) << outcome.out;

    auto properties = readAsTheTweakDoes(outcome.out);
    EXPECT_EQ(properties["CycleCount"], "312");
    EXPECT_EQ(properties["DesignCapacity"], "2716");
    EXPECT_EQ(properties["AppleRawMaxCapacity"], "2444");
    EXPECT_EQ(properties["Temperature"], "2950");
    EXPECT_EQ(properties["IsCharging"], "No");
    EXPECT_EQ(properties["Serial"], "C0183450ABCDEFGH1");
    EXPECT_FALSE(properties.contains("BatteryData")) << "a nested dictionary holds further \"=\"";

    // The long form of a negative current: its last five digits less 51616 give it back.
    const std::string& current = properties["InstantAmperage"];
    ASSERT_EQ(current.size(), 20u);
    EXPECT_EQ(std::stoi(current.substr(15)) - 51616, -500);
}

}
