// Making the outline page of one picture: a default colour page (a drawing)
// and a real photograph, each classified and drawn; and the classifying alone.
#include "bookmaker/outline.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "tests/outline/outline_pictures.h"

namespace {

using bookmaker::PictureKind;

const std::string kDrawing = std::string(PIPPALEE_BINARY_DIR) + "/content/books/PL03_01c.png";

void Run(benchmark::State& state, const std::string& path, bool classifyOnly) {
  bookmaker::RgbImage page;
  if (!std::filesystem::exists(path) || !outline_test::ReadPage(path, &page)) {
    state.SkipWithError(("cannot read " + path).c_str());
    return;
  }
  for (auto _ : state) {
    const PictureKind kind = bookmaker::ClassifyPicture(page);
    if (classifyOnly) {
      benchmark::DoNotOptimize(kind);
      continue;
    }
    const std::vector<std::uint8_t> outline = bookmaker::MakeOutline(page, kind);
    if (outline.empty()) state.SkipWithError("no outline");
    benchmark::DoNotOptimize(outline.data());
  }
}

void BM_OutlineOfDrawing(benchmark::State& state) { Run(state, kDrawing, false); }
void BM_OutlineOfPhotograph(benchmark::State& state) {
  Run(state, outline_test::Photographs().front(), false);
}
void BM_ClassifyPhotograph(benchmark::State& state) {
  Run(state, outline_test::Photographs().front(), true);
}
BENCHMARK(BM_OutlineOfDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlineOfPhotograph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassifyPhotograph)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
