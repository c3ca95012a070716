/*
 * Tests how the tweak reads battery figures and uploads them. It covers which source each system
 * version uses: SpringBoard's handed-in dictionary, the IOKit registry, or the settings pane's
 * ioreg script with its timer chain. It also covers how figures are capped or kept when a reading
 * yields nothing, and how the script's text is parsed. The upload tests check that one upload goes
 * out per run, what its form body holds, which hosts are taken and which certificate is trusted.
 * Every PowerSourceTest points uploads at a port that refuses and links IOKit into the device
 * root. Upload tests point at a LocalHTTPSServer whose CA the device is told to trust.
 */
#include "Support/LocalHTTPSServer.h"
#include "Support/TemporaryFolder.h"
#include "TweakFixture.h"

#include <Base/FormEncoding.h>
#include <Base/RunLoop.h>
#include <Darwin/Symbols.h>
#include <Foundation/NSTimer.h>
#include <PowerSource.h>
#include <PowerSourceUpload.h>

#include <Support/TestNames.h>
#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

using testing_support::TweakFixture;

// Keys in `extra` replace or add entries. Temperature is in hundredths of a degree: 2950 reads
// back as 29.5.
platform::Value powerSource(double current, double full, double design, platform::Dictionary extra = {})
{
    platform::Dictionary entry { { "AppleRawCurrentCapacity", current }, { "AppleRawMaxCapacity", full },
        { "DesignCapacity", design }, { "CycleCount", 312 }, { "Temperature", 2950 } };
    for (auto& [key, value] : extra)
        entry[key] = value;
    return entry;
}

class PowerSourceTest : public TweakFixture {
protected:
    void SetUp() override
    {
        TweakFixture::SetUp();
        // Uploads of these tests go nowhere: the host is refused at once.
        writePlist(tamsio::kConfigurationFile, platform::Dictionary { { "APIHost", "127.0.0.1:1" } });
        std::filesystem::create_directories(platform::hostPath("/System/Library/Frameworks/IOKit.framework"));
        // The device's IOKit path resolves to the library the build names, so registry reads
        // inside the device root reach a real IOKit library.
        std::filesystem::create_symlink(TAMSIO_IOKIT_LIBRARY, platform::hostPath(kIOKitPath));
    }
    void startSpringBoard(const std::string& version, bool enabled = true)
    {
        startProcess("com.apple.springboard", version);
        writeSettings(platform::Dictionary { { "enabled", enabled } });
        tamsio::initialize();
        // Kept for read(), which sends every reading to it.
        springBoard = platform::springBoardApplication();
    }
    void setRegistry(const platform::Value& entry) { writePlist("/.device/registry/IOPMPowerSource.plist", entry); }
    void read(const platform::Value& handedIn = {})
    {
        objc_msgSend(springBoard,
            "retrieveIOKitData:", handedIn.isNull() ? platform::MessageValue() : platform::MessageValue(handedIn));
    }
    // Makes the pane's script print `output` as the registry tool would.
    void setScriptOutput(const std::string& output)
    {
        writeFile("/Library/PreferenceBundles/tamsioSettings.bundle/ioreg.output", output);
        // The script only prints the output file, so each test chooses the text the tweak parses.
        // owner_all makes it executable.
        writeFile(kIoregScriptPath,
            "#!/bin/sh\ncat '"
                + platform::hostPath("/Library/PreferenceBundles/tamsioSettings.bundle/ioreg.output").string() + "'\n");
        std::filesystem::permissions(platform::hostPath(kIoregScriptPath), std::filesystem::perms::owner_all);
    }

    id springBoard;
};

