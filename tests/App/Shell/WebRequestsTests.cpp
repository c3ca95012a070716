/*
 * Tests of the app's web requests against a web service run on the device. Each test starts the
 * service on a free local port with a server certificate, writes the authority's certificate into
 * the bundle as ca.cer, maps the API host to the service and loads the settings. A test writes
 * per-path answers into a property list that the service serves, calls a delegate method or
 * launches the app, waits with settle for the background work to finish, then checks the service's
 * request log and the stored defaults. Groups cover remote settings and device tables, battery
 * statistics, remote messages, and a shared table of faults.
 */
#include "ShellFixture.h"

#include "Engine/Messages.h"
#include "Engine/StringUtilities.h"
#include "Engine/WebServiceConfiguration.h"
#include "Platform/HTTPClient/SilentListener.h"
#include "Support/TestCertificates.h"

#include <WebService.h>

#include <BannerNotification/BannerNotificationView.h>
#include <Base/BackgroundWork.h>
#include <Base/Clock.h>
#include <Base/FileSystem.h>
#include <Base/RunLoop.h>
#include <Foundation/Dispatch.h>
#include <Foundation/Format.h>
#include <SimulatedDevice/HTTPTransfer.h>
#include <SimulatedDevice/SystemLog.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

namespace {

using platform::Value;
using testing_support::ShellFixture;

// Paths the app asks for, as the service logs them; the API host is the name that mapHost points
// at the local service.
constexpr const char* kSettingsPath = "/tamsio/V1/getSettings.php";
constexpr const char* kDevicesPath = "/tamsio/V1/getDevices.php";
constexpr const char* kStatisticsPath = "/statistics/V2/updateBatteryData.php";
constexpr const char* kMessagesPath = "/tamsio/V1/getNotifications.php";
constexpr const char* kAPIHost = "api.tamsio.example";

// The tests' certificate set: a test only picks the one it serves or pins.
const testing_support::TestCertificates& certificates() { return testing_support::testCertificates(); }

// The app's web requests against the device's web service, with the bundle's "ca.cer" as the test's
// authority and the API host pointed at the service.
class WebRequestsTest : public ShellFixture {
protected:
    // The app delegate class is registered before the service and certificate are set up, and the
    // settings are loaded only once the certificate is pinned and the host is mapped.
    void SetUp() override
    {
        ShellFixture::SetUp();
        AppDelegate::registerClass();
        pin(certificates().authority);
        serve(certificates().server);
        m_delegate->loadSettings();
    }
    void TearDown() override
    {
        // The service is stopped before the shell fixture's own teardown.
        m_service.reset();
        ShellFixture::TearDown();
    }

    void pin(const device::CertificateAndKey& authority)
    {
        // Overwrites the bundle's ca.cer with the DER form of the given authority, so a later pin
        // replaces the authority set in SetUp.
        writeFile(std::string(testing_support::kAppBundlePath) + "/ca.cer",
            device::derOfCertificate(authority.certificatePEM));
    }
    void serve(const device::CertificateAndKey& certificate)
    {
        // Port 0 lets the system pick a free port; a new service replaces any earlier one, and the
        // host is mapped again to its port.
        m_service = std::make_unique<device::WebService>(certificate);
        auto started = m_service->start("127.0.0.1", 0);
        ASSERT_TRUE(started) << started.error();
        mapHost(m_service->port());
    }
    void mapHost(int port)
    {
        writePlist(std::string(platform::DeviceHosts::path),
            platform::Dictionary { { kAPIHost, "127.0.0.1:" + std::to_string(port) } });
    }
    void answer(const char* path, platform::Dictionary configured)
    {
        // The answers file is read, changed and written back, so answers already set for other
        // paths stay; a missing file starts as an empty dictionary.
        auto answers
            = platform::readDictionary(device::kWebServiceAnswersPath).value_or(Value(platform::Dictionary {}));
        answers.set(path, Value(std::move(configured)));
        writePlist(std::string(device::kWebServiceAnswersPath), answers);
    }
    // Fails the test unless all background work is idle within the limit of 20, so the checks
    // after it see finished requests.
    void settle() { ASSERT_TRUE(platform::BackgroundWork::waitUntilIdle(20)); }

