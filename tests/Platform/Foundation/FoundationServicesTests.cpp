/*
 * Checks the Foundation-like services of the simulated device, each test setting files or device
 * settings on DeviceFixture first. Covered are user defaults and their preference file, bundle
 * strings and info keys, and locale-aware formatting with its fallback locale. Notification and
 * key-value observers, device paths, file reads and stamped atomic writes are covered too. The
 * last two tests need no device: the shared instance under concurrent first use, and the class
 * registry.
 */
#include "Support/DeviceFixture.h"

#include <Base/ClassRegistry.h>
#include <Base/FileStamp.h>
#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <Base/SharedInstance.h>
#include <Foundation/Format.h>
#include <Foundation/KeyValueObserving.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSDateFormatter.h>
#include <Foundation/NSLocale.h>
#include <Foundation/NSNotificationCenter.h>
#include <Foundation/NSUserDefaults.h>
#include <SimulatedDevice/SystemLog.h>

#include <atomic>
#include <chrono>
#include <thread>

using FoundationServices = testing_support::DeviceFixture;
using platform::Value;

TEST_F(FoundationServices, UserDefaultsAreSeenAtOnceAndPersistOnSynchronize)
{
    installMainBundle(
        "/Applications/Test.app", Value(platform::Dictionary { { "CFBundleIdentifier", "com.example.test" } }));
    auto defaults = NSUserDefaults::standardUserDefaults();
    // The value is seen through the shared standard defaults at once, before any file exists.
    defaults->setInteger(3, "lastView");
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->integerForKey("lastView"), 3);
    // The preference file is named after the bundle identifier and is written only by synchronize.
    EXPECT_FALSE(platform::fileExists("/var/mobile/Library/Preferences/com.example.test.plist"));
    EXPECT_TRUE(defaults->synchronize());
    // After the reset a new standard defaults object is built, and it can only have the value from
    // the synchronized file.
    NSUserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->integerForKey("lastView"), 3);
}

TEST_F(FoundationServices, BrokenDefaultsFileStartsEmpty)
{
    // A defaults file that does not parse is read as empty, so every key is null.
    writeFile("/var/mobile/Library/Preferences/com.example.broken.plist", "<?xml garbage");
    NSUserDefaults defaults("com.example.broken");
    EXPECT_TRUE(defaults.objectForKey("anything").isNull());
    // Its first write does not take the broken file's place unseen: the file is kept beside it, and the
    // system log says which and why.
    defaults.setInteger(3, "lastView");
    EXPECT_TRUE(defaults.synchronize());
    // The unparsable file is kept under its name plus ".unreadable" before the new one is written.
    EXPECT_EQ(
        platform::readFile("/var/mobile/Library/Preferences/com.example.broken.plist.unreadable"), "<?xml garbage");
    std::string log = platform::readFile("/.device/system.log").value_or("");
    EXPECT_NE(log.find("com.example.broken.plist unreadable"), std::string::npos) << log;
}

TEST_F(FoundationServices, BundleLooksUpStringsWithTheKeyAsFallback)
{
    // The strings text holds a comment, a plain pair and a value with escaped quotes and a \n
    // escape; lookup must return them unescaped.
    installMainBundle("/Applications/Test.app", Value(platform::Dictionary { { "CFBundleShortVersionString", "2.1" } }),
        "/* comment */\n\"fullyCharged\" = \"Fully charged\";\n\"quote\" = \"say \\\"hi\\\"\\n\";\n");
    auto bundle = NSBundle::mainBundle();
    EXPECT_EQ(bundle->localizedStringForKey("fullyCharged"), "Fully charged");
    EXPECT_EQ(bundle->localizedStringForKey("quote"), "say \"hi\"\n");
    // A key with no entry comes back as the key itself.
    EXPECT_EQ(bundle->localizedStringForKey("missing"), "missing");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue(), "2.1");
}