TEST_F(PowerSourceTest, BelowTenSpringBoardsDictionaryIsUsedWithoutTheRegistry)
{
    setRegistry(powerSource(1000, 2000, 2100));
    startSpringBoard("9.3.5");
    int lookups = 0;
    // Counts symbol lookups; zero after the read shows IOKit was never consulted.
    platform::setSymbolLookup([&](const std::string&) {
        ++lookups;
        return nullptr;
    });
    // -420 reaches instantAmperage as text, and IsCharging 1 sets chargerConnected.
    read(powerSource(1500, 2600, 2716, { { "InstantAmperage", -420 }, { "IsCharging", 1 } }));
    EXPECT_EQ(lookups, 0);
    EXPECT_EQ(tamsio::capacity, 1500);
    EXPECT_EQ(tamsio::maxCapacity, 2600);
    EXPECT_EQ(tamsio::designCapacity, 2716);
    EXPECT_EQ(tamsio::cycleCount, 312);
    EXPECT_DOUBLE_EQ(tamsio::temperatureOrig, 29.5);
    EXPECT_EQ(tamsio::instantAmperage, "-420");
    EXPECT_EQ(tamsio::chargerConnected, 1);
}

TEST_F(PowerSourceTest, FromElevenTheRegistryIsReadAndTheHandedInDictionaryIgnored)
{
    // FullyCharged alone makes chargerConnected 1.
    setRegistry(powerSource(1000, 2000, 2100, { { "FullyCharged", true } }));
    startSpringBoard("12.4");
    read(powerSource(1500, 2600, 2716));
    EXPECT_EQ(tamsio::capacity, 1000);
    EXPECT_EQ(tamsio::maxCapacity, 2000);
    EXPECT_EQ(tamsio::chargerConnected, 1);
}

TEST_F(PowerSourceTest, BelowEightTheOldCapacityKeysAreRead)
{
    // If AppleRawCurrentCapacity 1 were read, capacity would be 1 instead of 900.
    setRegistry(platform::Dictionary { { "CurrentCapacity", 900 }, { "MaxCapacity", 1400 }, { "DesignCapacity", 1420 },
        { "AppleRawCurrentCapacity", 1 } });
    startSpringBoard("6.1");
    read();
    EXPECT_EQ(tamsio::capacity, 900);
    EXPECT_EQ(tamsio::maxCapacity, 1400);
}

TEST_F(PowerSourceTest, WithoutIOKitTheHandedInDictionaryServesAndWithoutAnyTheFiguresStay)
{
    startSpringBoard("13.3");
    // No symbol resolves, as on a device without IOKit.
    platform::setSymbolLookup([](const std::string&) { return nullptr; });
    read(powerSource(1200, 2500, 2716));
    EXPECT_EQ(tamsio::capacity, 1200);
    // With neither source, the figures of the last reading stay.
    read();
    EXPECT_EQ(tamsio::capacity, 1200);
    EXPECT_EQ(tamsio::cycleCount, 312);
}

struct CapCase {
    // current, full and design go into the registry. capacity and maxCapacity are the expected
    // results.
    double current, full, design;
    double capacity, maxCapacity;
};

class CapsTest : public PowerSourceTest, public ::testing::WithParamInterface<CapCase> { };

TEST_P(CapsTest, FullChargeIsCappedAtDesignAndChargeAtFullCharge)
{
    setRegistry(powerSource(GetParam().current, GetParam().full, GetParam().design));
    startSpringBoard("13.3");
    read();
    EXPECT_EQ(tamsio::maxCapacity, GetParam().maxCapacity);
    EXPECT_EQ(tamsio::capacity, GetParam().capacity);
}

// 2750/2800/2716: full is capped to 2716, then the charge to 2716. 2650/2600/2716: full stays at
// 2600, under design, and the charge is capped to 2600. 1500 and 1000/2000 pass unchanged.
INSTANTIATE_TEST_SUITE_P(Figures, CapsTest,
    ::testing::Values(CapCase { 2750, 2800, 2716, 2716, 2716 }, CapCase { 1500, 2800, 2716, 1500, 2716 },
        CapCase { 2650, 2600, 2716, 2600, 2600 }, CapCase { 1000, 2000, 2716, 1000, 2000 }),
    [](const auto& info) {
        // Gives names such as "Charge_2750_Full_2800_Design_2716".
        return testing_support::testName(
            "Charge", info.param.current, "Full", info.param.full, "Design", info.param.design);
    });

