// Outlines of real photographs: simple closed shapes a child can colour, with
// smooth lines of a steady width, no speckles and no hairs.
#include <gtest/gtest.h>

#include <filesystem>

#include "bookmaker/outline.h"
#include "outline_measures.h"
#include "outline_pictures.h"

namespace {

using namespace outline_test;
using bookmaker::ClassifyPicture;
using bookmaker::MakeOutline;
using bookmaker::PictureKind;

class PhotoOutline : public ::testing::TestWithParam<std::string> {};

TEST_P(PhotoOutline, IsSimpleClosedShapes) {
  const std::string path = GetParam();
  if (!std::filesystem::exists(path))
    GTEST_SKIP() << path << " is not installed (tools/install-deps.sh test installs it)";
  RgbImage page;
  ASSERT_TRUE(ReadPage(path, &page)) << path;
  EXPECT_EQ(ClassifyPicture(page), PictureKind::Photograph);

  const std::vector<std::uint8_t> outline = MakeOutline(page, PictureKind::Photograph);
  ASSERT_EQ(outline.size(), std::size_t(kPageWidth) * kPageHeight);
  const Mask lines = Lines(outline, kPageWidth, kPageHeight);

  // Enough line to show the picture, not so much that it is a scribble.
  EXPECT_GE(Share(lines), 0.02);
  EXPECT_LE(Share(lines), 0.15);
  // No speckles: the lines hang together in long pieces.
  EXPECT_LT(SmallPieceShare(lines, 20), 0.05);
  // Nor rings round specks of colour a few pixels wide.
  EXPECT_LT(SmallPieceShare(lines, 150), 0.05);
  // No hairs: lines end only where they meet others or the page's edge.
  EXPECT_LT(LooseEndsPerThousand(lines), 5.0);
  // Lines 2 to 4 pixels wide.
  const double width = MeanLineWidth(lines);
  EXPECT_GE(width, 2.0);
  EXPECT_LE(width, 4.0);
  // The paper falls into several closed areas large enough to colour (20 x 20
  // pixels or more), which hold most of the page, none of them nearly all.
  const Areas areas = PaperAreas(lines, 400);
  EXPECT_GE(areas.colourable, 0.8);
  EXPECT_GE(areas.count, 6);
  EXPECT_LE(areas.largest, 0.75);
}

INSTANTIATE_TEST_SUITE_P(Installed, PhotoOutline, ::testing::ValuesIn(Photographs()),
                         [](const auto& info) { return Name(info.param); });

}  // namespace
