// The battery pages as a person sees them: the real app on a freshly laid-out device, driven by a
// script on its standard input, its screen compared line by line.

#include <Foundation/FileSystem.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class BatteryPagesScriptedRun : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tamsio-pages-XXXXXX").string();
        m_root = ::mkdtemp(pattern.data());
        ASSERT_EQ(run("init --quiet").status, 0);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    struct Result {
        std::string output;
        int status { -1 };
    };

    Result run(const std::string& arguments, const std::string& script = {}) const
    {
        std::string command = "'" TAMSIO_BINARY_DIR "/bin/tamsio-device' --root '" + m_root.string() + "' " + arguments;
        if (!script.empty())
            command = "printf '" + script + "' | timeout 60 " + command;
        Result result;
        FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
        if (!pipe)
            return result;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.output.append(buffer, n);
        result.status = ::pclose(pipe);
        return result;
    }

    // Every screen of the output from its navigation bar down to the advertising strip, without the
    // box's right edge (and the padding before it), so that a screen reads as its left-aligned lines.
    static std::vector<std::string> pages(const std::string& output)
    {
        std::vector<std::string> found;
        for (auto start = output.find("| [menuButton]"); start != std::string::npos;
             start = output.find("| [menuButton]", start + 1)) {
            auto end = output.find("| [advertisement", start);
            std::istringstream lines(output.substr(start, end == std::string::npos ? std::string::npos : end - start));
            std::string page;
            for (std::string line; std::getline(lines, line);) {
                if (line.size() > 2 && line.ends_with(" |"))
                    line.erase(line.find_last_not_of(' ', line.size() - 2) + 1);
                page += line + "\n";
            }
            found.push_back(page);
        }
        return found;
    }
    static std::string lastPage(const std::string& output)
    {
        auto all = pages(output);
        return all.empty() ? output : all.back();
    }

    std::filesystem::path m_root;
};

TEST_F(BatteryPagesScriptedRun, RawDataOnTheDefaultDevice)
{
    auto result = run("app", "menu\\nchoose RawData\\nwait 2\\nsnapshot\\nquit\\n");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(lastPage(result.output),
        "| [menuButton]            Raw Data                    [18]\n"
        "|   (bar #bfa700, buttons #ffffff, title #ffffff)\n"
        "| --------------------------------------------------------\n"
        "| THE BATTERY'S FIGURES AS ITS CONTROLLER REPORTS THEM.\n"
        "| TAP A ROW FOR AN EXPLANATION.\n"
        "|   CHARGE                             1393/2444 mAh (57%)\n"
        "|     \u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2591\u2591\u2591\u2591\u2591"
        "\u2591\u2591\u2591\u2591  57% #e5d617\n"
        "|   CAPACITY                           2444/2716 mAh (90%)\n"
        "|     \u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"
        "\u2588\u2588\u2591\u2591  90% #cce517\n"
        "|   VOLTAGE                                         3.87 V\n"
        "|   CYCLE COUNT                                        412\n"
        "|   TEMPERATURE                                    29.5 \u00b0C\n"
        "|   DISCHARGE CURRENT                              -345 mA\n"
        "|   CHARGER CURRENT                                -345 mA\n")
        << result.output;
}

TEST_F(BatteryPagesScriptedRun, RawDataInGermanWithFahrenheit)
{
    ASSERT_EQ(run("device set locale=de_DE usesMetricSystem=false").status, 0);
    auto result = run("app", "menu\\nchoose Rohdaten\\nwait 2\\nsnapshot\\nquit\\n");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(lastPage(result.output),
        "| [menuButton]            Rohdaten                    [18]\n"
        "|   (bar #bfa700, buttons #ffffff, title #ffffff)\n"
        "| --------------------------------------------------------\n"
        "| DIE WERTE DES AKKUS, WIE SEIN CONTROLLER SIE MELDET.\n"
        "| TIPPE AUF EINE ZEILE F\u00dcR EINE ERKL\u00c4RUNG.\n"
        "|   LADUNG                             1393/2444 mAh (57%)\n"
        "|     \u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2591\u2591\u2591\u2591\u2591"
        "\u2591\u2591\u2591\u2591  57% #e5d617\n"
        "|   KAPAZIT\u00c4T                          2444/2716 mAh (90%)\n"
        "|     \u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"
        "\u2588\u2588\u2591\u2591  90% #cce517\n"
        "|   SPANNUNG                                        3,87 V\n"
        "|   LADEZYKLEN                                         412\n"
        "|   TEMPERATUR                                     85,1 \u00b0F\n"
        "|   ENTLADESTROM                                   -345 mA\n"
        "|   STROM DES LADEGER\u00c4TS                           -345 mA\n")
        << result.output;
}

