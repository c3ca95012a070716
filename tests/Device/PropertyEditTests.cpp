/*
 * Checks how the device tool turns text into values. device::valueOfKind turns one command-line
 * word into a property-list value of the kind asked for, or gives an error that quotes the word.
 * device::parseAssignment splits a key=value argument. A table of KindCase rows drives one
 * parameterised test, and gtest names each case after the row's name field. A row whose expected
 * value is null says the text must be refused.
 */
#include <PropertyEdit.h>

#include <gtest/gtest.h>

namespace {

using device::ValueKind;

// One row of the table. Its name becomes the gtest case name, so each row needs its own name made
// only of letters and digits.
struct KindCase {
    const char* name;
    ValueKind kind;
    const char* text;
    // Null: the text gives no value of that kind.
    platform::Value expected;
};

class ValueOfKindTest : public ::testing::TestWithParam<KindCase> { };

TEST_P(ValueOfKindTest, GivesTheValueOrRefusesIt)
{
    auto value = device::valueOfKind(GetParam().kind, GetParam().text);
    // A null expected value marks a refusal. The result must then be empty, and its error must
    // quote the text it was given: for the IntegerWithTrailingText row, the error must contain
    // "12abc".
    if (GetParam().expected.isNull()) {
        EXPECT_FALSE(value) << GetParam().text;
        EXPECT_NE(value.error().find(GetParam().text), std::string::npos) << value.error();
        return;
    }
    ASSERT_TRUE(value) << value.error();
    // The type is checked apart from the value, so a row passes only when the converted value has
    // the expected type as well as an equal value.
    EXPECT_EQ(value->type(), GetParam().expected.type()) << GetParam().text;
    EXPECT_EQ(*value, GetParam().expected) << GetParam().text;
}

// The rows set the rules. Integers take a leading sign but refuse fractions, trailing text and
// anything beyond 64 bits. Number refuses 1e999, which overflows. Boolean words are matched in any
// case. TextList needs the square brackets.
INSTANTIATE_TEST_SUITE_P(Cases, ValueOfKindTest,
    ::testing::Values(KindCase { "Integer", ValueKind::Integer, "2500", 2500 },
        KindCase { "NegativeInteger", ValueKind::Integer, "-500", -500 },
        KindCase { "SignedInteger", ValueKind::Integer, "+7", 7 },
        KindCase { "IntegerFromText", ValueKind::Integer, "abc", {} },
        KindCase { "IntegerFromFraction", ValueKind::Integer, "3.87", {} },
        KindCase { "IntegerWithTrailingText", ValueKind::Integer, "12abc", {} },
        KindCase { "IntegerBeyond64Bits", ValueKind::Integer, "99999999999999999999", {} },
        KindCase { "NumberWhole", ValueKind::Number, "2", 2 },
        KindCase { "NumberFraction", ValueKind::Number, "2.5", 2.5 },
        KindCase { "NumberExponent", ValueKind::Number, "1e3", 1000.0 },
        KindCase { "NumberFromText", ValueKind::Number, "abc", {} },
        KindCase { "NumberInfinite", ValueKind::Number, "1e999", {} },
        KindCase { "BooleanYes", ValueKind::Boolean, "Yes", true },
        KindCase { "BooleanOn", ValueKind::Boolean, "ON", true },
        KindCase { "BooleanOne", ValueKind::Boolean, "1", true },
        KindCase { "BooleanFalse", ValueKind::Boolean, "false", false },
        KindCase { "BooleanOff", ValueKind::Boolean, "off", false },
        KindCase { "BooleanFromText", ValueKind::Boolean, "maybe", {} },
        KindCase { "Text", ValueKind::Text, "de_DE", "de_DE" },
        KindCase { "QuotedText", ValueKind::Text, "\"42\"", "42" },
        KindCase { "EmptyList", ValueKind::TextList, "[]", platform::Array {} },
        KindCase { "List", ValueKind::TextList, "[fb,mail]", platform::Array { "fb", "mail" } },
        KindCase { "ListWithoutBrackets", ValueKind::TextList, "fb", {} },
        KindCase { "Json", ValueKind::Json, "[1,2]", platform::Array { 1, 2 } },
        KindCase { "BrokenJson", ValueKind::Json, "[1,", {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PropertyAssignmentTest, SplitsAtTheFirstEqualsAndAnEmptyValueRemoves)
{
    // "name=a=b" shows that the split is made at the first '='. Everything after it is kept whole
    // as the text.
    auto withEquals = device::parseAssignment("name=a=b");
    ASSERT_TRUE(withEquals);
    EXPECT_EQ(withEquals->key, "name");
    EXPECT_EQ(withEquals->text, "a=b");

    auto removal = device::parseAssignment("Serial=");
    ASSERT_TRUE(removal);
    EXPECT_TRUE(removal->text.empty());

    // An argument without '=' is refused, and so is one with an empty key.
    EXPECT_FALSE(device::parseAssignment("Serial"));
    EXPECT_FALSE(device::parseAssignment("=5"));
}

}
