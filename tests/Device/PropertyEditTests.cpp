#include <PropertyEdit.h>

#include <gtest/gtest.h>

namespace {

struct TypedCase {
    const char* text;
    platform::Value expected;
};

class TypedValueTest : public ::testing::TestWithParam<TypedCase> { };

TEST_P(TypedValueTest, FormGivesType)
{
    auto value = device::typedValue(GetParam().text);
    EXPECT_EQ(value.type(), GetParam().expected.type()) << GetParam().text;
    EXPECT_EQ(value, GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedValueTest,
    ::testing::Values(TypedCase { "2500", 2500 }, TypedCase { "-500", -500 }, TypedCase { "+7", 7 },
        TypedCase { "0", 0 }, TypedCase { "3.87", 3.87 }, TypedCase { "-0.5", -0.5 }, TypedCase { ".5", 0.5 },
        TypedCase { "1e3", 1000.0 }, TypedCase { "true", true }, TypedCase { "Yes", true }, TypedCase { "NO", false },
        TypedCase { "false", false }, TypedCase { "de_DE", "de_DE" }, TypedCase { "\"42\"", "42" },
        TypedCase { "12abc", "12abc" }, TypedCase { "0x10", "0x10" }, TypedCase { "1.2.3", "1.2.3" },
        // Beyond 64 bits a number cannot be stored as one: it stays the text it is.
        TypedCase { "99999999999999999999", "99999999999999999999" }, TypedCase { "[]", platform::Array {} },
        TypedCase { "[fb,2,yes]", platform::Array { "fb", 2, true } },
        TypedCase { "America/New_York", "America/New_York" }));

TEST(PropertyAssignmentTest, SplitsAtTheFirstEqualsAndAnEmptyValueRemoves)
{
    auto withEquals = device::parseAssignment("name=a=b");
    ASSERT_TRUE(withEquals);
    EXPECT_EQ(withEquals->key, "name");
    EXPECT_EQ(withEquals->value, platform::Value("a=b"));

    auto removal = device::parseAssignment("Serial=");
    ASSERT_TRUE(removal);
    EXPECT_TRUE(removal->value.isNull());

    EXPECT_FALSE(device::parseAssignment("Serial"));
    EXPECT_FALSE(device::parseAssignment("=5"));
}

}
