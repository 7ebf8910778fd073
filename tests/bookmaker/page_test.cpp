// Pages from pictures: the colour page quantised without bands, the outline
// page in black and white, both files with one palette.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "bookmaker/page_maker.h"
#include "bookmaker/quantise.h"
#include "bookmaker_test_support.h"

namespace {

using namespace bookmaker_test;
using bookmaker::kPageHeight;
using bookmaker::kPageWidth;

// A photograph's stand-in: a sky gradient above, a face-like soft shading in
// the middle and a field of many bright colours below, so that the palette is
// spread thin over the smooth parts.
RgbImage Scene() {
  return MakePicture(kPageWidth, kPageHeight, [](int x, int y) {
    if (y < 160)
      return Rgb{std::uint8_t(40 + y), std::uint8_t(90 + y * 0.8), std::uint8_t(200 + y / 3)};
    const double dx = x - 295.0, dy = y - 250.0, d = std::sqrt(dx * dx + dy * dy);
    if (d < 60)
      return Rgb{std::uint8_t(240 - d * 1.2), std::uint8_t(190 - d * 1.5),
                 std::uint8_t(160 - d * 1.3)};
    return Rgb{std::uint8_t((x * 7) % 256), std::uint8_t((y * 13) % 256),
               std::uint8_t((x * y) % 256)};
  });
}

// The largest difference, over the box, between the picture and the colour
// page, each averaged over 7 x 7 pixels as the eye sees them.
int SmoothedError(const RgbImage& picture, const bookmaker::Page& page, int x0, int y0, int x1,
                  int y1) {
  int worst = 0;
  for (int y = y0 + 3; y < y1 - 3; y += 2)
    for (int x = x0 + 3; x < x1 - 3; x += 2) {
      int want[3] = {0, 0, 0}, got[3] = {0, 0, 0};
      for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
          const Rgb a = At(picture, x + dx, y + dy);
          const Rgb b = page.palette[page.colour[std::size_t(y + dy) * kPageWidth + x + dx]];
          want[0] += a.r, want[1] += a.g, want[2] += a.b;
          got[0] += b.r, got[1] += b.g, got[2] += b.b;
        }
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(want[c] - got[c]) / 49);
    }
  return worst;
}

TEST(MakePage, SkiesAndFacesShowNoBands) {
  const RgbImage picture = Scene();
  bookmaker::Page page;
  std::string why;
  ASSERT_TRUE(bookmaker::MakePage(picture, nullptr, &page, &why)) << why;
  ASSERT_LE(page.palette.size(), 256u);
  // A band is a step of a palette's width; dithered, the local average
  // follows the gradient within a level or two.
  EXPECT_LE(SmoothedError(picture, page, 0, 0, kPageWidth, 160), 2) << "sky";
  EXPECT_LE(SmoothedError(picture, page, 255, 210, 335, 290), 4) << "face";
}

TEST(MakePage, BothPicturesShareOnePaletteWithBlackAndWhiteForTheOutline) {
  const RgbImage picture = Scene();
  bookmaker::Page page;
  std::string why;
  ASSERT_TRUE(bookmaker::MakePage(picture, nullptr, &page, &why)) << why;
  ASSERT_EQ(page.colour.size(), std::size_t(kPageWidth) * kPageHeight);
  ASSERT_EQ(page.outline.size(), page.colour.size());
  // Only neutral entries in the outline, and both black and white there.
  std::set<Rgb, bool (*)(const Rgb&, const Rgb&)> used(
      [](const Rgb& a, const Rgb& b) { return std::tie(a.r, a.g, a.b) < std::tie(b.r, b.g, b.b); });
  for (std::uint8_t i : page.outline) {
    ASSERT_LT(i, page.palette.size());
    const Rgb c = page.palette[i];
    ASSERT_TRUE(c.r == c.g && c.g == c.b) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    used.insert(c);
  }
  EXPECT_TRUE(used.count(Rgb{0, 0, 0}));
  EXPECT_TRUE(used.count(Rgb{255, 255, 255}));

  TempFolder folder;
  ASSERT_TRUE(bookmaker::WritePage(page, folder / "PL03_01b.png", folder / "PL03_01c.png", &why))
      << why;
  const PaletteFile outline = ReadPaletteFile(folder / "PL03_01b.png");
  const PaletteFile colour = ReadPaletteFile(folder / "PL03_01c.png");
  ASSERT_TRUE(outline.ok && colour.ok);
  EXPECT_EQ(outline.bitsPerPixel, 8);
  EXPECT_EQ(colour.bitsPerPixel, 8);
  EXPECT_EQ(outline.width, kPageWidth);
  EXPECT_EQ(colour.height, kPageHeight);
  // The palette unchanged in both files, entry for entry.
  EXPECT_EQ(outline.palette, page.palette);
  EXPECT_EQ(colour.palette, page.palette);
  EXPECT_EQ(std::vector<int>(page.colour.begin(), page.colour.end()), colour.indices);
  EXPECT_EQ(std::vector<int>(page.outline.begin(), page.outline.end()), outline.indices);
}

