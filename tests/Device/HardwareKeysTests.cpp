#include "Support/TestNames.h"

#include <HardwareKeys.h>

#include <gtest/gtest.h>

namespace {

using device::ValueKind;

bool holdsKind(ValueKind kind, const platform::Value& value)
{
    switch (kind) {
    case ValueKind::Boolean:
        return value.isBool();
    case ValueKind::Integer:
        return value.isInteger();
    case ValueKind::Number:
        return value.isInteger() || value.isReal();
    case ValueKind::Text:
        return value.isString();
    case ValueKind::TextList: {
        bool texts = value.isArray();
        for (size_t index = 0; texts && index < value.count(); ++index)
            texts = value[index].isString();
        return texts;
    }
    case ValueKind::Json:
        return value.isArray() || value.isDictionary();
    case ValueKind::Dictionary:
        return false;
    }
    return false;
}

// The value at a dotted key; null where there is none.
platform::Value valueAt(const platform::Value& dictionary, std::string_view key)
{
    size_t dot = key.find('.');
    if (dot == std::string_view::npos)
        return dictionary[key];
    return valueAt(dictionary[key.substr(0, dot)], key.substr(dot + 1));
}

// Every dotted key of the dictionaries' leaves, as `battery set` names them.
void collectLeafKeys(const platform::Value& dictionary, const std::string& prefix, std::vector<std::string>& keys)
{
    for (const auto& [name, value] : *dictionary.dictionary()) {
        if (value.isDictionary())
            collectLeafKeys(value, prefix + name + ".", keys);
        else
            keys.push_back(prefix + name);
    }
}

class HardwareFileTest : public ::testing::TestWithParam<const device::HardwareFile*> { };

// Init writes a new device's files from the same rows that `battery set` and `device set` check edits
// against: every default is a value the command would take for its key, and a new file holds the
// defaults, each at its key, and nothing else.
TEST_P(HardwareFileTest, InitWritesEachKeysDefaultOfItsKindAndNothingElse)
{
    const device::HardwareFile& file = *GetParam();
    platform::Value written = file.defaults();
    ASSERT_TRUE(written.isDictionary());
    for (const auto& key : file.keys) {
        SCOPED_TRACE(key.name);
        if (size_t dot = key.name.rfind('.'); dot != std::string::npos) {
            const device::HardwareKey* holder = file.key(key.name.substr(0, dot));
            ASSERT_NE(holder, nullptr);
            EXPECT_EQ(holder->kind, ValueKind::Dictionary);
        }
        if (key.defaultValue.isNull()) {
            if (key.kind != ValueKind::Dictionary) {
                EXPECT_TRUE(valueAt(written, key.name).isNull());
            }
            continue;
        }
        EXPECT_TRUE(holdsKind(key.kind, key.defaultValue)) << "not " << device::kindName(key.kind);
        if (key.check) {
            EXPECT_EQ(key.check(key.defaultValue), std::nullopt);
        }
        EXPECT_EQ(valueAt(written, key.name), key.defaultValue);
    }
    std::vector<std::string> leaves;
    collectLeafKeys(written, "", leaves);
    for (const auto& leaf : leaves)
        EXPECT_NE(file.key(leaf), nullptr) << leaf << " is written but no key of the file";
}

INSTANTIATE_TEST_SUITE_P(Files, HardwareFileTest, ::testing::ValuesIn(device::hardwareFiles()),
    [](const auto& info) { return testing_support::namePart(info.param->command); });

}
