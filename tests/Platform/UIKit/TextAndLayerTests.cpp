// Measuring a label's text, layers, and how the snapshot shows labels of several lines and layers.

#include "Support/CostBound.h"
#include "Support/DeviceFixture.h"

#include <QuartzCore/CALayer.h>
#include <Screen/Snapshot.h>
#include <UIKit/UILabel.h>
#include <UIKit/UITextView.h>
#include <UIKit/UIViewController.h>
#include <UIKit/UIWindow.h>

#include <gtest/gtest.h>

namespace {

// A line count of 0 sets no limit, so the text wraps to as many lines as it needs.
std::shared_ptr<UILabel> label(const std::string& text, double size, long lines = 0)
{
    auto label = std::make_shared<UILabel>();
    label->setFont(UIFont::fontWithName("HelveticaNeue-Light", size));
    label->setNumberOfLines(lines);
    label->setText(text);
    return label;
}

TEST(LabelMeasuring, OneLineTakesHalfTheFontSizePerCharacterAndItsHeightTimesOnePointTwo)
{
    // The width is 4 characters at half of 20, which is 40. The height is one line of 20 × 1.2 =
    // 24. A larger size offered does not stretch it.
    EXPECT_EQ(label("abcd", 20)->sizeThatFits({ 0, 0 }), CGSizeMake(40, 24));
    EXPECT_EQ(label("abcd", 20)->sizeThatFits({ 1000, 1000 }), CGSizeMake(40, 24));
    // "ü€" is two characters but five UTF-8 bytes, and it measures 2 × 5 = 10.
    EXPECT_EQ(label("ü€", 10)->sizeThatFits({ 0, 0 }), CGSizeMake(10, 12)) << "characters, not bytes";
    EXPECT_EQ(label("日本", 10)->sizeThatFits({ 0, 0 }), CGSizeMake(20, 12)) << "wide characters take the whole size";
    // Empty text measures zero whatever room is offered.
    EXPECT_EQ(label("", 20)->sizeThatFits({ 100, 100 }), CGSizeZero);
}

TEST(LabelMeasuring, WrapsAtBlanksAndLineBreaksAndCutsWordsLongerThanALine)
{
    auto text = label("aaaa bbbb cc\ndd", 10);
    // At 10 pt each character takes 5, so a width of 30 fits 5 characters. "aaaa bbbb" needs 9, so
    // it splits at the blank.
    EXPECT_EQ(text->wrappedLines(30), (std::vector<std::string> { "aaaa", "bbbb", "cc", "dd" }));
    EXPECT_EQ(text->wrappedLines(45), (std::vector<std::string> { "aaaa bbbb", "cc", "dd" }));
    // A width of 45 fits 9 characters, which gives three lines of 12 each, or 36 high.
    EXPECT_EQ(text->sizeThatFits({ 45, 0 }), CGSizeMake(45, 36));
    EXPECT_EQ(label("abcdefgh", 10)->wrappedLines(20), (std::vector<std::string> { "abcd", "efgh" }));
    // A width of 0 sets no wrap limit. Only the line breaks split the text, and the empty line
    // between them is kept.
    EXPECT_EQ(label("a\n\nb", 10)->wrappedLines(0), (std::vector<std::string> { "a", "", "b" }));
    EXPECT_EQ(label("abc", 10)->wrappedLines(1), (std::vector<std::string> { "a", "b", "c" }))
        << "a line too narrow for any character still takes one";
}

TEST(LabelMeasuring, TheLinesAllowedAndTheFontsOfAttributedTextCount)
{
    // At a width of 20 (4 characters) the text needs three lines. The limit of 2 keeps two, so the
    // height is 2 × 12 = 24.
    EXPECT_EQ(label("aaaa bbbb cccc", 10, 2)->sizeThatFits({ 20, 0 }), CGSizeMake(20, 24));
    auto mixed = label("", 10);
    NSAttributedString text("small\nBIG", { UIFont::fontWithName("HelveticaNeue-Light", 10), UIColor::whiteColor() });
    text.addAttributes({ UIFont::fontWithName("HelveticaNeue-Medium", 20), std::nullopt }, 6, 3);
    mixed->setAttributedText(text);
    EXPECT_EQ(mixed->sizeThatFits({ 0, 0 }), CGSizeMake(30, 36));
}

TEST(Layers, SublayersKeepTheirOrderAndMoveBetweenLayers)
{
    auto parent = CALayer::layer();
    auto other = CALayer::layer();
    auto back = CAGradientLayer::layer();
    auto front = CALayer::layer();
    parent->addSublayer(front);
    // Index 0 puts the gradient behind front.
    parent->insertSublayerAtIndex(back, 0);
    EXPECT_EQ(parent->sublayers(), (std::vector<std::shared_ptr<CALayer>> { back, front }));
    EXPECT_EQ(back->superlayer(), parent.get());
    // Inserting into another layer takes back out of parent first. An index past the end, such as
    // 7 into an empty layer, still places it.
    other->insertSublayerAtIndex(back, 7);
    EXPECT_EQ(parent->sublayers(), (std::vector<std::shared_ptr<CALayer>> { front }));
    EXPECT_EQ(other->sublayers(), (std::vector<std::shared_ptr<CALayer>> { back }));
    back->removeFromSuperlayer();
    EXPECT_EQ(back->superlayer(), nullptr);
    EXPECT_TRUE(other->sublayers().empty());
}

TEST(Layers, AnAnimationIsKeptUnderItsKeyAndChangesNoProperty)
{
    auto layer = CAGradientLayer::layer();
    layer->setOpacity(0);
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->setToValue(platform::Value(1.0));
    layer->addAnimation(fade, "fade");
    EXPECT_EQ(layer->animationForKey("fade"), fade);
    EXPECT_EQ(layer->animationForKey("other"), nullptr);
    // Adding the animation leaves the property it targets unchanged.
    EXPECT_EQ(layer->opacity(), 0);
    auto replacement = CABasicAnimation::animationWithKeyPath("opacity");
    // A second animation under the same key replaces the first instead of adding one.
    layer->addAnimation(replacement, "fade");
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string> { "fade" });
    EXPECT_EQ(layer->animationForKey("fade"), replacement);
}

