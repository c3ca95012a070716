// The battery pages as a person sees them: the real app on a freshly laid-out device, driven by a
// script on its standard input, its screen compared line by line.

#include "Support/DeviceProcess.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_support::Errors;

// Runs the app as a separate process on the device that DeviceProcessTest lays out, and cuts what
// it prints into screens so that tests can compare them as plain text.
class BatteryPagesScriptedRun : public testing_support::DeviceProcessTest {
protected:
    // The app run with `script` on its input: what it prints, errors in order among its screens.
    testing_support::ProcessOutcome runApp(const std::string& script) const
    {
        return run({ "app" }, script, {}, Errors::InOutput);
    }

    // Every screen of the output from its navigation bar down to the advertising strip and its close
    // button, without the box's right edge (and the padding before it), so that a screen reads as its
    // left-aligned lines.
    static std::vector<std::string> pages(const std::string& output)
    {
        // Each screen starts at a navigation bar line, "| ☰ ", and ends where its advertisement
        // strip begins. If no strip follows, end stays npos and the substring runs to the end of
        // the output.
        std::vector<std::string> found;
        // The search resumes one character past the last start, so each navigation bar begins
        // exactly one screen.
        for (auto start = output.find("| \u2630 "); start != std::string::npos;
             start = output.find("| \u2630 ", start + 1)) {
            auto end = output.find("| [advertisement", start);
            // If the close mark ✕ comes before the strip, the cut moves back to the start of the
            // line holding it, so that line is dropped as well. When ✕ is missing, npos is never
            // less than end, and nothing changes.
            if (auto close = output.find("\u2715", start); close < end)
                end = output.rfind('\n', close) + 1;
            std::istringstream lines(output.substr(start, end == std::string::npos ? std::string::npos : end - start));
            std::string page;
            for (std::string line; std::getline(lines, line);) {
                // Only a box line ending in " |" is trimmed. The search starts at the space before
                // the bar and walks back over the padding: "| CHARGE   57%    |" becomes "| CHARGE
                // 57%".
                if (line.size() > 2 && line.ends_with(" |"))
                    line.erase(line.find_last_not_of(' ', line.size() - 2) + 1);
                // getline drops the line break, so it is put back, and every expected page ends in
                // "\n".
                page += line + "\n";
            }
            found.push_back(page);
        }
        return found;
    }
    static std::string lastPage(const std::string& output)
    {
        auto all = pages(output);
        // With no screen found, the whole output is returned, so a failing comparison still shows
        // everything the app printed.
        return all.empty() ? output : all.back();
    }
};

TEST_F(BatteryPagesScriptedRun, RawDataOnTheDefaultDevice)
{
    // The script opens the menu, picks the page, waits, and prints a text snapshot and then a JSON
    // snapshot. The comparison below takes the last screen found.
    auto result = runApp("menu\nchoose RawData\nwait 2\nsnapshot\nsnapshot --json\nquit\n");
    ASSERT_EQ(result.status, 0) << result.out;
    // The figures follow from the sample battery: 1393 / 2444 mAh is 57%, and 2444 / 2716 is 90%.
    // Each bar has 20 cells, so 57% fills 11 cells and 90% fills 18.
    EXPECT_EQ(lastPage(result.out),
        "| \u2630                       Raw Data                    [18]\n"
        "| --------------------------------------------------------\n"
        "| THE BATTERY'S FIGURES AS ITS CONTROLLER REPORTS THEM.\n"
        "| TAP A ROW FOR AN EXPLANATION.\n"
        "|   CHARGE                             1393/2444 mAh (57%)\n"
        "|     \u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2591\u2591\u2591\u2591\u2591"
        "\u2591\u2591\u2591\u2591  57%\n"
        "|   CAPACITY                           2444/2716 mAh (90%)\n"
        "|     \u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"
        "\u2588\u2588\u2591\u2591  90%\n"
        "|   VOLTAGE                                         3.87 V\n"
        "|   CYCLE COUNT                                        412\n"
        "|   TEMPERATURE                                    29.5 \u00b0C\n"
        "|   DISCHARGE CURRENT                              -345 mA\n"
        "|   CHARGER CURRENT                                -345 mA\n")
        << result.out;
    // The colours are the view tree's: the bar's, the charge and capacity bars' hues.
    std::string json = result.out.substr(result.out.rfind("{\"presented\""));
    // Each colour is looked up as a substring of the last JSON snapshot. The order and nesting of
    // the keys in the JSON therefore do not matter.
    for (const char* colour :
        { "\"background\":\"#bfa700\",\"text\":\"#ffffff\"", "\"tint\":\"#e5d617\"", "\"tint\":\"#cce517\"" })
        EXPECT_NE(json.find(colour), std::string::npos) << colour << "\n" << json;
}