TEST_F(PowerSourceTest, AReadingWithoutInstantAmperageKeepsThePreviousText)
{
    startSpringBoard("9.2");
    EXPECT_FALSE(tamsio::instantAmperage);
    read(powerSource(1500, 2600, 2716, { { "InstantAmperage", 1200 } }));
    // This reading lacks InstantAmperage, so the text "1200" from the last one stays.
    read(powerSource(1400, 2600, 2716));
    EXPECT_EQ(tamsio::instantAmperage, "1200");
    EXPECT_EQ(tamsio::capacity, 1400);
}

// InstantAmperage is printed as an unsigned 64-bit value, 2^64 - 500. Temperature 3050 becomes
// 30.5. IsCharging is No but FullyCharged is Yes.
const char* kIoregText
    = R"(+-o AppleSmartBattery  <class AppleSmartBattery, id 0x100000254, registered, matched, active, busy 0 (0 ms), retain 7>
    | {
    |   "AppleRawCurrentCapacity" = 1393
    |   "AppleRawMaxCapacity" = 2800
    |   "BatteryData" = {"CycleCount"=999,"Voltage"=3870}
    |   "CycleCount" = 312
    |   "DesignCapacity" = 2716
    |   "InstantAmperage" = 18446744073709551116
    |   "IsCharging" = No
    |   "FullyCharged" = Yes
    |   "Temperature" = 3050
    | }
)";

TEST_F(PowerSourceTest, OnTenTheScriptIsParsedAndTheTimerArmed)
{
    setScriptOutput(kIoregText);
    startSpringBoard("10.3");
    // On 10 the handed-in 1/1/1 figures lose to the script. Its 2800 full charge is capped to the
    // design's 2716.
    read(powerSource(1, 1, 1));
    EXPECT_EQ(tamsio::capacity, 1393);
    EXPECT_EQ(tamsio::maxCapacity, 2716);
    EXPECT_EQ(tamsio::designCapacity, 2716);
    EXPECT_EQ(tamsio::cycleCount, 312) << "the nested BatteryData line is ignored";
    EXPECT_DOUBLE_EQ(tamsio::temperatureOrig, 30.5);
    EXPECT_EQ(tamsio::instantAmperage, "-500");
    EXPECT_EQ(tamsio::chargerConnected, 1);
    ASSERT_TRUE(tamsio::batteryUpdateTimer);
    // A one-shot timer 10.5 s ahead. Each firing reads again and arms the next.
    EXPECT_DOUBLE_EQ(tamsio::batteryUpdateTimer->fireDate(), clock().now() + 10.5);
    EXPECT_FALSE(tamsio::batteryUpdateTimer->repeats());
}

TEST_F(PowerSourceTest, TheTimerChainReadsAgainAndRefreshesTheStatusBar)
{
    setScriptOutput(kIoregText);
    startSpringBoard("10.3");
    read();
    auto first = tamsio::batteryUpdateTimer;
    // Only the current charge changes, so a capacity of 1200 proves a second run.
    setScriptOutput(std::string(kIoregText).replace(std::string(kIoregText).find("1393"), 4, "1200"));
    // Reaches exactly the timer's fire date.
    platform::RunLoop::main().runFor(10.5);
    EXPECT_EQ(tamsio::capacity, 1200);
    EXPECT_TRUE(platform::springBoardScreen().posted);
    ASSERT_TRUE(tamsio::batteryUpdateTimer);
    // The fired timer is replaced and made invalid, and just one timer stays scheduled, so the
    // chain never multiplies.
    EXPECT_NE(tamsio::batteryUpdateTimer, first);
    EXPECT_FALSE(first->isValid());
    EXPECT_EQ(platform::RunLoop::main().timerCount(), 1u);
}

