/*
 * Checks the failure types: an Outcome that is either done or holds a reason, an Expected that
 * holds either a value or a reason, and how a reader's failure passes its reason on to an Expected
 * of another type. Reading the value of a failed Expected stops the program.
 */
#include <Base/Failure.h>
#include <Base/ReadResult.h>

#include <gtest/gtest.h>
#include <string>
#include <tuple>

namespace {

// Fails for odd numbers with a reason naming the number, so 7 gives "7 is odd"; an even number
// gives its half, so 8 gives 4.
platform::Expected<int> half(int number)
{
    if (number % 2)
        return platform::failure(std::to_string(number) + " is odd");
    return number / 2;
}

TEST(FailureTest, AnOutcomeIsDoneOrFailsWithItsReason)
{
    platform::Outcome done;
    EXPECT_TRUE(done);
    EXPECT_TRUE(done.error().empty());
    platform::Outcome failed = platform::failure("the disk is full");
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error(), "the disk is full");
}

TEST(FailureTest, AnExpectedValueIsTheValueOrTheReason)
{
    auto value = half(8);
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, 4);
    // An Expected compares equal to a plain value only when it holds that value.
    EXPECT_EQ(value, 4);
    EXPECT_TRUE(value.outcome());

    auto refused = half(7);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error(), "7 is odd");
    EXPECT_NE(refused, 3) << "a failure equals no value";
    EXPECT_EQ(refused.value_or(-1), -1);
    EXPECT_EQ(refused.outcome().error(), "7 is odd");
}

TEST(FailureTest, AReadersFailureKeepsItsReasonForAnotherKindOfValue)
{
    auto unreadable = platform::ReadResult<std::string>::unreadable("not a regular file");
    auto failed = platform::Expected<int>::failureOf(unreadable);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error(), "not a regular file");
}

// Asking a failure for its value is a programmer's error, never a quiet default.
TEST(FailureDeathTest, TheValueOfAFailureStopsTheProgram) { EXPECT_DEATH(std::ignore = *half(3), "assertion failed"); }

}
