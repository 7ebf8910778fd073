// Telling drawings from photographs: flat colours with sharp edges are a
// drawing, also when saved as a JPEG or scaled; soft changes of colour are a
// photograph.
#include <gtest/gtest.h>

#include <random>

#include "bookmaker/outline.h"
#include "outline_pictures.h"

namespace {

using namespace outline_test;
using bookmaker::ClassifyPicture;
using bookmaker::PictureKind;
using bookmaker::Rgb;

// Clip art: a sky, a hill, a sun and a house, each outlined in dark ink.
RgbImage ClipArt(int width = kPageWidth, int height = kPageHeight) {
  const double s = double(width) / kPageWidth;
  Canvas c({168, 221, 255}, width, height);
  c.Box(0, int(300 * s), width, height, {155, 224, 58});
  c.Box(0, int(296 * s), width, int(304 * s), {36, 32, 46});
  c.Disc(int(480 * s), int(90 * s), 50 * s, {255, 214, 0}, 6 * s);
  c.Box(int(150 * s), int(180 * s), int(330 * s), int(300 * s), {36, 32, 46});
  c.Box(int(156 * s), int(186 * s), int(324 * s), int(300 * s), {230, 60, 50});
  c.Box(int(210 * s), int(220 * s), int(260 * s), int(300 * s), {36, 32, 46});
  c.Box(int(216 * s), int(226 * s), int(254 * s), int(300 * s), {120, 80, 40});
  return c.image;
}

// A soft picture: a lit ball on a shaded wall, with sensor noise.
RgbImage SoftPicture() {
  Canvas c({0, 0, 0});
  std::mt19937 noise(7);
  std::normal_distribution<double> grain(0.0, 2.5);
  for (int y = 0; y < kPageHeight; ++y)
    for (int x = 0; x < kPageWidth; ++x) {
      const double wall = 90 + 80.0 * x / kPageWidth + 30.0 * y / kPageHeight;
      const double d = std::hypot(x - 300.0, y - 220.0) / 120.0;
      const double ball = d < 1 ? 1 - d * d : 0;
      auto v = [&](double base) {
        return std::uint8_t(std::clamp(base + grain(noise), 0.0, 255.0));
      };
      c.Set(x, y, {v(wall + 120 * ball), v(wall * 0.9 + 40 * ball), v(wall * 0.7)});
    }
  return c.image;
}

TEST(ClassifyPicture, FlatColoursWithSharpEdgesAreADrawing) {
  EXPECT_EQ(ClassifyPicture(ClipArt()), PictureKind::Drawing);
  // Scaled down from a larger picture: blended edges, flat insides.
  EXPECT_EQ(ClassifyPicture(ClipArt(kPageWidth * 2, kPageHeight * 2)), PictureKind::Drawing);
  // Saved as a JPEG: noise around the edges.
  for (int quality : {95, 85, 75}) {
    const RgbImage jpeg = ThroughJpeg(ClipArt(), quality);
    ASSERT_EQ(jpeg.rgb.size(), ClipArt().rgb.size());
    EXPECT_EQ(ClassifyPicture(jpeg), PictureKind::Drawing) << "quality " << quality;
  }
}

TEST(ClassifyPicture, SoftChangesOfColourAreAPhotograph) {
  EXPECT_EQ(ClassifyPicture(SoftPicture()), PictureKind::Photograph);
  EXPECT_EQ(ClassifyPicture(ThroughJpeg(SoftPicture(), 90)), PictureKind::Photograph);
}

TEST(ClassifyPicture, InstalledPhotographsArePhotographs) {
  int seen = 0;
  for (const std::string& path : Photographs()) {
    RgbImage page;
    if (!ReadPage(path, &page)) continue;
    ++seen;
    EXPECT_EQ(ClassifyPicture(page), PictureKind::Photograph) << path;
  }
  if (seen == 0) GTEST_SKIP() << "no test photographs installed (tools/install-deps.sh test)";
}

TEST(ClassifyPicture, NoPixelsIsAPhotograph) {
  // Nothing to keep: the photograph's way makes no lines of nothing.
  EXPECT_EQ(ClassifyPicture(RgbImage{}), PictureKind::Photograph);
  RgbImage shortOfPixels = ClipArt();
  shortOfPixels.rgb.resize(100);
  EXPECT_EQ(ClassifyPicture(shortOfPixels), PictureKind::Photograph);
}

}  // namespace