TEST_F(PowerSourceTest, DisabledOnTenNoTimerIsArmed)
{
    setScriptOutput(kIoregText);
    startSpringBoard("10.3", false);
    read();
    EXPECT_EQ(tamsio::capacity, 1393);
    // Disabled, the script is still read but no chain starts.
    EXPECT_FALSE(tamsio::batteryUpdateTimer);
}

// A script run that yields no figure at all (an error message, nothing, more output than is read)
// leaves every figure as the last reading had it, rather than a status bar of 0 %, and the timer
// chain goes on, so that the next run reads again.
struct UnusableOutputCase {
    const char* name;
    // The script's whole output for the case; name is only the test's name.
    std::string output;
};

class UnusableScriptOutputTest : public PowerSourceTest, public ::testing::WithParamInterface<UnusableOutputCase> { };

TEST_P(UnusableScriptOutputTest, KeepsTheFiguresAndArmsTheTimer)
{
    setScriptOutput(kIoregText);
    startSpringBoard("10.0");
    read();
    // Only a timer armed by the run below can read again.
    tamsio::batteryUpdateTimer->invalidate();
    tamsio::batteryUpdateTimer = nullptr;
    setScriptOutput(GetParam().output);
    read();
    EXPECT_EQ(tamsio::capacity, 1393);
    EXPECT_EQ(tamsio::maxCapacity, 2716);
    EXPECT_EQ(tamsio::designCapacity, 2716);
    EXPECT_EQ(tamsio::cycleCount, 312);
    EXPECT_DOUBLE_EQ(tamsio::temperatureOrig, 30.5);
    EXPECT_EQ(tamsio::chargerConnected, 1);
    EXPECT_EQ(tamsio::instantAmperage, "-500");
    ASSERT_TRUE(tamsio::batteryUpdateTimer);
    // Armed although this run gave no figures.
    EXPECT_DOUBLE_EQ(tamsio::batteryUpdateTimer->fireDate(), clock().now() + 10.5);

    setScriptOutput(std::string(kIoregText).replace(std::string(kIoregText).find("1393"), 4, "1200"));
    platform::RunLoop::main().runFor(10.5);
    EXPECT_EQ(tamsio::capacity, 1200) << "the chain reads again";
}

INSTANTIATE_TEST_SUITE_P(Outputs, UnusableScriptOutputTest,
    ::testing::Values(
        UnusableOutputCase { "ErrorMessage", "ioreg: the battery's registry entry is missing or unreadable\n" },
        UnusableOutputCase { "Nothing", "" }, UnusableOutputCase { "OverTheOutputLimit", std::string(1 << 21, 'x') }),
    [](const auto& info) { return std::string(info.param.name); });

struct AmperageCase {
    const char* printed;
    const char* text;
};

class InstantAmperageTest : public ::testing::TestWithParam<AmperageCase> { };

TEST_P(InstantAmperageTest, NegativeCurrentsComeBackFromTheirUnsignedPrint)
{
    // Takes the text as the script prints it and returns the signed current as text.
    EXPECT_EQ(tamsio::instantAmperageFromIoreg(GetParam().printed), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, InstantAmperageTest,
    ::testing::Values(AmperageCase { "18446744073709551116", "-500" }, AmperageCase { "1200", "1200" },
        AmperageCase { "-300", "-300" }, AmperageCase { "18446744073709551615", "-1" },
        AmperageCase { "18446744073709491616", "-60000" }, AmperageCase { "0", "0" }),
    [](const auto& info) { return testing_support::testName(info.param.printed); });

TEST(IoregParseTest, BarsQuotesAndBlanksAreDroppedAndNestedValuesIgnored)
{
    auto properties
        = tamsio::parseIoregOutput("  |   \"CycleCount\" = 312\n| \"Serial\" = \"C0 18\"\n"
                                   "\"BatteryData\" = {\"a\"=1}\nno equals here\n\"CycleCount\"\t=\t313\r\n");
    EXPECT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties["CycleCount"], "313");
    EXPECT_EQ(properties["Serial"], "C018");
}

