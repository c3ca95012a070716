// The web view against the device's web service: what a load reports, the back-forward list, what a
// failed load leaves, and how the page shows in a snapshot.

#include "Support/CostBound.h"
#include "Support/DeviceFixture.h"
#include "Support/TestCertificates.h"

#include <WebService.h>

#include <Base/BackgroundWork.h>
#include <Foundation/Format.h>
#include <SimulatedDevice/HTTPTransfer.h>
#include <WebKit/WKWebView.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>

namespace {

constexpr const char* kHost = "www.faq.example";
constexpr const char* kFAQ = "https://www.faq.example/tamsio/faq.html";

// The tests' certificate set: a test only picks the one it serves or pins.
const testing_support::TestCertificates& certificates() { return testing_support::testCertificates(); }

class WebViewTest : public testing_support::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // The test authority's certificate is written into the device's files and named as an
        // extra trusted certificate, so a page served with certificates().server is accepted while
        // certificates().foreign is not.
        writeFile("/.device/test-ca.pem", certificates().authority.certificatePEM);
        setDeviceSettings(platform::Dictionary { { "extraTrustedCertificate", "/.device/test-ca.pem" } });
        m_webView = std::make_shared<WKWebView>(CGRectMake(0, 0, 375, 500), WKWebViewConfiguration {});
        // Each change of the three keys is logged as "key=value": booleans as true or false,
        // numbers through %g, so 0.1 logs "0.1" and 1.0 logs "1".
        for (const char* key : { "estimatedProgress", "canGoBack", "canGoForward" }) {
            m_webView->addObserver(this, key, [this](const std::string& keyPath, const platform::Value& value) {
                m_changes.push_back(keyPath + "="
                    + (value.isBool() ? (value.boolValue() ? "true" : "false")
                                      : platform::stringWithFormat("%g", value.doubleValue())));
            });
        }
    }
    void TearDown() override
    {
        m_webView.reset();
        m_service.reset();
        DeviceFixture::TearDown();
    }

    void serve(const device::CertificateAndKey& certificate)
    {
        // Assigning a new service destroys any previous one, so serve can be called again within a
        // test, as the limit and failed-load tests do.
        m_service = std::make_unique<device::WebService>(certificate);
        // Port 0 lets the system pick a free port, which port() then reports for the hosts entry.
        auto started = m_service->start("127.0.0.1", 0);
        // An ASSERT here returns only from serve; the calling test runs on.
        ASSERT_TRUE(started) << started.error();
        writePlist(std::string(platform::DeviceHosts::path),
            platform::Dictionary { { kHost, "127.0.0.1:" + std::to_string(m_service->port()) } });
    }
    void load(const std::string& address)
    {
        m_webView->loadRequest(NSURLRequest(address));
        settle();
    }
    // Fails the test if background work does not go idle within the limit of 20; every load and
    // link follow is settled this way before its checks.
    void settle() { ASSERT_TRUE(platform::BackgroundWork::waitUntilIdle(20)); }
    // The changes observed since the last call.
    std::vector<std::string> changes() { return std::exchange(m_changes, {}); }

    std::shared_ptr<WKWebView> m_webView;
    std::unique_ptr<device::WebService> m_service;
    std::vector<std::string> m_changes;
};

TEST_F(WebViewTest, ALoadReportsItsProgressAndShowsThePageWithItsLinks)
{
    serve(certificates().server);
    EXPECT_FALSE(m_webView->URL());
    load(kFAQ);
    EXPECT_EQ(changes(),
        (std::vector<std::string> { "estimatedProgress=0.1", "estimatedProgress=0.5", "estimatedProgress=1" }))
        << "the first page enables neither back nor forward";
    EXPECT_EQ(m_webView->URL(), kFAQ);
    EXPECT_EQ(m_webView->title(), "Tamsio FAQ");
    ASSERT_EQ(m_webView->page().links.size(), 3u);
    EXPECT_EQ(m_webView->page().links[0].address, "https://www.faq.example/tamsio/faq/health.html");
    EXPECT_NE(m_webView->page().text.find("What does the battery health mean? [1]"), std::string::npos);
    EXPECT_FALSE(m_webView->isLoading());
}