    std::vector<device::WebServiceRequest> requestsTo(const char* path)
    {
        // Filters the service's log by exact path, in the order the requests were logged.
        auto all = device::loggedWebServiceRequests();
        std::vector<device::WebServiceRequest> matching;
        std::copy_if(all.begin(), all.end(), std::back_inserter(matching), [&](auto& r) { return r.path == path; });
        return matching;
    }
    // Reads through the defaults object the running app uses, which may hold values that are not
    // yet written to the file.
    Value stored(const WebServiceSetting& key) { return defaults()->objectForKey(webServiceSetting(key)); }
    // What the defaults file holds, as the next launch would read it.
    Value storedOnDisk(const std::string& key)
    {
        // A missing preferences file gives a null Value instead of failing the test.
        auto file = platform::readDictionary("/var/mobile/Library/Preferences/com.kelvanoria.Tamsio.plist");
        return file ? (*file)[key] : Value();
    }
    double now() { return platform::nowSinceReferenceDate(); }

    std::unique_ptr<device::WebService> m_service;
};

// MARK: - Remote settings and device tables

// Holds every thread of the global queue until released, so that work queued there cannot run.
class GlobalQueueHold {
public:
    // Queues eight blocks on the default global queue; each waits until release sets the flag, or
    // at most 30 seconds, so the wait cannot block a failing test forever.
    GlobalQueueHold()
    {
        // More blocks than the queue has threads.
        for (int i = 0; i < 8; ++i) {
            dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [this] {
                std::unique_lock lock(m_lock);
                m_released.wait_for(lock, std::chrono::seconds(30), [this] { return m_free; });
            });
        }
    }
    // Releasing in the destructor frees the queue when the hold leaves its scope, even when an
    // assertion returns early.
    ~GlobalQueueHold() { release(); }
    void release()
    {
        std::lock_guard guard(m_lock);
        m_free = true;
        m_released.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_released;
    bool m_free { false };
};

TEST_F(WebRequestsTest, LaunchFetchesTheSettingsOnItsOwnThreadAndAnAnswerIsStoredThenTheTablesFollow)
{
    answer(kSettingsPath, { { "json", platform::Dictionary { { "interstitialLimit", 30 } } } });
    NSUserDefaults::resetStandardUserDefaults();

    // Which threads read the pinned certificate, as each request's client does when it is made.
    std::mutex lock;
    std::vector<bool> readOnMainThread;
    // Each read of the pinned certificate records whether it ran on the main thread, under the
    // lock because the reads can come from other threads.
    platform::setFileStepObserverForTesting([&](platform::FileStep step, std::string_view path) {
        if (step == platform::FileStep::WillOpenForReading && path.ends_with("/ca.cer")) {
            std::lock_guard guard(lock);
            readOnMainThread.push_back(platform::isMainThread());
        }
    });
    std::promise<void> settingsArrived;
    // The promise is fulfilled when the settings request reaches the service, which lets the test
    // wait for it while the hold is still in place.
    m_service->setRequestObserver([&](const device::WebServiceRequest& request) {
        if (request.path == kSettingsPath)
            settingsArrived.set_value();
    });
    {
        // With the global queue held and the main loop not running, only a thread of its own can send it.
        GlobalQueueHold hold;
        platform::launchApplication("AppDelegate");
        ASSERT_EQ(settingsArrived.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
        std::lock_guard guard(lock);
        // Exactly one read of the certificate, made off the main thread, shows that only the
        // settings request's client was made before the wait ended.
        EXPECT_EQ(readOnMainThread, std::vector<bool> { false }) << "made off the main thread, before anything else";
    }
    settle();
    platform::setFileStepObserverForTesting(nullptr);
    m_service->setRequestObserver(nullptr);

    auto settings = requestsTo(kSettingsPath);
    ASSERT_EQ(settings.size(), 1u);
    // The settings request carries a single key field.
    EXPECT_EQ(settings[0].fields, (platform::FormFields { { "key", "Wq7ZkT2mRb9XcLp4Nf6HvJ3sYd8GtKe5" } }));
    EXPECT_EQ(AdManager::sharedInstance()->interstitialPercent(), 30);
    EXPECT_EQ(storedOnDisk("interstitialLimit").integerValue(), 30);
    // RemoteSettingKey is stored as 0 when the answer has no such value.
    EXPECT_EQ(storedOnDisk(webServiceSetting(RemoteSettingKey)), Value(0));
    EXPECT_DOUBLE_EQ(storedOnDisk(webServiceSetting(LastRemoteSettingsRequestKey)).doubleValue(), now());

    // The device tables are requested only after a settings answer is stored, as the failure tests
    // below show by finding no such request.
    auto tables = requestsTo(kDevicesPath);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].fields,
        (platform::FormFields { { "ac9d92ca40dfb6991bd427f9fb387d3e", "Wq7ZkT2mRb9XcLp4Nf6HvJ3sYd8GtKe5" } }));
    // The service's default tables hold the device's model.
    EXPECT_TRUE(storedOnDisk(webServiceSetting(RemoteRuntimeTableKey))["iPhone10,3"].isDictionary());
    EXPECT_EQ(storedOnDisk(webServiceSetting(RemoteCapacityTableKey))["iPhone10,3"].integerValue(), 2716);
}