class SnapshotOfViews : public testing_support::DeviceFixture {
protected:
    // The lines between the status bar and the bottom border, without the frame.
    std::string renderForTerminal(const std::shared_ptr<UIView>& content)
    {
        auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
        auto controller = std::make_shared<UIViewController>();
        controller->view()->addSubview(content);
        window->setRootViewController(controller);
        window->setHidden(false);
        platform::SnapshotStyle style;
        style.terminal = true;
        return platform::Snapshot::render(*window, style);
    }

    std::vector<std::string> render(const std::shared_ptr<UIView>& content)
    {
        auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
        auto controller = std::make_shared<UIViewController>();
        controller->view()->addSubview(content);
        window->setRootViewController(controller);
        window->setHidden(false);
        std::string text = platform::Snapshot::render(*window);
        std::vector<std::string> lines;
        size_t start = 0;
        // Each content row of the plain snapshot starts with "| ". Lines without it belong to the
        // frame.
        while ((start = text.find("| ", start)) != std::string::npos) {
            size_t end = text.find('\n', start);
            // The line closes with its right border; the blanks before it only fill the box.
            std::string line = text.substr(start + 2, end - start - 2);
            EXPECT_TRUE(line.ends_with(" |")) << line;
            line.erase(line.find_last_not_of(" |") + 1);
            lines.push_back(line);
            start = end;
        }
        // The first row is the status bar, which is dropped.
        lines.erase(lines.begin());
        return lines;
    }
};

TEST_F(SnapshotOfViews, LabelsOfSeveralLinesWrapAtTheScreensWidthAndKeepTheirAlignment)
{
    auto centred = label(std::string(30, 'a') + " " + std::string(30, 'b') + "\nTap here", 20);
    centred->setTextAlignment(NSTextAlignment::Center);
    auto single = label("one\nline", 20, 1);
    auto parent = std::make_shared<UIView>();
    parent->addSubview(centred);
    parent->addSubview(single);
    size_t width = platform::Snapshot::width;
    // Each 30-letter run is too wide to share a line with the other, so the text wraps at the
    // blank. Each line is centred as (width − length) / 2 blanks. The one-line label joins its two
    // lines with a blank.
    EXPECT_EQ(render(parent),
        (std::vector<std::string> { std::string((width - 30) / 2, ' ') + std::string(30, 'a'),
            std::string((width - 30) / 2, ' ') + std::string(30, 'b'), std::string((width - 8) / 2, ' ') + "Tap here",
            "one line" }));
}

TEST_F(SnapshotOfViews, AShownGradientLayerShowsBehindTheViewsContent)
{
    auto view = std::make_shared<UIView>();
    auto gradient = CAGradientLayer::layer();
    gradient->setColors({ UIColor(1, 0, 0, 1).CGColor(), UIColor(0, 0, 1, 0.5).CGColor() });
    view->layer()->insertSublayerAtIndex(gradient, 0);
    view->addSubview(label("content", 10));
    // Plain text has no colours; a terminal draws the gradient behind the view's lines, from its first
    // colour at the top.
    EXPECT_EQ(render(view), (std::vector<std::string> { "content" }));
    // The first colour is opaque red, which appears as the 24-bit background sequence with 255, 0,
    // 0.
    EXPECT_NE(renderForTerminal(view).find("48;2;255;0;0"), std::string::npos) << renderForTerminal(view);
    gradient->setOpacity(0);
    EXPECT_EQ(render(view), (std::vector<std::string> { "content" }));
    EXPECT_EQ(renderForTerminal(view).find("48;2;255;0;0"), std::string::npos) << "a transparent layer shows nothing";
}

}