TEST_F(FoundationServices, LocalizedFormatUsesTheDeviceLocalesSeparatorOnlyForNumbers)
{
    // The default locale uses a point. Under de_DE only numeric conversions take a comma, so -345
    // and the literal "v1.2" stay as written.
    EXPECT_EQ(platform::localizedStringWithFormat("%.2f V", 3.87), "3.87 V");
    setDeviceSettings(Value(platform::Dictionary { { "locale", "de_DE" } }));
    EXPECT_EQ(platform::localizedStringWithFormat("%.1f °C %i mA v1.2", 29.5, -345), "29,5 °C -345 mA v1.2");
    // stringWithFormat ignores the locale and keeps the point.
    EXPECT_EQ(platform::stringWithFormat("%.2f", 2697.0), "2697.00");
}

TEST_F(FoundationServices, ATranslatedFormatTakesOnlyNumbersAndKeepsEverythingElseAsWritten)
{
    using platform::localizedStringWithNumbers;
    // "%%" gives a literal percent sign, and %.0f of 12.4 gives 12.
    EXPECT_EQ(localizedStringWithNumbers("lost %.0f%% (%.1f%% wear)", { 12.4, 12.4 }), "lost 12% (12.4% wear)");
    // Positional conversions pick by index: %2$ takes 3.5, and %1$.0f of 7.25 gives 7.
    EXPECT_EQ(localizedStringWithNumbers("%2$.1f then %1$.0f", { 7.25, 3.5 }), "3.5 then 7");
    // Only floating conversions take values; %s, %@, %d and %n stay as text, and %.0f of 1.5 gives
    // 2.
    EXPECT_EQ(localizedStringWithNumbers("%s %@ %d %n %.0f", { 1.5 }), "%s %@ %d %n 2");
    // With two values the third sequential conversion stays as written, as do %3$ (past the end)
    // and %0$ (no such index).
    EXPECT_EQ(localizedStringWithNumbers("%.0f %.0f %.0f %3$.0f %0$f", { 1, 2 }), "1 2 %.0f %3$.0f %0$f")
        << "conversions with no value left stay as written";
    // A lone trailing % stays as text.
    EXPECT_EQ(localizedStringWithNumbers("100%", {}), "100%");
    setDeviceSettings(Value(platform::Dictionary { { "locale", "de_DE" } }));
    EXPECT_EQ(localizedStringWithNumbers("%.1f%%", { 12.4 }), "12,4%");
}

TEST_F(FoundationServices, MetricSystemFollowsTheLocaleUnlessTheDeviceSaysOtherwise)
{
    // The default locale is not metric and de_DE is, but an explicit usesMetricSystem setting wins
    // over the locale.
    EXPECT_FALSE(NSLocale::currentLocale()->usesMetricSystem());
    setDeviceSettings(Value(platform::Dictionary { { "locale", "de_DE" } }));
    EXPECT_TRUE(NSLocale::currentLocale()->usesMetricSystem());
    setDeviceSettings(Value(platform::Dictionary { { "usesMetricSystem", false } }));
    EXPECT_FALSE(NSLocale::currentLocale()->usesMetricSystem());
}

TEST_F(FoundationServices, ALocaleICUCannotBuildIsTheDevelopmentRegionAndSaidOnce)
{
    // Without a main bundle the development region is English.
    setDeviceSettings(Value(platform::Dictionary { { "locale", "abcdefghijkl" } }));
    // This twelve-letter identifier cannot be built, and with no main bundle the fallback is "en".
    EXPECT_EQ(NSLocale::currentLocale()->localeIdentifier(), "en");
    installMainBundle("/Applications/Test.app",
        Value(platform::Dictionary {
            { "CFBundleIdentifier", "com.example.test" }, { "CFBundleDevelopmentRegion", "de_DE" } }));
    setDeviceSettings(Value(platform::Dictionary { { "locale", "abcdefghijklmnopqrstuvwxyz" } }));
    auto locale = NSLocale::currentLocale();
    // With a bundle the fallback is its CFBundleDevelopmentRegion, and that locale's decimal
    // separator and date templates apply.
    EXPECT_EQ(locale->localeIdentifier(), "de_DE");
    EXPECT_EQ(locale->decimalSeparator(), ",");
    EXPECT_EQ(NSDateFormatter::dateFormatFromTemplate("EEEdMMMyyyy", *locale), "EEE, d. MMM yyyy");
    // An explicit unbuildable identifier falls back the same way.
    EXPECT_EQ(NSLocale::localeWithLocaleIdentifier("abcdefghijkl")->localeIdentifier(), "de_DE");
    // A locale ICU can build, however odd, is kept.
    EXPECT_EQ(NSLocale::localeWithLocaleIdentifier("abcdefghijk")->localeIdentifier(), "abcdefghijk");

    // Read again after every change of the settings, said once in the system log.
    setDeviceSettings(Value(platform::Dictionary { { "usesMetricSystem", true } }));
    // Changing an unrelated setting rereads the locale; the fallback holds, and the log must still
    // name the bad identifier only once.
    EXPECT_EQ(NSLocale::currentLocale()->localeIdentifier(), "de_DE");
    std::string log = platform::readFile(platform::kSystemLogPath).value_or("");
    size_t said = 0;
    // After each hit the search resumes one character on, so every occurrence is counted once.
    for (size_t at = 0; (at = log.find("\"abcdefghijklmnopqrstuvwxyz\" is not one", at)) != std::string::npos; ++at)
        ++said;
    EXPECT_EQ(said, 1u) << log;
}

