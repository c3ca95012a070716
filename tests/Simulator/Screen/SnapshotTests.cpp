// The snapshot around the page: presented screens and alerts, tables longer than the screen, the
// closed box, and the terminal's form of it (colours, glyphs, fitting the terminal).

#include "Support/DeviceFixture.h"
#include "Support/ScreenText.h"

#include <Base/Json.h>
#include <CommandLoop/TextWidth.h>
#include <Screen/ScreenCanvas.h>
#include <Screen/Snapshot.h>
#include <Screen/SnapshotJson.h>
#include <UIKit/UIAlertController.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIBarButtonItem.h>
#include <UIKit/UIButton.h>
#include <UIKit/UIImageView.h>
#include <UIKit/UILabel.h>
#include <UIKit/UINavigationController.h>
#include <UIKit/UITableView.h>
#include <UIKit/UITableViewCell.h>
#include <UIKit/UIWindow.h>

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace {

using testing_support::screenText;

// A bare controller whose view holds a single label with the given text and no frame set.
std::shared_ptr<UIViewController> pageSaying(const std::string& text)
{
    auto controller = std::make_shared<UIViewController>();
    auto label = std::make_shared<UILabel>();
    label->setText(text);
    controller->view()->addSubview(label);
    return controller;
}

// Each line comes without its newline; a text ending in a newline gives no empty line after it.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The last SGR sequence of a line of a terminal's snapshot: the style its last cells are drawn in.
std::string lastStyle(const std::string& line)
{
    // A line starts each style with a reset, "\033[0;", so the last such sequence up to its "m" is
    // the style in force at the line's end; a line with none gives an empty string.
    size_t at = line.rfind("\033[0;");
    return at == std::string::npos ? std::string() : line.substr(at, line.find('m', at) - at + 1);
}

// A data source of count rows in each section, each labelled "row N" with N its index.
class NumberedRows : public UITableViewDataSource {
public:
    explicit NumberedRows(long count)
        : m_count(count)
    {
    }
    long numberOfRowsInSection(UITableView&, long) override { return m_count; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) override
    {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
        cell->textLabel()->setText("row " + std::to_string(indexPath.row));
        return cell;
    }

private:
    long m_count;
};

// Each test starts with a key window of 375 by 667 points; show puts a controller at its root, and
// plain and terminal render it piped or in the form a terminal gets.
class SnapshotTest : public testing_support::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        m_window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
        m_window->makeKeyAndVisible();
    }

    void show(const std::shared_ptr<UIViewController>& root) { m_window->setRootViewController(root); }
    std::string plain() const { return platform::Snapshot::render(*m_window); }
    // The terminal form at a given width and height in columns and rows, with 24-bit colours
    // unless asked otherwise.
    std::string terminal(size_t width = platform::Snapshot::width, size_t height = 0,
        platform::Terminal::Colours colours = platform::Terminal::Colours::TrueColour) const
    {
        platform::SnapshotStyle style;
        style.width = width;
        style.height = height;
        style.colours = colours;
        style.terminal = true;
        return platform::Snapshot::render(*m_window, style);
    }

    std::shared_ptr<UIWindow> m_window;
};

