// Measuring a label's text, layers, and how the snapshot shows labels of several lines and layers.

#include "Support/DeviceFixture.h"

#include <QuartzCore/CALayer.h>
#include <UIKit/Snapshot.h>
#include <UIKit/UILabel.h>
#include <UIKit/UIViewController.h>
#include <UIKit/UIWindow.h>

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(label("abcd", 20)->sizeThatFits({ 0, 0 }), CGSizeMake(40, 24));
    EXPECT_EQ(label("abcd", 20)->sizeThatFits({ 1000, 1000 }), CGSizeMake(40, 24));
    EXPECT_EQ(label("ü€", 10)->sizeThatFits({ 0, 0 }), CGSizeMake(10, 12)) << "characters, not bytes";
    EXPECT_EQ(label("日本", 10)->sizeThatFits({ 0, 0 }), CGSizeMake(20, 12)) << "wide characters take the whole size";
    EXPECT_EQ(label("", 20)->sizeThatFits({ 100, 100 }), CGSizeZero);
}

TEST(LabelMeasuring, WrapsAtBlanksAndLineBreaksAndCutsWordsLongerThanALine)
{
    auto text = label("aaaa bbbb cc\ndd", 10);
    EXPECT_EQ(text->wrappedLines(30), (std::vector<std::string> { "aaaa", "bbbb", "cc", "dd" }));
    EXPECT_EQ(text->wrappedLines(45), (std::vector<std::string> { "aaaa bbbb", "cc", "dd" }));
    EXPECT_EQ(text->sizeThatFits({ 45, 0 }), CGSizeMake(45, 36));
    EXPECT_EQ(label("abcdefgh", 10)->wrappedLines(20), (std::vector<std::string> { "abcd", "efgh" }));
    EXPECT_EQ(label("a\n\nb", 10)->wrappedLines(0), (std::vector<std::string> { "a", "", "b" }));
    EXPECT_EQ(label("abc", 10)->wrappedLines(1), (std::vector<std::string> { "a", "b", "c" }))
        << "a line too narrow for any character still takes one";
}

TEST(LabelMeasuring, TheLinesAllowedAndTheFontsOfAttributedTextCount)
{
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
    parent->insertSublayerAtIndex(back, 0);
    EXPECT_EQ(parent->sublayers(), (std::vector<std::shared_ptr<CALayer>> { back, front }));
    EXPECT_EQ(back->superlayer(), parent.get());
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
    EXPECT_EQ(layer->opacity(), 0);
    auto replacement = CABasicAnimation::animationWithKeyPath("opacity");
    layer->addAnimation(replacement, "fade");
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string> { "fade" });
    EXPECT_EQ(layer->animationForKey("fade"), replacement);
}

class SnapshotOfViews : public testing_support::DeviceFixture {
protected:
    // The lines between the status bar and the bottom border, without the frame.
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
        while ((start = text.find("| ", start)) != std::string::npos) {
            size_t end = text.find('\n', start);
            lines.push_back(text.substr(start + 2, end - start - 2));
            start = end;
        }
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
    EXPECT_EQ(render(view), (std::vector<std::string> { "(gradient #ff0000 to #0000ff@80)", "content" }));
    gradient->setOpacity(0);
    EXPECT_EQ(render(view), (std::vector<std::string> { "content" })) << "a transparent layer shows nothing";
}

}