TEST_F(BatteryPagesScriptedRun, RawDataInGermanWithFahrenheit)
{
    // The device settings are changed by a separate run before the app starts, so the app launches
    // with the German locale and without the metric system.
    ASSERT_EQ(run({ "device", "set", "locale=de_DE", "usesMetricSystem=false" }).status, 0);
    auto result = runApp("menu\nchoose Rohdaten\nwait 2\nsnapshot\nquit\n");
    ASSERT_EQ(result.status, 0) << result.out;
    // The figures are the same as on the default device. Only the words, the decimal comma and the
    // unit change: 29.5 °C × 9/5 + 32 gives 85.1 °F.
    EXPECT_EQ(lastPage(result.out),
        "| \u2630                       Rohdaten                    [18]\n"
        "| --------------------------------------------------------\n"
        "| DIE WERTE DES AKKUS, WIE SEIN CONTROLLER SIE MELDET.\n"
        "| TIPPE AUF EINE ZEILE F\u00dcR EINE ERKL\u00c4RUNG.\n"
        "|   LADUNG                             1393/2444 mAh (57%)\n"
        "|     \u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2591\u2591\u2591\u2591\u2591"
        "\u2591\u2591\u2591\u2591  57%\n"
        "|   KAPAZIT\u00c4T                          2444/2716 mAh (90%)\n"
        "|     \u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"
        "\u2588\u2588\u2591\u2591  90%\n"
        "|   SPANNUNG                                        3,87 V\n"
        "|   LADEZYKLEN                                         412\n"
        "|   TEMPERATUR                                     85,1 \u00b0F\n"
        "|   ENTLADESTROM                                   -345 mA\n"
        "|   STROM DES LADEGER\u00c4TS                           -345 mA\n")
        << result.out;
}

TEST_F(BatteryPagesScriptedRun, AnAccessoryAddedWhileTheAppRunsShowsAfterTheNextReading)
{
    // The app stays running, so an accessory can be added between two of its snapshots.
    testing_support::RunningProgram app(commandLine({ "app" }));
    ASSERT_TRUE(app.started());
    app.type("menu\nchoose ExternalBatteries\nwait 2\nsnapshot\n");
    // Bounded by real time only for a slow machine; the app answers as soon as it has started.
    app.waitForOutput("No external batteries connected");

    // The accessory is added by a second process while the first app waits for more input.
    auto added = run({ "accessories", "add", "Apple Watch", "group=Watch", "percentCharge=80", "charging=yes" }, {}, {},
        Errors::InOutput);
    EXPECT_EQ(added.status, 0) << added.out;
    // The first snapshot comes right after the accessory is added, and the second comes after a
    // wait long enough for the next reading.
    app.type("snapshot\nwait 20\nsnapshot\nsnapshot --json\nquit\n");
    EXPECT_EQ(app.finish(), 0) << app.output();

    auto screens = pages(app.output());
    // There are four snapshots but only three screens, because the JSON snapshot yields no
    // navigation-bar screen.
    ASSERT_EQ(screens.size(), 3u) << app.output();
    EXPECT_NE(screens[0].find("No external batteries connected"), std::string::npos) << screens[0];
    EXPECT_NE(screens[1].find("No external batteries connected"), std::string::npos) << "not before the next reading:\n"
                                                                                     << screens[1];
    // At 80% the bar fills 16 of its 20 cells.
    EXPECT_NE(screens[2].find("|   Apple Watch                                        80%\n"
                              "|     \u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"
                              "\u2588\u2588\u2588\u2588\u2591\u2591\u2591\u2591  80%\n"),
        std::string::npos)
        << screens[2];
    // The accessory's bar in the hue of its charge.
    EXPECT_NE(app.output().find("\"tint\":\"#7ee517\""), std::string::npos) << app.output();
}

TEST_F(BatteryPagesScriptedRun, TheWearAndRuntimePagesAreReachedBySwipingTheTapAndTheMenu)
{
    // Six text snapshots are taken: at launch, after a swipe, after the description's tap, after
    // choosing each page from the menu, and after swiping away and back.
    auto result = runApp("snapshot\nswipe right\nsnapshot\npress tap here\nsnapshot\nmenu\nchoose Wear Level\n"
                         "snapshot\nmenu\nchoose Runtime\nsnapshot\nswipe right\nswipe left\nsnapshot\nquit\n");
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out.find("reading at launch"), std::string::npos) << "start-up prints no reading";
    auto shown = pages(result.out);
    ASSERT_EQ(shown.size(), 6u) << result.out;

    // The sample battery: 2444 of 2716 mAh design with 1393 mAh left, in an iPhone10,3.
    auto isWearPage = [](const std::string& screen) {
        // A capacity of 2444 out of a 2716 mAh design is 90%, which leaves 10% wear.
        return screen.find("Wear Level") != std::string::npos
            && screen.find("YOUR BATTERY SHOWS NOTICEABLE WEAR.") != std::string::npos
            && screen.find("10% Wear Level") != std::string::npos && screen.find(") 90%") != std::string::npos
            && screen.find("Tap here") != std::string::npos;
    };
    // Video: 13 h × 1393 / 2716 = 6 h 40 min.
    auto isRuntimePage = [](const std::string& screen) {
        auto video = screen.find("\u23f5 VIDEO PLAYBACK");
        // "6h 40m" is searched only on the video line, so the same time on another row cannot
        // satisfy it.
        return screen.find("Runtime") != std::string::npos && video != std::string::npos
            && screen.substr(video, screen.find('\n', video) - video).find("6h 40m") != std::string::npos
            && screen.find("\u23fb STANDBY") != std::string::npos;
    };
    // The app opens on the Runtime page, and a swipe to the right leads to the Wear Level page.
    EXPECT_TRUE(isRuntimePage(shown[0])) << shown[0];
    EXPECT_TRUE(isWearPage(shown[1])) << "swiped to\n" << shown[1];
    EXPECT_TRUE(isRuntimePage(shown[2])) << "the description's tap leads to\n" << shown[2];
    EXPECT_TRUE(isWearPage(shown[3])) << "chosen from the menu\n" << shown[3];
    EXPECT_TRUE(isRuntimePage(shown[4])) << "chosen from the menu\n" << shown[4];
    EXPECT_TRUE(isRuntimePage(shown[5])) << "swiped away and back\n" << shown[5];
}

}
