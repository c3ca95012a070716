// The history page on the app's window: the list of days, its titles and figures, the actions menu,
// the deletion and the export by mail.

#include "App/Shell/ShellFixture.h"

#include "Screens/HistoryCell.h"
#include "Screens/HistoryViewController.h"
#include "Support/HistoryLockHolder.h"

#include <SettingsFile.h>

#include <BannerNotification/BannerNotificationView.h>
#include <Base/BackgroundWork.h>
#include <Base/FileSystem.h>
#include <Foundation/Format.h>
#include <Foundation/NSBundle.h>
#include <MessageUI/MFMailComposeViewController.h>
#include <NavigationBarProgress/NavigationBarProgress.h>
#include <Screen/ScreenCommands.h>
#include <UIKit/UIAlertController.h>
#include <UIKit/UIBarButtonItem.h>
#include <UIKit/UINavigationController.h>
#include <UIKit/UINavigationItem.h>
#include <UIKit/UIRefreshControl.h>

#include <future>
#include <thread>

using platform::Dictionary;
using platform::Value;

namespace {

// The test clock starts on 14 November 2023, 22:13:20 UTC.
constexpr char kToday[] = "14.11.2023";

// One day's record as the history file stores it, every value as text: full capacity mC, design
// capacity dC, cycle count cy and the number of measurements count. Cases that must leave keys out
// build the dictionary by hand instead.
Value record(const char* mC, const char* dC, const char* cy, const char* count)
{
    return Value(Dictionary { { "mC", mC }, { "dC", dC }, { "cy", cy }, { "count", count } });
}

// Fixture for the history page. Each test writes the history file, may hold the app's own writes,
// then shows the page. Without the hold, showing the page merges a fresh reading for today, which
// the tests show as 2700/2716 mAh and 412 cycles.
class HistoryPage : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp(); // installs the bundle's pictures, the actions button's 3dots.png among them
        // Every test starts with a mail account, so an export reaches the mail sheet unless a test
        // turns the account off.
        setDeviceSettings(Value(Dictionary { { "mailAccount", true } }));
    }

    void TearDown() override
    {
        // Pending readings, deletions and dismissals run out before the shell tears down.
        runUntilIdle();
        ShellFixture::TearDown();
    }

    static void writeHistory(Dictionary days)
    {
        // Writes the days as the property list at the history path in one atomic step. A failed
        // write is reported through EXPECT, so the test goes on.
        EXPECT_TRUE(platform::writePropertyListAtomically(kHistoryFilePath, Value(std::move(days))));
    }

    // The app's writer has just merged, so the page's own readings leave the file as the test wrote it.
    void holdTheAppsHistoryWrites() { defaults()->setDouble(clock().sinceReferenceDate(), LastHistoryUpdateKey); }

    // Launches the window on the first call only, then moves to the history page without animation
    // and runs until idle so its loading has ended. Returns null if that page's top screen is not
    // the history view.
    std::shared_ptr<HistoryViewController> show()
    {
        if (!m_launched) {
            launchWindow();
            m_launched = true;
        }
        container()->goToPage(BatteryPageHistory, false);
        EXPECT_TRUE(runUntilIdle());
        return std::dynamic_pointer_cast<HistoryViewController>(
            container()->viewControllerAtIndex(BatteryPageHistory)->topViewController());
    }

    // Each day in view as "TITLE | captions | figures", a line break shown as " / ".
    static std::vector<std::string> days(const HistoryViewController& page)
    {
        // Each line break becomes " / ", so a label of two lines compares as one string.
        auto flat = [](std::string text) {
            for (size_t at; (at = text.find('\n')) != std::string::npos;)
                text.replace(at, 1, " / ");
            return text;
        };
        std::vector<std::string> shown;
        auto& table = *page.myTableView();
        // Only row 0 of each section is read, one day per section. A section whose cell is not
        // built adds nothing, which leaves out-of-view days absent from the result.
        for (long section = 0; section < table.numberOfSections(); ++section) {
            auto cell = std::dynamic_pointer_cast<HistoryCell>(table.cellForRowAtIndexPath({ section, 0 }));
            if (cell)
                shown.push_back(cell->headerLabel()->text() + " | " + flat(cell->leftLabel()->text()) + " | "
                    + flat(cell->rightLabel()->text()));
        }
        return shown;
    }

    std::shared_ptr<UIAlertController> shownAlert() const
    {
        // The alert is the window's topmost presented screen, and this is null when anything else
        // is on top.
        return std::dynamic_pointer_cast<UIAlertController>(m_delegate->window()->topmostViewController());
    }

    std::vector<std::string> alertActions() const
    {
        std::vector<std::string> titles;
        if (auto alert = shownAlert()) {
            for (auto& action : alert->actions())
                titles.push_back(action->title());
        }
        return titles;
    }

    // Picks the action at the given index and runs until idle. Fails and returns when no alert is
    // shown or the choice is refused.
    void choose(size_t action)
    {
        auto alert = shownAlert();
        ASSERT_TRUE(alert);
        ASSERT_TRUE(alert->chooseActionAtIndex(action));
        ASSERT_TRUE(runUntilIdle());
    }

    static void tapActions(HistoryViewController& page)
    {
        // The right bar button is the actions button.
        ASSERT_TRUE(page.navigationItem()->rightBarButtonItem()->tap());
    }

    // Counts only view_item events whose item_name matches. Events without item_name add nothing.
    static size_t eventsNamed(const std::string& itemName)
    {
        size_t count = 0;
        for (auto& event : AnalyticsKit::recordedEvents()) {
            auto it = event.parameters.find("item_name");
            count += event.name == "view_item" && it != event.parameters.end() && it->second == itemName;
        }
        return count;
    }

