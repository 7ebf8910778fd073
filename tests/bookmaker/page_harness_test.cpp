// The page fuzz harness's seeds and every input that ever made it fail,
// replayed as the harness runs them (in one process, under the sanitizers of
// the test build). That process is a child of the test's: libvips, once it has
// worked in a process, must not be forked from it, and the other tests fork.
#include <gtest/gtest.h>

#include <filesystem>

#include "bookmaker/child_process.h"
#include "bookmaker_test_support.h"
#include "fuzz/page_fuzz.h"

namespace {

using namespace bookmaker_test;

// Runs the harness on each file in a child process; what each gave.
std::string Replay(const std::vector<std::string>& files, const std::string& scratch) {
  const bookmaker::ChildOutcome outcome = bookmaker::RunInChild(
      [&] {
        std::string pages;
        for (const std::string& file : files) {
          const auto bytes = ReadBytes(file);
          pages += fuzz::MakePageFrom(bytes.data(), bytes.size(), scratch) ? 'P' : '-';
        }
        return pages;
      },
      600'000, files.size(), 0);
  return outcome.end == bookmaker::ChildOutcome::End::Finished ? outcome.output : "failed";
}

TEST(PageHarness, SeedsMakePagesAndFoundInputsRunClean) {
  TempFolder folder;
  const std::string source = PIPPALEE_SOURCE_DIR;
  std::vector<std::string> seeds, found;
  for (const auto& e : std::filesystem::directory_iterator(source + "/fuzz/corpus/page"))
    seeds.push_back(e.path().string());
  for (const auto& e : std::filesystem::directory_iterator(source + "/fuzz/regressions"))
    if (e.path().filename().string().starts_with("page-")) found.push_back(e.path().string());
  ASSERT_GE(seeds.size(), 5u);
  EXPECT_EQ(Replay(seeds, folder / "picture"), std::string(seeds.size(), 'P'));
  EXPECT_NE(Replay(found, folder / "picture"), "failed");
}

}  // namespace
