// Making outlines: a drawing keeps its own lines and gets lines where flat
// colours meet without one; every picture gives a page-size outline, or none
// when it has no pixels.
#include <gtest/gtest.h>

#include "bookmaker/outline.h"
#include "outline_measures.h"
#include "outline_pictures.h"

namespace {

using namespace outline_test;
using bookmaker::MakeOutline;
using bookmaker::PictureKind;
using bookmaker::Rgb;

constexpr Rgb kInk{30, 28, 40};
constexpr Rgb kWhite{255, 255, 255};

// The same figure twice: coloured and inked, and as its line drawing.
struct Figure {
  RgbImage colour, lines;
};
Figure InkedDiscs() {
  Canvas colour({168, 221, 255}), lines(kWhite);
  const struct {
    int x, y, r;
    Rgb fill;
  } discs[] = {{150, 150, 90, {255, 154, 31}},
               {400, 250, 120, {230, 60, 50}},
               {140, 360, 50, {155, 224, 58}},
               {520, 80, 30, {255, 214, 0}}};
  for (const auto& d : discs) {
    colour.Disc(d.x, d.y, d.r, d.fill, 5, kInk);
    lines.Disc(d.x, d.y, d.r, kWhite, 5, kInk);
  }
  // A thin whisker, one pixel wide.
  for (int x = 250; x < 330; ++x) {
    colour.Set(x, 60, kInk);
    lines.Set(x, 60, kInk);
  }
  return {colour.image, lines.image};
}

Mask OutlineLines(const RgbImage& picture, PictureKind kind) {
  const std::vector<std::uint8_t> outline = MakeOutline(picture, kind);
  EXPECT_EQ(outline.size(), std::size_t(kPageWidth) * kPageHeight);
  return Lines(outline, kPageWidth, kPageHeight);
}

TEST(MakeOutline, DrawingKeepsItsOwnLinesAndFillsTurnToPaper) {
  const Figure f = InkedDiscs();
  const Mask made = OutlineLines(f.colour, PictureKind::Drawing);
  const Mask own = Lines(Grey(f.lines), kPageWidth, kPageHeight);
  EXPECT_GE(NearShare(own, made, 1), 0.98);
  EXPECT_GE(NearShare(made, own, 1), 0.98);
  // The fills are paper: the disc's middles are white.
  EXPECT_FALSE(made.At(150, 150));
  EXPECT_FALSE(made.At(400, 250));
}

TEST(MakeOutline, DrawingOfAnotherSizeIsFittedToThePage) {
  Canvas big({168, 221, 255}, kPageWidth * 2, kPageHeight * 2);
  big.Disc(300, 300, 180, {255, 154, 31}, 10, kInk);
  Canvas page({168, 221, 255});
  page.Disc(150, 150, 90, {255, 154, 31}, 5, kInk);
  const Mask fromBig = OutlineLines(big.image, PictureKind::Drawing);
  const Mask fromPage = OutlineLines(page.image, PictureKind::Drawing);
  EXPECT_GE(NearShare(fromPage, fromBig, 2), 0.95);
  EXPECT_GE(NearShare(fromBig, fromPage, 2), 0.95);
}

TEST(MakeOutline, FlatColoursMeetingWithoutInkGetALine) {
  Canvas c({168, 221, 255});
  c.Disc(295, 220, 120, {255, 154, 31});
  c.Box(0, 380, kPageWidth, kPageHeight, {155, 224, 58});
  for (int quality : {0, 85}) {
    SCOPED_TRACE(quality ? "JPEG" : "exact");
    const Mask made =
        OutlineLines(quality ? ThroughJpeg(c.image, quality) : c.image, PictureKind::Drawing);
    // A closed ring round the disc, and a line above the grass: three areas.
    const Areas areas = PaperAreas(made, 400);
    EXPECT_EQ(areas.count, 3);
    EXPECT_GE(areas.colourable, 0.9);
    EXPECT_FALSE(made.At(295, 220));
    EXPECT_TRUE(made.At(295, 100) || made.At(295, 99) || made.At(295, 101));
    EXPECT_LT(SmallPieceShare(made, 20), 0.01);
    const double width = MeanLineWidth(made);
    EXPECT_GE(width, 1.5);
    EXPECT_LE(width, 4.0);
  }
}

TEST(MakeOutline, LargeDarkPartsKeepOnlyTheirRim) {
  // A black background with a coloured shape: a page to colour, not a black one.
  Canvas c({10, 10, 10});
  c.Disc(295, 220, 140, {255, 214, 0}, 4, {10, 10, 10});
  const Mask made = OutlineLines(c.image, PictureKind::Drawing);
  EXPECT_LT(Share(made), 0.1);
  EXPECT_FALSE(made.At(20, 20));
  EXPECT_FALSE(made.At(295, 220));
  // Small dark parts (pupils, a hat) stay black.
  Canvas small({255, 255, 255});
  small.Disc(295, 220, 25, {10, 10, 10});
  EXPECT_TRUE(OutlineLines(small.image, PictureKind::Drawing).At(295, 220));
}

TEST(MakeOutline, OneFlatColourHasNoLines) {
  for (PictureKind kind : {PictureKind::Drawing, PictureKind::Photograph}) {
    const Canvas c({120, 140, 200});
    EXPECT_EQ(Share(OutlineLines(c.image, kind)), 0.0);
    // A single pixel is scaled to a flat page too.
    const Canvas dot({0, 0, 0}, 1, 1);
    EXPECT_EQ(Share(OutlineLines(dot.image, kind)), 0.0);
  }
}

TEST(MakeOutline, NoPixelsGiveNoOutline) {
  RgbImage shortOfPixels = InkedDiscs().colour;
  shortOfPixels.rgb.pop_back();
  RgbImage negative;
  negative.width = -3;
  negative.height = 5;
  for (PictureKind kind : {PictureKind::Drawing, PictureKind::Photograph}) {
    EXPECT_TRUE(MakeOutline(RgbImage{}, kind).empty());
    EXPECT_TRUE(MakeOutline(shortOfPixels, kind).empty());
    EXPECT_TRUE(MakeOutline(negative, kind).empty());
  }
}

}  // namespace
