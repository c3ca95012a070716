/*
 * Drives the device's simulated web service end to end. Some tests start `webservice` as a
 * separate program and script the app or SpringBoard against it. Others run device::WebService
 * inside the test process and reach it over TLS, through httplib or through RawClient, a socket
 * client that sends byte by byte. Results are read back from three places: the service's log,
 * where request lines are read by device::loggedWebServiceRequests and the other lines by
 * loggedReports; the service's printed output; and the app's defaults file. The device root from
 * DeviceProcessTest already holds the device's authority and the service certificate when each
 * test begins.
 */
#include <DeviceNetwork.h>
#include <WebService.h>

#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Foundation/Format.h>
#include <Foundation/NSDataBase64.h>
#include <SimulatedDevice/HTTPTransfer.h>
#include <Support/DeviceProcess.h>

#include <Base/FormEncoding.h>
#include <Support/TestImages.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <zlib.h>

namespace {

using testing_support::runDevice;
using namespace std::chrono_literals;

// Digests the bytes with OpenSSL's one-shot EVP_Digest and writes each byte of the digest as two
// lowercase hex digits. A SHA-256 digest is 32 bytes, so the result is 64 characters, the form the
// log's long values are compared against.
std::string sha256Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned i = 0; i < length; ++i)
        hex += platform::stringWithFormat("%02x", digest[i]);
    return hex;
}

// The lines of the service's log that are not requests: reports of the answers file and of dropped
// connections.
std::vector<nlohmann::json> loggedReports()
{
    std::vector<nlohmann::json> reports;
    // A missing log reads as empty, which gives no reports.
    std::istringstream log(platform::readFile(device::kWebServiceLogPath).value_or(""));
    for (std::string line; std::getline(log, line);) {
        // Parsing with exceptions off turns a line that is not JSON into a discarded value, not an
        // object, so the line is skipped. Request lines have a "path" member, and that member is
        // what keeps them out.
        auto json = nlohmann::json::parse(line, nullptr, false);
        if (json.is_object() && !json.contains("path"))
            reports.push_back(json);
    }
    return reports;
}

std::string base64InLines(const std::string& bytes)
{
    // Base64 in lines of 64 characters, each ending in CR LF. This is the text the app's picture
    // field carries, so a test can work out the length and digest the service must log for it.
    return platform::base64EncodedString(bytes,
        NSDataBase64Encoding64CharacterLineLength | NSDataBase64EncodingEndLineWithCarriageReturn
            | NSDataBase64EncodingEndLineWithLineFeed);
}

// The app's defaults file. The three keys below are entries the app stores only after it has
// reached the service, as the test without a service shows.
constexpr const char* kAppDefaults = "/var/mobile/Library/Preferences/com.kelvanoria.Tamsio.plist";
constexpr const char* kRemoteRuntimeTableKey = "afa047524b72817129b3997bdb95983b";
constexpr const char* kLastRemoteSettingsRequestKey = "a23f941d714bdd2510307b4c11c77d6c";
constexpr const char* kLastStatisticsUploadKey = "ca96f7d2c03e22b2ac77de03edf8c176";

// `tamsio-device webservice --port 0` running beside the test until it ends.
class RunningWebService : public testing_support::RunningProgram {
public:
    explicit RunningWebService(const std::filesystem::path& root)
        : RunningProgram(testing_support::deviceCommandLine(root, { "webservice", "--port", "0" }))
    {
    }
    // The service prints "listening on" once its socket is open. A request sent before that would
    // find nothing to answer it.
    bool waitUntilListening() { return waitForOutput("listening on"); }
};

class WebServiceEndToEndTest : public testing_support::DeviceProcessTest {
protected:
    std::vector<device::WebServiceRequest> requestsTo(const std::string& path)
    {
        // Reads the whole log, the previous log included, on each call, so the result holds every
        // request logged so far, in log order.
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
        // Only the sorted names are returned, so an assertion does not depend on the order in
        // which the client sent its fields.
        std::sort(out.begin(), out.end());
        return out;
    }
    platform::Value appDefault(const std::string& key)
    {
        auto defaults = platform::readDictionary(kAppDefaults);
        // A missing defaults file and a missing key both give a null value, which the tests read
        // as "not stored".
        return defaults ? (*defaults)[key] : platform::Value();
    }
};