TEST_F(PowerSourceTest, OneUploadPerRunWithTheFormBody)
{
    testing_support::LocalHTTPSServer server;
    ASSERT_TRUE(server.isRunning());
    writePlist(tamsio::kConfigurationFile, platform::Dictionary { { "APIHost", server.host() } });
    std::filesystem::copy_file(server.caCertificate(), platform::hostPath("/.device/test-ca.pem"));
    // The CA is trusted only through extraTrustedCertificate. identifierForVendor and model fill
    // the UUID and deviceModel fields.
    setDeviceSettings(platform::Dictionary { { "extraTrustedCertificate", "/.device/test-ca.pem" },
        { "identifierForVendor", "11111111-2222-3333-4444-555555555555" }, { "model", "iPhone10,3" } });
    setRegistry(powerSource(1500, 2600, 2716));
    startSpringBoard("9.3.5");

    platform::Value handedIn = powerSource(1500, 2600, 2716, { { "Serial", "C0 18" } });
    read(handedIn);
    // A second reading in the same run sends nothing more.
    read(handedIn);
    // The request and its handler count as background work, so this returns after the server has
    // answered.
    runUntilIdle();

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/duvivodaraz/V1/updateBuildingTable.php");
    EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
    std::string description;
    // The data field is the handed-in description with all whitespace removed, so the serial
    // arrives as C018.
    for (char c : handedIn.description()) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            description += c;
    }
    // The server reads the same texts as ever, each in its own field.
    EXPECT_EQ(platform::formFieldsOfBody(requests[0].body),
        (platform::FormFields { { "UUID", "11111111-2222-3333-4444-555555555555" }, { "systemVersion", "9.3.5" },
            { "deviceModel", "iPhone10,3" }, { "data", description } }));
    EXPECT_NE(description.find("C018"), std::string::npos);
}

TEST_F(PowerSourceTest, AnAmpersandInARegistryTextStaysInsideTheDataField)
{
    testing_support::LocalHTTPSServer server;
    ASSERT_TRUE(server.isRunning());
    writePlist(tamsio::kConfigurationFile, platform::Dictionary { { "APIHost", server.host() } });
    std::filesystem::copy_file(server.caCertificate(), platform::hostPath("/.device/test-ca.pem"));
    setDeviceSettings(platform::Dictionary { { "extraTrustedCertificate", "/.device/test-ca.pem" } });
    startSpringBoard("9.3.5");
    // The serial holds "&", "=" and a "%" sequence. Form encoding must escape them so the server
    // still sees four fields and systemVersion 9.3.5.
    read(powerSource(1500, 2600, 2716, { { "Serial", "C0&systemVersion=99&x=%41" } }));
    runUntilIdle();

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    auto fields = platform::formFieldsOfBody(requests[0].body);
    ASSERT_EQ(fields.size(), 4u) << requests[0].body;
    EXPECT_EQ(fields[1], (std::pair<std::string, std::string> { "systemVersion", "9.3.5" }));
    EXPECT_NE(fields[3].second.find("Serial=\"C0&systemVersion=99&x=%41\";"), std::string::npos) << fields[3].second;
}

struct APIHostCase {
    const char* name;
    const char* configured;
    const char* used;
};

class APIHostTest : public PowerSourceTest, public ::testing::WithParamInterface<APIHostCase> { };

TEST_P(APIHostTest, OnlyAPlainHostIsTaken)
{
    writePlist(tamsio::kConfigurationFile, platform::Dictionary { { "APIHost", GetParam().configured } });
    // apiHost reads the configuration written just above.
    EXPECT_EQ(tamsio::apiHost(), GetParam().used);
}