private:
    // Set by the first show(), so later calls only switch pages.
    bool m_launched { false };
};

TEST_F(HistoryPage, ListsTheDaysNewestFirstWithTitlesCapacitiesAndCycles)
{
    holdTheAppsHistoryWrites();
    // The keys are written in no particular order; the page sorts them newest first itself.
    writeHistory({
        { "12.11.2023", record("2712.64", "1751", "312", "1") },
        { kToday, record("2700.00", "2716", "0", "2") },
        { "13.11.2023", record("1500", "2000", "7", "0") },
    });
    auto page = show();
    // Only the 12th, with a count of 1, has no measurement count in its title. Today's cycle count
    // of 0 leaves out the cycle line. The percentage is full over design: 1500/2000 gives 75%, and
    // the 12th, whose full exceeds its design, is capped at 100%. The full capacity 2712.64 shows
    // rounded as 2713.
    EXPECT_EQ(days(*page),
        (std::vector<std::string> {
            "TUE, NOV 14, 2023 (2 MEASUREMENTS) | CAPACITY | 2700/2716 mAh (99%)",
            "MON, NOV 13, 2023 (0 MEASUREMENTS) | CAPACITY / CYCLE COUNT | 1500/2000 mAh (75%) / 7",
            "SUN, NOV 12, 2023 | CAPACITY / CYCLE COUNT | 2713/1751 mAh (100%) / 312",
        }));
    // Each key is a day's midnight UTC in seconds since 1 January 2001. For example, 721612800 is
    // 8352 days, the 14th, and the keys lie 86 400 s apart.
    EXPECT_EQ(page->sortedKeys(), (std::vector<std::string> { "721612800", "721526400", "721440000" }));
    EXPECT_EQ(page->title(), "History");

    // The cell as it is laid out: the band behind the title, the figures right-aligned in two lines.
    auto cell = std::dynamic_pointer_cast<HistoryCell>(page->myTableView()->cellForRowAtIndexPath({ 0, 0 }));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "HistoryCell");
    EXPECT_EQ(cell->headerBackgroundView()->backgroundColor()->hexString(), "#efeff4");
    EXPECT_EQ(cell->rightLabel()->textAlignment(), NSTextAlignment::Right);
    EXPECT_EQ(cell->rightLabel()->numberOfLines(), 2);
    EXPECT_EQ(cell->leftLabel()->contentCompressionResistancePriorityForAxis(UILayoutConstraintAxis::Horizontal),
        UILayoutPriorityRequired);
    EXPECT_TRUE(cell->didSetupConstraints());
    // 13 constraints on the content view, built once, as didSetupConstraints reports.
    EXPECT_EQ(cell->contentView()->constraints().size(), 13u);
}

// What the right label says for records that are odd in one way or another.
struct FiguresCase {
    const char* name;
    Value record;
    const char* figures;
};

class HistoryFigures : public HistoryPage, public testing::WithParamInterface<FiguresCase> { };

TEST_P(HistoryFigures, RightLabel)
{
    holdTheAppsHistoryWrites();
    // A single day under today, with writes held, so the cell shows the record exactly as written.
    writeHistory({ { kToday, GetParam().record } });
    auto page = show();
    auto cell = std::dynamic_pointer_cast<HistoryCell>(page->myTableView()->cellForRowAtIndexPath({ 0, 0 }));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->rightLabel()->text(), GetParam().figures);
}

