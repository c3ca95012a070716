/*
 * Runs HTTPClient against a local WebService over HTTPS and checks what reaches its handlers. The
 * fixture starts the server with one test certificate and maps the API host name to the server's
 * port in the device's hosts file. It writes the answer for the path into a property list. client
 * builds a client pinned to one certificate or to none, and post waits until background work is
 * idle. The cases check the response value, the error kind, the thread each handler ran on, the
 * requests the server logged, timeouts measured on the platform clock and cancellation on stop.
 */
#include "SilentListener.h"

#include "Support/DeviceFixture.h"
#include "Support/TestCertificates.h"

#include <HTTPClient/HTTPClient.h>
#include <WebService.h>

#include <Base/BackgroundWork.h>
#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Base/RunLoop.h>
#include <SimulatedDevice/HTTPTransfer.h>

#include <optional>

namespace {

using Kind = HTTPClientError::Kind;

// The client always asks for this name; mapHost decides which local port it reaches.
constexpr const char* kHost = "api.test.example";
constexpr const char* kPath = "/tamsio/V1/getSettings.php";

// The tests' certificate set: a test only picks the one it serves or pins.
const testing_support::TestCertificates& certificates() { return testing_support::testCertificates(); }

// Filled in by whichever handler runs; the tests expect either response or error to be set, never
// both.
struct Outcome {
    std::optional<platform::Value> response;
    std::optional<HTTPClientError> error;
    // Set by the handler that ran, so it shows which thread that handler was called on.
    bool handledOnMainThread { false };
};

class HTTPClientTest : public testing_support::DeviceFixture {
protected:
    void serve(const device::CertificateAndKey& certificate)
    {
        m_service = std::make_unique<device::WebService>(certificate);
        // Port 0 leaves the choice of port to the server; mapHost then uses the port that port()
        // reports.
        auto started = m_service->start("127.0.0.1", 0);
        ASSERT_TRUE(started) << started.error();
        mapHost(m_service->port());
    }
    void mapHost(int port)
    {
        // kHost resolves to the loopback address and the given port, so the request goes to the
        // local listener while it still names kHost.
        writePlist(std::string(platform::DeviceHosts::path),
            platform::Dictionary { { kHost, "127.0.0.1:" + std::to_string(port) } });
    }
    void answer(platform::Dictionary configured)
    {
        // Answers are keyed by path; the keys in configured, such as body, contentType or status,
        // set what that path returns.
        writePlist(std::string(device::kWebServiceAnswersPath), platform::Dictionary { { kPath, configured } });
    }
    std::shared_ptr<HTTPClient> client(const std::string& pinnedPEM)
    {
        auto client = HTTPClient::create(std::string("https://") + kHost);
        // An empty PEM pins nothing, so every server certificate must be refused; otherwise only
        // the DER form of the one given certificate is pinned.
        client->setSecurityPolicy(HTTPSecurityPolicy::pinning(
            pinnedPEM.empty() ? std::vector<std::string> {} : std::vector { device::derOfCertificate(pinnedPEM) }));
        client->setTimeoutInterval(30);
        // Only text/html is accepted, which is why a body labelled application/json fails with
        // ContentType.
        client->setAcceptableContentTypes({ "text/html" });
        return client;
    }
    // Sends and runs the main loop until the handler has run.
    Outcome post(const std::shared_ptr<HTTPClient>& client, const platform::FormFields& fields = {},
        const std::string& path = kPath)
    {
        Outcome outcome;
        client->POST(
            path, fields, nullptr,
            [&](const platform::Value& response) {
                outcome.response = response;
                outcome.handledOnMainThread = platform::isMainThread();
            },
            [&](const HTTPClientError& error) {
                outcome.error = error;
                outcome.handledOnMainThread = platform::isMainThread();
            });
        // Both handlers write into outcome by reference, so outcome must not be read before the
        // work is idle; the limit of 20 keeps a hung transfer from blocking the test.
        EXPECT_TRUE(platform::BackgroundWork::waitUntilIdle(20));
        return outcome;
    }

