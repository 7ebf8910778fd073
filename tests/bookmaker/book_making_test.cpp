// A parent's book made into a folder: readable pictures become pages numbered
// without gaps, outlines beside pictures are used, the faces are made.
#include "bookmaker/book_making.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bookmaker/book_files.h"
#include "bookmaker/page_maker.h"
#include "tests/bookmaker/book_test_support.h"
#include "tests/files/temp_folder.h"

namespace {

using book_test::Colour;
using files_test::TempFolder;
constexpr int kW = bookmaker::kPageWidth, kH = bookmaker::kPageHeight;
const Colour kMagenta{230, 0, 180}, kGreen{0, 200, 0}, kWhite{255, 255, 255}, kBlack{0, 0, 0};

Colour PixelOf(const std::string& path, int x, int y) {
  CPicture picture(path, IMAGE_PNG);
  BYTE r = 0, g = 0, b = 0;
  if (CImageImpl* impl = picture.GetImpl()) impl->GetPixelRGB(x, impl->m_nHeight - 1 - y, r, g, b);
  return {r, g, b};
}

bool Near(Colour a, Colour b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 60;
}

bookmaker::FileInfo File(const std::string& name) { return {name, 1, 1}; }

// A page's picture with its recording and sentence, when named.
bookmaker::PagePicture Page(const std::string& picture, const std::string& recording = {},
                            const std::string& text = {}) {
  bookmaker::PagePicture page;
  page.picture = File(picture);
  if (!recording.empty()) page.recording = File(recording);
  if (!text.empty()) page.text = File(text);
  return page;
}

TEST(BookMaking, ReadablePicturesBecomePagesWithoutGaps) {
  TempFolder root;
  const std::string source = root.MakeFolder("Pippalee/3 Our trip");
  ASSERT_TRUE(book_test::WritePicture(source + "/1.png", kW, kH,
                                      [](int x, int) { return x < kW / 2 ? kMagenta : kGreen; }));
  root.Make("Pippalee/3 Our trip/2.png", "\x89PNG\r\n\x1a\n but no more");
  ASSERT_TRUE(book_test::WritePlainPicture(source + "/3.bmp", {40, 90, 200}, 300, 200));
  ASSERT_TRUE(book_test::WritePlainPicture(source + "/4.jpg", {250, 240, 200}, kW, kH));
  ASSERT_TRUE(book_test::WritePicture(source + "/4 outline.png", kW, kH, [](int x, int) {
    return x >= 290 && x < 300 ? kBlack : kWhite;
  }));
  bookmaker::BookFolder book;
  book.number = 3;
  book.name = "3 Our trip";
  book.path = source;
  book.pages = {Page("1.png"), Page("2.png"), Page("3.bmp"), Page("4.jpg")};
  book.pages[3].hasOutline = true;
  book.pages[3].outline = File("4 outline.png");
  const std::string out = root.MakeFolder("made");
  std::vector<int> told;
  const bookmaker::MadeResult result =
      bookmaker::MakeBookInto(book, out, root / "cache", [&](const bookmaker::MakingStep& step) {
        EXPECT_EQ(step.book, 3);
        EXPECT_EQ(step.pictures, 4);
        told.push_back(step.picture);
      });
  EXPECT_EQ(told, (std::vector<int>{1, 2, 3, 4}));
  ASSERT_TRUE(result.whole) << result.failure;
  EXPECT_EQ(result.pages, 3);
  ASSERT_EQ(result.problems.size(), 1u);
  EXPECT_EQ(result.problems[0].kind, bookmaker::ProblemKind::Unreadable);
  EXPECT_EQ(result.problems[0].subject, "3 Our trip/2.png");

  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(out)) {
    files.push_back(e.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> expected = bookmaker::MadeFileNames(3, 3);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);

  // The colour page is the parent's picture; its outline is black on white.
  EXPECT_TRUE(Near(PixelOf(out + "/PL03_01c.png", 100, 200), kMagenta));
  EXPECT_TRUE(Near(PixelOf(out + "/PL03_01c.png", 500, 200), kGreen));
  EXPECT_TRUE(Near(PixelOf(out + "/PL03_01b.png", 100, 200), kWhite));
  // The outline given beside the fourth picture is the third page's.
  EXPECT_TRUE(Near(PixelOf(out + "/PL03_03b.png", 295, 220), kBlack));
  EXPECT_TRUE(Near(PixelOf(out + "/PL03_03b.png", 100, 220), kWhite));
  CPicture face(out + "/But03u.png", IMAGE_PNG);
  EXPECT_EQ(face.GetWidth(), 50);
  EXPECT_EQ(face.GetHeight(), 42);
}

TEST(BookMaking, NoReadablePictureIsNoBookButWhole) {
  TempFolder root;
  root.Make("src/1.jpg", "");
  root.Make("src/2.gif", "GIF89a");
  bookmaker::BookFolder book{7, "7", root / "src", {Page("1.jpg"), Page("2.gif")}, {}};
  const bookmaker::MadeResult result =
      bookmaker::MakeBookInto(book, root.MakeFolder("made"), root / "cache", {});
  EXPECT_TRUE(result.whole);
  EXPECT_EQ(result.pages, 0);
  ASSERT_EQ(result.problems.size(), 3u);
  EXPECT_EQ(result.problems[2].kind, bookmaker::ProblemKind::NoPages);
  EXPECT_TRUE(std::filesystem::is_empty(root / "made"));
}

TEST(BookMaking, APageThatCannotBeWrittenSpoilsTheBook) {
  TempFolder root;
  ASSERT_TRUE(book_test::WritePlainPicture(root / "src/1.png", {1, 2, 3}));
  bookmaker::BookFolder book{3, "3", root / "src", {Page("1.png")}, {}};
  const bookmaker::MadeResult result =
      bookmaker::MakeBookInto(book, root / "no/such/folder", root / "cache", {});
  EXPECT_FALSE(result.whole);
  EXPECT_NE(result.failure.find("page 1"), std::string::npos) << result.failure;
}

}  // namespace