// Half rounds to even, as 2000.5 giving 2000 and 2712.50 giving 2712 show. The design is shown as
// stored, leading zero kept. A design of 0 or a missing one shows 100%, a missing full capacity
// counts as 0 and gives 0%, and a record of zeros shows a dash.
INSTANTIATE_TEST_SUITE_P(Records, HistoryFigures,
    testing::Values(
        FiguresCase { "FullAboveDesignIsCappedAt100", record("1800", "1751", "0", "1"), "1800/1751 mAh (100%)" },
        FiguresCase { "DesignOfZeroShowsFull", record("1800", "0", "0", "1"), "1800/0 mAh (100%)" },
        FiguresCase { "DesignAsStored", record("2000.5", "01751", "0", "1"), "2000/01751 mAh (100%)" },
        FiguresCase { "RecordOfZerosHasNoHealth", record("0.00", "0", "0", "1"), "0/0 mAh (–)" },
        FiguresCase {
            "WithoutDesignCapacity", Value(Dictionary { { "mC", "2600" }, { "count", "1" } }), "2600/– mAh (100%)" },
        FiguresCase {
            "WithoutFullCapacity", Value(Dictionary { { "dC", "2716" }, { "count", "1" } }), "0/2716 mAh (0%)" },
        FiguresCase { "FullRoundsHalfToEven", record("2712.50", "2716", "0", "1"), "2712/2716 mAh (100%)" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryPage, KeysOrderAsTextsAndUnreadableKeysLandOnTheReferenceDate)
{
    holdTheAppsHistoryWrites();
    writeHistory({
        { kToday, record("2700", "2716", "0", "1") },
        { "13.11.2023", record("2700", "2716", "0", "1") },
        // 2 June 2003 is 76 204 800 s after the reference date, one digit fewer than 2023's days: as a
        // text it sorts after them.
        { "02.06.2003", record("2600", "2716", "0", "1") },
        { "31.02.2019", record("1", "2716", "0", "1") },
        { "yesterday", record("2", "2716", "0", "1") },
    });
    auto page = show();
    // Sorted as text, descending. "76204800" is first because its second digit 6 beats the 2 of
    // the 2023 keys, and "0" is last. Both unreadable keys map to "0", so five records leave four
    // keys.
    EXPECT_EQ(page->sortedKeys(), (std::vector<std::string> { "76204800", "721612800", "721526400", "0" }));
    // The last day shows 2/2716 and 0%, which is the record keyed "yesterday".
    auto shown = days(*page);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].substr(0, 16), "MON, JUN 2, 2003");
    // Of the two keys that do not parse one stays, on 1 January 2001.
    EXPECT_EQ(shown[3], "MON, JAN 1, 2001 | CAPACITY | 2/2716 mAh (0%)");
}

// In Santiago the clocks went from 00:00 to 01:00 on 7 September 2025: that day is still that day.
TEST_F(HistoryPage, ADayWhoseMidnightTheClocksSkipKeepsItsDate)
{
    // The zone is set before the page shows, so each key is a local midnight in Santiago.
    setDeviceSettings(Value(Dictionary { { "timeZone", "America/Santiago" } }));
    holdTheAppsHistoryWrites();
    writeHistory({
        { "06.09.2025", record("2700", "2716", "0", "1") },
        { "07.09.2025", record("2600", "2716", "0", "1") },
        { "08.09.2025", record("2500", "2716", "0", "1") },
    });
    // The 7th's key is 86 400 s after the 6th's, while the 8th's is only 82 800 s after the 7th's:
    // that day lasts 23 hours.
    auto page = show();
    // Newest first: midnight of the 8th at UTC-3; 01:00 of the 7th, a day after midnight of the 6th at UTC-4.
    EXPECT_EQ(page->sortedKeys(), (std::vector<std::string> { "778993200", "778910400", "778824000" }));
    auto shown = days(*page);
    ASSERT_EQ(shown.size(), 3u);
    // The middle day still reads 7 September, and 2600/2716 shows as 96%.
    EXPECT_EQ(shown[1], "SUN, SEP 7, 2025 | CAPACITY | 2600/2716 mAh (96%)");
}

TEST_F(HistoryPage, TheReloadTakesAReadingThatMergesTodayFirst)
{
    // Nothing is held, so showing the page takes a reading and merges it as today's record, ahead
    // of the file's only day.
    writeHistory({ { "13.11.2023", record("2700", "2716", "411", "3") } });
    auto page = show();
    auto shown = days(*page);
    ASSERT_EQ(shown.size(), 2u);
    // Today's record carries the reading's 412 cycles rather than the 13th's 411.
    EXPECT_EQ(shown[0], "TUE, NOV 14, 2023 | CAPACITY / CYCLE COUNT | 2700/2716 mAh (99%) / 412");
}