    // Kept for the test's lifetime, so the server keeps answering until the fixture is destroyed.
    std::unique_ptr<device::WebService> m_service;
};

TEST_F(HTTPClientTest, PinnedAuthoritysServerIsReachedByNameWithTheFieldsFormEncoded)
{
    // The server presents its own certificate, while the client pins the authority certificate
    // instead of the one served.
    serve(certificates().server);
    answer({ { "json", platform::Dictionary { { "interstitialLimit", 30 } } } });
    // "a&b=c d" contains form delimiters and a space, so the test checks that fields are escaped
    // on the way out and decoded back to the same text.
    auto outcome = post(client(certificates().authority.certificatePEM), { { "key", "a&b=c d" }, { "n", "1" } });

    ASSERT_TRUE(outcome.response) << (outcome.error ? outcome.error->text : "");
    EXPECT_EQ((*outcome.response)["interstitialLimit"].integerValue(), 30);
    EXPECT_TRUE(outcome.handledOnMainThread);
    auto requests = device::loggedWebServiceRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].host, kHost);
    EXPECT_EQ(requests[0].path, kPath);
    // 33 is the length of "application/x-www-form-urlencoded"; comparing only that prefix allows a
    // charset parameter after it.
    EXPECT_EQ(requests[0].contentType.substr(0, 33), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].fields, (platform::FormFields { { "key", "a&b=c d" }, { "n", "1" } }));
}

TEST_F(HTTPClientTest, EmptyBodyIsASuccessWithNothingAndContentTypeParametersDoNotMatter)
{
    serve(certificates().server);
    // A body of only white space counts as empty, and the charset parameter must not stop
    // text/html from matching.
    answer({ { "body", "  \n" }, { "contentType", "text/html; charset=UTF-8" } });
    auto outcome = post(client(certificates().authority.certificatePEM));
    ASSERT_TRUE(outcome.response);
    EXPECT_TRUE(outcome.response->isNull());
}

enum class Served { Good, OtherHost, Expired, Nothing };

// One failure row: which certificate is served, what the path answers, which certificate is pinned
// and which error kind is expected.
struct FailureCase {
    const char* name;
    Served served;
    platform::Dictionary answer;
    bool pinOtherAuthority;
    // Takes precedence over pinOtherAuthority when both are set.
    bool pinNothing;
    Kind expected;
};

class HTTPClientFailureTest : public HTTPClientTest, public ::testing::WithParamInterface<FailureCase> { };

TEST_P(HTTPClientFailureTest, FailsWithItsKindAndReachesNoSuccessHandler)
{
    const auto& test = GetParam();
    switch (test.served) {
    case Served::Good:
        serve(certificates().server);
        break;
    case Served::OtherHost:
        serve(certificates().otherHost);
        break;
    case Served::Expired:
        serve(certificates().expired);
        break;
    // No server is started and no host is mapped, so the device cannot reach kHost at all.
    case Served::Nothing:
        break;
    }
    // Rows that fail on trust or transport carry no answer, so no answer is written for them.
    if (!test.answer.empty())
        answer(test.answer);
    std::string pin = test.pinNothing ? std::string()
        : test.pinOtherAuthority      ? certificates().otherAuthority.certificatePEM
                                      : certificates().authority.certificatePEM;
    auto outcome = post(client(pin));
    // A failure must not also call the success handler.
    EXPECT_FALSE(outcome.response);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind, test.expected) << outcome.error->text;
    EXPECT_TRUE(outcome.handledOnMainThread);
}

INSTANTIATE_TEST_SUITE_P(Failures, HTTPClientFailureTest,
    ::testing::Values(
        FailureCase { "JsonLabelledAsJson", Served::Good, { { "contentType", "application/json" }, { "body", "{}" } },
            false, false, Kind::ContentType },
        FailureCase {
            "ServerError", Served::Good, { { "status", 500 }, { "body", "{}" } }, false, false, Kind::Status },
        FailureCase { "MalformedJson", Served::Good, { { "body", "{\"a\": " } }, false, false, Kind::Parse },
        FailureCase { "OtherAuthorityPinned", Served::Good, {}, true, false, Kind::ServerTrust },
        FailureCase { "NothingPinned", Served::Good, {}, false, true, Kind::ServerTrust },
        FailureCase { "CertificateOfAnotherHost", Served::OtherHost, {}, false, false, Kind::ServerTrust },
        FailureCase { "ExpiredCertificate", Served::Expired, {}, false, false, Kind::ServerTrust },
        FailureCase { "HostTheDeviceDoesNotKnow", Served::Nothing, {}, false, false, Kind::Transport }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HTTPClientTest, NoNetworkFailsWithoutConnecting)
{
    serve(certificates().server);
    // With the network off, the transfer fails before it connects, as the empty request log
    // confirms.
    setDeviceSettings(platform::Dictionary { { "network", false } });
    auto outcome = post(client(certificates().authority.certificatePEM));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind, Kind::Transport);
    EXPECT_TRUE(device::loggedWebServiceRequests().empty());
}

