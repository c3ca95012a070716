/*
 * Checks the form and URL-component encoders against a table of texts and decodes both outputs
 * back. It also checks how a form body is built and read, and which host-and-port texts are
 * accepted. Each row gives the expected form text, where a blank becomes '+', and the expected
 * component text, where a blank becomes '%20'. formURLDecoded must restore the original from
 * either, so it reads '+' and '%20' alike.
 */
#include <Base/FormEncoding.h>

#include <gtest/gtest.h>

namespace {

// One row of the table: name becomes the test's name, text is the input, and form and component
// are what the two encoders must produce from it.
struct EncodingCase {
    const char* name;
    const char* text;
    const char* form;
    const char* component;
};

class FormEncodingTest : public ::testing::TestWithParam<EncodingCase> { };

// Two encodings and two decodings per row. A decoder that undid only one style fails on
// BlankAndPlus, where '1 + 1' encodes to '1+%2B+1' and to '1%20%2B%201'.
TEST_P(FormEncodingTest, EncodesAndDecodesBack)
{
    const auto& test = GetParam();
    EXPECT_EQ(platform::formURLEncoded(test.text), test.form);
    EXPECT_EQ(platform::percentEncodedComponent(test.text), test.component);
    EXPECT_EQ(platform::formURLDecoded(test.form), test.text);
    EXPECT_EQ(platform::formURLDecoded(test.component), test.text);
}

INSTANTIATE_TEST_SUITE_P(Texts, FormEncodingTest,
    ::testing::Values(EncodingCase { "Ordinary", "iPhone10_3-v2.1", "iPhone10_3-v2.1", "iPhone10_3-v2.1" },
        EncodingCase { "FieldSeparators", "a&b=c", "a%26b%3Dc", "a%26b%3Dc" },
        EncodingCase { "BlankAndPlus", "1 + 1", "1+%2B+1", "1%20%2B%201" },
        EncodingCase { "PercentAndHash", "100%#x", "100%25%23x", "100%25%23x" },
        EncodingCase {
            "Description", "{Serial=\"C0 18\";}", "%7BSerial%3D%22C0+18%22%3B%7D", "%7BSerial%3D%22C0%2018%22%3B%7D" },
        EncodingCase { "Utf8", "31 \u00b0C", "31+%C2%B0C", "31%20%C2%B0C" }, EncodingCase { "Empty", "", "", "" }),
    [](const auto& info) { return std::string(info.param.name); });

// The value 'x&systemVersion=99' has its '&' and '=' written as %26 and %3D, so reading the body
// back gives three fields, not four. The name 'b c' shows that names are encoded too, and an empty
// value still writes its '='.
TEST(FormBody, FieldsKeepTheirOrderAndAValueCannotAddAField)
{
    platform::FormFields fields { { "UUID", "1234" }, { "data", "x&systemVersion=99" }, { "b c", "" } };
    std::string body = platform::formURLEncodedBody(fields);
    EXPECT_EQ(body, "UUID=1234&data=x%26systemVersion%3D99&b+c=");
    EXPECT_EQ(platform::formFieldsOfBody(body), fields);
}

TEST(FormBody, ReadingIsLenient)
{
    // A bare name, an empty part and a stray "%" are read as a browser's form would have sent them.
    platform::FormFields expected { { "a", "" }, { "b", "100%" }, { "c", "x=y" } };
    // 'c=x=y' is split at its first '=' only, so the value keeps the second one.
    EXPECT_EQ(platform::formFieldsOfBody("a&&b=100%&c=x=y"), expected);
}

struct HostCase {
    const char* name;
    const char* text;
    bool valid;
};

class HostValidationTest : public ::testing::TestWithParam<HostCase> { };

// Streaming the text into the failure message names which host in the table failed.
TEST_P(HostValidationTest, OnlyAHostWithAnOptionalPortPasses)
{
    EXPECT_EQ(platform::isValidHostAndPort(GetParam().text), GetParam().valid) << GetParam().text;
}

// Accepted rows are a dotted name, a single label, and IPv4 or bracketed IPv6 with a port. Each
// refused row adds one thing beyond a host and port, such as a user, path, query, scheme, blank or
// empty label, or has a port of 0, 65536 or one that is not a number.
INSTANTIATE_TEST_SUITE_P(Hosts, HostValidationTest,
    ::testing::Values(HostCase { "Name", "api.tamsio.example", true },
        HostCase { "NameAndPort", "api.example:8443", true }, HostCase { "IPv4AndPort", "127.0.0.1:1", true },
        HostCase { "IPv6AndPort", "[::1]:8443", true }, HostCase { "SingleLabel", "localhost", true },
        HostCase { "Empty", "", false }, HostCase { "UserInfo", "user@api.example", false },
        HostCase { "Path", "api.example/evil", false }, HostCase { "Query", "api.example?x=1", false },
        HostCase { "Fragment", "api.example#x", false }, HostCase { "Scheme", "https://api.example", false },
        HostCase { "Blank", "api .example", false }, HostCase { "EmptyLabel", "api..example", false },
        HostCase { "HyphenEdge", "-api.example", false }, HostCase { "PortZero", "api.example:0", false },
        HostCase { "PortTooLarge", "api.example:65536", false }, HostCase { "PortNotNumber", "api.example:80a", false },
        HostCase { "TwoPorts", "api.example:80:81", false }, HostCase { "BadIPv6", "[::g]:1", false },
        HostCase { "IPv6WithPath", "[::1]/x", false }),
    [](const auto& info) { return std::string(info.param.name); });

}
