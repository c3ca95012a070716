/*
 * Tests how Value converts text, numbers and booleans, and that it refuses pointers at compile
 * time. It also tests lookups on any type, copies, its printed layout, and round trips through XML
 * property lists and JSON. The conversion table is parameterized, and each case's test name is
 * built from the value's kind and description.
 */
#include <Base/Json.h>
#include <Base/PropertyList.h>
#include <Base/Value.h>

#include <Support/TestNames.h>
#include <cmath>
#include <gtest/gtest.h>
#include <type_traits>

using platform::Value;

// The results intValue, doubleValue and boolValue must give for one value.
struct ConversionCase {
    Value value;
    int intValue;
    double doubleValue;
    bool boolValue;
};

// Lets gtest print a failing case as the value's description instead of raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.value.description(); }

class ValueConversions : public ::testing::TestWithParam<ConversionCase> { };

TEST_P(ValueConversions, FollowThePlatformsRules)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.value.intValue(), c.intValue);
    EXPECT_DOUBLE_EQ(c.value.doubleValue(), c.doubleValue);
    EXPECT_EQ(c.value.boolValue(), c.boolValue);
}

// Text is read for its leading number after blanks: '  42abc' gives 42, and 'x' gives 0 and false.
// 'YES' and 'true' are true but give 0 as numbers, and doubles truncate toward zero, so -2.9 gives
// -2. '99999999999' is clamped to 2147483647 as an int but stays whole as a double. '1e-400' gives
// 1 as an integer but 0 as a double.
INSTANTIATE_TEST_SUITE_P(Table, ValueConversions,
    ::testing::Values(ConversionCase { Value("  42abc"), 42, 42, true }, ConversionCase { Value("x"), 0, 0, false },
        ConversionCase { Value("-12.75"), -12, -12.75, true }, ConversionCase { Value("YES"), 0, 0, true },
        ConversionCase { Value("true"), 0, 0, true }, ConversionCase { Value("1"), 1, 1, true },
        ConversionCase { Value("0"), 0, 0, false }, ConversionCase { Value("No"), 0, 0, false },
        ConversionCase { Value(2.9), 2, 2.9, true }, ConversionCase { Value(-2.9), -2, -2.9, true },
        ConversionCase { Value(true), 1, 1, true }, ConversionCase { Value(), 0, 0, false },
        ConversionCase { Value("99999999999"), 2147483647, 99999999999.0, true },
        ConversionCase { Value(platform::Array { 1 }), 0, 0, false },
        // Too small for a double gives 0, too large an infinity, as the platform's scanner does.
        ConversionCase { Value("1e-400"), 1, 0, true }, ConversionCase { Value("-1e-400"), -1, 0, true },
        ConversionCase { Value("1e400"), 1, HUGE_VAL, true }),
    [](const auto& info) {
        const Value& value = info.param.value;
        const char* kind = value.isString() ? "Text"
            : value.isBool()                ? "Bool"
            : value.isNumber()              ? "Number"
            : value.isArray()               ? "Array"
                                            : "Null";
        // Arrays and null are named by their kind alone, the rest by kind and description.
        return testing_support::testName(kind, value.isArray() || value.isNull() ? "" : value.description());
    });

// A pointer once became a boolean without a word; now it does not compile.
static_assert(!std::is_constructible_v<Value, int*>);
static_assert(!std::is_constructible_v<Value, const double*>);
// Nor may a pointer to a Value turn into a Value.
static_assert(!std::is_convertible_v<Value*, Value>);
// Const and non-const character pointers must still build a Value, so refusing pointers does not
// also refuse text.
static_assert(std::is_constructible_v<Value, const char*> && std::is_constructible_v<Value, char*>);

// A non-const char array decays to char*, which must take the text path and compare equal to the
// same literal.
TEST(Value, TextFromAPointerToCharactersIsStillText)
{
    char buffer[] = "mutable";
    EXPECT_EQ(Value(buffer), Value("mutable"));
}

