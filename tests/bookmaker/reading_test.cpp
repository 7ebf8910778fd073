// Reading pictures as pages: orientation, fitting, transparency, and every
// kind of bad file reported as a reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "bookmaker/page_maker.h"
#include "bookmaker/picture_decode.h"
#include "bookmaker_test_support.h"

namespace {

using namespace bookmaker_test;
using bookmaker::kPageHeight;
using bookmaker::kPageWidth;

bool IsRed(Rgb c) { return c.r > 200 && c.g < 90 && c.b < 90; }
bool IsBlue(Rgb c) { return c.b > 200 && c.r < 90 && c.g < 90; }
bool IsGreen(Rgb c) { return c.g > 200 && c.r < 90 && c.b < 90; }

// The box of the page's pixels that pass is.
struct Box {
  int left = kPageWidth, top = kPageHeight, right = -1, bottom = -1;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};
Box BoxOf(const RgbImage& page, bool (*is)(Rgb)) {
  Box b;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (is(At(page, x, y))) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

TEST(ReadPagePicture, PortraitsWithExifOrientationSixAndEightComeOutUpright) {
  for (const char* name : {"portrait-orientation-6.jpg", "portrait-orientation-8.jpg"}) {
    SCOPED_TRACE(name);
    RgbImage page;
    std::string why;
    ASSERT_TRUE(bookmaker::ReadPagePicture(Fixture(name), &page, &why)) << why;
    ASSERT_EQ(page.width, kPageWidth);
    ASSERT_EQ(page.height, kPageHeight);
    // Stored 80 x 60, shown 60 x 80: a portrait, fitted whole (330 x 440),
    // red above blue, the green stripe on the left.
    const Box red = BoxOf(page, IsRed), blue = BoxOf(page, IsBlue), green = BoxOf(page, IsGreen);
    EXPECT_LT(red.bottom, blue.top);
    EXPECT_NEAR(red.top, 0, 3);
    EXPECT_NEAR(blue.bottom, kPageHeight - 1, 3);
    EXPECT_LT(green.right, red.left + 3);
    EXPECT_NEAR(green.left, (kPageWidth - 330) / 2, 3);
    EXPECT_NEAR(blue.right, (kPageWidth + 330) / 2, 3);
  }
}

// A red picture of each size: where it lands on the page.
struct FitCase {
  const char* name;
  int width, height;
  bool whole;          // fitted whole on a soft background, else cropped to fill
  int shownW, shownH;  // the picture's size on the page
};

class Fitting : public testing::TestWithParam<FitCase> {};

TEST_P(Fitting, FillsThePageOrStandsWholeOnASoftBackground) {
  const FitCase& c = GetParam();
  TempFolder folder;
  const RgbImage picture = MakePicture(c.width, c.height, [](int, int) {
    return Rgb{230, 20, 30};
  });
  for (const std::string& file : {std::string("picture.png"), std::string("picture.bmp")}) {
    SCOPED_TRACE(file);
    if (file.ends_with(".png"))
      WritePng(folder / file, picture);
    else
      WriteBmp(folder / file, picture);
    RgbImage page;
    std::string why;
    ASSERT_TRUE(bookmaker::ReadPagePicture(folder / file, &page, &why)) << why;
    const Box red = BoxOf(page, IsRed);
    EXPECT_NEAR(red.Width(), c.shownW, 2);
    EXPECT_NEAR(red.Height(), c.shownH, 2);
    EXPECT_NEAR(red.left, (kPageWidth - c.shownW) / 2, 2);
    EXPECT_NEAR(red.top, (kPageHeight - c.shownH) / 2, 2);
    if (c.whole) {
      // The background: the picture's colour, soft, and the same all round.
      const Rgb corner = At(page, 0, 0);
      EXPECT_FALSE(IsRed(corner));
      EXPECT_GT(corner.g, 180);
      EXPECT_GT(corner.r, corner.g);
      EXPECT_EQ(At(page, kPageWidth - 1, kPageHeight - 1), corner);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Fitting,
    testing::Values(FitCase{"four_by_three", 800, 600, false, 590, 440},
                    FitCase{"square", 300, 300, false, 590, 440},
                    FitCase{"sixteen_by_nine", 1600, 900, false, 590, 440},
                    FitCase{"tiny", 3, 3, false, 590, 440},
                    FitCase{"wider_than_sixteen_by_nine", 1700, 900, true, 590, 312},
                    FitCase{"panorama", 3000, 200, true, 590, 39},
                    FitCase{"phone_portrait", 900, 1600, true, 248, 440},
                    FitCase{"a_little_narrower_than_square", 599, 600, true, 439, 440},
                    FitCase{"one_pixel_wide", 1, 2000, true, 1, 440}),
    [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(ReadPagePicture, CropsAwayTheDullPartNotTheMiddle) {
  // A 16:9 picture, grey but for a bright many-coloured toy at its right end:
  // cropped in the middle, the toy would be cut away.
  TempFolder folder;
  const RgbImage picture = MakePicture(1600, 900, [](int x, int y) {
    if (x >= 1420 && x < 1580 && y >= 350 && y < 550)
      return ((x / 20 + y / 20) % 2) ? Rgb{250, 30, 200} : Rgb{30, 220, 40};
    return Rgb{128, 128, 128};
  });
  WritePng(folder / "toy.png", picture);
  RgbImage page;
  std::string why;
  ASSERT_TRUE(bookmaker::ReadPagePicture(folder / "toy.png", &page, &why)) << why;
  const Box toy = BoxOf(page, IsGreen);
  // The toy is 160 / 900 * 440 = 78 pixels wide on the page: whole.
  EXPECT_NEAR(toy.Width(), 78, 4);
  EXPECT_LT(toy.right, kPageWidth - 1);
}

TEST(ReadPagePicture, TransparencyStandsOnWhite) {
  RgbImage page;
  std::string why;
  ASSERT_TRUE(bookmaker::ReadPagePicture(Fixture("transparent-disc.png"), &page, &why)) << why;
  // 200 x 150, cropped to fill: the disc in the middle, white all round it.
  EXPECT_TRUE(IsRed(At(page, kPageWidth / 2, kPageHeight / 2)));
  for (auto [x, y] : {std::pair{0, 0}, {kPageWidth - 1, 0}, {5, kPageHeight - 5}})
    EXPECT_EQ(At(page, x, y), (Rgb{255, 255, 255})) << x << "," << y;
}

TEST(ReadOutlinePicture, KeepsThePartOfThePictureItBelongsTo) {
  // The picture's interesting part is at its right end; its outline is plain
  // lines all over, which by itself would be cropped elsewhere.
  TempFolder folder;
  auto toy = [](int x, int y) { return x >= 1420 && x < 1580 && y >= 350 && y < 550; };
  WritePng(folder / "3.png", MakePicture(1600, 900, [&](int x, int y) {
             return toy(x, y) ? (((x / 20 + y / 20) % 2) ? Rgb{250, 30, 200} : Rgb{30, 220, 40})
                              : Rgb{128, 128, 128};
           }));
  WritePng(folder / "3 outline.png", MakePicture(1600, 900, [&](int x, int y) {
             const bool line = x % 100 < 4 || (toy(x, y) && (x == 1420 || x == 1579));
             return line ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
           }));
  RgbImage picture, outline;
  std::string why;
  ASSERT_TRUE(bookmaker::ReadPagePicture(folder / "3.png", &picture, &why)) << why;
  ASSERT_TRUE(
      bookmaker::ReadOutlinePicture(folder / "3 outline.png", folder / "3.png", &outline, &why))
      << why;
  // The outline's lines at 0, 100, ... lie where the picture's columns are.
  const Box toyOnPage = BoxOf(picture, IsGreen);
  ASSERT_GT(toyOnPage.Width(), 40);
  // x = 1500 is a line of the outline, inside the toy.
  const double scale = 440.0 / 900;
  const int lineOnPage = int(std::lround(toyOnPage.left + (1500 - 1420) * scale));
  int darkest = 255;
  for (int dx = -2; dx <= 2; ++dx)
    darkest = std::min<int>(darkest, At(outline, lineOnPage + dx, kPageHeight / 2).r);
  EXPECT_LT(darkest, 100);
}

TEST(ReadPagePicture, ReadsHeicAndAvif) {
  for (const char* name : {"scene.heic", "scene.avif"}) {
    SCOPED_TRACE(name);
    RgbImage page;
    std::string why;
    ASSERT_TRUE(bookmaker::ReadPagePicture(Fixture(name), &page, &why)) << why;
    // A red box in the middle of an orange to blue gradient.
    EXPECT_TRUE(IsRed(At(page, kPageWidth / 2, kPageHeight / 2)));
    EXPECT_GT(At(page, 5, 5).r, 150);
  }
}

TEST(ReadPagePicture, ReadsPicturesWhateverTheirNames) {
  // libvips would take a name ending in "[...]" for load options.
  TempFolder folder;
  const RgbImage picture = MakePicture(40, 30, [](int, int) { return Rgb{230, 20, 30}; });
  for (const std::string name : {"Grandma's dog.png", "\"quoted\" name.png", "Oma & Öpa é.png",
                                 "beach [2019]", "picture.png[2]", "-starts-with-dash.png"}) {
    SCOPED_TRACE(name);
    WritePng(folder / name, picture);
    RgbImage page;
    std::string why;
    EXPECT_TRUE(bookmaker::ReadPagePicture(folder / name, &page, &why)) << why;
    EXPECT_TRUE(IsRed(At(page, 100, 100)));
  }
}

// A file that is no picture, or a bad one, gives a plain reason.
struct BadCase {
  const char* name;
  std::function<void(const std::string&)> make;
  const char* reason;  // how the reason starts
};

TEST(ReadPagePicture, BadFilesAreReportedWithAPlainReason) {
  TempFolder folder;
  const auto jpeg = ReadBytes(Fixture("portrait-orientation-6.jpg"));
  const std::vector<BadCase> cases = {
      {"zero bytes", [](const std::string& p) { WriteBytes(p, {}); }, "not a picture"},
      {"a text file",
       [](const std::string& p) {
         WriteBytes(p, {'h', 'e', 'l', 'l', 'o', ' ', 'g', 'r', 'a', 'n', 'd', 'm', 'a', '\n'});
       },
       "not a picture"},
      {"a TIFF file",
       [](const std::string& p) {
         WriteBytes(p, {'I', 'I', '*', 0, 8, 0, 0, 0});
       },
       "not a picture the book reads (TIFF)"},
      {"an SVG drawing",
       [](const std::string& p) {
         const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
         WriteBytes(p, std::vector<std::uint8_t>(svg.begin(), svg.end()));
       },
       "not a picture the book reads (SVG)"},
      {"a truncated JPEG",
       [&](const std::string& p) {
         WriteBytes(p, std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
       },
       "damaged: "},
      {"a JPEG cut inside its header",
       [&](const std::string& p) {
         WriteBytes(p, std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 40));
       },
       "damaged: "},
      {"a PNG header claiming 100,000 x 100,000",
       [](const std::string& p) {
         WritePng(p, MakePicture(4, 4, [](int, int) { return Rgb{1, 2, 3}; }), 100000, 100000);
       },
       "too large: 100000 x 100000"},
      {"a BMP header claiming 12,000 x 12,000",
       [](const std::string& p) {
         std::vector<std::uint8_t> bmp = {'B', 'M'};
         Put32(bmp, 54 + 4);
         Put32(bmp, 0);
         Put32(bmp, 54);
         Put32(bmp, 40);
         Put32(bmp, 12000);
         Put32(bmp, 12000);
         bmp.insert(bmp.end(), {1, 0, 8, 0});
         for (int i = 0; i < 6; ++i) Put32(bmp, 0);
         WriteBytes(p, bmp);
       },
       "too large: 12000 x 12000"},
      {"a folder", [](const std::string& p) { mkdir(p.c_str(), 0700); }, "not a picture"},
      {"a missing file", [](const std::string&) {}, "the picture cannot be opened"},
  };
  int n = 0;
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / ("bad" + std::to_string(n++) + ".jpg");
    c.make(path);
    RgbImage page;
    std::string why;
    EXPECT_FALSE(bookmaker::ReadPagePicture(path, &page, &why));
    EXPECT_EQ(why.rfind(c.reason, 0), 0u) << why;
  }
}

// Every file of the public test suites and of the fuzz corpora: a page or a
// reason, and never a decoder that crashed or hung on it.
TEST(ReadPagePicture, EveryTestSuiteAndFuzzFileGivesAPageOrAReason) {
  std::vector<std::string> files;
  for (const std::string& root :
       {std::string(PIPPALEE_TESTDATA_DIR), std::string(PIPPALEE_SOURCE_DIR) + "/fuzz/corpus",
        std::string(PIPPALEE_SOURCE_DIR) + "/fuzz/regressions"})
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
      if (e.is_regular_file()) files.push_back(e.path().string());
  ASSERT_GT(files.size(), 500u);
  int pages = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    RgbImage page;
    std::string why;
    if (bookmaker::ReadPagePicture(file, &page, &why)) {
      ++pages;
      EXPECT_EQ(page.width, kPageWidth);
      EXPECT_EQ(page.rgb.size(), std::size_t(kPageWidth) * kPageHeight * 3);
    } else {
      EXPECT_FALSE(why.empty());
      EXPECT_EQ(why.find("decoder failed"), std::string::npos) << why;
      EXPECT_EQ(why.find("took too long"), std::string::npos) << why;
    }
  }
  EXPECT_GT(pages, 300);
}

}  // namespace