TEST_F(FoundationServices, NotificationsReachMatchingObserversUntilRemoved)
{
    auto& center = NSNotificationCenter::defaultCenter();
    int calls = 0;
    int owner = 0;
    // The observer is keyed by the owner's address and matches only "ping"; removeObserver with
    // that address drops it.
    center.addObserver(&owner, "ping", nullptr, [&](const NSNotification&) { ++calls; });
    center.postNotificationName("ping");
    center.postNotificationName("other");
    center.removeObserver(&owner);
    center.postNotificationName("ping");
    // Only the first "ping" is counted: "other" does not match, and the second "ping" comes after
    // removal.
    EXPECT_EQ(calls, 1);
}

TEST_F(FoundationServices, KeyValueObserversSeeEveryChange)
{
    struct Counter : platform::KeyValueObservable {
        // Each set reports the change itself through didChangeValueForKey, which calls the
        // observers of "countdown".
        void set(int v) { didChangeValueForKey("countdown", Value(v)); }
    } counter;
    std::vector<int> seen;
    counter.addObserver(this, "countdown", [&](const std::string&, const Value& v) { seen.push_back(v.intValue()); });
    counter.set(3);
    counter.set(2);
    counter.removeObserver(this, "countdown");
    counter.set(1);
    // The change after removeObserver is not seen.
    EXPECT_EQ(seen, (std::vector<int> { 3, 2 }));
}

TEST_F(FoundationServices, DevicePathsStayInsideTheRoot)
{
    // ".." cannot climb above the device root: "/var/../../etc/passwd" maps to etc/passwd inside
    // it.
    EXPECT_EQ(platform::hostPath("/var/../../etc/passwd"), root() / "etc/passwd");
    EXPECT_TRUE(platform::writeFileAtomically("/var/mobile/file.txt", "abc"));
    EXPECT_EQ(platform::readFile("/var/mobile/file.txt").value_or(""), "abc");
}

TEST_F(FoundationServices, AReadTellsNothingThereFromSomethingUnreadable)
{
    enum class State { Bytes, NotThere, Unreadable };
    writeFile("/var/mobile/file.txt", "abc");
    writeFile("/var/mobile/empty.txt", "");
    platform::createDirectories("/var/mobile/folder.txt");
    const std::pair<const char*, State> cases[] = {
        { "/var/mobile/file.txt", State::Bytes },
        { "/var/mobile/empty.txt", State::Bytes },
        { "/var/mobile/missing.txt", State::NotThere },
        { "/var/missing/file.txt", State::NotThere },
        { "/var/mobile/file.txt/inside", State::NotThere },
        { "/var/mobile/folder.txt", State::Unreadable },
    };
    for (auto& [path, state] : cases) {
        auto read = platform::readFile(path);
        // A failed read tells missing apart from unreadable. An empty file still counts as bytes,
        // a path through a file counts as missing, and a folder counts as unreadable.
        State got = read ? State::Bytes : read.isMissing() ? State::NotThere : State::Unreadable;
        EXPECT_EQ(got, state) << path;
    }
    EXPECT_EQ(platform::readFile("/var/mobile/file.txt"), "abc");
}