// A controller presents one screen at a time; each snapshot must show only the top full screen,
// with an alert drawn over it rather than in its place.
TEST_F(SnapshotTest, APresentedScreenCoversThePageAndAnAlertShowsOverIt)
{
    auto page = pageSaying("the page beneath");
    show(page);
    auto advert = pageSaying("a full-screen advert");
    page->presentViewController(advert, false);
    bool completed = false;
    // While advert is presented, a second present from the same controller does nothing, and its
    // completion is not called.
    page->presentViewController(pageSaying("a second screen"), false, [&] { completed = true; });
    EXPECT_EQ(page->presentedViewController(), advert) << "a controller presents one at a time";
    EXPECT_FALSE(completed);
    // screenText is used where only the words matter; the raw render keeps the box around them.
    std::string covered = screenText(plain());
    EXPECT_NE(covered.find("a full-screen advert"), std::string::npos) << covered;
    EXPECT_EQ(covered.find("the page beneath"), std::string::npos) << covered;

    auto alert = UIAlertController::alertControllerWithTitle("Consent", "May we?", UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle("Yes", UIAlertActionStyle::Default, nullptr));
    // The alert is presented by the advert, so it stacks over the advert rather than replacing
    // what page presented.
    advert->presentViewController(alert, false);
    std::string withAlert = screenText(plain());
    EXPECT_NE(withAlert.find("a full-screen advert"), std::string::npos) << "an alert leaves what it is over";
    // Actions are numbered from 1 inside the alert's box.
    EXPECT_NE(withAlert.find("  | [1] Yes "), std::string::npos) << withAlert;
    EXPECT_EQ(withAlert.find("the page beneath"), std::string::npos) << withAlert;

    // Dismissing from the top down takes the alert off first and then the advert, leaving the
    // page.
    alert->dismissViewControllerAnimated(false);
    advert->dismissViewControllerAnimated(false);
    EXPECT_NE(screenText(plain()).find("the page beneath"), std::string::npos);
}

// Views read from the top as their frames place them; a bar along the screen's bottom edge comes
// below whatever floats over the page; a picture the package does not know shows as a word, never its
// file; a row keeps its value in view.
TEST_F(SnapshotTest, ViewsReadInTheOrderOfTheirFramesAndABottomBarComesLast)
{
    auto page = std::make_shared<UIViewController>();
    auto view = page->view();
    auto bar = std::make_shared<UIButton>();
    bar->setTitle("bottom bar", UIControlStateNormal);
    // From 623 down 44 points ends at 667, the window's bottom edge.
    bar->setFrame(CGRectMake(0, 623, 375, 44));
    auto below = std::make_shared<UILabel>();
    below->setText("added first, drawn lower");
    below->setFrame(CGRectMake(0, 300, 375, 20));
    auto above = std::make_shared<UILabel>();
    above->setText("added second, drawn higher");
    above->setFrame(CGRectMake(0, 100, 375, 20));
    auto floating = std::make_shared<UILabel>();
    floating->setText("floating strip");
    auto picture = std::make_shared<UIImageView>(std::make_shared<UIImage>("AppIcon.png", CGSize { 60, 60 }));
    picture->setFrame(CGRectMake(0, 40, 60, 60));
    // The views are added in an order unlike the one expected, so the read order can only come
    // from the frames: picture at 40, above at 100, below at 300, floating at 573, bar at 623.
    for (auto& subview : std::vector<std::shared_ptr<UIView>> { bar, below, above, picture, floating })
        view->addSubview(subview);
    // The floating label gets its frame after being added, filling 573 to 623, right above the
    // bar.
    floating->setFrame(CGRectMake(0, 573, 375, 50));
    show(page);
    auto lines = linesOf(plain());
    std::vector<std::string> order;
    for (auto& line : lines) {
        // Records which marker each line holds, top to bottom; the picture shows as "[picture]"
        // and the button's title in brackets.
        for (const char* text : { "[picture]", "added second", "added first", "floating strip", "[bottom bar]" }) {
            if (line.find(text) != std::string::npos)
                order.push_back(text);
        }
    }
    EXPECT_EQ(order,
        (std::vector<std::string> { "[picture]", "added second", "added first", "floating strip", "[bottom bar]" }))
        << plain();
    // The image's file name shows nowhere.
    EXPECT_EQ(plain().find("AppIcon"), std::string::npos) << plain();
}