TEST_F(HistoryPage, WithoutAFileThePageSaysSoAndTheActionsButtonWarns)
{
    holdTheAppsHistoryWrites();
    auto page = show();
    // With no file, historyData is the one-key nodata dictionary, and the table has one titled
    // section with no rows.
    EXPECT_EQ(page->historyData(), Value(Dictionary { { "nodata", "nodata" } }));
    EXPECT_EQ(page->sectionTitles(), std::vector<std::string> { "No history yet" });
    EXPECT_EQ(page->myTableView()->numberOfSections(), 1);
    EXPECT_EQ(page->myTableView()->numberOfRowsInSection(0), 0);

    // Instead of a menu, the actions button shows a warning banner for 5 seconds that the owner
    // may dismiss. It is gone after runFor(5).
    tapActions(*page);
    EXPECT_FALSE(shownAlert());
    auto banner = platform::firstVisibleView<BannerNotificationView>(page->view());
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->type(), BannerNotificationType::Warning);
    EXPECT_EQ(banner->title(), "No history yet");
    EXPECT_EQ(banner->duration(), 5.0);
    EXPECT_TRUE(banner->canBeDismissedByUser());
    runFor(5);
    EXPECT_FALSE(platform::firstVisibleView<BannerNotificationView>(page->view()));

    // The export has nothing to send either.
    page->exportData();
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->alertTitle(), "No history yet");
    EXPECT_EQ(alertActions(), std::vector<std::string> { "Back" });
}

TEST_F(HistoryPage, APullWithoutAFileEndsItsRefreshWithTheProgressLine)
{
    holdTheAppsHistoryWrites();
    auto page = show();
    // With no file, a pull shows a determinate line that advances. At 0.25 it lies between 0.3 and
    // 0.7 and the control still refreshes; by 0.55 both have ended, and the list still says there
    // is no history.
    ASSERT_TRUE(page->refreshControl()->pull());
    auto progress = NavigationBarProgress::of(*page->navigationController());
    EXPECT_TRUE(progress->isShown());
    EXPECT_FALSE(progress->isIndeterminate());
    runFor(0.25);
    EXPECT_TRUE(page->refreshControl()->isRefreshing());
    EXPECT_GT(progress->progress(), 0.3f);
    EXPECT_LT(progress->progress(), 0.7f);
    runFor(0.3);
    EXPECT_FALSE(page->refreshControl()->isRefreshing());
    EXPECT_FALSE(progress->isShown());
    EXPECT_EQ(page->sectionTitles(), std::vector<std::string> { "No history yet" });
}

TEST_F(HistoryPage, AnUnreadableFileListsNothingButKeepsTheMenuAndTheFile)
{
    holdTheAppsHistoryWrites();
    // A truncated plist gives no sections at all, unlike the missing file with its one titled
    // section.
    writeFile(kHistoryFilePath, "<?xml version=\"1.0\"?><plist><array>");
    auto page = show();
    EXPECT_EQ(page->myTableView()->numberOfSections(), 0);
    tapActions(*page);
    // Even so, the menu still offers export and delete.
    EXPECT_EQ(alertActions(), (std::vector<std::string> { "Export history", "Delete history", "Cancel" }));
    // The export attaches the header alone.
    choose(0);
    auto mail = std::dynamic_pointer_cast<MFMailComposeViewController>(m_delegate->window()->topmostViewController());
    ASSERT_TRUE(mail);
    ASSERT_EQ(mail->attachments().size(), 1u);
    EXPECT_EQ(std::string(mail->attachments()[0].data.begin(), mail->attachments()[0].data.end()),
        "Date;Measurements;Cycle count;Wear Level;Capacity;Actual Capacity\n");
    mail->finishWithResult(MFMailComposeResult::Cancelled);
    // Cancelling the mail leaves the unreadable file byte for byte as written.
    EXPECT_EQ(platform::readFile(kHistoryFilePath), "<?xml version=\"1.0\"?><plist><array>");
}

TEST_F(HistoryPage, YesDeletesTheHistoryAndTheNextReadingStartsTodayAfresh)
{
    // Nothing is held, so today's reading makes a third day.
    writeHistory({
        { "12.11.2023", record("2712.64", "1751", "312", "4") },
        { "13.11.2023", record("2700", "2716", "0", "2") },
    });
    auto page = show();
    ASSERT_EQ(days(*page).size(), 3u);
    // Events are cleared so that the count at the end sees only the deletion.
    AnalyticsKit::clearRecordedEvents();

    // Menu item 1 is Delete; in the confirmation, 1 is No and 0 is Yes.
    tapActions(*page);
    choose(1);
    EXPECT_EQ(shownAlert()->alertTitle(), "Delete the history?");
    EXPECT_EQ(alertActions(), (std::vector<std::string> { "Yes", "No" }));
    // "No" only closes.
    choose(1);
    EXPECT_TRUE(platform::fileExists(kHistoryFilePath));
    EXPECT_EQ(days(*page).size(), 3u);

    tapActions(*page);
    choose(1);
    // Yes removes the file. The reading that follows writes a new file with today alone and a
    // count of 1, and one Delete Raw Data event is logged.
    choose(0);
    EXPECT_EQ(days(*page),
        std::vector<std::string> { "TUE, NOV 14, 2023 | CAPACITY / CYCLE COUNT | 2700/2716 mAh (99%) / 412" });
    auto history = readHistoryFile();
    ASSERT_TRUE(history);
    EXPECT_EQ(history->count(), 1u);
    EXPECT_EQ((*history)[kToday]["count"], Value("1"));
    EXPECT_EQ(eventsNamed("Delete Raw Data"), 1u);
}