TEST_F(WebServiceEndToEndTest, InitMakesTheDevicesAuthorityOnceAndPinsItInTheApp)
{
    auto authority = platform::readFile(device::kDeviceAuthorityCertificatePath);
    ASSERT_TRUE(authority);
    // The app pins the authority's certificate in DER form, while the file on the device holds it
    // as text, so it is converted before the comparison.
    EXPECT_EQ(platform::readFile(kPinnedCertificatePath), device::derOfCertificate(*authority));
    struct stat key;
    ASSERT_EQ(::stat(platform::hostPath(device::kDeviceAuthorityKeyPath).c_str(), &key), 0);
    // The authority's key is readable and writable by its owner only.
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

    // A second init must keep the authority and the service certificate as they were, so the pins
    // and the trust set up earlier stay valid.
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
    // The answers file replaces getDevices.php's JSON with a runtime table for one model. The app
    // must store this table unchanged under kRemoteRuntimeTableKey.
    EXPECT_TRUE(platform::writePropertyListAtomically(device::kWebServiceAnswersPath,
        platform::Dictionary { { "/tamsio/V1/getDevices.php",
            platform::Dictionary { { "json", platform::Dictionary { { "runtime", served } } } } } }));
    RunningWebService service(root());
    ASSERT_TRUE(service.waitUntilListening()) << service.output();

    // The wait gives the app's start-up requests time to reach the service before the script
    // quits.
    auto run = runDevice(root(), { "app" }, {}, "wait 3\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;

    // The next start times the runtime page by the table the service served: 25 h of video x 1393 of
    // 2716 mAh left, and no row for the served 0 h of 2G talk. (No advertising: a full-screen one
    // comes at random and would cover the page the script opens.)
    writePlist("/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist",
        platform::Dictionary { { "adDisabled", true } });
    auto again = runDevice(root(), { "app" }, {}, "menu\nchoose Runtime\nsnapshot\nquit\n");
    ASSERT_EQ(again.status, 0) << again.err;
    // rfind finds the last "Runtime", which is the page shown at the snapshot. If there is none,
    // npos is clamped to the output's size, so page is empty and the next assertion fails instead
    // of substr throwing.
    auto page = again.out.substr(std::min(again.out.rfind("Runtime"), again.out.size()));
    auto video = page.find("VIDEO PLAYBACK");
    ASSERT_NE(video, std::string::npos) << again.out;
    // Only the VIDEO PLAYBACK line is searched. 25 h x 1393 / 2716 is about 12.82 h, which is 12 h
    // 49 m.
    EXPECT_NE(page.substr(video, page.find('\n', video) - video).find("12h 49m"), std::string::npos) << again.out;
    EXPECT_EQ(page.find("TALK TIME (2G)"), std::string::npos) << again.out;

    auto settings = requestsTo("/tamsio/V1/getSettings.php");
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].host, "api.tamsio.example");
    // The settings request carries a single field, key, and is sent to the api host.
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
    // Only two of the seven statistics fields are checked by value, against 412 and 29.50; the
    // others are checked only by name.
    for (auto& [name, value] : statistics[0].fields) {
        if (name == "dcfca8806d466445a08ff0fd5da58927") {
            EXPECT_EQ(value, "412");
        } else if (name == "a7a7a680bc1bbbd0cb72d2676e48b4ef") {
            EXPECT_EQ(value, "29.50");
        }
    }
    EXPECT_NE(service.output().find("POST /statistics/V2/updateBatteryData.php -> 200"), std::string::npos);

    // The entries for the settings request and the statistics upload are only checked to exist,
    // since their values depend on when the test runs.
    EXPECT_EQ(appDefault(kRemoteRuntimeTableKey), platform::Value(served));
    EXPECT_FALSE(appDefault(kLastRemoteSettingsRequestKey).isNull());
    EXPECT_FALSE(appDefault(kLastStatisticsUploadKey).isNull());
}

