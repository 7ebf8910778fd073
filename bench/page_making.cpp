// Ten 12-megapixel photographs (4000 x 3000 JPEGs) made into a book: each
// read as a page (in its child process), made into its colour and outline
// pages and written, and the button faces from the first. The making runs in
// a process of its own, started after the photographs are written, so that
// its figures are its own: the wall time, its peak resident memory, the
// largest peak of a picture's child process, and the two together (the most
// the machine holds at once).
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bookmaker/page_maker.h"

namespace {

constexpr int kPhotos = 10, kWidth = 4000, kHeight = 3000;

// A photograph's stand-in: a sky, hills, a sun and fine texture, so that the
// decoder has a camera's amount of detail to decode.
void WritePhoto(const std::string& path, int seed) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = kWidth;
  c.image_height = kHeight;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(kWidth * 3);
  unsigned noise = 2166136261u + unsigned(seed);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int grain = int(noise >> 28) - 8;
      const double hill = kHeight * (0.55 + 0.08 * std::sin(x / 400.0 + seed));
      const double sun = std::hypot(x - 900.0 - seed * 200, y - 700.0);
      int r, g, b;
      if (sun < 250) {
        r = 255, g = 220, b = 80;
      } else if (y < hill) {
        r = 90 + y / 30, g = 150 + y / 40, b = 240;
      } else {
        r = 60 + (x / 7 + y / 5) % 40, g = 140 + (x / 13) % 60, b = 50;
      }
      row[3 * x] = JSAMPLE(std::clamp(r + grain, 0, 255));
      row[3 * x + 1] = JSAMPLE(std::clamp(g + grain, 0, 255));
      row[3 * x + 2] = JSAMPLE(std::clamp(b + grain, 0, 255));
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

const std::string& PhotoFolder() {
  static const std::string dir = [] {
    char name[] = "/tmp/pippalee-bench-photos-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    for (int i = 0; i < kPhotos; ++i)
      WritePhoto(std::string(name) + "/" + std::to_string(i + 1) + ".jpg", i);
    std::atexit([] { std::filesystem::remove_all(PhotoFolder()); });
    return std::string(name);
  }();
  return dir;
}

struct Figures {
  double seconds = 0;
  double makerMegabytes = 0;
  double childMegabytes = 0;
  int pages = 0;
};

// The book made in this process; its figures.
Figures MakeBook(const std::string& photos, const std::string& out) {
  Figures f;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kPhotos; ++i) {
    bookmaker::RgbImage picture;
    bookmaker::Page page;
    std::string why;
    const std::string n = std::to_string(i + 1);
    if (!bookmaker::ReadPagePicture(photos + "/" + n + ".jpg", &picture, &why) ||
        !bookmaker::MakePage(picture, nullptr, &page, &why) ||
        !bookmaker::WritePage(page, out + "/" + n + "b.png", out + "/" + n + "c.png", &why) ||
        (i == 0 &&
         !bookmaker::WriteButtonFaces(picture, 3, out + "/u.png", out + "/d.png", &why))) {
      std::fprintf(stderr, "page %d: %s\n", i + 1, why.c_str());
      continue;
    }
    ++f.pages;
  }
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage self{}, children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  f.makerMegabytes = double(self.ru_maxrss) / 1024.0;
  f.childMegabytes = double(children.ru_maxrss) / 1024.0;
  return f;
}

// MakeBook in a process of its own.
Figures MakeBookInItsOwnProcess(const std::string& photos, const std::string& out) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const Figures f = MakeBook(photos, out);
    (void)!write(fds[1], &f, sizeof f);
    _exit(0);
  }
  close(fds[1]);
  Figures f;
  if (read(fds[0], &f, sizeof f) != ssize_t(sizeof f)) std::abort();
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return f;
}

void BM_TenTwelveMegapixelPhotosIntoABook(benchmark::State& state) {
  const std::string& photos = PhotoFolder();
  for (auto _ : state) {
    char name[] = "/tmp/pippalee-bench-book-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    const Figures f = MakeBookInItsOwnProcess(photos, name);
    std::filesystem::remove_all(name);
    state.SetIterationTime(f.seconds);
    state.counters["pages"] = f.pages;
    state.counters["maker_peak_MB"] = f.makerMegabytes;
    state.counters["child_peak_MB"] = f.childMegabytes;
    state.counters["together_MB"] = f.makerMegabytes + f.childMegabytes;
  }
}
BENCHMARK(BM_TenTwelveMegapixelPhotosIntoABook)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(2)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