TEST_F(WebViewTest, FollowingLinksAndGoingBackAndForthMovesThroughTheList)
{
    serve(certificates().server);
    load(kFAQ);
    // Links are numbered from 1: link 1 is links[0], the health page, whose title is "Battery
    // health".
    ASSERT_TRUE(m_webView->followLink(1));
    settle();
    EXPECT_EQ(m_webView->title(), "Battery health");
    EXPECT_TRUE(m_webView->canGoBack());
    EXPECT_FALSE(m_webView->canGoForward());
    auto seen = changes();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "canGoBack=true"), seen.end());

    m_webView->goBack();
    settle();
    EXPECT_EQ(m_webView->URL(), kFAQ);
    EXPECT_FALSE(m_webView->canGoBack());
    EXPECT_TRUE(m_webView->canGoForward());
    seen = changes();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "canGoBack=false"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "canGoForward=true"), seen.end());

    m_webView->goForward();
    settle();
    EXPECT_EQ(m_webView->title(), "Battery health");
    m_webView->goBack();
    settle();
    // A new link from the middle of the list drops the pages ahead.
    ASSERT_TRUE(m_webView->followLink(2));
    settle();
    EXPECT_EQ(m_webView->backForwardList(),
        (std::vector<std::string> { kFAQ, "https://www.faq.example/tamsio/faq/runtimes.html" }));
    EXPECT_FALSE(m_webView->canGoForward());
    EXPECT_FALSE(m_webView->followLink(9)) << "no ninth link";
}

TEST_F(WebViewTest, ALinkThatIsNoWebAddressOpensNothing)
{
    serve(certificates().server);
    writePlist(std::string(device::kWebServiceAnswersPath),
        platform::Dictionary { { "/tamsio/faq.html",
            platform::Dictionary { { "body", "<a href='mailto:help@example.com'>Mail</a>" } } } });
    load(kFAQ);
    // The mailto link is link 1; following it returns false and starts no load.
    EXPECT_FALSE(m_webView->followLink(1));
    EXPECT_FALSE(m_webView->isLoading());
}

// A server whose page never ends: it sends paragraphs for as long as the client reads them, up to
// 64 MB, and counts what it sent.
class EndlessPage {
public:
    // httplib's SSLServer reads its certificate and key from files, so both PEMs are written into
    // folder first.
    EndlessPage(const std::filesystem::path& folder, const device::CertificateAndKey& certificate)
    {
        std::ofstream(folder / "endless.pem") << certificate.certificatePEM;
        std::ofstream(folder / "endless.key") << certificate.privateKeyPEM;
        m_server
            = std::make_unique<httplib::SSLServer>((folder / "endless.pem").c_str(), (folder / "endless.key").c_str());
        m_server->Get("/tamsio/faq.html", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("text/html", [this](size_t, httplib::DataSink& sink) {
                // Built once, on first call: the title, then paragraphs until the text reaches 64
                // KiB, so every chunk sent repeats that whole block, title included.
                static const std::string paragraphs = [] {
                    std::string text = "<title>Endless</title>";
                    while (text.size() < 64 * 1024)
                        text += "<p>More of the page that never ends.</p>";
                    return text;
                }();
                // The stream ends when the cap is reached or when a write fails, as happens once
                // the client stops reading; m_sent counts only blocks that were written.
                if (m_sent >= kMostBytes || !sink.write(paragraphs.data(), paragraphs.size())) {
                    sink.done();
                    return m_sent < kMostBytes;
                }
                m_sent += paragraphs.size();
                return true;
            });
        });
        // Binds to a free local port, then serves on its own thread, so the constructor returns as
        // soon as the port is known.
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
    }
    ~EndlessPage()
    {
        // stop must come before join, since listen_after_bind returns only once the server is
        // stopped.
        m_server->stop();
        m_thread.join();
    }
    int port() const { return m_port; }
    size_t sent() const { return m_sent; }

    static constexpr size_t kMostBytes = 64 * 1024 * 1024;

