#include "DeviceProcess.h"

#include <DeviceNetwork.h>
#include <WebService.h>

#include <Foundation/FileSystem.h>
#include <Foundation/HTTPTransfer.h>
#include <Foundation/PropertyList.h>
#include <Support/DeviceFixture.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using device_tests::runDevice;

constexpr const char* kAppDefaults = "/var/mobile/Library/Preferences/com.kelvanoria.Tamsio.plist";
constexpr const char* kRemoteRuntimeTableKey = "afa047524b72817129b3997bdb95983b";
constexpr const char* kLastRemoteSettingsRequestKey = "a23f941d714bdd2510307b4c11c77d6c";
constexpr const char* kLastStatisticsUploadKey = "ca96f7d2c03e22b2ac77de03edf8c176";

// `tamsio-device webservice --port 0` running beside the test until it ends.
class RunningWebService {
public:
    explicit RunningWebService(const std::filesystem::path& root)
        : m_output(root / "webservice.out")
    {
        m_pid = ::fork();
        if (m_pid == 0) {
            int out = ::open(m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            std::string tool = TAMSIO_DEVICE_PATH, rootText = root.string();
            const char* argv[] = { tool.c_str(), "--root", rootText.c_str(), "webservice", "--port", "0", nullptr };
            ::execv(argv[0], const_cast<char**>(argv));
            ::_exit(127);
        }
    }
    ~RunningWebService()
    {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    bool waitUntilListening()
    {
        for (int i = 0; i < 400; ++i) {
            if (output().find("listening on") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    std::string output() const
    {
        std::ifstream file(m_output);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_output;
    pid_t m_pid { -1 };
};

class WebServiceEndToEndTest : public testing_support::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        std::filesystem::remove_all(root() / ".device");
        std::filesystem::remove_all(root() / "var");
        auto init = runDevice(root(), { "init", "--quiet" });
        ASSERT_EQ(init.status, 0) << init.err;
    }

    std::vector<device::WebServiceRequest> requestsTo(const std::string& path)
    {
        auto all = device::loggedWebServiceRequests();
        std::vector<device::WebServiceRequest> matching;
        std::copy_if(all.begin(), all.end(), std::back_inserter(matching), [&](auto& r) { return r.path == path; });
        return matching;
    }
    static std::vector<std::string> names(const platform::FormFields& fields)
    {
        std::vector<std::string> out;
        for (auto& field : fields)
            out.push_back(field.first);
        std::sort(out.begin(), out.end());
        return out;
    }
    platform::Value appDefault(const std::string& key)
    {
        auto defaults = platform::readDictionary(kAppDefaults);
        return defaults ? (*defaults)[key] : platform::Value();
    }
};

TEST_F(WebServiceEndToEndTest, InitMakesTheDevicesAuthorityOnceAndPinsItInTheApp)
{
    auto authority = platform::readFile(device::kDeviceAuthorityCertificatePath);
    ASSERT_TRUE(authority);
    EXPECT_EQ(platform::readFile(device::kPinnedCertificatePath), device::derOfCertificate(*authority));
    struct stat key;
    ASSERT_EQ(::stat(platform::hostPath(device::kDeviceAuthorityKeyPath).c_str(), &key), 0);
    EXPECT_EQ(key.st_mode & 0777, 0600u);
    EXPECT_EQ(platform::DeviceHosts::addressOf("api.tamsio.example"), "127.0.0.1:8443");
    EXPECT_EQ(platform::DeviceHosts::addressOf("support.tamsio.example"), "127.0.0.1:8443") << "the feedback host";
    auto settings = platform::readDictionary("/.device/device.plist");
    ASSERT_TRUE(settings);
    EXPECT_EQ((*settings)["extraTrustedCertificate"].stringValue(), device::kDeviceAuthorityCertificatePath);
    auto server = device::webServiceCertificate();
    ASSERT_TRUE(server);
    EXPECT_TRUE(device::certificateStillServes(server->certificatePEM,
        { *authority, *platform::readFile(device::kDeviceAuthorityKeyPath) },
        { "api.tamsio.example", "support.tamsio.example", "www.tamsio.example", "localhost", "127.0.0.1" }, 0))
        << "the maker's web site, where the help screen finds its FAQ, is served too";
    EXPECT_EQ(platform::DeviceHosts::addressOf("www.tamsio.example"), "127.0.0.1:8443");

    auto again = runDevice(root(), { "init", "--quiet" });
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(platform::readFile(device::kDeviceAuthorityCertificatePath), *authority);
    EXPECT_EQ(device::webServiceCertificate()->certificatePEM, server->certificatePEM);
}

TEST_F(WebServiceEndToEndTest, AScriptedAppRunFetchesTheSettingsAndTablesAndUploadsTheStatistics)
{
    platform::Dictionary served { { "iPhone10,3",
        platform::Dictionary { { "gsmTalkTime", "0" }, { "umtsTalkTime", "30" }, { "umtsBrowsing", "20" },
            { "lteBrowsing", "20" }, { "wifiBrowsing", "20" }, { "video", "25" }, { "audio", "100" },
            { "standby", "500" } } } };
    platform::writePropertyListAtomically(device::kWebServiceAnswersPath,
        platform::Dictionary { { "/tamsio/V1/getDevices.php",
            platform::Dictionary { { "json", platform::Dictionary { { "runtime", served } } } } } });
    RunningWebService service(root());
    ASSERT_TRUE(service.waitUntilListening()) << service.output();

    auto run = runDevice(root(), { "app" }, {}, "wait 3\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;

    // The next start times the runtime page by the table the service served: 25 h of video x 1393 of
    // 2716 mAh left, and no row for the served 0 h of 2G talk. (No advertising: a full-screen one
    // comes at random and would cover the page the script opens.)
    writePlist("/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist",
        platform::Dictionary { { "adDisabled", true } });
    auto again = runDevice(root(), { "app" }, {}, "menu\nchoose Runtime\nsnapshot\nquit\n");
    ASSERT_EQ(again.status, 0) << again.err;
    auto page = again.out.substr(std::min(again.out.rfind("Runtime"), again.out.size()));
    auto video = page.find("VIDEO PLAYBACK");
    ASSERT_NE(video, std::string::npos) << again.out;
    EXPECT_NE(page.substr(video, page.find('\n', video) - video).find("12h 49m"), std::string::npos) << again.out;
    EXPECT_EQ(page.find("TALK TIME (2G)"), std::string::npos) << again.out;

    auto settings = requestsTo("/tamsio/V1/getSettings.php");
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].host, "api.tamsio.example");
    EXPECT_EQ(names(settings[0].fields), std::vector<std::string> { "key" });
    auto tables = requestsTo("/tamsio/V1/getDevices.php");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(names(tables[0].fields), std::vector<std::string> { "ac9d92ca40dfb6991bd427f9fb387d3e" });
    auto statistics = requestsTo("/statistics/V2/updateBatteryData.php");
    ASSERT_EQ(statistics.size(), 1u);
    EXPECT_EQ(names(statistics[0].fields),
        (std::vector<std::string> { "a7a7a680bc1bbbd0cb72d2676e48b4ef", "bc01303f1bdd7131809d00e913e00db9",
            "cd9ab0f17854dd2846189147d6443a95", "d4a803a2439759fd6d5c8d7d7e9a395f", "dcfca8806d466445a08ff0fd5da58927",
            "e7ea9f28136888e03a7d23af6bf03b4f", "f0d051e75a257717734e9a2294755e7b" }));
    for (auto& [name, value] : statistics[0].fields) {
        if (name == "dcfca8806d466445a08ff0fd5da58927") {
            EXPECT_EQ(value, "412");
        } else if (name == "a7a7a680bc1bbbd0cb72d2676e48b4ef") {
            EXPECT_EQ(value, "29.50");
        }
    }
    EXPECT_NE(service.output().find("POST /statistics/V2/updateBatteryData.php -> 200"), std::string::npos);

    EXPECT_EQ(appDefault(kRemoteRuntimeTableKey), platform::Value(served));
    EXPECT_FALSE(appDefault(kLastRemoteSettingsRequestKey).isNull());
    EXPECT_FALSE(appDefault(kLastStatisticsUploadKey).isNull());
}

TEST_F(WebServiceEndToEndTest, TheTweaksUploadReachesTheServiceThroughTheDevicesAuthority)
{
    platform::writePropertyListAtomically("/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist",
        platform::Dictionary { { "enabled", true } });
    RunningWebService service(root());
    ASSERT_TRUE(service.waitUntilListening()) << service.output();
    auto run = runDevice(root(), { "springboard" }, {}, "battery-event\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    auto uploads = requestsTo("/duvivodaraz/V1/updateBuildingTable.php");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(names(uploads[0].fields), (std::vector<std::string> { "UUID", "data", "deviceModel", "systemVersion" }));
}

TEST_F(WebServiceEndToEndTest, AScriptedAppRunShowsAServedMessageWhenItsDelayIsOver)
{
    // No full-screen advertisement (a chance at each page) may cover the banner.
    platform::writePropertyListAtomically("/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist",
        platform::Dictionary { { "adDisabled", true } });
    platform::writePropertyListAtomically(device::kWebServiceAnswersPath,
        platform::Dictionary { { "/tamsio/V1/getNotifications.php",
            platform::Dictionary { { "json",
                platform::Dictionary { { "releae",
                    platform::Array {
                        platform::Dictionary { { "id", 1 }, { "version", "2" }, { "delay", 2 }, { "title", "Welcome" },
                            { "subtitle", "to Tamsio" }, { "type", 3 }, { "duration", 10 }, { "canBeDismissed", true },
                            { "buttonTitle", "More" }, { "buttonURL", "https://tamsio.example/news" } } } } } } } } });
    RunningWebService service(root());
    ASSERT_TRUE(service.waitUntilListening()) << service.output();

    auto run = runDevice(root(), { "app" }, {}, "wait 1.5\nsnapshot\nwait 1\nsnapshot\nbanner\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // Two snapshots, each framed by a top and a bottom line: the banner is in the second only.
    const std::string frame = "+=====";
    auto secondSnapshot = run.out.find(frame, run.out.find(frame, run.out.find(frame) + 1) + 1);
    ASSERT_NE(secondSnapshot, std::string::npos) << run.out;
    auto shown = run.out.find("(success) Welcome: to Tamsio [More]");
    ASSERT_NE(shown, std::string::npos) << run.out;
    EXPECT_GT(shown, secondSnapshot) << run.out;
    EXPECT_EQ(requestsTo("/tamsio/V1/getNotifications.php").size(), 1u);
    EXPECT_TRUE(appDefault("releaeMessage1").boolValue());
    EXPECT_EQ(platform::readFile("/.device/opened-urls.log").value_or(""), "https://tamsio.example/news\n");
}

TEST_F(WebServiceEndToEndTest, AScriptedAppRunSendsAFeedbackThatTheServiceAccepts)
{
    platform::writePropertyListAtomically("/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist",
        platform::Dictionary { { "adDisabled", true } });
    RunningWebService service(root());
    ASSERT_TRUE(service.waitUntilListening()) << service.output();

    auto run = runDevice(root(), { "app" }, {},
        "menu\nchoose Feedback\nalert 1\nfield email me@example.org\nfield message Hello,\\nthe app works.\n"
        "toggle sendCopy\nsend\nwait 1\nsnapshot\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    auto feedbacks = requestsTo("/tamsio/V1/sendSupportMail.php");
    ASSERT_EQ(feedbacks.size(), 1u);
    EXPECT_EQ(feedbacks[0].host, "support.tamsio.example");
    EXPECT_EQ(feedbacks[0].fields.size(), 13u);
    EXPECT_EQ(feedbacks[0].status, 200);
    EXPECT_NE(run.out.find("(success) Send Feedback"), std::string::npos) << run.out;
    EXPECT_FALSE(appDefault("e35ab557b8a9d912d82dd0e616726db8").isNull()) << "the accepted send is stored";
}

// The service prints the path of each request decoded, as it was asked for: escape sequences in it
// show as text in the terminal the service runs in.
TEST_F(WebServiceEndToEndTest, APrintedRequestPathShowsItsEscapeSequencesAsText)
{
    RunningWebService service(root());
    ASSERT_TRUE(service.waitUntilListening()) << service.output();
    platform::HTTPTransferRequest request;
    request.url = "https://api.tamsio.example/%1B%5B2J%1B%5D0;owned%07/x.php";
    auto result = platform::performHTTPTransfer(request);
    ASSERT_TRUE(result.completed()) << result.errorText;
    std::string printed = service.output();
    EXPECT_NE(printed.find("GET /\\x1b[2J\\x1b]0;owned\\x07/x.php -> " + std::to_string(result.statusCode) + "\n"),
        std::string::npos)
        << printed;
    EXPECT_EQ(printed.find('\033'), std::string::npos) << printed;
}

TEST_F(WebServiceEndToEndTest, WithoutTheServiceTheAppRunsAndStoresNothing)
{
    auto run = runDevice(root(), { "app" }, {}, "wait 3\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(appDefault(kLastRemoteSettingsRequestKey).isNull());
    EXPECT_TRUE(appDefault(kLastStatisticsUploadKey).isNull());
    EXPECT_TRUE(appDefault(kRemoteRuntimeTableKey).isNull());
}

TEST_F(WebServiceEndToEndTest, AnswersComeFromTheEndpointChangedByTheAnswersFile)
{
    auto settings = device::answerWebServiceRequest("POST", "/tamsio/V1/getSettings.php", {});
    EXPECT_EQ(settings.status, 200);
    EXPECT_EQ(settings.contentType, "text/html");
    EXPECT_NE(settings.body.find("\"interstitialLimit\""), std::string::npos);

    // A part the file leaves out keeps the default's.
    platform::writePropertyListAtomically(device::kWebServiceAnswersPath,
        platform::Dictionary { { "/tamsio/V1/getSettings.php", platform::Dictionary { { "status", 503 } } } });
    auto changed = device::answerWebServiceRequest("POST", "/tamsio/V1/getSettings.php", {});
    EXPECT_EQ(changed.status, 503);
    EXPECT_EQ(changed.body, settings.body);

    EXPECT_EQ(device::answerWebServiceRequest("GET", "/tamsio/V1/getSettings.php", {}).status, 405);
    EXPECT_EQ(device::answerWebServiceRequest("POST", "/tamsio/V1/nothing.php", {}).status, 404);
}

TEST_F(WebServiceEndToEndTest, ASecondServiceOnABusyPortFailsInsteadOfSharingIt)
{
    auto certificate = device::webServiceCertificate();
    ASSERT_TRUE(certificate);
    device::WebService first(*certificate), second(*certificate);
    std::string error;
    ASSERT_TRUE(first.start("127.0.0.1", 0, error)) << error;
    EXPECT_FALSE(second.start("127.0.0.1", first.port(), error));
    EXPECT_NE(error.find("cannot listen on 127.0.0.1:" + std::to_string(first.port())), std::string::npos) << error;
}

TEST_F(WebServiceEndToEndTest, BadArgumentsAndAMissingCertificateAreExplained)
{
    auto badPort = runDevice(root(), { "webservice", "--port", "http" });
    EXPECT_EQ(badPort.status, 2);
    EXPECT_NE(badPort.err.find("not a port"), std::string::npos) << badPort.err;
    std::filesystem::remove_all(root() / ".device/webservice");
    auto noCertificate = runDevice(root(), { "webservice" });
    EXPECT_EQ(noCertificate.status, 1);
    EXPECT_NE(noCertificate.err.find("run init first"), std::string::npos) << noCertificate.err;
}

}

namespace {

TEST_F(WebServiceEndToEndTest, AScriptedRunOpensHelpFollowsALinkGoesBackAndOpensAbout)
{
    RunningWebService service(root());
    ASSERT_TRUE(service.waitUntilListening()) << service.output();
    auto run = runDevice(root(), { "app", "--stop-on-error" }, {},
        "menu\nchoose Help\nsnapshot\nlink 1\nsnapshot\ntoolbar 1\nsnapshot\nmenu\nchoose About\nsnapshot\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    std::string faq = "• What does the battery health mean? [1]";
    size_t first = run.out.find(faq);
    ASSERT_NE(first, std::string::npos) << run.out;
    size_t answer = run.out.find("== Battery health ==", first);
    ASSERT_NE(answer, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[1 ArrowLeft] (2 ArrowRight)", answer), std::string::npos) << "back is enabled";
    size_t back = run.out.find(faq, answer);
    ASSERT_NE(back, std::string::npos) << "back on the FAQ";
    EXPECT_NE(run.out.find("(1 ArrowLeft) [2 ArrowRight]", back), std::string::npos) << "forward is enabled";
    size_t about = run.out.find("TAMSIO RUZUZ", back);
    ASSERT_NE(about, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Version: ", about), std::string::npos);
    EXPECT_NE(run.out.find("Thanks for the translations done by:", about), std::string::npos);
    EXPECT_EQ(requestsTo("/tamsio/faq.html").size(), 2u);
    EXPECT_EQ(requestsTo("/tamsio/faq/health.html").size(), 1u);
}

}