TEST_F(HTTPClientTest, RawSerializationTakesAnyContentTypeButNotAnErrorStatus)
{
    serve(certificates().server);
    answer({ { "contentType", "application/octet-stream" }, { "body", "success" } });
    auto raw = client(certificates().authority.certificatePEM);
    // Raw returns the body bytes as data and does not apply the acceptable content types, so
    // application/octet-stream is accepted.
    raw->setResponseSerialization(HTTPClient::ResponseSerialization::Raw);
    std::vector<double> progress;
    Outcome outcome;
    // The 4000-character field makes the request big enough to produce progress reports; the error
    // handler is null here.
    raw->POST(
        kPath, { { "message", std::string(4000, 'x') } }, [&](double fraction) { progress.push_back(fraction); },
        [&](const platform::Value& response) { outcome.response = response; }, nullptr);
    ASSERT_TRUE(platform::BackgroundWork::waitUntilIdle(20));
    // Handler calls still queued on the main loop run here, before the response is read.
    platform::RunLoop::main().runPending();
    ASSERT_TRUE(outcome.response);
    ASSERT_TRUE(outcome.response->data());
    EXPECT_EQ(std::string(outcome.response->data()->begin(), outcome.response->data()->end()), "success");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0);

    // An unknown path returns 404, which Raw still reports as a Status error carrying the code.
    auto missing = post(raw, {}, "/no/such/endpoint.php");
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->kind, Kind::Status);
    EXPECT_EQ(missing.error->statusCode, 404);
}

TEST_F(HTTPClientTest, TimeOutCountsOnThePlatformClock)
{
    // Accepts connections but never answers, so only the timeout can end the transfer.
    testing_support::SilentListener silent;
    mapHost(silent.port());
    Outcome outcome;
    client(certificates().authority.certificatePEM)
        ->POST(
            kPath, {}, nullptr, [&](const platform::Value& response) { outcome.response = response; },
            [&](const HTTPClientError& error) { outcome.error = error; });
    // The transfer has its deadline once it connects; the server then never answers.
    ASSERT_TRUE(silent.accept());
    // Advancing the test clock by the 30 set in client is enough to pass the deadline without
    // waiting in real time.
    clock().advance(30);
    ASSERT_TRUE(platform::BackgroundWork::waitUntilIdle(10));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind, Kind::TimedOut);
}

TEST_F(HTTPClientTest, StoppingTheProgramCancelsARunningTransferAndRefusesNewOnes)
{
    testing_support::SilentListener silent;
    mapHost(silent.port());
    auto pinned = client(certificates().authority.certificatePEM);
    Outcome first;
    pinned->POST(kPath, {}, nullptr, nullptr, [&](const HTTPClientError& error) { first.error = error; });
    ASSERT_TRUE(silent.accept());
    // Stopping background work cancels the transfer that is already connected, and its error
    // handler receives Cancelled.
    platform::BackgroundWork::stop();
    ASSERT_TRUE(platform::BackgroundWork::waitUntilIdle(10));
    ASSERT_TRUE(first.error);
    EXPECT_EQ(first.error->kind, Kind::Cancelled);

    // Sent while background work is still stopped, so the request is refused.
    auto second = post(pinned);
    // Resumes background work so that later tests can run transfers again.
    platform::BackgroundWork::resume();
    ASSERT_TRUE(second.error);
    EXPECT_EQ(second.error->kind, Kind::Cancelled);
    // A zero wait finds no pending connection, so the refused request never connected.
    EXPECT_FALSE(silent.accept(0));
}

}