// Every line of the box, piped or in a terminal, ends with the right border in the same column,
// whatever its characters' widths (wide, combining, glyphs, colour escapes).
TEST_F(SnapshotTest, TheBoxIsClosedOnBothSidesAndALongAlertWrapsInsideIt)
{
    auto page = pageSaying(
        "電池 温度 25 °C e\u0301t\u00e9 🔋 " + std::string(80, 'x')); // wider than the screen: cut with an ellipsis
    show(page);
    std::string message;
    // Thirty words, "word0" to "word29", far wider than the alert's box.
    for (int word = 0; word < 30; ++word)
        message += "word" + std::to_string(word) + " ";
    auto alert = UIAlertController::alertControllerWithTitle("Title", message, UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle("Delete", UIAlertActionStyle::Destructive, nullptr));
    page->presentViewController(alert, false);

    for (bool inTerminal : { false, true }) {
        // Height 30 gives the terminal render a fixed number of rows.
        std::string text = inTerminal ? terminal(platform::Snapshot::width, 30) : plain();
        auto lines = linesOf(text);
        // More than six lines, so the checks below run over a real box.
        ASSERT_GT(lines.size(), 6u);
        for (auto& line : lines) {
            // Snapshot::width plus 4: the four extra columns are the borders on both sides.
            EXPECT_EQ(platform::displayWidth(line), platform::Snapshot::width + 4)
                << (inTerminal ? "terminal: " : "") << line;
            // A terminal's frame is a blank in reverse video (the phone's dark edge) that ends every row.
            if (inTerminal)
                EXPECT_TRUE(line.ends_with(" \033[0m") && lastStyle(line).find(";7;") != std::string::npos) << line;
            else
                EXPECT_TRUE(line.ends_with("|") || line.ends_with("+")) << line;
        }
        // The last word is there, so the message was wrapped rather than cut.
        EXPECT_NE(text.find("word29"), std::string::npos) << "the whole message, wrapped:\n" << text;
        // Piped text cuts with "…" and the terminal with "...", whose dots the glyph test below
        // checks to be one column each.
        EXPECT_NE(text.find(inTerminal ? "..." : "…"), std::string::npos) << "the overlong label is cut:\n" << text;
    }
    // Piped text names a destructive action in words.
    EXPECT_NE(plain().find("[1] Delete (destructive)"), std::string::npos);
    EXPECT_EQ(terminal(platform::Snapshot::width, 30).find("(destructive)"), std::string::npos)
        << "a terminal says it in red";
    // With Colours::None, the terminal render falls back to the words, as piped text does.
    EXPECT_NE(
        terminal(platform::Snapshot::width, 30, platform::Terminal::Colours::None).find("[1] Delete (destructive)"),
        std::string::npos)
        << "without colours the words stay";
}