TEST(MakePage, AGivenOutlineIsUsedWithItsPencilDarkenedAndItsPaperWhite) {
  const RgbImage picture = Scene();
  // Grey pencil lines on cream paper, as a scan of a drawing gives them.
  const RgbImage given = MakePicture(kPageWidth, kPageHeight, [](int x, int y) {
    return (x % 50 < 3 || y % 50 < 3) ? Rgb{110, 105, 100} : Rgb{235, 228, 205};
  });
  bookmaker::Page page;
  std::string why;
  ASSERT_TRUE(bookmaker::MakePage(picture, &given, &page, &why)) << why;
  for (auto [x, y, ink] :
       {std::tuple{1, 20, true}, {20, 1, true}, {20, 20, false}, {120, 30, false}})
    EXPECT_EQ(page.palette[page.outline[std::size_t(y) * kPageWidth + x]],
              ink ? (Rgb{0, 0, 0}) : (Rgb{255, 255, 255}))
        << x << "," << y;
}

TEST(MakePage, RefusesPicturesThatAreNotAPage) {
  bookmaker::Page page;
  std::string why;
  const RgbImage small = MakePicture(100, 80, [](int, int) { return Rgb{1, 2, 3}; });
  EXPECT_FALSE(bookmaker::MakePage(small, nullptr, &page, &why));
  EXPECT_FALSE(why.empty());
  RgbImage shortData = Scene();
  shortData.rgb.resize(100);
  EXPECT_FALSE(bookmaker::MakePage(Scene(), &shortData, &page, &why));
}

TEST(WritePage, FailsWhereTheFileCannotBeWritten) {
  bookmaker::Page page;
  std::string why;
  ASSERT_TRUE(bookmaker::MakePage(Scene(), nullptr, &page, &why)) << why;
  EXPECT_FALSE(
      bookmaker::WritePage(page, "/nonexistent-folder/b.png", "/nonexistent-folder/c.png", &why));
  EXPECT_FALSE(why.empty());
}

TEST(Quantise, KeepsTheFixedColoursExactlyAndFirst) {
  const std::vector<Rgb> fixed = {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}};
  bookmaker::Quantised q;
  std::string why;
  ASSERT_TRUE(bookmaker::Quantise(Scene(), fixed, 256, &q, &why)) << why;
  ASSERT_GE(q.palette.size(), fixed.size());
  EXPECT_EQ(std::vector<Rgb>(q.palette.begin(), q.palette.begin() + 3), fixed);
  // A picture of two colours keeps them both, with nothing in between.
  const RgbImage two = MakePicture(64, 64, [](int x, int) {
    return x < 32 ? Rgb{200, 10, 10} : Rgb{10, 10, 200};
  });
  ASSERT_TRUE(bookmaker::Quantise(two, fixed, 256, &q, &why)) << why;
  EXPECT_EQ(q.palette[q.indices[0]], (Rgb{200, 10, 10}));
  EXPECT_EQ(q.palette[q.indices[63]], (Rgb{10, 10, 200}));
}

}  // namespace
