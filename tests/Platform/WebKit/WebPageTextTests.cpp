// Reading a web page into text with numbered links, and resolving the links' addresses.

#include <WebKit/WebPageText.h>

#include <gtest/gtest.h>

namespace {

using platform::readWebPage;
using platform::resolveWebAddress;

// One table row: name becomes the test's suffix through the naming lambda, html is the page read,
// and text is the exact plain text expected.
struct PageCase {
    const char* name;
    const char* html;
    const char* text;
};

class WebPageReading : public testing::TestWithParam<PageCase> { };

TEST_P(WebPageReading, ShowsTheTextABrowserWould)
{
    // Each case uses the same base address and compares only the text, so the resolved link
    // addresses are checked in the separate link test.
    EXPECT_EQ(readWebPage(GetParam().html, "https://www.example.com/a/page.html").text, GetParam().text);
}

// gtest needs each name to be unique and made only of letters, digits and underscores, because the
// lambda uses it as the parameter name.
INSTANTIATE_TEST_SUITE_P(Pages, WebPageReading,
    testing::Values(PageCase { "HeadAndScriptsShowNothing",
                        "<html><head><title>T</title><style>p{}</style></head><body><script>var x='<p>no</p>';"
                        "</script><p>Shown</p><noscript>no</noscript></body></html>",
                        "Shown" },
        PageCase { "BlanksCollapseAndBlocksTakeLines", "<p>one\n   two</p><div>three</div>four<br>five",
            "one two\n\nthree\nfour\nfive" },
        PageCase { "HeadingsAndParagraphsArePartedByAnEmptyLine", "<h1>Title</h1><p>First</p><p>Second</p>",
            "Title\n\nFirst\n\nSecond" },
        PageCase { "ListItemsGetABullet", "<ul><li>a</li><li>b <b>bold</b></li></ul>", "• a\n• b bold" },
        PageCase {
            "LinksAreNumberedInOrder", "<p><a href='x.html'>X</a> and <a href=\"/y\">Y</a></p>", "X [1] and Y [2]" },
        PageCase { "FragmentLinksAreNoLinks", "<a href='#top'>Top</a>", "Top" },
        PageCase {
            "EntitiesAndUtf8Read", "<meta charset='utf-8'><p>100&nbsp;% &amp; 29.5 °C</p>", "100\u00a0% & 29.5 °C" },
        PageCase { "UnlabelledUtf8IsNotReadAsLatin1", "<p>Grüße</p>", "Grüße" },
        PageCase { "BrokenMarkupIsRecovered", "<p>open <b>bold <i>both</p><p>next", "open bold both\n\nnext" },
        PageCase { "PreformattedKeepsItsBlanks", "<pre>a  b\n c</pre>", "a  b\n c" },
        PageCase { "NoHtmlAtAll", "", "" }),
    [](const auto& info) { return std::string(info.param.name); });

// Base …/tamsio/faq.html puts 'faq/health.html' in place of the last segment, which gives
// …/tamsio/faq/health.html. The title " The  FAQ " is collapsed and trimmed to "The FAQ". The
// mailto link counts as one of the three links, and "#part" is dropped from the third.
TEST(WebPageLinks, KeepTheirTextAndResolvedAddressAndThePageItsTitle)
{
    auto page = readWebPage("<title> The  FAQ </title><a href='faq/health.html'>What is <b>health</b>?</a>"
                            "<a href='mailto:a@b.c'>Mail</a><a href='https://other.example/x#part'>Other</a>",
        "https://www.example.com/tamsio/faq.html");
    EXPECT_EQ(page.title, "The FAQ");
    ASSERT_EQ(page.links.size(), 3u);
    EXPECT_EQ(page.links[0].text, "What is health?");
    EXPECT_EQ(page.links[0].address, "https://www.example.com/tamsio/faq/health.html");
    EXPECT_EQ(page.links[1].address, "mailto:a@b.c");
    EXPECT_EQ(page.links[2].address, "https://other.example/x");
}

// 100000 unclosed divs; the bound of 10 bytes allows "deep" with a few line breaks, but not one
// break per div.
TEST(WebPageLinks, ADeeplyNestedPageNeitherCrashesNorHangs)
{
    std::string html;
    for (int i = 0; i < 100000; ++i)
        html += "<div>";
    html += "deep";
    auto page = readWebPage(html, "https://www.example.com/");
    EXPECT_LE(page.text.size(), 10u);
}

// One reference and its expected result against the fixed base in ResolveAgainstThePage.
struct AddressCase {
    const char* name;
    const char* reference;
    const char* resolved;
};

class WebAddresses : public testing::TestWithParam<AddressCase> { };

TEST_P(WebAddresses, ResolveAgainstThePage)
{
    // The base has query x=1 and fragment #a. "../faq.html" climbs from /tamsio/faq/ to /tamsio/,
    // "?y=2" keeps the path and replaces the query, and an empty reference returns the base
    // without its fragment.
    EXPECT_EQ(resolveWebAddress("https://www.example.com/tamsio/faq/health.html?x=1#a", GetParam().reference),
        GetParam().resolved);
}

INSTANTIATE_TEST_SUITE_P(References, WebAddresses,
    testing::Values(AddressCase { "Relative", "runtimes.html", "https://www.example.com/tamsio/faq/runtimes.html" },
        AddressCase { "Parent", "../faq.html", "https://www.example.com/tamsio/faq.html" },
        AddressCase { "ParentPastTheRoot", "../../../x", "https://www.example.com/x" },
        AddressCase { "Dot", "./a/./b", "https://www.example.com/tamsio/faq/a/b" },
        AddressCase { "RootRelative", "/help", "https://www.example.com/help" },
        AddressCase { "SchemeRelative", "//cdn.example.com/p", "https://cdn.example.com/p" },
        AddressCase { "Absolute", "http://x.example/y#z", "http://x.example/y" },
        AddressCase { "Query", "?y=2", "https://www.example.com/tamsio/faq/health.html?y=2" },
        AddressCase { "Empty", "", "https://www.example.com/tamsio/faq/health.html?x=1" }),
    [](const auto& info) { return std::string(info.param.name); });

// An empty base or one that isn't an absolute address makes resolution yield an empty string, not
// the bare reference.
TEST(WebAddresses, ARelativeReferenceWithoutABaseResolvesToNothing)
{
    EXPECT_EQ(resolveWebAddress("", "page.html"), "");
    EXPECT_EQ(resolveWebAddress("not an address", "page.html"), "");
}

}