TEST_F(WebServiceEndToEndTest, TheTweaksUploadReachesTheServiceThroughTheDevicesAuthority)
{
    EXPECT_TRUE(
        platform::writePropertyListAtomically("/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist",
            platform::Dictionary { { "enabled", true } }));
    RunningWebService service(root());
    ASSERT_TRUE(service.waitUntilListening()) << service.output();
    // SpringBoard's tweak uploads on a battery event. The upload can only be logged if the tweak's
    // TLS connection accepted the service's certificate, which the device's authority signed.
    auto run = runDevice(root(), { "springboard" }, {}, "battery-event\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    auto uploads = requestsTo("/duvivodaraz/V1/updateBuildingTable.php");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(names(uploads[0].fields), (std::vector<std::string> { "UUID", "data", "deviceModel", "systemVersion" }));
}

TEST_F(WebServiceEndToEndTest, AScriptedAppRunShowsAServedMessageWhenItsDelayIsOver)
{
    // No full-screen advertisement (a chance at each page) may cover the banner.
    EXPECT_TRUE(
        platform::writePropertyListAtomically("/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist",
            platform::Dictionary { { "adDisabled", true } }));
    // The answers file exactly as docs/WEB.md shows it.
    std::ifstream documentation(TAMSIO_SOURCE_DIR "/docs/WEB.md");
    std::string text((std::istreambuf_iterator<char>(documentation)), std::istreambuf_iterator<char>());
    // Takes the first xml fence in the document. The example in the answers file must be that
    // block.
    size_t fence = text.find("```xml\n");
    ASSERT_NE(fence, std::string::npos);
    // The block's lines without the indentation of its list item, as the page shows them.
    size_t indent = fence - (text.rfind('\n', fence) + 1);
    // Adding 7 skips the seven characters of "```xml\n". The block ends at the next fence.
    std::istringstream block(text.substr(fence + 7, text.find("```", fence + 7) - fence - 7));
    std::string example;
    for (std::string line; std::getline(block, line);)
        example += line.substr(std::min({ indent, line.find_first_not_of(' '), line.size() })) + "\n";
    ASSERT_TRUE(platform::writeFileAtomically(device::kWebServiceAnswersPath, example));
    // Reading the file back checks that the documented example is a valid property list before the
    // service depends on it.
    ASSERT_TRUE(platform::readDictionary(device::kWebServiceAnswersPath)) << example;
    RunningWebService service(root());
    ASSERT_TRUE(service.waitUntilListening()) << service.output();

    // Two snapshots a second apart. The served message must be missing from the first and shown in
    // the second.
    auto run = runDevice(root(), { "app" }, {}, "wait 1.5\nsnapshot\nwait 1\nsnapshot\nbanner\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // Two snapshots, each framed by a top and a bottom line: the banner is in the second only.
    const std::string frame = "+=====";
    // Each snapshot has a top frame line and a bottom one, so the third "+=====" starts the second
    // snapshot. It is found by searching after the first match, then after the second.
    auto secondSnapshot = run.out.find(frame, run.out.find(frame, run.out.find(frame) + 1) + 1);
    ASSERT_NE(secondSnapshot, std::string::npos) << run.out;
    auto shown = run.out.find("(success) Welcome: to Tamsio [More]");
    ASSERT_NE(shown, std::string::npos) << run.out;
    EXPECT_GT(shown, secondSnapshot) << run.out;
    EXPECT_EQ(requestsTo("/tamsio/V1/getNotifications.php").size(), 1u);
    // The message, once shown, is recorded as seen. Its More link opened the page the answers file
    // names.
    EXPECT_TRUE(appDefault("releaeMessage1").boolValue());
    EXPECT_EQ(platform::readFile("/.device/opened-urls.log").value_or(""), "https://tamsio.example/news\n");
}

// A PNG a viewer opens: a screen of 750 x 1334 pixels of noisy colour (about as large as a phone's
// screenshot of a busy page compresses to), zlib-compressed, every chunk with its CRC.
std::string screenshotPNG()
{
    // Each row is a filter byte of 0 followed by 750 RGB pixels. Bands 32 pixels wide switch
    // between dark random values from 0 to 15 and bright ones from 200 to 207. The fixed seed
    // makes every run give the same image, noisy enough that compression leaves more than 1 MB.
    const uint32_t width = 750, height = 1334;
    std::string pixels;
    pixels.reserve(size_t(height) * (1 + width * 3));
    std::mt19937 random(7);
    for (uint32_t y = 0; y < height; ++y) {
        pixels += '\0';
        for (uint32_t x = 0; x < width * 3; ++x)
            pixels += char((x / 3 + y) % 64 < 32 ? random() % 16 : 200 + random() % 8);
    }
    // compressBound gives the worst-case size. compress2 writes the real size back into
    // compressedSize, and the string is then cut to that size.
    uLongf compressedSize = compressBound(uLong(pixels.size()));
    std::string compressed(compressedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(compressed.data()), &compressedSize,
        reinterpret_cast<const Bytef*>(pixels.data()), uLong(pixels.size()), 6);
    compressed.resize(compressedSize);

    std::string png = "\x89PNG\r\n\x1a\n";
    auto bigEndian = [](uint32_t value) {
        std::string bytes;
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += char((value >> shift) & 0xff);
        return bytes;
    };
    // A PNG chunk is the length of its data alone, then the type, the data, and the CRC-32 of the
    // type and data together. Both numbers are written big-endian.
    auto chunk = [&](const std::string& type, const std::string& data) {
        std::string typed = type + data;
        png += bigEndian(uint32_t(data.size())) + typed
            + bigEndian(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
    };
    // IHDR holds width and height, then bit depth 8, colour type 2 (truecolour), and zero for
    // compression, filter and interlace.
    chunk("IHDR", bigEndian(width) + bigEndian(height) + std::string("\x08\x02\x00\x00\x00", 5));
    chunk("IDAT", compressed);
    chunk("IEND", "");
    return png;
}

TEST_F(WebServiceEndToEndTest, AScriptedAppRunSendsAFeedbackWithAScreenshotThatTheServiceAccepts)
{
    EXPECT_TRUE(
        platform::writePropertyListAtomically("/var/mobile/Library/Preferences/com.kelvanoria.TamsioSettings.plist",
            platform::Dictionary { { "adDisabled", true } }));
    const std::string picture = screenshotPNG();
    ASSERT_GT(picture.size(), size_t(1) << 20) << "a screenshot of some MB";
    platform::createDirectories("/var/mobile/Media/DCIM/100APPLE");
    ASSERT_TRUE(platform::writeFileAtomically("/var/mobile/Media/DCIM/100APPLE/IMG_0001.png", picture));
    RunningWebService service(root());
    ASSERT_TRUE(service.waitUntilListening()) << service.output();

    // The script fills in the feedback form, attaches the PNG from the camera-roll folder made
    // above, sends it, and waits before it takes a snapshot of the result.
    auto run = runDevice(root(), { "app", "--stop-on-error" }, {},
        "menu\nchoose Feedback\nalert 1\nfield email me@example.org\nfield message Hello,\\nthe app works.\n"
        "toggle sendCopy\npick screenshot IMG_0001.png\nsend\nwait 1\nsnapshot\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    auto feedbacks = requestsTo("/tamsio/V1/sendSupportMail.php");
    ASSERT_EQ(feedbacks.size(), 1u) << service.output();
    EXPECT_EQ(feedbacks[0].host, "support.tamsio.example");
    // Thirteen form fields, the picture among them, arrive in the one request.
    EXPECT_EQ(feedbacks[0].fields.size(), 13u);
    EXPECT_EQ(feedbacks[0].status, 200);
    // The log holds the picture's digest, not its bytes: the picture came whole, in lines of 64.
    const std::string lines = base64InLines(picture);
    // The picture field is logged twice over: as the length and digest of its base64 text, and as
    // the type, length and digest of the decoded picture. Both digests match, so the picture
    // arrived byte for byte.
    EXPECT_EQ(feedbacks[0].longValues["ca7eabda727c7d18883173e9578c5b8b"],
        (device::WebServiceLongValue {
            lines.size(), sha256Hex(lines), "image/png", picture.size(), sha256Hex(picture) }));
    // The log stays under 16 KB, although the body carried more than a megabyte.
    EXPECT_LT(platform::readFile(device::kWebServiceLogPath)->size(), size_t(16 * 1024));
    EXPECT_NE(service.output().find("POST /tamsio/V1/sendSupportMail.php -> 200"), std::string::npos)
        << service.output();
    EXPECT_NE(run.out.find("(success) Send Feedback"), std::string::npos) << run.out;
    EXPECT_FALSE(appDefault("e35ab557b8a9d912d82dd0e616726db8").isNull()) << "the accepted send is stored";
}

// The device's own web service in the test's process, and a client that trusts its authority.
class WebServiceInProcessTest : public WebServiceEndToEndTest {
protected:
    // Made by start; post, port and lastLogged need it to exist. The fixture destroys it at the
    // end of each test.
    std::unique_ptr<device::WebService> service;

    void start(size_t maximumBodyLength = device::kWebServiceMaximumBodyLength,
        std::function<void(device::WebService&)> configure = nullptr)
    {
        service = std::make_unique<device::WebService>(*device::webServiceCertificate());
        service->setMaximumBodyLength(maximumBodyLength);
        // configure runs after the body limit is set and before start, so whatever it sets holds
        // from the first connection on.
        if (configure)
            configure(*service);
        auto started = service->start("127.0.0.1", 0);
        ASSERT_TRUE(started) << started.error();
    }
    httplib::Result post(const std::string& path, const std::string& body)
    {
        httplib::SSLClient client("127.0.0.1", service->port());
        // Certificate checks are off here because these tests are about how the service handles
        // requests, not about its chain.
        client.enable_server_certificate_verification(false);
        // A request may wait for a worker while slow clients hold them.
        client.set_read_timeout(60s);
        return client.Post(path.c_str(), body, "application/x-www-form-urlencoded");
    }
    device::WebServiceRequest lastLogged()
    {
        auto all = device::loggedWebServiceRequests();
        // An empty log gives a default request, so the checks fail on its fields instead of
        // reading past the end of the list.
        return all.empty() ? device::WebServiceRequest {} : all.back();
    }
};

TEST_F(WebServiceInProcessTest, TakesBodiesUpToItsLimitAndLogsEveryRefusalWithItsReason)
{
    start(256 * 1024);
    // Far over the 8 KB the HTTP library alone would take from a form.
    std::string field(200 * 1024, 'a');
    // "key=" and 200 KB of value: more than 8 KB, but less than the 256 KB limit given to start.
    auto taken = post("/tamsio/V1/getSettings.php", "key=" + field);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->status, 200);
    auto logged = lastLogged();
    EXPECT_EQ(logged.status, 200);
    // The field's name is kept and its value left blank, with the value described in longValues
    // instead. bodyLength is 204800 + 4 = 204804, the value plus the four bytes of "key=".
    EXPECT_EQ(logged.fields, (platform::FormFields { { "key", "" } })) << "too long to log";
    EXPECT_EQ(logged.longValues["key"].length, field.size());
    EXPECT_EQ(logged.bodyLength, field.size() + 4);
    EXPECT_EQ(logged.reason, "");

    auto tooLong = post("/tamsio/V1/sendSupportMail.php", "key=" + std::string(256 * 1024, 'b'));
    ASSERT_TRUE(tooLong);
    EXPECT_EQ(tooLong->status, 413);
    logged = lastLogged();
    EXPECT_EQ(logged.path, "/tamsio/V1/sendSupportMail.php");
    EXPECT_EQ(logged.status, 413);
    // 256 KB of value plus "key=" is 262148 bytes, four over the 262144 limit. The request gets
    // 413, and the reason gives both numbers.
    EXPECT_EQ(logged.reason, "the body of 262148 bytes is over the service's limit of 262144 bytes");

    auto nowhere = post("/tamsio/V1/nothing.php", "key=1");
    ASSERT_TRUE(nowhere);
    // An unknown path gets 404, and the reason logged with it is its own.
    EXPECT_EQ(nowhere->status, 404);
    EXPECT_EQ(lastLogged().reason, "no endpoint has this path");

    // Refused by the HTTP library before any handler of the service: still logged, with why.
    httplib::SSLClient client("127.0.0.1", service->port());
    client.enable_server_certificate_verification(false);
    // A path of 9000 characters is refused by httplib itself with 414. The service still logs it,
    // which makes four logged requests in all.
    auto longAddress = client.Get(("/" + std::string(9000, 'x')).c_str());
    ASSERT_TRUE(longAddress);
    EXPECT_EQ(longAddress->status, 414);
    logged = lastLogged();
    EXPECT_EQ(logged.status, 414);
    EXPECT_EQ(logged.reason, "the request's address is too long");
    EXPECT_EQ(device::loggedWebServiceRequests().size(), 4u);
}

TEST_F(WebServiceInProcessTest, AnAnswersFileThatCannotBeReadIsReportedOnceOnStandardErrorAndInTheLog)
{
    start();
    // The broken file is written after the service has started, and the two requests that follow
    // both read it in that state.
    ASSERT_TRUE(platform::writeFileAtomically(device::kWebServiceAnswersPath, "<plist><dict><key>broken"));
    testing::internal::CaptureStderr();
    auto first = post("/tamsio/V1/getSettings.php", "key=1");
    auto second = post("/tamsio/V1/getSettings.php", "key=1");
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->status, 200) << "every endpoint gives its default answer";
    EXPECT_NE(first->body.find("interstitialLimit"), std::string::npos);
    std::string path = platform::hostPath(device::kWebServiceAnswersPath).string();
    EXPECT_EQ(said.find("web service: the answers file " + path + " cannot be read ("), 0u) << said;
    // A search from position 1 finds a second report if there is one. The only report allowed is
    // the first, at position 0.
    EXPECT_EQ(said.find("web service:", 1), std::string::npos) << "once for one state of the file\n" << said;
    std::string log = platform::readFile(device::kWebServiceLogPath).value_or("");
    EXPECT_NE(log.find("\"answersFile\":\"" + path + "\""), std::string::npos) << log;
    // The report about the answers file is a log line without "path", so it is not counted as a
    // request.
    EXPECT_EQ(device::loggedWebServiceRequests().size(), 2u) << "the report is no request";
}

// A client that sends what it is told when it is told, as a slow or a stalling client does: over TCP
// alone (a TLS handshake that never ends) or over TLS. Its socket gives up after 30 s, so that no
// test waits for ever.
class RawClient {
public:
    explicit RawClient(int port)
    {
        // Connects once, when made. A failure is only kept in m_connected, which startTLS checks.
        // The 30 s time-outs on both directions stop a stalled client from holding up a test.
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        timeval limit { 30, 0 };
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient()
    {
        // Frees the TLS objects before it closes the socket they use. If TLS was never started,
        // only the socket is closed.
        if (m_tls)
            SSL_free(m_tls);
        if (m_context)
            SSL_CTX_free(m_context);
        ::close(m_socket);
    }
    // Copying is deleted because two copies would free the same SSL objects and close the same
    // socket.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool startTLS()
    {
        // The TLS objects are made even when the connection failed, and the destructor frees them
        // either way. No verification is set up, so any server certificate is accepted.
        m_context = SSL_CTX_new(TLS_client_method());
        m_tls = SSL_new(m_context);
        SSL_set_fd(m_tls, m_socket);
        return m_connected && SSL_connect(m_tls) == 1;
    }
    bool send(std::string_view bytes)
    {
        // Once TLS has started, bytes go through SSL_write. Before that they go straight to the
        // socket, with MSG_NOSIGNAL so that a closed peer gives an error instead of a SIGPIPE.
        if (m_tls)
            return SSL_write(m_tls, bytes.data(), int(bytes.size())) == int(bytes.size());
        return ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // Sends `bytes` one at a time, `every` apart, until the service ends the connection: true when it
    // did, false when every byte went out first.
    bool trickleUntilDropped(std::string_view bytes, std::chrono::milliseconds every)
    {
        for (char byte : bytes) {
            // A send that fails means the service has already closed the connection.
            if (!send(std::string_view(&byte, 1)))
                return true;
            pollfd ended { m_socket, POLLIN | POLLRDHUP, 0 };
            // poll waits up to `every` for the socket to become readable or for the peer to hang
            // up. Either one counts as dropped.
            if (::poll(&ended, 1, int(every.count())) > 0)
                return true;
        }
        return false;
    }
    // What the service answered, up to the end of the connection.
    std::string answer()
    {
        std::string text;
        char buffer[4096];
        // Reads until SSL_read returns 0 or less, which happens at the close or at the 30 s
        // time-out. It needs a client on which startTLS has been called.
        for (int read; (read = SSL_read(m_tls, buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(read));
        return text;
    }

private:
    int m_socket { -1 };
    bool m_connected { false };
    SSL_CTX* m_context { nullptr };
    SSL* m_tls { nullptr };
};

// A byte every 200 ms, where the service allows a second: each slow client would otherwise keep its
// worker for the whole 15 s of its bytes (and, sending more often than the 5 s read time-out, for ever).
TEST_F(WebServiceInProcessTest, SlowClientsAreDroppedAndLoggedWhileOthersAreAnswered)
{
    start(device::kWebServiceMaximumBodyLength, [](device::WebService& service) {
        device::WebServiceClientLimits limits;
        limits.headerTime = 1s;
        limits.bodyTime = 1s;
        // Header and body deadlines of 1 s each, and only two workers for everyone. Four slow
        // clients would hold both workers unless the service drops them.
        service.setClientLimits(limits);
        service.setWorkerCount(2);
    });
    const std::string head = "POST /tamsio/V1/getSettings.php HTTP/1.1\r\nHost: api.tamsio.example\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\n";
    const std::string bodyHead = head + "Content-Length: 1000\r\n\r\n";
    constexpr auto kEvery = 200ms;
    // 75 bytes, 200 ms apart, would take 15 s if no one stopped them.
    constexpr size_t kBytes = 75;

    // Four slow clients for two workers, connected in this order: a TLS handshake, request headers and
    // two bodies, each sent a byte at a time.
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 4; ++i)
        clients.push_back(std::make_unique<RawClient>(service->port()));
    std::vector<std::future<bool>> dropped;
    dropped.push_back(std::async(std::launch::async, [&, client = clients[0].get()] {
        // Client 0 starts a TLS handshake with a record header and then sends only zeros, so the
        // handshake never ends.
        return client->trickleUntilDropped(std::string("\x16\x03\x01\x02\x00", 5) + std::string(kBytes, '\0'), kEvery);
    }));
    dropped.push_back(std::async(std::launch::async, [&, client = clients[1].get()] {
        // Client 1 completes TLS but sends only the first 75 bytes of its headers, so they never
        // end.
        return client->startTLS() && client->trickleUntilDropped(head.substr(0, kBytes), kEvery);
    }));
    for (int i = 2; i < 4; ++i) {
        dropped.push_back(std::async(std::launch::async, [&, client = clients[size_t(i)].get()] {
            // Clients 2 and 3 send complete headers that promise 1000 bytes of body, then send
            // only 75 of them.
            return client->startTLS() && client->send(bodyHead)
                && client->trickleUntilDropped(std::string(kBytes, 'a'), kEvery);
        }));
    }

    // Another client is answered, its TLS handshake included, once the slow ones are dropped.
    auto answered = post("/tamsio/V1/getSettings.php", "key=1");
    // This request, sent from the test's own thread, can only be answered once a worker is free.
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, 200);
    for (auto& each : dropped)
        EXPECT_TRUE(each.get()) << "the service dropped the client before it sent all its bytes";
    // Stopping the service makes sure every drop report is written before the log is read.
    service->stop(); // every report written

    std::vector<std::string> problems;
    for (auto& report : loggedReports()) {
        if (report.contains("client"))
            problems.push_back(report["problem"]);
    }
    // Four reports name a client: two for headers that were never complete (clients 0 and 1), and
    // two for the slow bodies.
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(std::count(problems.begin(), problems.end(),
                  "dropped: it sent no complete request headers within 1 s (the TLS handshake included)"),
        2);
    std::vector<device::WebServiceRequest> slowBodies;
    for (auto& request : device::loggedWebServiceRequests()) {
        // The slow bodies are also logged as requests with status 408, because their headers named
        // a path.
        if (request.status == 408)
            slowBodies.push_back(request);
    }
    ASSERT_EQ(slowBodies.size(), 2u);
    EXPECT_EQ(slowBodies[0].path, "/tamsio/V1/getSettings.php");
    EXPECT_TRUE(slowBodies[0].reason.starts_with("dropped: its body came too slowly (")) << slowBodies[0].reason;
    EXPECT_NE(std::find(problems.begin(), problems.end(), slowBodies[0].reason), problems.end())
        << "the connection's drop is logged as well";
}

// A status that no client could read goes out as none: the service refuses it when it reads the file,
// says so, and answers 500 there; the file's other answers stand.
TEST_F(WebServiceInProcessTest, AnAnswersFileStatusThatIsNoHTTPStatusIsRefusedAtLoadAndAnswers500)
{
    // Three numbers outside 200 to 599 and one string. Each one is refused when the file is
    // loaded, and its endpoint then answers 500, naming the bad status.
    const std::vector<std::pair<std::string, platform::Value>> refused {
        { "/tamsio/V1/getSettings.php", 99999 },
        { "/tamsio/V1/getDevices.php", 0 },
        { "/statistics/V2/updateBatteryData.php", 101 },
        { "/duvivodaraz/V1/updateBuildingTable.php", "500" },
    };
    platform::Dictionary answers { { "/tamsio/V1/getNotifications.php", platform::Dictionary { { "status", 503 } } } };
    for (auto& [path, status] : refused)
        answers[path] = platform::Dictionary { { "status", status } };
    ASSERT_TRUE(platform::writePropertyListAtomically(device::kWebServiceAnswersPath, answers));

    // stderr is captured only around start, because the file is checked when the service loads it.
    testing::internal::CaptureStderr();
    start();
    std::string said = testing::internal::GetCapturedStderr();
    for (auto& [path, status] : refused) {
        // A string status is shown in quotes, as "500", and a number as its digits. This matches
        // how the service reports them.
        std::string shown = status.isString() ? "\"500\"" : status.stringValue();
        EXPECT_NE(said.find("\"" + path + "\" the status " + shown), std::string::npos) << said;
        auto answered = post(path, "key=1");
        ASSERT_TRUE(answered) << path;
        EXPECT_EQ(answered->status, 500) << path;
        EXPECT_NE(answered->body.find("the status " + shown), std::string::npos) << answered->body;
    }
    EXPECT_NE(
        said.find(": no HTTP status (a number from 200 to 599), so those endpoints answer 500\n"), std::string::npos)
        << said;
    auto served = post("/tamsio/V1/getNotifications.php", "key=1");
    ASSERT_TRUE(served);
    // A valid status for another path in the same file is still served.
    EXPECT_EQ(served->status, 503) << "a status the file may give";

    auto reports = loggedReports();
    // One report for the whole file, although four of its entries are bad.
    ASSERT_EQ(reports.size(), 1u) << "once for the file as it is";
    EXPECT_NE(
        reports[0].value("problem", "").find("\"/tamsio/V1/getSettings.php\" the status 99999"), std::string::npos);
}

// A long value (a picture, control bytes) is logged as its length and digest, never as its bytes: a
// picture in base64 as the picture's type, length and digest too.
TEST_F(WebServiceInProcessTest, ALongValueIsLoggedAsItsLengthAndDigestAndAPictureAsThePicturesToo)
{
    start();
    const std::string picture = testing_support::pngOfSize(40, 40, 300 * 1024);
    const std::string lines = base64InLines(picture);
    const std::string control(200 * 1024, '\x01');
    // Three long parts in one body: a base64 picture, 200 KB of control bytes and a field name of
    // 2000 bytes. The log must still stay under 4 KB.
    const std::string body = platform::formURLEncodedBody(
        { { "key", "1" }, { "picture", lines }, { "control", control }, { std::string(2000, 'n'), "long name" } });
    auto taken = post("/tamsio/V1/getSettings.php", body);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->status, 200);

    EXPECT_LT(platform::readFile(device::kWebServiceLogPath)->size(), size_t(4096));
    auto logged = lastLogged();
    EXPECT_EQ(logged.bodyLength, body.size());
    auto fields = logged.fields;
    std::sort(fields.begin(), fields.end());
    // A long name is cut to its first 64 bytes and followed by its length, and long values are
    // left blank. Sorting makes the comparison independent of field order.
    EXPECT_EQ(fields,
        (platform::FormFields { { "control", "" }, { "key", "1" },
            { std::string(64, 'n') + "... (2000 bytes)", "long name" }, { "picture", "" } }));
    EXPECT_EQ(logged.longValues["picture"],
        (device::WebServiceLongValue {
            lines.size(), sha256Hex(lines), "image/png", picture.size(), sha256Hex(picture) }));
    // Control bytes are not a picture, so the type is empty, the decoded length is 0 and there is
    // no second digest.
    EXPECT_EQ(
        logged.longValues["control"], (device::WebServiceLongValue { control.size(), sha256Hex(control), "", 0, "" }));
}

// While one body is being received, another that would take the bodies in flight over their limit
// is refused with 503 (read to its end, so that its client hears why); once the first is answered, the
// same request is taken.
TEST_F(WebServiceInProcessTest, BodiesInFlightOverTheirLimitAreRefusedWith503)
{
    // Each body may be up to 256 KB, and all bodies in flight together up to 300 KB. One body of
    // 204804 bytes fits; a second would bring the total to about 400 KB, over 307200 bytes.
    start(256 * 1024, [](device::WebService& service) { service.setBodiesInFlightLimit(300 * 1024); });
    const std::string body = "key=" + std::string(200 * 1024, 'a');
    RawClient first(service->port());
    ASSERT_TRUE(first.startTLS());
    // The first client promises its full length but sends only 1000 bytes, so the room for its
    // body stays reserved.
    ASSERT_TRUE(first.send("POST /tamsio/V1/getSettings.php HTTP/1.1\r\nHost: api.tamsio.example\r\n"
                           "Content-Type: application/x-www-form-urlencoded\r\nConnection: close\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 1000)));

    // The first body's room is taken once the service has its headers; a second request finds none left.
    int status = 0;
    // Tried up to 200 times, because the service may not yet have read the first client's headers.
    // Until it has, the second request is taken and answered with 200.
    for (int attempt = 0; attempt < 200 && status != 503; ++attempt) {
        auto second = post("/tamsio/V1/getDevices.php", body);
        status = second ? second->status : 0;
    }
    EXPECT_EQ(status, 503);
    auto refused = lastLogged();
    EXPECT_EQ(refused.path, "/tamsio/V1/getDevices.php");
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.reason, "the bodies being received at once would go over the service's limit of 307200 bytes");
    EXPECT_EQ(refused.bodyLength, body.size());

    // Sending the rest of the body lets the first request be answered. Connection: close ends the
    // stream, so answer() returns.
    ASSERT_TRUE(first.send(body.substr(1000)));
    EXPECT_EQ(first.answer().rfind("HTTP/1.1 200 ", 0), 0u);
    auto again = post("/tamsio/V1/getDevices.php", body);
    ASSERT_TRUE(again);
    // Once the first body has been answered, its reserved room is free again for the same second
    // request.
    EXPECT_EQ(again->status, 200) << "the room is given back";
}

// The library reads a GET's body itself, outside the bodies in flight: more than a small form's is
// refused before it is read, and the connection ends with the answer.
TEST_F(WebServiceInProcessTest, AGetWithALargeBodyIsRefusedUnread)
{
    start();
    RawClient client(service->port());
    ASSERT_TRUE(client.startTLS());
    ASSERT_TRUE(
        client.send("GET /tamsio/faq.html HTTP/1.1\r\nHost: www.tamsio.example\r\nContent-Length: 50000000\r\n\r\n"
            + std::string(1000, 'a')));
    EXPECT_EQ(client.answer().rfind("HTTP/1.1 413 ", 0), 0u);
    auto logged = lastLogged();
    EXPECT_EQ(logged.path, "/tamsio/faq.html");
    EXPECT_EQ(logged.reason, "the body of 50000000 bytes is over the service's limit of 8192 bytes");
}

TEST_F(WebServiceInProcessTest, TheLogStartsAnewBeyondItsSizeKeepingThePreviousOne)
{
    start();
    ASSERT_EQ(post("/tamsio/V1/getSettings.php", "key=first")->status, 200);
    std::string first = *platform::readFile(device::kWebServiceLogPath);
    // A log just short of its size, as months of requests make it.
    std::string full = first + std::string(device::kWebServiceLogLength - first.size() - 100, ' ') + "\n";
    ASSERT_TRUE(platform::writeFileAtomically(device::kWebServiceLogPath, full));

    ASSERT_EQ(post("/tamsio/V1/getSettings.php", "key=second")->status, 200);
    // The full log moves unchanged to the previous-log path, and the current log starts again with
    // the one new line.
    EXPECT_EQ(platform::readFile(device::kWebServicePreviousLogPath), full);
    auto now = platform::readFile(device::kWebServiceLogPath);
    ASSERT_TRUE(now);
    EXPECT_EQ(std::count(now->begin(), now->end(), '\n'), 1) << *now;
    auto requests = device::loggedWebServiceRequests();
    // The padding line holds no request, so only the two real requests are read back.
    ASSERT_EQ(requests.size(), 2u) << "both logs are read, the previous one first";
    EXPECT_EQ(requests[0].fields, (platform::FormFields { { "key", "first" } }));
    EXPECT_EQ(requests[1].fields, (platform::FormFields { { "key", "second" } }));
}

// The peak of the service's memory over one large body, against its peak before: about the body once
// (it held five to six times its size when each step kept a copy).
TEST_F(WebServiceEndToEndTest, ALargeBodyIsHeldAboutOnce)
{
    RunningWebService service(root());
    ASSERT_TRUE(service.waitUntilListening()) << service.output();
    // VmHWM in /proc is the process's peak resident memory in kB. If the line is missing, the
    // result is 0.
    auto peak = [&] {
        std::ifstream status("/proc/" + std::to_string(service.pid()) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("VmHWM:"))
                return std::stoull(line.substr(6)) * 1024;
        }
        return 0ull;
    };
    platform::HTTPTransferRequest warmUp;
    warmUp.url = "https://api.tamsio.example/tamsio/V1/getSettings.php";
    warmUp.method = "POST";
    warmUp.body = "key=1";
    warmUp.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    // The warm-up request, TLS handshake included, brings the service's usual memory into the peak
    // before the baseline is taken.
    ASSERT_TRUE(platform::performHTTPTransfer(warmUp).completed());
    const unsigned long long before = peak();

    const size_t length = size_t(64) << 20;
    platform::HTTPTransferRequest large = warmUp;
    large.body = "key=" + std::string(length, 'a');
    auto result = platform::performHTTPTransfer(large);
    ASSERT_TRUE(result.completed()) << result.errorText;
    EXPECT_EQ(result.statusCode, 200);
    // With a 64 MB body, the peak may rise by less than 128 MB, that is, by less than twice the
    // body.
    EXPECT_LT(peak() - before, 2 * length) << "peak before: " << before;
}

// The service prints the path of each request decoded, as it was asked for: escape sequences in it
// show as text in the terminal the service runs in.
TEST_F(WebServiceEndToEndTest, APrintedRequestPathShowsItsEscapeSequencesAsText)
{
    RunningWebService service(root());
    ASSERT_TRUE(service.waitUntilListening()) << service.output();
    platform::HTTPTransferRequest request;
    // The percent escapes decode to ESC, '[', ']' and BEL. The service must print these as the
    // text \x1b and \x07.
    request.url = "https://api.tamsio.example/%1B%5B2J%1B%5D0;owned%07/x.php";
    auto result = platform::performHTTPTransfer(request);
    ASSERT_TRUE(result.completed()) << result.errorText;
    std::string printed = service.output();
    EXPECT_NE(printed.find("GET /\\x1b[2J\\x1b]0;owned\\x07/x.php -> " + std::to_string(result.statusCode) + "\n"),
        std::string::npos)
        << printed;
    // No raw ESC byte may reach the service's output.
    EXPECT_EQ(printed.find('\033'), std::string::npos) << printed;
}

TEST_F(WebServiceEndToEndTest, WithoutTheServiceTheAppRunsAndStoresNothing)
{
    // With no service running, the app's requests fail and none of the three entries is written.
    auto run = runDevice(root(), { "app" }, {}, "wait 3\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(appDefault(kLastRemoteSettingsRequestKey).isNull());
    EXPECT_TRUE(appDefault(kLastStatisticsUploadKey).isNull());
    EXPECT_TRUE(appDefault(kRemoteRuntimeTableKey).isNull());
}

TEST_F(WebServiceEndToEndTest, AnswersComeFromTheEndpointChangedByTheAnswersFile)
{
    // The answer is built without any network. The default one for getSettings is sent as
    // text/html.
    auto settings = device::answerWebServiceRequest("POST", "/tamsio/V1/getSettings.php", {});
    EXPECT_EQ(settings.status, 200);
    EXPECT_EQ(settings.contentType, "text/html");
    EXPECT_NE(settings.body.find("\"interstitialLimit\""), std::string::npos);

    // A part the file leaves out keeps the default's.
    EXPECT_TRUE(platform::writePropertyListAtomically(device::kWebServiceAnswersPath,
        platform::Dictionary { { "/tamsio/V1/getSettings.php", platform::Dictionary { { "status", 503 } } } }));
    // An entry that gives only a status changes the status and keeps the default body.
    auto changed = device::answerWebServiceRequest("POST", "/tamsio/V1/getSettings.php", {});
    EXPECT_EQ(changed.status, 503);
    EXPECT_EQ(changed.body, settings.body);

    // A wrong method gets 405, and an unknown path gets 404.
    EXPECT_EQ(device::answerWebServiceRequest("GET", "/tamsio/V1/getSettings.php", {}).status, 405);
    EXPECT_EQ(device::answerWebServiceRequest("POST", "/tamsio/V1/nothing.php", {}).status, 404);
}

TEST_F(WebServiceEndToEndTest, ASecondServiceOnABusyPortFailsInsteadOfSharingIt)
{
    auto certificate = device::webServiceCertificate();
    ASSERT_TRUE(certificate);
    device::WebService first(*certificate), second(*certificate);
    auto started = first.start("127.0.0.1", 0);
    ASSERT_TRUE(started) << started.error();
    // The second service, asked for the first one's port, must fail to listen rather than share
    // the port.
    auto refused = second.start("127.0.0.1", first.port());
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error().find("cannot listen on 127.0.0.1:" + std::to_string(first.port())), std::string::npos)
        << refused.error();
}

// A second `webservice` finds the port of the first (the device's host names lead to it) taken, and is
// told the way out: stop the other or take another port.
TEST_F(WebServiceEndToEndTest, ABusyPortIsExplainedWithTheWayOut)
{
    RunningWebService first(root());
    ASSERT_TRUE(first.waitUntilListening()) << first.output();
    auto second = runDevice(root(), { "webservice" });
    // A busy port ends the program with status 1; the bad argument below ends it with status 2.
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("cannot listen on 127.0.0.1:"), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("--port"), std::string::npos) << second.err;
}

TEST_F(WebServiceEndToEndTest, BadArgumentsAndAMissingCertificateAreExplained)
{
    auto badPort = runDevice(root(), { "webservice", "--port", "http" });
    EXPECT_EQ(badPort.status, 2);
    EXPECT_NE(badPort.err.find("not a port"), std::string::npos) << badPort.err;
    // Removing the webservice directory removes the certificate that init makes.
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
    // Help loads the FAQ, link 1 opens the health page, and toolbar item 1 goes back. That fetches
    // faq.html twice and the health page once.
    auto run = runDevice(root(), { "app", "--stop-on-error" }, {},
        "menu\nchoose Help\nsnapshot\nlink 1\nsnapshot\ntoolbar 1\nsnapshot\nmenu\nchoose About\nsnapshot\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    std::string faq = "• What does the battery health mean? [1]";
    size_t first = run.out.find(faq);
    ASSERT_NE(first, std::string::npos) << run.out;
    size_t answer = run.out.find("The health is the battery's full-charge", first);
    ASSERT_NE(answer, std::string::npos) << run.out;
    // In the toolbar, a number in square brackets marks an item that can be used, and one in round
    // brackets an item that cannot.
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