namespace {

// A text view 10 lines of 10 pt text high (12 pt a line) showing `lines` numbered lines.
std::shared_ptr<UITextView> numberedTextView(int lines)
{
    // The frame is 120 high and each line of 10-point text takes 12, so the view shows ten lines.
    auto view = std::make_shared<UITextView>(CGRectMake(0, 0, 200, 120));
    view->setFont(UIFont::systemFontOfSize(10));
    view->setTextContainerInset(UIEdgeInsetsZero);
    std::string text;
    // No newline follows the last line, so the text ends with a numbered line and not an empty
    // one.
    for (int line = 1; line <= lines; ++line)
        text += "line " + std::to_string(line) + (line < lines ? "\n" : "");
    view->setText(text);
    view->layoutIfNeeded();
    return view;
}

TEST(TextView, PagingDownMissesNoLineAndStopsAtTheEnd)
{
    auto view = numberedTextView(25);
    std::vector<std::string> firstLines;
    std::vector<std::string> lastLines;
    do {
        // Ten text lines plus a status line. The loop stops when a page-down fails or after five
        // pages.
        auto shown = view->snapshotLines(40);
        ASSERT_EQ(shown.size(), 11u) << "ten lines and where they stand";
        firstLines.push_back(shown.front());
        lastLines.push_back(shown[9]);
    } while (view->scrollByPages(1) && firstLines.size() < 5);
    // The last page ends with the last line rather than leaving the view half empty.
    EXPECT_EQ(firstLines, (std::vector<std::string> { "line 1", "line 11", "line 16" }));
    EXPECT_EQ(lastLines, (std::vector<std::string> { "line 10", "line 20", "line 25" }));
    EXPECT_EQ(view->snapshotLines(40).back(), "  (lines 16-25 of 25; scroll down|up)");
    EXPECT_TRUE(view->scrollByPages(-1));
    EXPECT_EQ(view->snapshotLines(40).front(), "line 6");
}

TEST(TextView, AShortTextShowsWholeAndLongWordsAreCut)
{
    auto view = numberedTextView(3);
    EXPECT_EQ(view->snapshotLines(40), (std::vector<std::string> { "line 1", "line 2", "line 3" }));
    EXPECT_FALSE(view->scrollByPages(1));
    // At width 4, "cdefgh" is cut to "cdef", and its remainder "gh" still has room for " i" on the
    // same line.
    EXPECT_EQ(platform::wrapText("ab cdefgh i", 4), (std::vector<std::string> { "ab", "cdef", "gh i" }));
    EXPECT_EQ(platform::wrapText("a\n\nb", 4), (std::vector<std::string> { "a", "", "b" }));
}

// The help's web view wraps a served page of one long word in time linear in its length.
TEST(TextView, OneLongWordIsCutInTimeLinearInItsLength)
{
    // 2,000,000 x's at 80 per line make 25,000 lines; with "start" and "end" the total is 25,002.
    std::string text = "start " + std::string(2'000'000, 'x') + " end";
    std::vector<std::string> lines;
    // endsWithin checks that the wrap finishes within the bound given.
    EXPECT_TRUE(testing_support::endsWithin(60, [&] { lines = platform::wrapText(text, 80); }));
    ASSERT_EQ(lines.size(), 25'002u);
    EXPECT_EQ(lines[0], "start");
    EXPECT_EQ(lines[1], std::string(80, 'x'));
    EXPECT_EQ(lines.back(), "end");
    // Nine c's split into 4, 4 and 1, and the last piece shares its line with " d".
    EXPECT_EQ(platform::wrapText("ab " + std::string(9, 'c') + " d", 4),
        (std::vector<std::string> { "ab", "cccc", "cccc", "c d" }));
}

TEST(LabelFont, AFontSetOnAttributedTextTakesOverTheWholeText)
{
    UILabel label;
    NSAttributedString text("big\n", NSTextAttributes { UIFont::systemFontOfSize(20), UIColor::blackColor() });
    text.appendAttributedString(
        NSAttributedString("small", NSTextAttributes { UIFont::systemFontOfSize(10), std::nullopt }));
    label.setAttributedText(text);
    // Setting a font after attributed text puts that font over every range but leaves the colours
    // in place.
    label.setFont(UIFont::systemFontOfSize(14));
    auto& shown = *label.attributedText();
    EXPECT_EQ(shown.attributesAtIndex(0).font, UIFont::systemFontOfSize(14));
    EXPECT_EQ(shown.attributesAtIndex(shown.length() - 1).font, UIFont::systemFontOfSize(14));
    EXPECT_EQ(shown.attributesAtIndex(0).foregroundColor, UIColor::blackColor()) << "colours stay";
}

// What is drawn and reported for a label is its text colour, which attributed text sets from its start.
TEST(LabelColour, AttributedTextSetsTheTextColourItStartsIn)
{
    UILabel label;
    label.setAttributedText(NSAttributedString("white", { UIFont::systemFontOfSize(10), UIColor::whiteColor() }));
    EXPECT_EQ(label.textColor(), UIColor::whiteColor());
    label.setAttributedText(NSAttributedString("no colour", { UIFont::systemFontOfSize(10), std::nullopt }));
    // The second text has no colour, so it leaves the white set by the first.
    EXPECT_EQ(label.textColor(), UIColor::whiteColor()) << "a text without a colour keeps the label's";
}

}