// A name, or an address with a port, is taken. Anything with a user part, a path, a fragment or a
// scheme, and an empty value, gives kDefaultAPIHost.
INSTANTIATE_TEST_SUITE_P(Hosts, APIHostTest,
    ::testing::Values(APIHostCase { "Name", "upload.example.com", "upload.example.com" },
        APIHostCase { "AddressAndPort", "127.0.0.1:8443", "127.0.0.1:8443" },
        APIHostCase { "UserInfo", "evil.example@api.tamsio.example", tamsio::kDefaultAPIHost },
        APIHostCase { "Path", "evil.example/collect?", tamsio::kDefaultAPIHost },
        APIHostCase { "Fragment", "evil.example#", tamsio::kDefaultAPIHost },
        APIHostCase { "Scheme", "https://evil.example", tamsio::kDefaultAPIHost },
        APIHostCase { "Empty", "", tamsio::kDefaultAPIHost }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PowerSourceTest, ABadHostSendsNothingElsewhere)
{
    testing_support::LocalHTTPSServer server;
    ASSERT_TRUE(server.isRunning());
    // The part before "/" is a reachable server: taken as a host, the upload would reach it.
    writePlist(tamsio::kConfigurationFile, platform::Dictionary { { "APIHost", server.host() + "/evil#" } });
    std::filesystem::copy_file(server.caCertificate(), platform::hostPath("/.device/test-ca.pem"));
    setDeviceSettings(platform::Dictionary { { "extraTrustedCertificate", "/.device/test-ca.pem" } });
    startSpringBoard("9.3.5");
    read(powerSource(1500, 2600, 2716));
    runUntilIdle();
    EXPECT_TRUE(server.requests().empty());
}

struct CertificatePathCase {
    const char* name;
    const char* setting;
    bool inRoot; // where the certificate lies: in the root, or only in the working folder
    bool trusted;
};

class ExtraCertificatePathTest : public PowerSourceTest, public ::testing::WithParamInterface<CertificatePathCase> {
protected:
    // The test changes the working folder; restoring it before the base TearDown keeps later tests
    // where they started.
    void TearDown() override
    {
        std::filesystem::current_path(m_savedFolder);
        PowerSourceTest::TearDown();
    }
    // Captured when the fixture is built, before the test moves to the working folder.
    std::filesystem::path m_savedFolder { std::filesystem::current_path() };
    testing_support::TemporaryFolder m_workingFolder { "tamsio-cwd" };
};

TEST_P(ExtraCertificatePathTest, IsReadFromInsideTheDeviceRootOnly)
{
    testing_support::LocalHTTPSServer server;
    ASSERT_TRUE(server.isRunning());
    writePlist(tamsio::kConfigurationFile, platform::Dictionary { { "APIHost", server.host() } });
    std::filesystem::current_path(m_workingFolder.path());
    // With inRoot false the certificate lies only where a relative path would lead if resolved
    // from the working folder.
    auto place = GetParam().inRoot ? root() / "certs" : m_workingFolder / "certs";
    std::filesystem::create_directories(place);
    std::filesystem::copy_file(server.caCertificate(), place / "ca.pem");
    setDeviceSettings(platform::Dictionary { { "extraTrustedCertificate", GetParam().setting } });
    startSpringBoard("9.3.5");
    read(powerSource(1500, 2600, 2716));
    runUntilIdle();
    EXPECT_EQ(server.requests().size(), GetParam().trusted ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Paths, ExtraCertificatePathTest,
    ::testing::Values(CertificatePathCase { "DevicePath", "/certs/ca.pem", true, true },
        CertificatePathCase { "RelativeCountsFromTheRoot", "certs/ca.pem", true, true },
        CertificatePathCase { "RelativeNeverFromTheWorkingFolder", "certs/ca.pem", false, false },
        CertificatePathCase { "DotDotStaysInTheRoot", "../../../../../../../../certs/ca.pem", true, true }),
    [](const auto& info) { return std::string(info.param.name); });

// The same whitespace stripping the uploaded data field goes through.
std::string withoutWhitespace(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += c;
    }
    return out;
}

enum class UploadedData { HandedIn, Registry, None };

struct UploadDataCase {
    const char* version;
    bool handIn;
    UploadedData expected;
};

class UploadDataTest : public PowerSourceTest, public ::testing::WithParamInterface<UploadDataCase> {
protected:
    // One server serves the whole suite and its requests pile up across cases, so each case counts
    // from `before`.
    static void SetUpTestSuite() { s_server = std::make_unique<testing_support::LocalHTTPSServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }
    static inline std::unique_ptr<testing_support::LocalHTTPSServer> s_server;
};

TEST_P(UploadDataTest, DataIsTheDictionaryOfTheReading)
{
    ASSERT_TRUE(s_server->isRunning());
    size_t before = s_server->requests().size();
    writePlist(tamsio::kConfigurationFile, platform::Dictionary { { "APIHost", s_server->host() } });
    std::filesystem::copy_file(s_server->caCertificate(), platform::hostPath("/.device/test-ca.pem"));
    setDeviceSettings(platform::Dictionary { { "extraTrustedCertificate", "/.device/test-ca.pem" } });
    platform::Value registry = powerSource(1000, 2000, 2100, { { "Serial", "REGISTRY" } });
    setRegistry(registry);
    setScriptOutput(kIoregText);
    platform::Value handedIn = powerSource(1500, 2600, 2716, { { "Serial", "HANDED" } });
    startSpringBoard(GetParam().version);
    read(GetParam().handIn ? handedIn : platform::Value());
    runUntilIdle();

    auto requests = s_server->requests();
    ASSERT_EQ(requests.size(), before + 1);
    // The data field is the last field of the body.
    std::string data = platform::formFieldsOfBody(requests.back().body).back().second;
    switch (GetParam().expected) {
    case UploadedData::HandedIn:
        EXPECT_EQ(data, withoutWhitespace(handedIn.description()));
        break;
    case UploadedData::Registry:
        EXPECT_NE(data.find("Serial=REGISTRY;"), std::string::npos) << data;
        EXPECT_EQ(data.find("HANDED"), std::string::npos) << data;
        break;
    case UploadedData::None:
        // On 10 with nothing handed in, the field is the text "(null)", even though the script
        // gave figures.
        EXPECT_EQ(data, "(null)");
        break;
    }
}

// 10.3 uploads the handed-in dictionary, or "(null)" without one. 9.3.5 without one and 12.4 with
// one upload the registry's entry.
INSTANTIATE_TEST_SUITE_P(Sources, UploadDataTest,
    ::testing::Values(UploadDataCase { "10.3", true, UploadedData::HandedIn },
        UploadDataCase { "10.3", false, UploadedData::None }, UploadDataCase { "9.3.5", false, UploadedData::Registry },
        UploadDataCase { "12.4", true, UploadedData::Registry }),
    [](const auto& info) {
        std::string name = info.param.version;
        std::replace(name.begin(), name.end(), '.', '_');
        // Gives names such as "iOS10_3_handedIn".
        return "iOS" + name + (info.param.handIn ? "_handedIn" : "_none");
    });

TEST_F(PowerSourceTest, AnUntrustedServerGetsNothing)
{
    testing_support::LocalHTTPSServer server;
    ASSERT_TRUE(server.isRunning());
    writePlist(tamsio::kConfigurationFile, platform::Dictionary { { "APIHost", server.host() } });
    startSpringBoard("9.3.5");
    read(powerSource(1500, 2600, 2716));
    runUntilIdle();
    // Without the test CA trusted, no request reaches the server.
    EXPECT_TRUE(server.requests().empty());
    // ioDataSent is set all the same.
    EXPECT_TRUE(tamsio::ioDataSent);
}

TEST_F(PowerSourceTest, TheDefaultHostStandsWhenTheConfigurationLacksOne)
{
    // A configuration without APIHost.
    writePlist(tamsio::kConfigurationFile, platform::Dictionary {});
    EXPECT_EQ(tamsio::apiHost(), tamsio::kDefaultAPIHost);
}

}