// The interstitial percent is set to 40 first, so the 0 afterwards shows that the missing limit
// switched the full-screen adverts off instead of leaving the value alone.
TEST_F(WebRequestsTest, ValuesMayComeAsTextAndAMissingLimitStopsTheFullScreenAdvertisements)
{
    AdManager::sharedInstance()->setInterstitialPercent(40);
    answer(kSettingsPath, { { "json", platform::Dictionary { { "be71261b0b6315ce0d838beabf9f601f", "7" } } } });
    m_delegate->fetchRemoteSettings();
    settle();
    EXPECT_EQ(AdManager::sharedInstance()->interstitialPercent(), 0);
    // The answer sent 7 as text, and it is stored as the number 7.
    EXPECT_EQ(stored(RemoteSettingKey), Value(7));
    EXPECT_EQ(defaults()->objectForKey("interstitialLimit"), Value(0));
}

struct ThrottleCase {
    const char* name;
    // A negative age puts the stored stamp ahead of now.
    double ageOfLastAnswer; // -1: no answer stored; below: one stored that lies ahead of now
    bool sent;
};

class RemoteSettingsThrottle : public WebRequestsTest, public ::testing::WithParamInterface<ThrottleCase> { };

// A request is sent when no stamp is stored, when the stamp lies ahead of now, or when it is more
// than 14400 seconds old: 14400 sends nothing, 14401 sends one.
TEST_P(RemoteSettingsThrottle, AtMostEveryFourHours)
{
    if (GetParam().ageOfLastAnswer != -1)
        defaults()->setDouble(now() - GetParam().ageOfLastAnswer, webServiceSetting(LastRemoteSettingsRequestKey));
    m_delegate->fetchRemoteSettings();
    settle();
    EXPECT_EQ(requestsTo(kSettingsPath).size(), GetParam().sent ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Ages, RemoteSettingsThrottle,
    ::testing::Values(ThrottleCase { "FirstLaunch", -1, true }, ThrottleCase { "ExactlyFourHours", 14400, false },
        ThrottleCase { "OneSecondMore", 14401, true }, ThrottleCase { "JustNow", 0, false },
        // A stamp from a damaged preferences file or a clock set back holds nothing back.
        ThrottleCase { "StampAnHourAhead", -3600, true }, ThrottleCase { "StampFarAhead", -1e300, true }),
    [](const auto& info) { return std::string(info.param.name); });

// Each fault changes one thing in arrange: the answer at a path, the pinned authority, the served
// certificate, or a host that never answers.
enum class Fault { Answer, OtherAuthority, OtherHost, Expired, TimeOut };

struct FailureCase {
    const char* name;
    Fault fault;
    platform::Dictionary answer;
};

// A request meeting one fault of the table: a refused answer at its path, a certificate, the time-out.
class RequestFailure : public WebRequestsTest, public ::testing::WithParamInterface<FailureCase> {
protected:
    // A listener that accepts a connection but never answers, used for the time-out.
    testing_support::SilentListener silent;

    // Answer faults set the case's answer only at the path under test; certificate faults pin
    // another authority or start the service again with another certificate, which maps the host
    // again.
    void arrange(const char* path)
    {
        const auto& test = GetParam();
        switch (test.fault) {
        case Fault::Answer:
            answer(path, test.answer);
            break;
        case Fault::OtherAuthority:
            pin(certificates().otherAuthority);
            break;
        case Fault::OtherHost:
            serve(certificates().otherHost);
            break;
        case Fault::Expired:
            serve(certificates().expired);
            break;
        case Fault::TimeOut:
            mapHost(silent.port());
            break;
        }
    }
    // For the time-out, waits until the app has connected, then moves the clock on 30 seconds so
    // that the request gives up before settle waits for the background work.
    void settleAfterTheFault()
    {
        if (GetParam().fault == Fault::TimeOut) {
            ASSERT_TRUE(silent.accept());
            clock().advance(30);
        }
        settle();
    }
};

class RemoteSettingsFailure : public RequestFailure { };

// The percent starts at 40, so finding 40 afterwards shows that a failed answer leaves it alone
// instead of treating the failure as a missing limit.
TEST_P(RemoteSettingsFailure, StoresNothingAndAsksForNoTables)
{
    AdManager::sharedInstance()->setInterstitialPercent(40);
    arrange(kSettingsPath);
    m_delegate->fetchRemoteSettings();
    settleAfterTheFault();

    EXPECT_TRUE(stored(LastRemoteSettingsRequestKey).isNull());
    EXPECT_TRUE(stored(RemoteSettingKey).isNull());
    EXPECT_TRUE(defaults()->objectForKey("interstitialLimit").isNull());
    EXPECT_EQ(AdManager::sharedInstance()->interstitialPercent(), 40);
    EXPECT_TRUE(requestsTo(kDevicesPath).empty());
}

class DeviceTablesFailure : public RequestFailure { };

// Tables stored before the failed request must come through it unchanged.
TEST_P(DeviceTablesFailure, KeepsTheStoredTables)
{
    Value capacity(platform::Dictionary { { "iPhone10,3", 1000 } });
    Value runtime(platform::Dictionary { { "iPhone10,3", platform::Dictionary { { "video", "20" } } } });
    defaults()->setObject(capacity, webServiceSetting(RemoteCapacityTableKey));
    defaults()->setObject(runtime, webServiceSetting(RemoteRuntimeTableKey));
    arrange(kDevicesPath);
    m_delegate->fetchDeviceTables();
    settleAfterTheFault();

    EXPECT_EQ(stored(RemoteCapacityTableKey), capacity);
    EXPECT_EQ(stored(RemoteRuntimeTableKey), runtime);
}

// Refused answers include JSON labelled application/json, a top-level array, a 500 status that
// still carries a body, and JSON cut off before its closing brace; the other cases fail on the
// certificate or the time-out.
const std::vector<FailureCase>& failures()
{
    static const std::vector<FailureCase> s_failures {
        FailureCase { "JsonLabelledAsJson", Fault::Answer,
            { { "contentType", "application/json" },
                { "json", platform::Dictionary { { "interstitialLimit", 30 } } } } },
        FailureCase { "JsonArray", Fault::Answer, { { "json", platform::Array { Value(30) } } } },
        FailureCase { "ServerError", Fault::Answer,
            { { "status", 500 }, { "json", platform::Dictionary { { "interstitialLimit", 30 } } } } },
        FailureCase { "MalformedJson", Fault::Answer, { { "body", "{\"interstitialLimit\": 30" } } },
        FailureCase { "OtherAuthority", Fault::OtherAuthority, {} },
        FailureCase { "CertificateOfAnotherHost", Fault::OtherHost, {} },
        FailureCase { "ExpiredCertificate", Fault::Expired, {} }, FailureCase { "TimeOut", Fault::TimeOut, {} }
    };
    return s_failures;
}

INSTANTIATE_TEST_SUITE_P(Faults, RemoteSettingsFailure, ::testing::ValuesIn(failures()),
    [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Faults, DeviceTablesFailure, ::testing::ValuesIn(failures()),
    [](const auto& info) { return std::string(info.param.name); });

// The answer's capacity table is empty, so the stored capacity of 1000 stays, while the runtime
// table is replaced.
TEST_F(WebRequestsTest, DeviceTablesReplaceOnlyTheNonEmptyTableWhichTheNextReadingUses)
{
    defaults()->setObject(
        Value(platform::Dictionary { { "iPhone10,3", 1000 } }), webServiceSetting(RemoteCapacityTableKey));
    auto before = manager();
    EXPECT_EQ(before->ratedVideo(), 13);
    answer(kDevicesPath,
        { { "json",
            platform::Dictionary { { "capacity", platform::Dictionary {} },
                { "runtime",
                    platform::Dictionary {
                        { "iPhone10,3", platform::Dictionary { { "video", "20" }, { "standby", 300 } } } } } } } });
    m_delegate->fetchDeviceTables();
    settle();

    EXPECT_EQ(stored(RemoteCapacityTableKey)["iPhone10,3"].integerValue(), 1000);
    EXPECT_EQ(stored(RemoteRuntimeTableKey)["iPhone10,3"]["video"], Value("20"));
    EXPECT_EQ(storedOnDisk(webServiceSetting(RemoteRuntimeTableKey))["iPhone10,3"]["standby"], Value(300));
    // The battery manager keeps its rated video runtime of 13 until refreshBatteryData reads the
    // new table, which then gives 20 and a standby of 300.
    EXPECT_EQ(before->ratedVideo(), 13) << "runtimes change at the next reading";
    before->refreshBatteryData();
    EXPECT_EQ(before->ratedVideo(), 20);
    EXPECT_EQ(before->ratedStandby(), 300);
    EXPECT_EQ(before->remainingRuntimes()["video"], Value("596.47"));
}

// A capacity that is an array and a runtime that is a string are not tables, so the stored runtime
// stays and no capacity is stored.
TEST_F(WebRequestsTest, DeviceTablesThatAreNotTablesChangeNothing)
{
    Value runtime(platform::Dictionary { { "iPhone10,3", platform::Dictionary { { "video", "20" } } } });
    defaults()->setObject(runtime, webServiceSetting(RemoteRuntimeTableKey));
    answer(kDevicesPath,
        { { "json", platform::Dictionary { { "capacity", platform::Array { Value(1) } }, { "runtime", "none" } } } });
    m_delegate->fetchDeviceTables();
    settle();
    EXPECT_EQ(stored(RemoteRuntimeTableKey), runtime);
    EXPECT_TRUE(stored(RemoteCapacityTableKey).isNull());
}

// MARK: - Battery statistics

struct StatisticsCase {
    const char* name;
    int cycles;
    // The serial and health fields are pointers so that null can mean none at all.
    const char* serial; // null: the registry has none
    double maxCapacity;
    int designCapacity;
    double temperature;
    bool fahrenheit;
    const char* health; // null: nothing is sent
    const char* temperatureText;
    const char* model = "iPhone10,3"; // the device's answer to "hw.machine"
};

class BatteryStatistics : public WebRequestsTest, public ::testing::WithParamInterface<StatisticsCase> { };

// Health is maxCapacity over designCapacity times 100, capped at 100, with two decimals: 2000 /
// 2716 gives 73.64 and 1523.4 / 1715 gives 88.83. A negative capacity gives 0.00, a design
// capacity of 0 gives 100.00 and both 0 give 0.00. Nothing is sent below 5 cycles, without a
// serial or without a model.
TEST_P(BatteryStatistics, SendsTheSevenFieldsOnlyForAWornBatteryWithASerial)
{
    const auto& test = GetParam();
    setDeviceSettings(Value(platform::Dictionary { { "model", test.model } }));
    // A null serial is written to the registry as an empty Value, so the key is there but holds
    // nothing.
    if (test.serial)
        changeRegistry("Serial", Value(test.serial));
    else
        changeRegistry("Serial", Value());
    changeRegistry("CycleCount", Value(test.cycles));
    // The temperature is sent in Celsius even when the Fahrenheit unit is chosen, rounded to two
    // decimals: 31.456 is sent as 31.46.
    defaults()->setInteger(test.fahrenheit ? 1 : 0, "temperatureUnit");
    auto battery = manager();
    battery->setMaxCapacity(test.maxCapacity);
    battery->setDesignCapacity(test.designCapacity);
    battery->setTemperature(test.temperature);

    m_delegate->uploadBatteryStatistics();
    settle();

    auto uploads = requestsTo(kStatisticsPath);
    if (!test.health) {
        EXPECT_TRUE(uploads.empty());
        EXPECT_TRUE(stored(LastStatisticsUploadKey).isNull());
        return;
    }
    ASSERT_EQ(uploads.size(), 1u);
    platform::FormFields expected {
        { "cd9ab0f17854dd2846189147d6443a95", "iPhone10,3" },
        { "bc01303f1bdd7131809d00e913e00db9", md5String(test.serial) },
        { "dcfca8806d466445a08ff0fd5da58927", std::to_string(test.cycles) },
        { "f0d051e75a257717734e9a2294755e7b", test.health },
        { "a7a7a680bc1bbbd0cb72d2676e48b4ef", test.temperatureText },
        { "d4a803a2439759fd6d5c8d7d7e9a395f", "Hn4Xr8PzQc2VbMw6Ty9LsKd3Gf7JpRa5Ue" },
        { "e7ea9f28136888e03a7d23af6bf03b4f", "13.3" },
    };
    auto sent = uploads[0].fields;
    // Both lists are sorted before comparing, so the order of the fields in the request does not
    // matter.
    std::sort(sent.begin(), sent.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sent, expected);
    // The upload stamp is stored as text holding whole seconds, formatted with %.0f.
    EXPECT_EQ(
        storedOnDisk(webServiceSetting(LastStatisticsUploadKey)), Value(platform::stringWithFormat("%.0f", now())));
}

INSTANTIATE_TEST_SUITE_P(Batteries, BatteryStatistics,
    ::testing::Values(StatisticsCase { "FourCycles", 4, "F5D8", 2000, 2716, 25, false, nullptr, nullptr },
        StatisticsCase { "FiveCycles", 5, "F5D8", 2000, 2716, 25, false, "73.64", "25.00" },
        StatisticsCase { "NoSerial", 412, nullptr, 2000, 2716, 25, false, nullptr, nullptr },
        StatisticsCase { "NoModel", 412, "F5D8", 2000, 2716, 25, false, nullptr, nullptr, "" },
        StatisticsCase { "HealthCappedAt100", 412, "F5D8", 2200, 2000, 25, false, "100.00", "25.00" },
        StatisticsCase { "HealthRounded", 412, "F5D8", 1523.4, 1715, 25, false, "88.83", "25.00" },
        StatisticsCase { "NegativeCapacity", 412, "F5D8", -5, 2000, 25, false, "0.00", "25.00" },
        StatisticsCase { "DesignCapacityZero", 412, "F5D8", 2200, 0, 25, false, "100.00", "25.00" },
        StatisticsCase { "NoCapacitiesAtAll", 412, "F5D8", 0, 0, 25, false, "0.00", "25.00" },
        StatisticsCase { "CelsiusAlsoForFahrenheit", 412, "F5D8", 2000, 2000, 31.456, true, "100.00", "31.46" }),
    [](const auto& info) { return std::string(info.param.name); });

struct UploadThrottleCase {
    const char* name;
    double ageOfLastUpload;
    bool sent;
};

class StatisticsThrottle : public WebRequestsTest, public ::testing::WithParamInterface<UploadThrottleCase> { };

// An upload goes when the stamp is more than 86400 seconds old or lies ahead of now; a stamp
// exactly a day old holds it back.
TEST_P(StatisticsThrottle, AtMostOnceADay)
{
    defaults()->setObject(Value(platform::stringWithFormat("%.0f", now() - GetParam().ageOfLastUpload)),
        webServiceSetting(LastStatisticsUploadKey));
    m_delegate->uploadBatteryStatistics();
    settle();
    EXPECT_EQ(requestsTo(kStatisticsPath).size(), GetParam().sent ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Ages, StatisticsThrottle,
    ::testing::Values(UploadThrottleCase { "ExactlyADay", 86400, false },
        UploadThrottleCase { "OneSecondMore", 86401, true }, UploadThrottleCase { "StampAnHourAhead", -3600, true },
        UploadThrottleCase { "StampFarAhead", -1e300, true }),
    [](const auto& info) { return std::string(info.param.name); });

// A 503 answer leaves no stamp, while a 200 answer holding a JSON array sets it, so any accepted
// answer counts for the upload.
TEST_F(WebRequestsTest, AnyAcceptedAnswerCountsForTheUploadButAFailureDoesNot)
{
    answer(kStatisticsPath, { { "status", 503 } });
    m_delegate->uploadBatteryStatistics();
    settle();
    EXPECT_EQ(requestsTo(kStatisticsPath).size(), 1u);
    EXPECT_TRUE(stored(LastStatisticsUploadKey).isNull());

    answer(kStatisticsPath, { { "json", platform::Array { Value("thanks") } } });
    m_delegate->uploadBatteryStatistics();
    settle();
    EXPECT_EQ(requestsTo(kStatisticsPath).size(), 2u);
    EXPECT_FALSE(stored(LastStatisticsUploadKey).isNull());
}

// Nothing is sent 0.9 seconds into the main loop and one upload by 1.1, so the upload waits one
// second after launch.
TEST_F(WebRequestsTest, TheUploadGoesOneSecondAfterLaunch)
{
    NSUserDefaults::resetStandardUserDefaults();
    platform::launchApplication("AppDelegate");
    platform::RunLoop::main().runFor(0.9);
    EXPECT_TRUE(requestsTo(kStatisticsPath).empty());
    platform::RunLoop::main().runFor(0.2);
    EXPECT_EQ(requestsTo(kStatisticsPath).size(), 1u);
}

// MARK: - Remote messages

TEST_F(WebRequestsTest, LaunchShowsAServedMessageAfterItsDelay)
{
    // The message has id 12 and a delay of 2.5, under the key the app reads, with the odd spelling
    // it uses.
    answer(kMessagesPath,
        { { "json",
            platform::Dictionary { { "releae",
                platform::Array { Value(platform::Dictionary { { "id", 12 }, { "version", "2.4" }, { "delay", 2.5 },
                    { "title", "Tamsio 2.5" }, { "subtitle", "is out" }, { "type", 3 }, { "duration", 6 },
                    { "canBeDismissed", true } }) } } } } });
    NSUserDefaults::resetStandardUserDefaults();
    platform::launchApplication("AppDelegate");
    settle();
    auto requests = requestsTo(kMessagesPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].fields,
        (platform::FormFields {
            { "ed6e41d0ff9a412e515a986b3336b4c8", "7b2e0c9f4a81d6e35f0b9c2a8e4d17f6" }, { "type", "release" } }));
    // The message is marked in the defaults under its id once it is fetched, before the banner
    // appears.
    EXPECT_TRUE(storedOnDisk("releaeMessage12").boolValue());

    // Looks only at the root view's direct subviews and returns an empty string when no banner is
    // among them.
    auto bannerShown = [] {
        auto window = UIApplication::sharedApplication().keyWindow();
        for (auto& view : window->rootViewController()->view()->subviews()) {
            if (auto banner = std::dynamic_pointer_cast<BannerNotificationView>(view))
                return banner->snapshotText();
        }
        return std::string();
    };
    // No banner after 2.4 seconds of the main loop and one by 2.6 brackets the served delay of
    // 2.5.
    platform::RunLoop::main().runFor(2.4);
    EXPECT_EQ(bannerShown(), "");
    platform::RunLoop::main().runFor(0.2);
    EXPECT_EQ(bannerShown(), "(success) Tamsio 2.5: is out");
}

TEST_F(WebRequestsTest, MessagesServedAsApplicationJsonAreRefusedAndTheSystemLogSaysWhy)
{
    answer(kMessagesPath,
        { { "contentType", "application/json" },
            { "json",
                platform::Dictionary { { "releae",
                    platform::Array { Value(platform::Dictionary { { "id", 1 }, { "version", "2.4" },
                        { "title", "Hello" }, { "subtitle", "there" }, { "type", 3 }, { "duration", 5 } }) } } } } });
    // runFor(2) leaves time for a message that has no delay to be shown, so the null key shows it
    // never was.
    GlobalMessageHelper::retrieveMessages();
    runUntilIdle();
    settle();
    runFor(2);
    EXPECT_TRUE(defaults()->objectForKey("releaeMessage1").isNull()) << "not shown";
    // The refusal is written to the system log, naming the content type that was received and the
    // one messages must come as.
    std::string log = platform::readFile(platform::kSystemLogPath).value_or("");
    EXPECT_NE(log.find("Tamsio_Ruzuz: remote messages: the answer was refused (unacceptable content type "
                       "\"application/json\"; messages must come as JSON labelled \"text/html\"); no message is "
                       "shown"),
        std::string::npos)
        << log;
}

TEST_F(WebRequestsTest, WithoutTheServiceEveryRequestFailsSilently)
{
    answer(kMessagesPath,
        { { "json",
            platform::Dictionary { { "releae",
                platform::Array { Value(platform::Dictionary { { "id", 1 }, { "version", "2.4" } }) } } } } });
    // With the service gone, the launch's requests all fail; running the main loop for 3 seconds
    // lets the one-second upload fire as well.
    m_service.reset();
    NSUserDefaults::resetStandardUserDefaults();
    platform::launchApplication("AppDelegate");
    platform::RunLoop::main().runFor(3);
    settle();
    EXPECT_TRUE(stored(LastRemoteSettingsRequestKey).isNull());
    EXPECT_TRUE(stored(LastStatisticsUploadKey).isNull());
    EXPECT_TRUE(stored(RemoteRuntimeTableKey).isNull());
    EXPECT_TRUE(defaults()->objectForKey("releaeMessage1").isNull());
    // A missing system log shows that no failure was logged, unlike the refused answer in the test
    // before.
    EXPECT_FALSE(platform::readFile(platform::kSystemLogPath)) << "nothing was served, nothing passed over";
}

}