// A key looked up on a non-dictionary, a missing key, and an index past the end all give null
// instead of failing. size_t(3) makes the index form of the lookup explicit.
TEST(Value, DictionaryAccessIsSafeOnAnyType)
{
    Value dictionary(platform::Dictionary { { "a", 1 } });
    EXPECT_EQ(dictionary["a"].intValue(), 1);
    EXPECT_TRUE(dictionary["missing"].isNull());
    EXPECT_TRUE(Value("text")["a"].isNull());
    EXPECT_TRUE(Value(platform::Array {})[size_t(3)].isNull());
}

// After set on the copy, the original still reads 1, so a write does not reach through to the
// value it was copied from.
TEST(Value, CopiesAreIndependentAfterAWrite)
{
    Value original(platform::Dictionary { { "a", 1 } });
    Value copy = original;
    copy.set("a", 2);
    EXPECT_EQ(original["a"].intValue(), 1);
    EXPECT_EQ(copy["a"].intValue(), 2);
}

// A dictionary prints inside braces with four-space indented 'key = value;' lines. The string is
// quoted and the numbers are not, and null prints as '(null)'.
TEST(Value, DescriptionUsesTheOldStyleLayout)
{
    Value dictionary(platform::Dictionary { { "Amperage", -345 }, { "Serial", "C0 1" }, { "Voltage", 3870 } });
    EXPECT_EQ(dictionary.description(), "{\n    Amperage = -345;\n    Serial = \"C0 1\";\n    Voltage = 3870;\n}");
    EXPECT_EQ(Value().description(), "(null)");
    EXPECT_EQ(Value(2.5).description(), "2.5");
}

// Writes XML and reads it back. Comparing the whole dictionary covers a negative integer, a real,
// non-ASCII text, data, an array and nesting.
TEST(PropertyList, RoundTripsEveryTypeIncludingNegativeIntegers)
{
    Value original(platform::Dictionary { { "int", -500 }, { "real", 29.5 }, { "bool", true }, { "string", "Grüße" },
        { "array", platform::Array { 1, "two" } }, { "data", platform::Data { 1, 2, 3 } },
        { "nested", platform::Dictionary { { "x", 1 } } } });
    auto back = platform::propertyListFromBytes(platform::propertyListXml(original));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, original);
}

// Half of a valid document, text that is not a plist, and empty input each give no value.
TEST(PropertyList, RejectsTruncatedAndGarbageInput)
{
    std::string xml = platform::propertyListXml(Value(platform::Dictionary { { "a", 1 } }));
    EXPECT_FALSE(platform::propertyListFromBytes(xml.substr(0, xml.size() / 2)));
    EXPECT_FALSE(platform::propertyListFromBytes("not a plist"));
    EXPECT_FALSE(platform::propertyListFromBytes(""));
}

// Array nesting 100000 deep must be refused, while the same brackets inside strings are read
// without trouble.
TEST(Json, ParsesObjectsAndRejectsGarbage)
{
    auto value = platform::parseJson(R"({"a": [1, 2.5, "x"], "b": true})");
    ASSERT_TRUE(value);
    EXPECT_EQ((*value)["a"][size_t(1)].doubleValue(), 2.5);
    EXPECT_TRUE((*value)["b"].boolValue());
    EXPECT_FALSE(platform::parseJson("{broken"));
    EXPECT_FALSE(platform::parseJson(std::string(100000, '[') + std::string(100000, ']')));
    EXPECT_TRUE(platform::parseJson(R"(["[[[[", {"x": "]]]"}])"));
}

TEST(Json, WritesAnyTextEvenWhereItIsNotUtf8)
{
    // A Latin-1 name from an old file, a lone continuation byte, a cut sequence.
    Value value(platform::Dictionary { { "caf\xe9", "M\xfcller" },
        { "bad",
            "a\x80"
            "b\xe2\x82" } });
    // Every Latin-1 byte, lone continuation byte and cut sequence becomes the same three-byte
    // sequence. The result is valid UTF-8 that parseJson accepts, with 'bad' written before the
    // other key.
    std::string json = platform::toJson(value);
    EXPECT_EQ(json,
        "{\"bad\":\"a\xEF\xBF\xBD"
        "b\xEF\xBF\xBD\",\"caf\xEF\xBF\xBD\":\"M\xEF\xBF\xBDller\"}");
    EXPECT_TRUE(platform::parseJson(json));
    // NaN has no JSON number form and is written as null.
    EXPECT_EQ(platform::toJson(Value(NAN)), "null");
}