private:
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port { 0 };
    // Atomic because the server thread adds to it while the test thread reads it.
    std::atomic<size_t> m_sent { 0 };
};

TEST_F(WebViewTest, AnEndlessPageIsReadOnlyUpToTheLimitAndShownWithANote)
{
    EndlessPage page(root(), certificates().server);
    ASSERT_GT(page.port(), 0);
    writePlist(std::string(platform::DeviceHosts::path),
        platform::Dictionary { { kHost, "127.0.0.1:" + std::to_string(page.port()) } });
    load(kFAQ);
    EXPECT_EQ(m_webView->URL(), kFAQ);
    EXPECT_TRUE(m_webView->pageWasCut());
    EXPECT_EQ(m_webView->title(), "Endless");
    EXPECT_NE(m_webView->page().text.find("More of the page that never ends."), std::string::npos);
    // The reading stopped at the limit: the server got no further than what the socket buffers took.
    EXPECT_LT(page.sent(), WKWebView::maximumPageBytes * 2);
    m_webView->layoutIfNeeded();
    auto lines = m_webView->snapshotLines(60);
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0], "(the page was cut: only its first 8 MB were read)");

    // A page within the limit carries no note.
    serve(certificates().server);
    load(kFAQ);
    EXPECT_FALSE(m_webView->pageWasCut());
    EXPECT_EQ(m_webView->snapshotLines(60)[1].find("(the page was cut"), std::string::npos);
}

// The platform's transport security: no page over plain HTTP, whether loaded or linked, so a page's
// link cannot reach a service on one of the device's own ports.
TEST_F(WebViewTest, PagesComeOverHTTPSOnly)
{
    serve(certificates().server);
    writePlist(std::string(device::kWebServiceAnswersPath),
        platform::Dictionary { { "/tamsio/faq.html",
            platform::Dictionary { { "body",
                "<a href='http://127.0.0.1:631/admin'>Printers</a> <a href='HTTP://localhost/'>Local</a> "
                "<a href='HTTPS://www.faq.example/tamsio/faq/health.html'>Health</a>" } } } });
    load(kFAQ);
    // Links 1 and 2 are plain HTTP, the second with an upper-case scheme, and both are refused;
    // link 3's upper-case HTTPS is accepted, so the scheme is compared without regard to case.
    ASSERT_EQ(m_webView->page().links.size(), 3u);
    EXPECT_FALSE(m_webView->followLink(1));
    EXPECT_FALSE(m_webView->followLink(2));
    EXPECT_FALSE(m_webView->isLoading());
    EXPECT_TRUE(m_webView->followLink(3));
    settle();
    EXPECT_EQ(m_webView->title(), "Battery health");

    m_webView->loadRequest(NSURLRequest("http://www.faq.example/tamsio/faq.html"));
    settle();
    EXPECT_EQ(m_webView->title(), "Battery health") << "the plain-HTTP load failed and left the page";
}

// serves starts a service, foreignCertificate makes it present the certificate from outside the
// test authority, and networkOff turns the device's network setting off.
struct FailureCase {
    const char* name;
    bool serves;
    bool foreignCertificate;
    bool networkOff;
};

class WebViewFailure : public WebViewTest, public testing::WithParamInterface<FailureCase> { };

