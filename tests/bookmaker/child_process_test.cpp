// Work in a child process: what it returns comes back; a crash, a hang or a
// flood of output ends only the child.
#include "bookmaker/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

namespace {

using bookmaker::ChildOutcome;
using bookmaker::RunInChild;

TEST(RunInChild, BringsBackWhatTheChildReturnsEvenWhenLarge) {
  const ChildOutcome done =
      RunInChild([] { return std::string(3'000'000, 'x') + "end"; }, 20'000, 4'000'000, 0);
  EXPECT_EQ(done.end, ChildOutcome::End::Finished);
  EXPECT_EQ(done.output.size(), 3'000'003u);
  EXPECT_EQ(done.output.substr(done.output.size() - 3), "end");
}

TEST(RunInChild, ACrashAHangOrAFloodEndsOnlyTheChild) {
  const ChildOutcome crashed = RunInChild(
      []() -> std::string {
        raise(SIGSEGV);
        return "";
      },
      20'000, 100, 0);
  EXPECT_EQ(crashed.end, ChildOutcome::End::Crashed);
#if !defined(__SANITIZE_ADDRESS__)
  // (The address sanitizer catches the signal and exits instead.)
  EXPECT_EQ(crashed.signal, SIGSEGV);
#endif

  const ChildOutcome hung = RunInChild(
      []() -> std::string {
        for (;;) pause();
      },
      300, 100, 0);
  EXPECT_EQ(hung.end, ChildOutcome::End::TimedOut);

  const ChildOutcome flood = RunInChild([] { return std::string(1000, 'x'); }, 20'000, 100, 0);
  EXPECT_EQ(flood.end, ChildOutcome::End::TooMuchOutput);
  EXPECT_TRUE(flood.output.empty());
}

TEST(RunInChild, TheDataLimitStopsARunawayAllocation) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own memory does not allow a data limit";
#endif
  const ChildOutcome outcome = RunInChild(
      [] {
        std::string big;
        big.resize(std::size_t(512) << 20, 'x');
        return std::string("allocated");
      },
      20'000, 100, std::size_t(64) << 20);
  EXPECT_EQ(outcome.end, ChildOutcome::End::Crashed);
}

}  // namespace