// The snapshot shows the rows the table lays out and counts the rest above or below them.
TEST_F(SnapshotTest, ATableLongerThanTheScreenCountsTheRowsItDoesNotShow)
{
    auto controller = std::make_shared<UIViewController>();
    // A table 200 points high with 30 rows, so only the first few fit.
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 375, 200), UITableViewStyle::Plain);
    auto rows = std::make_shared<NumberedRows>(30);
    table->setDataSource(rows);
    controller->view()->addSubview(table);
    show(controller);
    table->reloadData();
    // The count the table reports sets the number the snapshot must give: with 5 rows shown, "… 25
    // more rows below".
    long shown = long(table->indexPathsForVisibleRows().size());
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, 30);
    std::string text = screenText(plain());
    EXPECT_NE(text.find("row 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("… " + std::to_string(30 - shown) + " more rows below\n"), std::string::npos) << text;
    // At the top nothing lies above, so no "above" line is drawn.
    EXPECT_EQ(text.find("above"), std::string::npos) << text;

    // 44 × 28 = 1232 points down; taking rows of 44 points, the view starts at row 28, so row 29
    // shows and nothing lies below it.
    table->setContentOffset(CGPoint { 0, 44 * 28 });
    table->setNeedsLayout();
    // Laying out again after the scroll brings the visible rows up to date before rendering.
    table->layoutIfNeeded();
    text = screenText(plain());
    EXPECT_NE(text.find("more rows above\n"), std::string::npos) << text;
    EXPECT_NE(text.find("row 29\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("below"), std::string::npos) << text;
}

TEST_F(SnapshotTest, ATerminalShowsColoursWherePipedTextIsPlainAndTheViewTreeHasTheCodes)
{
    auto page = std::make_shared<UIViewController>();
    auto navigation = std::make_shared<UINavigationController>(page);
    // 48, 180 and 101 are #30b465 in hex, the code looked for below.
    navigation->navigationBar()->setBarTintColor(UIColor(48 / 255.0, 180 / 255.0, 101 / 255.0, 1));
    page->navigationItem()->setTitle("Runtime");
    page->navigationItem()->setLeftBarButtonItem(UIBarButtonItem::initWithImage(
        std::make_shared<UIImage>("menuButton.png", CGSizeMake(25, 25)), UIBarButtonItemStyle::Plain, nullptr));
    // A view on the bar that shows nothing yet (a countdown not started) takes no room.
    page->navigationItem()->setRightBarButtonItem(UIBarButtonItem::initWithCustomView(std::make_shared<UILabel>()));
    show(navigation);

    std::string piped = plain();
    // The menu button's picture shows as the ☰ glyph, never by its file's name.
    EXPECT_NE(piped.find("☰"), std::string::npos) << piped;
    EXPECT_EQ(piped.find("menuButton"), std::string::npos) << piped;
    EXPECT_EQ(piped.find("#30b465"), std::string::npos) << "no colour codes in the drawing\n" << piped;
    EXPECT_EQ(piped.find("[]"), std::string::npos) << piped;
    EXPECT_EQ(piped.find('\033'), std::string::npos) << "no escape sequences in piped text";
    // The JSON view tree keeps what the drawing leaves out: the colour code and the image's file
    // name.
    std::string json = platform::snapshotJson();
    EXPECT_NE(json.find("\"background\":\"#30b465\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"image\":\"menuButton.png\""), std::string::npos) << json;

    std::string shown = terminal();
    EXPECT_NE(shown.find("☰"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("menuButton"), std::string::npos) << shown;
    // At 24 bits, the bar's colour is given as it is, as a background.
    EXPECT_NE(shown.find(";48;2;48;180;101m"), std::string::npos) << "the bar's colour behind it";
    // Index 71 is the nearest cube colour: 48, 180 and 101 go to the cube levels 95, 175 and 95,
    // that is 16 + 36 × 1 + 6 × 3 + 1.
    EXPECT_NE(terminal(platform::Snapshot::width, 0, platform::Terminal::Colours::Palette256).find(";48;5;71m"),
        std::string::npos)
        << "the nearest of the 256";
    EXPECT_EQ(shown.find("#30b465"), std::string::npos) << shown;
}

// In a terminal an alert lies in a box over the middle of the page and an action sheet over its
// bottom; the page's first lines show above either.
TEST_F(SnapshotTest, ATerminalLaysAnAlertOverTheMiddleAndAnActionSheetOverTheBottom)
{
    auto page = pageSaying("the page beneath");
    show(page);
    // Index of the first line holding the wanted text, or -1.
    auto rowOf = [](const std::string& text, const std::string& wanted) {
        auto lines = linesOf(text);
        for (size_t row = 0; row < lines.size(); ++row) {
            if (lines[row].find(wanted) != std::string::npos)
                return int(row);
        }
        return -1;
    };
    for (auto style : { UIAlertControllerStyle::Alert, UIAlertControllerStyle::ActionSheet }) {
        auto alert = UIAlertController::alertControllerWithTitle("Share", "Where to?", style);
        alert->addAction(UIAlertAction::actionWithTitle("Mail", UIAlertActionStyle::Default, nullptr));
        page->presentViewController(alert, false);
        std::string text = terminal(platform::Snapshot::width, 30);
        int title = rowOf(text, "Share");
        int action = rowOf(text, "[1] Mail");
        ASSERT_GE(title, 0) << text;
        // The 30 rows asked for give 32 lines in all, frame included.
        EXPECT_EQ(linesOf(text).size(), 32u);
        EXPECT_GE(rowOf(text, "the page beneath"), 0) << "the page shows above the box\n" << text;
        if (style == UIAlertControllerStyle::Alert) {
            // In 30 rows, the alert's title comes below row 10 and its action above row 20, about
            // the middle.
            EXPECT_GT(title, 10) << text;
            EXPECT_LT(action, 20) << text;
        } else {
            // The action sheet sits at the bottom: its title below row 24 and its action on row
            // 29.
            EXPECT_GT(title, 24) << text;
            EXPECT_EQ(action, 29) << "the sheet's last line above the box's edge and the frame's\n" << text;
        }
        // Dismissed before the next style, so the page can present again.
        alert->dismissViewControllerAnimated(false);
    }
}

// Texts from outside the program (a served title, a photo's file name) show their escape sequences
// as text wherever the screen shows them, piped or in a terminal, and the box stays closed.
TEST_F(SnapshotTest, EscapeSequencesInTheScreensTextsShowAsText)
{
    // A clear-screen sequence, a window-title sequence ended by BEL, the one-character C1
    // introducer U+009B and DEL.
    const std::string evil = "Evil\033[2J\033]0;owned\007\u009b31m\x7f";
    // The same text as it must show, with each control written as its code.
    const std::string shownEvil = "Evil\\x1b[2J\\x1b]0;owned\\x07\\u009b31m\\x7f";
    auto page = pageSaying("one " + evil + "\ntwo");
    auto navigation = std::make_shared<UINavigationController>(page);
    page->navigationItem()->setTitle(evil);
    page->navigationItem()->setLeftBarButtonItem(UIBarButtonItem::initWithImage(
        std::make_shared<UIImage>("IMG\033[2J.jpg", CGSizeMake(25, 25)), UIBarButtonItemStyle::Plain, nullptr));
    auto button = std::make_shared<UIButton>();
    button->setTitle(evil, UIControlStateNormal);
    page->view()->addSubview(button);
    show(navigation);
    auto alert = UIAlertController::alertControllerWithTitle(evil, evil, UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle(evil, UIAlertActionStyle::Default, nullptr));
    page->presentViewController(alert, false);

    for (bool inTerminal : { false, true }) {
        std::string text = inTerminal ? terminal(platform::Snapshot::width, 30) : plain();
        size_t count = 0;
        // Counts the places shownEvil appears, searching again from one past each find.
        for (size_t at = text.find(shownEvil); at != std::string::npos; at = text.find(shownEvil, at + 1))
            ++count;
        // The label, the title, the button, the alert's title, message and action.
        EXPECT_EQ(count, 6u) << text;
        // A picture shows as a word, never by its file's name.
        EXPECT_NE(text.find("[picture]"), std::string::npos) << text;
        // The file name of the bar button's image, which carries an escape itself, shows nowhere.
        EXPECT_EQ(text.find("IMG"), std::string::npos) << text;
        EXPECT_EQ(text.find("\033[2J"), std::string::npos) << text;
        EXPECT_EQ(text.find("\033]"), std::string::npos) << text;
        for (auto& line : linesOf(text))
            EXPECT_EQ(platform::displayWidth(line), platform::Snapshot::width + 4) << line;
    }
    EXPECT_EQ(plain().find('\033'), std::string::npos);
    std::string json = platform::snapshotJson();
    EXPECT_EQ(json.find('\033'), std::string::npos) << json;
    EXPECT_NE(json.find("\"image\":\"IMG\\u001b[2J.jpg\""), std::string::npos) << json;
    // DEL and the C1 controls, which JSON lets stand, are escaped too.
    EXPECT_EQ(json.find("\u009b"), std::string::npos) << json;
    EXPECT_EQ(json.find('\x7f'), std::string::npos) << json;
    EXPECT_NE(json.find("owned\\u0007\\u009b31m\\u007f"), std::string::npos) << json;
    // All that escaping still leaves JSON that parses.
    EXPECT_TRUE(platform::parseJson(json).has_value());
}

// Every picture the app's screens show reads as a glyph or a word, piped or in a terminal, never as its
// file; the view tree keeps the file's name.
TEST_F(SnapshotTest, ATerminalShowsEveryPictureOfThePackageAsAGlyphOrAWord)
{
    auto page = std::make_shared<UIViewController>();
    // Nine custom buttons, one per picture name, stacked 30 points apart.
    const char* names[] = { "menuButton.png", "CloseAdIcon-25.png", "3gBrowsing.png", "4gBrowsing.png", "3dots.png",
        "ArrowLeft.png", "ArrowRightLandscape.png", "PhotoIcon-21.png", "IconRoundedRuzuz-60.png" };
    double y = 0;
    for (const char* name : names) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setImage(std::make_shared<UIImage>(name, CGSizeMake(25, 25)), UIControlStateNormal);
        button->setFrame(CGRectMake(0, y, 25, 25));
        y += 30;
        page->view()->addSubview(button);
    }
    show(page);
    std::string piped = plain();
    std::string shown = terminal();
    std::string json = platform::snapshotJson();
    for (const char* name : names) {
        // The name up to its first dot, as "menuButton" from "menuButton.png"; not even that may
        // show.
        std::string stem = std::string(name).substr(0, std::string(name).find('.'));
        EXPECT_EQ(piped.find(stem), std::string::npos) << piped;
        EXPECT_EQ(shown.find(stem), std::string::npos) << shown;
        EXPECT_NE(json.find(std::string("\"image\":\"") + name + "\""), std::string::npos) << name;
    }
    // pictureWords gives pairs of a file-name prefix and the word or glyph shown for it; every one
    // must show here, so each prefix must match a name in the list above.
    for (auto& [prefix, word] : platform::Snapshot::pictureWords()) {
        EXPECT_NE(piped.find(word), std::string::npos) << prefix << "\n" << piped;
        EXPECT_NE(shown.find(word), std::string::npos) << prefix;
    }
}

// renderKeyWindowForTerminal takes the terminal's columns and rows and sizes the box to them.
TEST_F(SnapshotTest, TheTerminalsScreenFitsTheTerminalKeepsTheDevicesProportionsAndSaysWhenItIsTooSmall)
{
    show(pageSaying("page"));
    // 30 columns by 8 rows is too small, and the message gives the size it got.
    auto tooSmall = platform::Snapshot::renderKeyWindowForTerminal(30, 8);
    EXPECT_NE(tooSmall.find("too small"), std::string::npos) << tooSmall;
    EXPECT_NE(tooSmall.find("30 × 8"), std::string::npos) << tooSmall;

    auto boxWidth = [](const std::string& text) { return platform::displayWidth(linesOf(text).front()); };
    struct Size {
        int columns;
        int rows;
    };
    // Whatever the terminal's size, the render takes no more rows and no more columns than it has.
    for (Size size : { Size { 80, 24 }, Size { 200, 60 }, Size { 300, 100 }, Size { 70, 100 } }) {
        auto text = platform::Snapshot::renderKeyWindowForTerminal(size.columns, size.rows);
        auto lines = linesOf(text);
        EXPECT_LE(int(lines.size()), size.rows) << size.columns << "×" << size.rows;
        for (auto& line : lines)
            EXPECT_LE(int(platform::displayWidth(line)), size.columns) << size.columns << "×" << size.rows;
    }
    // A taller terminal gives a wider screen, about as wide for its height as the device (a cell is
    // about twice as high as wide), up to the terminal's width.
    size_t tall = boxWidth(platform::Snapshot::renderKeyWindowForTerminal(300, 100));
    EXPECT_GT(tall, boxWidth(platform::Snapshot::renderKeyWindowForTerminal(300, 60)));
    // At 100 rows, 98 lie inside the borders; 98 × 2 × 375 / 667 is about 110.2 columns inside the
    // box, 4 less than its full width.
    EXPECT_NEAR(double(tall - 4), 98 * 2 * 375.0 / 667, 1) << "inside the borders";
    // At 70 columns that width no longer fits, so the box takes all 70.
    EXPECT_EQ(boxWidth(platform::Snapshot::renderKeyWindowForTerminal(70, 100)), 70u);
}

// The glyphs the drawing itself puts on screen take one column in every terminal: none has the
// East Asian width "ambiguous", which some terminals draw two columns wide.
TEST(ScreenGlyphs, EveryGlyphOfTheDrawingIsOneColumnInEveryTerminal)
{
    // The glyphs drawn directly, with "..." as the terminal's ellipsis, then every word or glyph
    // that stands for a picture.
    std::vector<std::string> glyphs { "\u2591", "\u2713", "\u203a", "\u27f3", "\u21ea", "\u21bb", "..." };
    for (auto& [prefix, word] : platform::Snapshot::pictureWords())
        glyphs.emplace_back(word);
    for (auto& glyph : glyphs) {
        // U8_NEXT reads one code point from the bytes at at and moves at past it, so each pass
        // checks a single character.
        for (int32_t at = 0; at < int32_t(glyph.size());) {
            int32_t start = at;
            UChar32 c = 0;
            U8_NEXT(reinterpret_cast<const uint8_t*>(glyph.data()), at, int32_t(glyph.size()), c);
            EXPECT_NE(u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH), U_EA_AMBIGUOUS) << glyph;
            // Measured one code point at a time, from start to at.
            EXPECT_EQ(platform::displayWidth(glyph.substr(size_t(start), size_t(at - start))), 1u) << glyph;
        }
    }
}

// Colours at the terminal's depth: 24-bit, the nearest of the xterm palette, or none, where a filled
// cell of a bar is a blank in reverse video all the same.
TEST(ScreenCanvasColours, EachDepthWritesTheColoursItHasAndABlockAsReverseVideo)
{
    // Four columns, one row.
    platform::ScreenCanvas canvas(4, 1);
    platform::CellStyle style;
    style.background = platform::ScreenColour { 255, 255, 255 };
    // A coloured full block, then a light shade, within the four columns, over a white background.
    canvas.write(
        0, 0, platform::foregroundEscape(UIColor(229 / 255.0, 214 / 255.0, 23 / 255.0, 1)) + "\u2588\u2591", style, 4);
    std::string full = canvas.encode(platform::Terminal::Colours::TrueColour);
    // The full block goes out as a blank in reverse video, attribute 7, so the foreground colour
    // fills the cell; the shade keeps its glyph in the same colours.
    EXPECT_NE(full.find("\033[0;7;38;2;229;214;23;48;2;255;255;255m "), std::string::npos) << full;
    EXPECT_NE(full.find(";38;2;229;214;23;48;2;255;255;255m\u2591"), std::string::npos) << full;
    EXPECT_EQ(full.find("\u2588"), std::string::npos) << "the block's width is ambiguous";
    std::string palette = canvas.encode(platform::Terminal::Colours::Palette256);
    // 229, 214 and 23 go to cube levels 215, 215 and 0, index 16 + 36 × 4 + 6 × 4 = 184; white is
    // the cube's last, 231.
    EXPECT_NE(palette.find("\033[0;7;38;5;184;48;5;231m "), std::string::npos) << palette;
    std::string none = canvas.encode(platform::Terminal::Colours::None);
    // Without colours, the reverse-video blank still marks the block, the shade shows plain, and
    // two blanks fill the last two columns before the reset and newline.
    EXPECT_EQ(none, "\033[0;7m \033[0m\u2591  \033[0m\n") << none;

    struct Nearest {
        platform::ScreenColour colour;
        int index;
    };
    // Black and white are the cube's corners 16 and 231, pure red is 16 + 36 × 5 = 196, and grey
    // 128 is nearer the grey ramp's 8 + 10 × 12, index 232 + 12 = 244.
    for (Nearest nearest : { Nearest { { 0, 0, 0 }, 16 }, Nearest { { 255, 255, 255 }, 231 },
             Nearest { { 255, 0, 0 }, 196 }, Nearest { { 128, 128, 128 }, 244 }, Nearest { { 48, 180, 101 }, 71 } })
        EXPECT_EQ(nearest.colour.paletteIndex(), nearest.index) << nearest.colour.hex();
}

}