TEST_P(WebViewFailure, AFailedLoadFinishesTheProgressAndLeavesThePageAsItWas)
{
    if (GetParam().serves)
        serve(GetParam().foreignCertificate ? certificates().foreign : certificates().server);
    if (GetParam().networkOff)
        setDeviceSettings(platform::Dictionary { { "network", false } });
    load(kFAQ);
    // In each failure case the progress is still logged as 0.1, 0.5 and 1, ending finished.
    EXPECT_EQ(changes(),
        (std::vector<std::string> { "estimatedProgress=0.1", "estimatedProgress=0.5", "estimatedProgress=1" }));
    EXPECT_FALSE(m_webView->URL());
    EXPECT_TRUE(m_webView->page().text.empty());
    EXPECT_FALSE(m_webView->canGoBack());
    // The blank page says which address did not load, why, and where the device's service comes from.
    std::string shown;
    // The snapshot wraps at 40 columns, so its lines are joined with single spaces before the
    // start and end are checked.
    for (auto& line : m_webView->snapshotLines(40))
        shown += (shown.empty() ? "" : " ") + line;
    EXPECT_TRUE(shown.starts_with("(blank page: " + std::string(kFAQ) + " did not load: ")) << shown;
    EXPECT_TRUE(shown.ends_with("\"tamsio-device webservice\")")) << shown;
}

INSTANTIATE_TEST_SUITE_P(Failures, WebViewFailure,
    testing::Values(FailureCase { "NoService", false, false, false },
        FailureCase { "UntrustedCertificate", true, true, false }, FailureCase { "NetworkOff", true, false, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebViewTest, AFailedLoadKeepsThePageShownAndANewerLoadWinsOverAnOlderOne)
{
    serve(certificates().server);
    load(kFAQ);
    // Stopping the service makes the reload fail, leaving the shown page and a finished progress.
    m_service->stop();
    m_webView->reload();
    settle();
    EXPECT_EQ(m_webView->title(), "Tamsio FAQ");
    EXPECT_EQ(m_webView->estimatedProgress(), 1.0);

    serve(certificates().server);
    m_webView->loadRequest(NSURLRequest("https://www.faq.example/tamsio/faq/statusbar.html"));
    // Both loads are issued before settling, so the second overrides the first; the list then
    // holds only the first page and the health page.
    m_webView->loadRequest(NSURLRequest("https://www.faq.example/tamsio/faq/health.html"));
    settle();
    EXPECT_EQ(m_webView->title(), "Battery health");
    EXPECT_EQ(m_webView->backForwardList().size(), 2u) << "the overridden load committed nothing";
}

TEST_F(WebViewTest, TheSnapshotShowsTheTextScrolledAsTheViewIsWithoutTheTitle)
{
    serve(certificates().server);
    std::string body = "<title>Long</title>";
    for (int line = 1; line <= 60; ++line)
        body += "<p>Paragraph " + std::to_string(line) + "</p>";
    writePlist(std::string(device::kWebServiceAnswersPath),
        platform::Dictionary { { "/tamsio/faq.html", platform::Dictionary { { "body", body } } } });
    load(kFAQ);
    m_webView->layoutIfNeeded();
    auto lines = m_webView->snapshotLines(40);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Paragraph 1") << "the page's title is not the web view's to show";
    EXPECT_TRUE(lines.back().starts_with("  (lines 1-")) << lines.back();
    // Scrolling one page down moves the first shown line past paragraph 1.
    ASSERT_TRUE(m_webView->scrollView()->scrollByPages(1));
    EXPECT_NE(m_webView->snapshotLines(40)[0], "Paragraph 1");
}

// A served page of one word of megabytes shows in time linear in its length (a page of 400 KB used to
// take more than a minute).
TEST_F(WebViewTest, APageOfOneLongWordShowsInTimeLinearInItsLength)
{
    serve(certificates().server);
    writePlist(std::string(device::kWebServiceAnswersPath),
        platform::Dictionary { { "/tamsio/faq.html",
            platform::Dictionary { { "body", "<title>Word</title><p>" + std::string(4'000'000, 'w') + "</p>" } } } });
    load(kFAQ);
    std::vector<std::string> lines;
    // The layout and snapshot must finish within the bound of 60 that endsWithin enforces.
    EXPECT_TRUE(testing_support::endsWithin(60, [&] {
        m_webView->layoutIfNeeded();
        lines = m_webView->snapshotLines(80);
    }));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(80, 'w'));
    // lines.size() - 1 lines of page text come before the status line.
    EXPECT_EQ(lines.back(), "  (lines 1-" + std::to_string(lines.size() - 1) + " of 50000; scroll down|up)");
}

}