TEST_F(HistoryPage, AfterScrollingDownYesShowsTodaysNewRecord)
{
    // Twenty days, 25 October to 13 November, plus today's reading, more than the screen holds.
    Dictionary history;
    for (int day = 25; day <= 31; ++day)
        history[platform::stringWithFormat("%02d.10.2023", day)] = record("2650.6", "2716", "410", "5");
    for (int day = 1; day <= 13; ++day)
        history[platform::stringWithFormat("%02d.11.2023", day)] = record("2650.6", "2716", "410", "5");
    writeHistory(std::move(history));
    auto page = show();
    // Section 19 is scrolled to the bottom, so the list is offset well down before the deletion.
    page->myTableView()->scrollToRowAtIndexPath({ 19, 0 }, UITableViewScrollPosition::Bottom, false);
    ASSERT_GT(page->myTableView()->contentOffset().y, 0);

    tapActions(*page);
    choose(1);
    choose(0);
    EXPECT_EQ(days(*page),
        std::vector<std::string> { "TUE, NOV 14, 2023 | CAPACITY / CYCLE COUNT | 2700/2716 mAh (99%) / 412" });
    // After Yes, today's new record is in the snapshot, so the earlier offset no longer hides it.
    EXPECT_NE(snapshot().find("TUE, NOV 14, 2023"), std::string::npos) << snapshot();
}

TEST_F(HistoryPage, AFailedDeletionSaysSoAndChangesNothing)
{
    writeHistory({ { "13.11.2023", record("2700", "2716", "0", "2") } });
    auto page = show();
    auto before = days(*page);
    // The stamp is kept to show that a failed deletion leaves it alone.
    double stamp = defaults()->doubleForKey(LastHistoryUpdateKey);
    tapActions(*page);
    choose(1);
    // The file goes before the owner says yes, so there is nothing left to remove.
    platform::removeItem(kHistoryFilePath);
    choose(0);
    // Removing the missing file fails. The result is an Error alert with Back only, the days as
    // before, the stamp unchanged and no deletion event.
    EXPECT_EQ(shownAlert()->alertTitle(), "Error");
    EXPECT_EQ(shownAlert()->message(), "The history could not be deleted.");
    EXPECT_EQ(alertActions(), std::vector<std::string> { "Back" });
    EXPECT_EQ(days(*page), before);
    EXPECT_EQ(defaults()->doubleForKey(LastHistoryUpdateKey), stamp);
    EXPECT_EQ(eventsNamed("Delete Raw Data"), 0u);
}

TEST_F(HistoryPage, TheDeletionWaitsForAMergeInProgress)
{
    holdTheAppsHistoryWrites();
    writeHistory({ { "13.11.2023", record("2700", "2716", "0", "2") } });
    auto page = show();
    // Another writer between its read and its rename holds the lock; its merge lands first and the
    // deletion removes it, rather than the merge writing the deleted history back afterwards.
    std::promise<void> locked;
    // The writer takes the lock, signals, waits 20 ms, writes a file with today added, and
    // releases the lock as the lambda returns. Waiting on the signal makes sure the lock is held
    // when deleteData runs.
    std::thread writer([&] {
        HistoryFileLock lock;
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        writeHistory(
            { { "13.11.2023", record("2700", "2716", "0", "2") }, { kToday, record("2690", "2716", "0", "1") } });
    });
    locked.get_future().wait();
    page->deleteData();
    writer.join();
    // The file is gone, so the deletion took effect after the writer's file was written.
    EXPECT_FALSE(platform::fileExists(kHistoryFilePath));
}

