/*
 * Checks that a StackView takes its arranged views as its own subviews, removing them from their
 * former parent and keeping them in order. Arranging a view again moves it to the end, and
 * removing one detaches it from the stack entirely.
 */
#include <StackView/StackView.h>

#include <gtest/gtest.h>

namespace {

using Views = std::vector<std::shared_ptr<UIView>>;

TEST(StackView, ArrangedViewsMoveIntoTheStackInOrderAndLeaveItWhenTakenOut)
{
    auto page = std::make_shared<UIView>();
    auto ring = std::make_shared<UIView>();
    auto label = std::make_shared<UIView>();
    auto text = std::make_shared<UIView>();
    page->addSubview(ring);
    page->addSubview(label);
    auto stack = std::make_shared<StackView>(Views { ring, label });
    stack->addArrangedSubview(text);
    EXPECT_TRUE(page->subviews().empty()) << "the arranged views moved into the stack";
    EXPECT_EQ(stack->subviews(), (Views { ring, label, text }));
    EXPECT_EQ(stack->arrangedSubviews(), (Views { ring, label, text }));

    stack->addArrangedSubview(ring);
    EXPECT_EQ(stack->arrangedSubviews(), (Views { label, text, ring })) << "arranging again moves it last";
    stack->removeArrangedSubview(label);
    EXPECT_EQ(stack->arrangedSubviews(), (Views { text, ring }));
    // Removing an arranged view also leaves it with no superview, not just out of the arranged
    // list.
    EXPECT_EQ(label->superview(), nullptr);
}

}
