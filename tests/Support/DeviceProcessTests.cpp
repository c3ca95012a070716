// The process helper itself, on small shell programs: what a test reads of a run must be what the
// program did.

#include "Support/DeviceProcess.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

using testing_support::Errors;
using testing_support::runProgram;

// sh -c takes the whole script as one argument, so each case can be a small shell program.
std::vector<std::string> shell(const std::string& script) { return { "sh", "-c", script }; }

TEST(RunProgram, HandsOverInputAndEnvironmentAndKeepsStatusAndStreams)
{
    // cat copies the given input before the echo, so out holds "typed" first, then the variable
    // passed in; exit 3 checks that the status comes through.
    auto apart = runProgram(shell("cat; echo \"$WORD\"; echo oops >&2; exit 3"), { { "WORD", "hello" } }, "typed\n");
    EXPECT_EQ(apart.status, 3);
    EXPECT_EQ(apart.out, "typed\nhello\n");
    EXPECT_EQ(apart.err, "oops\n");

    auto together = runProgram(shell("echo one; echo two >&2; echo three"), {}, {}, Errors::InOutput);
    EXPECT_EQ(together.out, "one\ntwo\nthree\n") << "in the order written";
    EXPECT_EQ(together.err, "");

    // $$ is the shell itself, so it is ended by its own SIGTERM, and the status is 128 + 15.
    EXPECT_EQ(runProgram(shell("kill -TERM $$")).status, 128 + SIGTERM);
    EXPECT_EQ(runProgram({ "/nonexistent/program" }).status, 127);
}

TEST(RunningProgram, TakesInputWhileRunningAndEndsWithItsStatus)
{
    // The loop ends only when finish closes standard input, which leads to exit 4; waitForOutput
    // makes sure the first line was read before the second is typed.
    testing_support::RunningProgram program(shell("while read line; do echo \"got $line\"; done; exit 4"));
    ASSERT_TRUE(program.started());
    program.type("first\n");
    EXPECT_TRUE(program.waitForOutput("got first"));
    program.type("second\n");
    EXPECT_EQ(program.finish(), 4);
    EXPECT_EQ(program.output(), "got first\ngot second\n");
}

}