// Another process keeps the lock far longer than a merge takes (a stalled writer): the app's reading
// in the meantime is left out, and "Yes" answers at once that the history could not be deleted. Once
// the lock is free the deletion goes through, and nothing read before it comes back into the new file.
TEST_F(HistoryPage, UnderALockHeldElsewhereYesIsRefusedAndNoEarlierReadingComesBack)
{
    // Nothing is held, so the page's first reading merges before the lock is taken, and before
    // records the file as it then stands.
    writeHistory({ { "13.11.2023", record("2700", "2716", "400", "2") }, { kToday, record("2700", "2716", "400", "2") } });
    auto page = show();
    const auto before = readHistoryFile();
    ASSERT_TRUE(before);

    // The holder keeps the history lock outside the app. runFor(20) lets the app's reading come
    // due while the lock is held.
    testing_support::HistoryLockHolder other;
    ASSERT_TRUE(other.locked());
    runFor(20);
    tapActions(*page);
    choose(1);
    choose(0);
    // Yes returns while the lock is still held, with an Error alert. After Back, the file still
    // equals before, so the reading taken during the wait was not merged.
    EXPECT_TRUE(other.holding()) << "the deletion waited for the other process";
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->alertTitle(), "Error");
    EXPECT_EQ(shownAlert()->message(), "The history could not be deleted.");
    choose(0);
    EXPECT_EQ(readHistoryFile().value_or(Value()), *before);

    other.letGo();
    // A cycle count of 413 makes the reading after the deletion tell itself apart from every
    // earlier one.
    changeRegistry("CycleCount", 413);
    tapActions(*page);
    choose(1);
    choose(0);
    EXPECT_TRUE(platform::BackgroundWork::waitUntilIdle(10));
    runUntilIdle();
    // Only today's new record remains, with 413 cycles and a count of 1; nothing read before the
    // deletion returns.
    EXPECT_EQ(readHistoryFile().value_or(Value()), Value(Dictionary { { kToday, record("2700.00", "2716", "413", "1") } }));
    EXPECT_EQ(days(*page),
        std::vector<std::string> { "TUE, NOV 14, 2023 | CAPACITY / CYCLE COUNT | 2700/2716 mAh (99%) / 413" });
}

TEST_F(HistoryPage, ExportAttachesTheDaysOldestFirstToAnEnglishMail)
{
    holdTheAppsHistoryWrites();
    // The 13th has no count, which the export writes as 0 measurements.
    writeHistory({
        { kToday, record("1800", "1751", "0", "3") },
        { "13.11.2023", Value(Dictionary { { "mC", "2712.64" }, { "dC", "2716" }, { "cy", "411" } }) },
    });
    auto page = show();
    AnalyticsKit::clearRecordedEvents();
    tapActions(*page);
    choose(0);
    auto mail = std::dynamic_pointer_cast<MFMailComposeViewController>(m_delegate->window()->topmostViewController());
    ASSERT_TRUE(mail);
    // The page is the mail's delegate, and its handling of the finish dismisses the sheet.
    EXPECT_EQ(mail->mailComposeDelegate(), page.get());
    EXPECT_EQ(mail->subject(), "Tamsio Data Export");
    EXPECT_EQ(mail->messageBody(),
        "Thank you for using Tamsio (https://tamsio.kelvanoria.com) to export your historical battery data.");
    EXPECT_FALSE(mail->isBodyHTML());
    EXPECT_TRUE(mail->toRecipients().empty());
    EXPECT_EQ(mail->navigationBar()->titleTextAttributes().foregroundColor, UIColor::blackColor());
    ASSERT_EQ(mail->attachments().size(), 1u);
    auto& attachment = mail->attachments()[0];
    EXPECT_EQ(attachment.fileName, "Tamsio.csv");
    EXPECT_EQ(attachment.mimeType, "text/csv");
    // Rows run oldest first, with the date in the locale's short form, then measurements, cycles,
    // wear, design and full capacity, separated by semicolons. The full capacity is written as a
    // whole number, 2712.64 giving 2712.
    EXPECT_EQ(std::string(attachment.data.begin(), attachment.data.end()),
        "Date;Measurements;Cycle count;Wear Level;Capacity;Actual Capacity\n"
        "11/13/23;0;411;0.15 %;2716;2712\n"
        "11/14/23;3;0;-2.8 %;1751;1800\n");
    // Each export logs one Export Raw Data event.
    EXPECT_EQ(eventsNamed("Export Raw Data"), 1u);

    // Sending or not, the sheet goes away and nothing else happens.
    mail->finishWithResult(MFMailComposeResult::Failed);
    EXPECT_FALSE(m_delegate->window()->rootViewController()->presentedViewController());
    EXPECT_FALSE(shownAlert());
}

TEST_F(HistoryPage, WithoutAMailAccountTheExportSaysSoAndLogsNothing)
{
    holdTheAppsHistoryWrites();
    setDeviceSettings(Value(Dictionary { { "mailAccount", false } }));
    writeHistory({ { kToday, record("1800", "1751", "0", "3") } });
    auto page = show();
    AnalyticsKit::clearRecordedEvents();
    // Without an account, the export stops at an alert with a single cancel-style Back action and
    // logs nothing.
    page->exportData();
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->alertTitle(), "No mail account");
    ASSERT_EQ(shownAlert()->actions().size(), 1u);
    EXPECT_EQ(shownAlert()->actions()[0]->title(), "Back");
    EXPECT_EQ(shownAlert()->actions()[0]->style(), UIAlertActionStyle::Cancel);
    EXPECT_EQ(eventsNamed("Export Raw Data"), 0u);
}

