// The page fuzz harness's seeds and every input that ever made it fail,
// replayed in this process, under the sanitizers of the test build.
#include <gtest/gtest.h>

#include <filesystem>

#include "bookmaker_test_support.h"
#include "fuzz/page_fuzz.h"

namespace {

using namespace bookmaker_test;

TEST(PageHarness, SeedsMakePagesAndFoundInputsRunClean) {
  TempFolder folder;
  const std::string source = PIPPALEE_SOURCE_DIR;
  int seeds = 0;
  for (const auto& e : std::filesystem::directory_iterator(source + "/fuzz/corpus/page")) {
    SCOPED_TRACE(e.path().string());
    const auto bytes = ReadBytes(e.path().string());
    EXPECT_TRUE(fuzz::MakePageFrom(bytes.data(), bytes.size(), folder / "picture"));
    ++seeds;
  }
  EXPECT_GE(seeds, 5);
  for (const auto& e : std::filesystem::directory_iterator(source + "/fuzz/regressions")) {
    if (!e.path().filename().string().starts_with("page-")) continue;
    SCOPED_TRACE(e.path().string());
    const auto bytes = ReadBytes(e.path().string());
    fuzz::MakePageFrom(bytes.data(), bytes.size(), folder / "picture");
  }
}

}  // namespace