TEST_F(FoundationServices, AStampedWriteGivesTheStampOfItsOwnFileEvenWhenAnotherTakesItsPlace)
{
    // The stamp returned is that of the file this call wrote; when nobody else writes, it matches
    // the path's stamp.
    auto written = platform::writeFileAtomicallyStamped("/var/mobile/file.txt", "abc");
    ASSERT_TRUE(written);
    EXPECT_EQ(written, platform::fileStamp("/var/mobile/file.txt")) << "nobody else wrote: the stamps agree";

    // The observer runs right after the rename into place and swaps another file in under the same
    // name.
    platform::setFileStepObserverForTesting([](platform::FileStep step, std::string_view path) {
        if (step != platform::FileStep::DidRenameIntoPlace || path != "/var/mobile/file.txt")
            return;
        ASSERT_TRUE(platform::writeFileAtomically("/var/mobile/other.txt", "other"));
        std::filesystem::rename(
            platform::hostPath("/var/mobile/other.txt"), platform::hostPath("/var/mobile/file.txt"));
    });
    written = platform::writeFileAtomicallyStamped("/var/mobile/file.txt", "def");
    // Cleared before the asserts below, so a failed assert cannot leave the hook on for later
    // tests.
    platform::setFileStepObserverForTesting(nullptr);
    ASSERT_TRUE(written);
    EXPECT_EQ(platform::readFile("/var/mobile/file.txt"), "other");
    // The returned stamp still belongs to the file this call wrote, so it differs from the stamp
    // of the file now in place.
    EXPECT_NE(written, platform::fileStamp("/var/mobile/file.txt"));
    // A write into a folder that does not exist gives an empty result.
    EXPECT_FALSE(platform::writeFileAtomicallyStamped("/var/missing/file.txt", "abc"));
}

TEST(SharedInstance, ConcurrentFirstUsesCreateOneObjectAndANewObjectTakesOver)
{
    struct Thing { };
    platform::SharedInstance<Thing> shared;
    std::atomic<int> created { 0 };
    // The sleep keeps the first creation running while the other threads arrive, so they must wait
    // for it instead of making their own.
    auto create = [&] {
        ++created;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return shared.registered(std::make_shared<Thing>());
    };
    std::vector<std::thread> threads;
    std::vector<std::shared_ptr<Thing>> seen(8);
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = shared.get(create); });
    for (auto& thread : threads)
        thread.join();
    // Eight concurrent first uses call create only once, and every thread gets the same object.
    EXPECT_EQ(created.load(), 1);
    for (auto& object : seen)
        EXPECT_EQ(object, seen[0]);

    // registered replaces the current object, and get then returns it without calling create.
    auto replacement = shared.registered(std::make_shared<Thing>());
    EXPECT_EQ(shared.get(create), replacement);
    // take hands back the current object and leaves none behind.
    EXPECT_EQ(shared.take(), replacement);
    EXPECT_EQ(shared.current(), nullptr);
}

TEST(ClassRegistry, MakesRegisteredClassesByNameWithTheirArgumentsAndNothingForOthers)
{
    struct Cell {
        std::string title;
    };
    platform::ClassRegistry<Cell, const std::string&> classes;
    classes.add("Plain", [](const std::string& title) { return std::make_shared<Cell>(Cell { title }); });
    classes.add("Loud", [&](const std::string& title) {
        // A factory may register further classes, as a library loading another would.
        classes.add("Quiet", [](const std::string&) { return std::make_shared<Cell>(Cell { "..." }); });
        return std::make_shared<Cell>(Cell { title + "!" });
    });

    EXPECT_EQ(classes.make("Plain", "Voltage")->title, "Voltage");
    EXPECT_EQ(classes.make("Loud", "Voltage")->title, "Voltage!");
    EXPECT_TRUE(classes.contains("Quiet"));
    // An unregistered name gives null rather than failing.
    EXPECT_EQ(classes.make("Missing", "Voltage"), nullptr);

    // Adding under an existing name replaces the earlier factory.
    classes.add("Plain", [](const std::string& title) { return std::make_shared<Cell>(Cell { "[" + title + "]" }); });
    EXPECT_EQ(classes.make("Plain", "Voltage")->title, "[Voltage]") << "registered again: the later factory";
}