TEST_F(HistoryPage, TheSnapshotShowsTheDaysInViewAndFollowsTheScrolling)
{
    holdTheAppsHistoryWrites();
    // Thirty days, 16 October to 14 November. With writes held, today is the test's own record.
    Dictionary history;
    // A month: more days than the screen holds.
    for (int day = 16; day <= 31; ++day)
        history[platform::stringWithFormat("%02d.10.2023", day)] = record("2650.6", "2716", "410", "5");
    for (int day = 1; day <= 14; ++day)
        history[platform::stringWithFormat("%02d.11.2023", day)] = record("2650.6", "2716", "410", "5");
    writeHistory(std::move(history));
    auto page = show();
    std::string screen = snapshot();
    // The bar line holds the menu sign, the title and the actions sign.
    EXPECT_NE(
        screen.find("| \u2630                       History                        \u22ef |\n"), std::string::npos)
        << screen;
    // Today's cell spans three lines: its title, the capacity with 2650.6 shown as 2651 and 98%,
    // then the cycle count.
    EXPECT_NE(screen.find("|   TUE, NOV 14, 2023 (5 MEASUREMENTS)                     |\n"
                          "|   CAPACITY                           2651/2716 mAh (98%) |\n"
                          "|   CYCLE COUNT                                        410 |\n"
                          "|   MON, NOV 13, 2023 (5 MEASUREMENTS)                     |\n"),
        std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("OCT 16, 2023"), std::string::npos) << screen;
    // Section 29 is the last of the thirty, 16 October. Scrolling it to the bottom brings it into
    // view and moves today out.
    page->myTableView()->scrollToRowAtIndexPath({ 29, 0 }, UITableViewScrollPosition::Bottom, false);
    screen = snapshot();
    EXPECT_NE(screen.find("MON, OCT 16, 2023 (5 MEASUREMENTS)"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("TUE, NOV 14, 2023"), std::string::npos) << screen;
}

}

namespace {

// Where the list ends above the advertising strip, and the space between the days, by system.
struct HistoryLayoutCase {
    const char* name;
    const char* systemVersion;
    // When false, a settings file with adDisabled is written before the page shows.
    bool advertising;
    double bottom;
    double footer;
};

class HistoryLayout : public HistoryPage, public testing::WithParamInterface<HistoryLayoutCase> { };

TEST_P(HistoryLayout, TheLastDayStaysAboveTheStripAndOldSystemsSpaceTheDays)
{
    // The version and settings are set before show(), so the page lays out under them.
    setDeviceSettings(Value(Dictionary { { "systemVersion", GetParam().systemVersion } }));
    if (!GetParam().advertising)
        writePlist(kSettingsFilePath, Value(Dictionary { { "adDisabled", true } }));
    auto page = show();
    page->view()->setNeedsLayout();
    page->view()->layoutIfNeeded();
    // The bottom inset is 50 from 11.0 on, 46 on 10.0 and 9.3.5, and 0 without the strip. The
    // footer is 5 only on 9.3.5, and every case has a header of CGFLOAT_MIN.
    EXPECT_EQ(page->myTableView()->contentInset(), UIEdgeInsetsMake(0, 0, GetParam().bottom, 0));
    EXPECT_EQ(page->heightForFooterInSection(*page->myTableView(), 0), GetParam().footer);
    EXPECT_EQ(page->heightForHeaderInSection(*page->myTableView(), 0), CGFLOAT_MIN);
}

INSTANTIATE_TEST_SUITE_P(Systems, HistoryLayout,
    testing::Values(HistoryLayoutCase { "iOS13", "13.3", true, 50, CGFLOAT_MIN },
        HistoryLayoutCase { "iOS11", "11.0", true, 50, CGFLOAT_MIN },
        HistoryLayoutCase { "iOS10", "10.0", true, 46, CGFLOAT_MIN },
        HistoryLayoutCase { "iOS9", "9.3.5", true, 46, 5.0 },
        HistoryLayoutCase { "NoBanner", "13.3", false, 0, CGFLOAT_MIN }),
    [](const auto& info) { return std::string(info.param.name); });

// The mail and the day line of an export in the locales that change them.
struct ExportLocaleCase {
    const char* name;
    const char* locale;
    const char* subject;
    const char* bodyStart;
    const char* dayLine;
};

class HistoryExportLocale : public HistoryPage, public testing::WithParamInterface<ExportLocaleCase> { };

TEST_P(HistoryExportLocale, SubjectBodyAndNumbersFollowTheLocale)
{
    holdTheAppsHistoryWrites();
    // mailAccount is given again beside the locale, so the export still reaches the sheet.
    setDeviceSettings(Value(Dictionary { { "mailAccount", true }, { "locale", GetParam().locale } }));
    writeHistory({ { kToday, record("1750.9", "2000", "412", "3") } });
    auto page = show();
    page->exportData();
    auto mail = std::dynamic_pointer_cast<MFMailComposeViewController>(m_delegate->window()->topmostViewController());
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->subject(), GetParam().subject);
    EXPECT_TRUE(mail->messageBody().starts_with(GetParam().bodyStart)) << mail->messageBody();
    ASSERT_EQ(mail->attachments().size(), 1u);
    std::string text(mail->attachments()[0].data.begin(), mail->attachments()[0].data.end());
    // The header and exactly one day.
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    // The one day line: the date in the locale's short form, cycles 412, the wear with the
    // locale's decimal mark, design 2000, and 1750.9 written as 1750.
    EXPECT_EQ(text.substr(text.find('\n') + 1), std::string(GetParam().dayLine) + "\n");
    mail->finishWithResult(MFMailComposeResult::Cancelled);
}