TEST_F(BatteryPagesScriptedRun, AnAccessoryAddedWhileTheAppRunsShowsAfterTheNextReading)
{
    auto output = m_root / "app.out";
    std::string app = "'" TAMSIO_BINARY_DIR "/bin/tamsio-device' --root '" + m_root.string() + "' app > '"
        + output.string() + "' 2>&1";
    FILE* input = ::popen(("timeout 60 " + app).c_str(), "w");
    ASSERT_TRUE(input);
    std::fputs("menu\nchoose ExternalBatteries\nwait 2\nsnapshot\n", input);
    std::fflush(input);
    auto shown = [&output] {
        std::stringstream text;
        text << std::ifstream(output).rdbuf();
        return text.str();
    };
    // Bounded by real time only for a slow machine; the app answers as soon as it has started.
    for (int i = 0; i < 400 && shown().find("No external batteries connected") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    auto added = run("accessories add 'Apple Watch' group=Watch percentCharge=80 charging=yes");
    EXPECT_EQ(added.status, 0) << added.output;
    std::fputs("snapshot\nwait 20\nsnapshot\nquit\n", input);
    EXPECT_EQ(::pclose(input), 0) << shown();

    auto screens = pages(shown());
    ASSERT_EQ(screens.size(), 3u) << shown();
    EXPECT_NE(screens[0].find("No external batteries connected"), std::string::npos) << screens[0];
    EXPECT_NE(screens[1].find("No external batteries connected"), std::string::npos) << "not before the next reading:\n"
                                                                                     << screens[1];
    EXPECT_NE(screens[2].find("|   Apple Watch                                        80%\n"
                              "|     \u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"
                              "\u2588\u2588\u2588\u2588\u2591\u2591\u2591\u2591  80% #7ee517\n"),
        std::string::npos)
        << screens[2];
}

TEST_F(BatteryPagesScriptedRun, TheWearAndRuntimePagesAreReachedBySwipingTheTapAndTheMenu)
{
    auto result = run("app",
        "snapshot\\nswipe right\\nsnapshot\\npress tap here\\nsnapshot\\nmenu\\nchoose Wear Level\\n"
        "snapshot\\nmenu\\nchoose Runtime\\nsnapshot\\nswipe right\\nswipe left\\nsnapshot\\nquit\\n");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output.find("reading at launch"), std::string::npos) << "start-up prints no reading";
    auto shown = pages(result.output);
    ASSERT_EQ(shown.size(), 6u) << result.output;

    // The sample battery: 2444 of 2716 mAh design with 1393 mAh left, in an iPhone10,3.
    auto isWearPage = [](const std::string& screen) {
        return screen.find("Wear Level") != std::string::npos
            && screen.find("YOUR BATTERY SHOWS NOTICEABLE WEAR.") != std::string::npos
            && screen.find("10% Wear Level") != std::string::npos && screen.find(") 90%") != std::string::npos
            && screen.find("Tap here") != std::string::npos;
    };
    // Video: 13 h × 1393 / 2716 = 6 h 40 min.
    auto isRuntimePage = [](const std::string& screen) {
        auto video = screen.find("\u25b6 VIDEO PLAYBACK");
        return screen.find("Runtime") != std::string::npos && video != std::string::npos
            && screen.substr(video, screen.find('\n', video) - video).find("6h 40m") != std::string::npos
            && screen.find("\u23fb STANDBY") != std::string::npos;
    };
    EXPECT_TRUE(isRuntimePage(shown[0])) << shown[0];
    EXPECT_TRUE(isWearPage(shown[1])) << "swiped to\n" << shown[1];
    EXPECT_TRUE(isRuntimePage(shown[2])) << "the description's tap leads to\n" << shown[2];
    EXPECT_TRUE(isWearPage(shown[3])) << "chosen from the menu\n" << shown[3];
    EXPECT_TRUE(isRuntimePage(shown[4])) << "chosen from the menu\n" << shown[4];
    EXPECT_TRUE(isRuntimePage(shown[5])) << "swiped away and back\n" << shown[5];
}

}
