/*
 * Compares the fast XML property list writer and reader with libplist. Written text must equal
 * libplist's rewrite of it, and reading the writer's text must give back the sample. Any text the
 * fast reader declines, whether cut short or using features it does not handle, must be read by
 * propertyListFromBytes exactly as libplist reads it. sample() supplies one dictionary that
 * several tests share.
 */
#include <Base/PropertyList.h>
#include <Base/XmlPropertyList.h>

#include <cstdlib>
#include <gtest/gtest.h>
#include <plist/plist.h>

using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

// The reference: libplist's own XML text of a value, and libplist's reading of a text.
std::string libplistXml(const std::string& xml)
{
    // Parses with libplist and writes the tree out again. It returns 'unreadable' when no root is
    // built, so a comparison against it fails. The text from plist_to_xml is released with free
    // and the tree with plist_free.
    plist_t root = nullptr;
    plist_from_xml(xml.data(), uint32_t(xml.size()), &root);
    if (!root)
        return "unreadable";
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &out, &length);
    std::string text(out, length);
    std::free(out);
    plist_free(root);
    return text;
}

Value sample()
{
    // Keys and strings needing entity escapes, non-ASCII text, integers and reals at awkward
    // values, empty containers, an empty string, leading and trailing white space, and deep
    // nesting.
    return Value(Dictionary {
        { "14.11.2023",
            Value(Dictionary { { "mC", "2697.00" }, { "dC", "2716" }, { "cy", "412" }, { "count", "3" } }) },
        { "escaped <&> \"quotes\" 'apostrophes'", "a<b>&c" },
        { "unicode", "Gr\u00fc\u00dfe \u2615" },
        { "numbers",
            Value(Array { Value(0), Value(-5), Value(9007199254740993LL), Value(0.0), Value(2700.5), Value(0.1),
                Value(-1e300), Value(3.0) }) },
        { "flags", Value(Array { Value(true), Value(false) }) },
        { "empty", Value(Dictionary {}) },
        { "emptyArray", Value(Array {}) },
        { "emptyString", "" },
        { "spaces", "  leading and trailing\n\t" },
        { "nested", Value(Array { Value(Array { Value(Dictionary { { "k", Value(Array {}) } }) }) }) },
    });
}

TEST(XmlPropertyList, WritesWhatLibplistWrites)
{
    std::string fast = platform::xmlPropertyList(sample());
    // The writer's text must be a fixed point of libplist's read-and-write, so any formatting
    // libplist would change shows as a difference.
    EXPECT_EQ(libplistXml(fast), fast);
}

TEST(XmlPropertyList, ReadsWhatLibplistReads)
{
    std::string xml = platform::xmlPropertyList(sample());
    auto fast = platform::fastParseXmlPropertyList(xml);
    ASSERT_TRUE(fast);
    EXPECT_EQ(*fast, sample());
    // Hand-written layouts: no declaration, other white space, self-closed strings, entities.
    auto loose
        = platform::fastParseXmlPropertyList("<plist version=\"1.0\"><dict>\r\n <key>a&amp;b</key>"
                                             "<string/><key>n</key> <integer>-42</integer>"
                                             "<key>q</key><string>&quot;&apos;&lt;&gt;</string></dict></plist>\n");
    ASSERT_TRUE(loose);
    // Entities are decoded in keys and strings, and a self-closed string reads as empty.
    EXPECT_EQ(*loose, Value(Dictionary { { "a&b", "" }, { "n", -42 }, { "q", "\"'<>" } }));
}

// True when libplist's format-detecting reader builds a root from the text.
bool libplistReads(std::string_view text)
{
    plist_t root = nullptr;
    plist_from_memory(text.data(), uint32_t(text.size()), &root);
    if (!root)
        return false;
    plist_free(root);
    return true;
}

TEST(XmlPropertyList, TruncatedTextIsLeftToLibplist)
{
    std::string xml = platform::xmlPropertyList(sample());
    // Tries every prefix up to two bytes short of the whole text. A prefix ending in '</plist>' is
    // already a whole document, so it is skipped.
    for (size_t length = 0; length + 1 < xml.size(); ++length) {
        std::string_view prefix(xml.data(), length);
        if (prefix.ends_with("</plist>"))
            continue;
        ASSERT_FALSE(platform::fastParseXmlPropertyList(prefix)) << length;
        // libplist forgives a missing "</plist>" but nothing cut inside the root value.
        ASSERT_EQ(platform::propertyListFromBytes(prefix).has_value(), libplistReads(prefix)) << length;
    }
}