// German changes the date and decimal mark but keeps the English mail. Vietnamese changes both.
// The unbuildable locale gives exactly the English results.
INSTANTIATE_TEST_SUITE_P(Locales, HistoryExportLocale,
    testing::Values(ExportLocaleCase { "English", "en_US", "Tamsio Data Export", "Thank you for using Tamsio (",
                        "11/14/23;3;412;12.5 %;2000;1750" },
        ExportLocaleCase { "GermanKeepsEnglishMail", "de_DE", "Tamsio Data Export", "Thank you for using Tamsio (",
            "14.11.23;3;412;12,5 %;2000;1750" },
        ExportLocaleCase { "Vietnamese", "vi_VN", "Xuất dữ liệu Tamsio", "Cám ơn bạn đã sử dụng Tamsio (",
            "14/11/2023;3;412;12,5 %;2000;1750" },
        // The owner may edit the device's settings by hand; ICU cannot build a language of twelve
        // letters, and the page and the export take the app's development region instead.
        ExportLocaleCase { "UnbuildableIsTheDevelopmentRegion", "abcdefghijkl", "Tamsio Data Export",
            "Thank you for using Tamsio (", "11/14/23;3;412;12.5 %;2000;1750" }),
    [](const auto& info) { return std::string(info.param.name); });

}

namespace {

// How the fields of a day's line are read from its record (English locale).
struct ExportFieldsCase {
    const char* name;
    Value record;
    const char* dayLine;
};

class HistoryExportFields : public HistoryPage, public testing::WithParamInterface<ExportFieldsCase> { };

TEST_P(HistoryExportFields, DayLine)
{
    holdTheAppsHistoryWrites();
    // One record under today, with writes held. Only the line after the header is compared.
    writeHistory({ { kToday, GetParam().record } });
    auto page = show();
    page->exportData();
    auto mail = std::dynamic_pointer_cast<MFMailComposeViewController>(m_delegate->window()->topmostViewController());
    ASSERT_TRUE(mail);
    ASSERT_EQ(mail->attachments().size(), 1u);
    std::string text(mail->attachments()[0].data.begin(), mail->attachments()[0].data.end());
    EXPECT_EQ(text.substr(text.find('\n') + 1), std::string(GetParam().dayLine) + "\n");
    mail->finishWithResult(MFMailComposeResult::Cancelled);
}

// When both key sets are present, cycleCount, designCapacity and currentMaxCapacity win: 7 cycles,
// 2716.6 written as 2717, and 2600.4 as 2600. A missing count gives 0, and a design of 0 leaves
// the wear column empty.
INSTANTIATE_TEST_SUITE_P(Records, HistoryExportFields,
    testing::Values(
        ExportFieldsCase { "LongKeysWinOverShortOnes",
            Value(Dictionary { { "mC", "1000" }, { "dC", "2000" }, { "cy", "5" }, { "count", "2" },
                { "cycleCount", "7" }, { "designCapacity", "2716.6" }, { "currentMaxCapacity", "2600.4" } }),
            "11/14/23;2;7;4.28 %;2717;2600" },
        ExportFieldsCase { "EachLongKeyOnItsOwn",
            Value(Dictionary { { "mC", "2000" }, { "dC", "2716" }, { "cy", "5" }, { "designCapacity", "2500" } }),
            "11/14/23;0;5;20 %;2500;2000" },
        ExportFieldsCase { "DesignOfZeroLeavesTheWearEmpty", record("1800", "0", "0", "1"), "11/14/23;1;0;;0;1800" },
        ExportFieldsCase { "RecordOfZerosLeavesTheWearEmpty", record("0", "0", "0", "1"), "11/14/23;1;0;;0;0" }),
    [](const auto& info) { return std::string(info.param.name); });

}
