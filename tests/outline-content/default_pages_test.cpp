// Drawings keep their own lines: each colour page of the default content,
// made into an outline, matches the generator's own outline of that page;
// also when the page comes as a JPEG, as clip art often does, and a line
// drawing given as the picture stays itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "bookmaker/outline.h"
#include "tests/outline/outline_measures.h"
#include "tests/outline/outline_pictures.h"

namespace {

using namespace outline_test;
using bookmaker::ClassifyPicture;
using bookmaker::MakeOutline;
using bookmaker::PictureKind;
namespace fs = std::filesystem;

struct Pair {
  fs::path colour, outline;
};

// The colour pages of books 1 to 10 with their outlines, in name order.
std::vector<Pair> Pages() {
  const fs::path books = fs::path(PIPPALEE_BINARY_DIR) / "content" / "books";
  const std::regex colour("PL(0[1-9]|10)_[0-9][0-9]c\\.png");
  std::vector<Pair> pages;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(books, ec)) {
    std::string name = entry.path().filename().string();
    if (!std::regex_match(name, colour)) continue;
    name[name.size() - 5] = 'b';
    pages.push_back({entry.path(), books / name});
  }
  std::sort(pages.begin(), pages.end(),
            [](const Pair& a, const Pair& b) { return a.colour < b.colour; });
  return pages;
}

// How the made outline's lines and the generator's agree: the share of its
// line pixels within 2 pixels of a made line, and the share of the made
// line pixels within 2 pixels of its lines.
struct Agreement {
  double found = 0, kept = 0;
};

struct Figures {
  double worstFound = 1, worstKept = 1, sumFound = 0, sumKept = 0;
  int pages = 0;
  void Add(const Agreement& a) {
    worstFound = std::min(worstFound, a.found);
    worstKept = std::min(worstKept, a.kept);
    sumFound += a.found;
    sumKept += a.kept;
    ++pages;
  }
  void Print(const char* what) const {
    std::printf(
        "%s, %d pages: its lines found worst %.3f mean %.3f; made lines its own worst "
        "%.3f mean %.3f\n",
        what, pages, worstFound, sumFound / pages, worstKept, sumKept / pages);
  }
};

// What a page is made from: its colour picture as it is, as a JPEG of the
// given quality, or the generator's outline itself (a line drawing stays
// itself).
enum class Source { Colour, Jpeg, Outline };

void CheckPages(Source source, Figures* figures) {
  const std::vector<Pair> pages = Pages();
  // Every book has pages: fewer than ten means the content was not made.
  ASSERT_GE(pages.size(), 10u) << "build the content first (target pippalee-content)";
  for (const Pair& page : pages) {
    RgbImage colour, own;
    ASSERT_TRUE(ReadPage(page.colour, &colour)) << page.colour;
    ASSERT_TRUE(ReadPage(page.outline, &own)) << page.outline;
    if (source == Source::Jpeg) {
      colour = ThroughJpeg(colour, 75);
      ASSERT_EQ(colour.rgb.size(), own.rgb.size());
    }
    if (source == Source::Outline) colour = own;
    EXPECT_EQ(ClassifyPicture(colour), PictureKind::Drawing) << page.colour;
    const std::vector<std::uint8_t> outline = MakeOutline(colour, PictureKind::Drawing);
    ASSERT_EQ(outline.size(), std::size_t(kPageWidth) * kPageHeight);
    const Mask made = Lines(outline, kPageWidth, kPageHeight);
    const Mask theirs = Lines(Grey(own), kPageWidth, kPageHeight);
    const Agreement a{NearShare(theirs, made, 2), NearShare(made, theirs, 2)};
    EXPECT_GE(a.found, 0.9) << page.colour;
    EXPECT_GE(a.kept, 0.9) << page.colour;
    figures->Add(a);
  }
}

TEST(DefaultPages, OutlinesMatchTheGeneratorsOwn) {
  Figures figures;
  CheckPages(Source::Colour, &figures);
  figures.Print("PNG");
}

TEST(DefaultPages, OutlinesOfJpegPagesMatchTheGeneratorsOwn) {
  Figures figures;
  CheckPages(Source::Jpeg, &figures);
  figures.Print("JPEG quality 75");
}

TEST(DefaultPages, OutlineOfAnOutlineIsItself) {
  Figures figures;
  CheckPages(Source::Outline, &figures);
  EXPECT_GE(figures.worstFound, 0.99);
  EXPECT_GE(figures.worstKept, 0.99);
}

}  // namespace