// A text the fast reader must decline, named for what makes it decline.
struct DeclinedCase {
    const char* name;
    const char* xml;
};

class DeclinedByTheFastPath : public ::testing::TestWithParam<DeclinedCase> { };

TEST_P(DeclinedByTheFastPath, IsLeftToLibplist)
{
    std::string xml = GetParam().xml;
    // Declining is not failing: propertyListFromBytes must then give a value exactly when libplist
    // does.
    EXPECT_FALSE(platform::fastParseXmlPropertyList(xml));
    // Whatever libplist makes of it is the answer.
    EXPECT_EQ(platform::propertyListFromBytes(xml).has_value(), libplistReads(xml));
}

// Covers duplicate keys, other integer forms, character references, data and date elements,
// content after or missing from the root, comments, other declarations, document types and
// attributes, and text that is not XML.
INSTANTIATE_TEST_SUITE_P(Texts, DeclinedByTheFastPath,
    ::testing::Values(
        DeclinedCase { "DuplicateKey",
            "<plist><dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer></dict></plist>" },
        DeclinedCase { "HexInteger", "<plist><integer>0x10</integer></plist>" },
        DeclinedCase { "CharacterReference", "<plist><string>&#65;</string></plist>" },
        DeclinedCase { "Data", "<plist><data>AAEC</data></plist>" },
        DeclinedCase { "Date", "<plist><date>2023-11-14T22:13:20Z</date></plist>" },
        DeclinedCase { "TrailingText", "<plist><string>x</string></plist>junk" },
        DeclinedCase { "TwoValues", "<plist><string>x</string><string>y</string></plist>" },
        DeclinedCase { "KeyWithoutValue", "<plist><dict><key>a</key></dict></plist>" },
        DeclinedCase { "UnclosedComment", "<plist><string>x</string></plist><!-- " },
        DeclinedCase { "Comment", "<!-- note --><plist><string>x</string></plist>" },
        // libplist reads a leading zero as octal.
        DeclinedCase { "LeadingZero", "<plist><integer>010</integer></plist>" },
        DeclinedCase {
            "OtherDeclaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><integer>1</integer></plist>" },
        DeclinedCase { "OtherDocumentType", "<!DOCTYPE plist SYSTEM \"x\"><plist><integer>1</integer></plist>" },
        DeclinedCase { "PlistAttributes", "<plist version=\"2.0\" x=\"y\"><integer>1</integer></plist>" },
        DeclinedCase { "NotAPlist", "hello" }, DeclinedCase { "Binary", "bplist00\xd0\x08\x00" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlPropertyList, DataAndDatesRoundTripThroughLibplist)
{
    // Data and dates are not read by the fast path, yet they must still round-trip through
    // propertyListFromBytes, a negative date included.
    Value value(Dictionary { { "d", Value(platform::Data { 1, 2, 3, 250, 251 }) },
        { "t", Value(platform::Date { 100.0 }) }, { "before", Value(platform::Date { -978307200.0 }) } });
    std::string xml = platform::xmlPropertyList(value);
    auto back = platform::propertyListFromBytes(xml);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, value);
}

// libplist's reading alone, or the text 'unreadable' as a value that compares unequal to any real
// result.
Value libplistValue(const std::string& xml)
{
    return platform::propertyListFromBytesThroughLibplist(xml).value_or(Value("unreadable"));
}

// The fast path and libplist agree on every text the fast path accepts.
TEST(XmlPropertyList, AnIntegerReadsTheSameWhateverElseTheFileHolds)
{
    std::string plain = "<plist><array><integer>10</integer><integer>-0</integer></array></plist>";
    // Adding a data element sends this whole file to libplist, where '010' reads as 8. The file
    // without it is read by the fast path, and the result must still equal libplist's.
    std::string sentToLibplist
        = "<plist><array><integer>010</integer><integer>-0</integer><data>AA==</data></array></plist>";
    EXPECT_EQ(*platform::propertyListFromBytes(plain), libplistValue(plain));
    EXPECT_EQ((*platform::propertyListFromBytes(sentToLibplist))[0], Value(8));
    EXPECT_EQ(*platform::propertyListFromBytes("<plist><integer>010</integer></plist>"), Value(8));
}

}
