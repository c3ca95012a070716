/*
 * Checks platform::Value: its int, double and bool conversions from a table, subscripting on any
 * kind of value, independence of copies and its description text. It also checks round trips
 * through property-list XML and JSON parsing. The conversion table is printed through PrintTo and
 * each case is named by its kind and description, so a failure shows which value broke.
 */
#include <Foundation/Json.h>
#include <Foundation/PropertyList.h>
#include <Foundation/Value.h>

#include <Support/TestNames.h>
#include <gtest/gtest.h>

using platform::Value;

// The expected result of each of the three conversions for one value.
struct ConversionCase {
    Value value;
    int intValue;
    double doubleValue;
    bool boolValue;
};

// Lets gtest print a case through its description instead of as raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.value.description(); }

class ValueConversions : public ::testing::TestWithParam<ConversionCase> { };

TEST_P(ValueConversions, FollowThePlatformsRules)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.value.intValue(), c.intValue);
    EXPECT_DOUBLE_EQ(c.value.doubleValue(), c.doubleValue);
    EXPECT_EQ(c.value.boolValue(), c.boolValue);
}

// Text is read from its leading number after any spaces, so "  42abc" gives 42 and "x" gives 0.
// Words such as "YES" and "true" are true as bools but 0 as numbers. Numbers are cut toward zero,
// 2.9 to 2 and -2.9 to -2. "99999999999" clamps to 2147483647 as an int, while the double keeps
// the full value.
INSTANTIATE_TEST_SUITE_P(Table, ValueConversions,
    ::testing::Values(ConversionCase { Value("  42abc"), 42, 42, true }, ConversionCase { Value("x"), 0, 0, false },
        ConversionCase { Value("-12.75"), -12, -12.75, true }, ConversionCase { Value("YES"), 0, 0, true },
        ConversionCase { Value("true"), 0, 0, true }, ConversionCase { Value("1"), 1, 1, true },
        ConversionCase { Value("0"), 0, 0, false }, ConversionCase { Value("No"), 0, 0, false },
        ConversionCase { Value(2.9), 2, 2.9, true }, ConversionCase { Value(-2.9), -2, -2.9, true },
        ConversionCase { Value(true), 1, 1, true }, ConversionCase { Value(), 0, 0, false },
        ConversionCase { Value("99999999999"), 2147483647, 99999999999.0, true },
        ConversionCase { Value(platform::Array { 1 }), 0, 0, false }),
    [](const auto& info) {
        const Value& value = info.param.value;
        const char* kind = value.isString() ? "Text"
            : value.isBool()                ? "Bool"
            : value.isNumber()              ? "Number"
            : value.isArray()               ? "Array"
                                            : "Null";
        // Arrays and null add no description to the name, only their kind.
        return testing_support::testName(kind, value.isArray() || value.isNull() ? "" : value.description());
    });

TEST(Value, DictionaryAccessIsSafeOnAnyType)
{
    Value dictionary(platform::Dictionary { { "a", 1 } });
    EXPECT_EQ(dictionary["a"].intValue(), 1);
    EXPECT_TRUE(dictionary["missing"].isNull());
    EXPECT_TRUE(Value("text")["a"].isNull());
    // Index 3 of an empty array gives null instead of failing.
    EXPECT_TRUE(Value(platform::Array {})[size_t(3)].isNull());
}

TEST(Value, CopiesAreIndependentAfterAWrite)
{
    Value original(platform::Dictionary { { "a", 1 } });
    Value copy = original;
    // Setting a value on the copy must not reach original, which still reads 1 afterwards.
    copy.set("a", 2);
    EXPECT_EQ(original["a"].intValue(), 1);
    EXPECT_EQ(copy["a"].intValue(), 2);
}

TEST(Value, DescriptionUsesTheOldStyleLayout)
{
    Value dictionary(platform::Dictionary { { "Amperage", -345 }, { "Serial", "C0 1" }, { "Voltage", 3870 } });
    // Each entry sits on its own line, indented four spaces and ended by a semicolon; the string
    // value is quoted and the numbers are not.
    EXPECT_EQ(dictionary.description(), "{\n    Amperage = -345;\n    Serial = \"C0 1\";\n    Voltage = 3870;\n}");
    EXPECT_EQ(Value().description(), "(null)");
    EXPECT_EQ(Value(2.5).description(), "2.5");
}

TEST(PropertyList, RoundTripsEveryTypeIncludingNegativeIntegers)
{
    Value original(platform::Dictionary { { "int", -500 }, { "real", 29.5 }, { "bool", true }, { "string", "Grüße" },
        { "array", platform::Array { 1, "two" } }, { "data", platform::Data { 1, 2, 3 } },
        { "nested", platform::Dictionary { { "x", 1 } } } });
    // Writes the value as XML and reads it back. Equality requires every type, the negative
    // integer and the non-ASCII string to come back unchanged.
    auto back = platform::propertyListFromBytes(platform::propertyListXml(original));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, original);
}

TEST(PropertyList, RejectsTruncatedAndGarbageInput)
{
    std::string xml = platform::propertyListXml(Value(platform::Dictionary { { "a", 1 } }));
    // Half of a valid document must fail instead of giving a partial value.
    EXPECT_FALSE(platform::propertyListFromBytes(xml.substr(0, xml.size() / 2)));
    EXPECT_FALSE(platform::propertyListFromBytes("not a plist"));
    EXPECT_FALSE(platform::propertyListFromBytes(""));
}

TEST(Json, ParsesObjectsAndRejectsGarbage)
{
    auto value = platform::parseJson(R"({"a": [1, 2.5, "x"], "b": true})");
    ASSERT_TRUE(value);
    // size_t(1) reads index 1 of the array [1, 2.5, "x"], which is 2.5.
    EXPECT_EQ((*value)["a"][size_t(1)].doubleValue(), 2.5);
    EXPECT_TRUE((*value)["b"].boolValue());
    EXPECT_FALSE(platform::parseJson("{broken"));
}
