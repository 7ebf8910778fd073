// A parent's book's faces against the default content's faces of the same
// book: the same frame, card outline, badge and press.
#include <gtest/gtest.h>

#include <cmath>

#include "../bookmaker_test_support.h"
#include "bookmaker/face_drawing.h"
#include "bookmaker/page_maker.h"
#include "tools/content-gen/sources.h"

namespace {

using namespace bookmaker_test;

RgbImage Face(const PaletteFile& f) {
  return MakePicture(f.width, f.height, [&](int x, int y) {
    return f.palette[std::size_t(f.indices[std::size_t(y) * f.width + x])];
  });
}

int Difference(Rgb a, Rgb b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

TEST(ParentFaces, MatchTheDefaultFacesButForTheirCards) {
  const std::string books = std::string(PIPPALEE_BINARY_DIR) + "/content/books/";
  TempFolder folder;
  const RgbImage page =
      MakePicture(bookmaker::kPageWidth, bookmaker::kPageHeight, [](int x, int y) {
        return Rgb{std::uint8_t(x * 255 / 590), std::uint8_t(y * 255 / 440), 90};
      });
  for (int book : {3, 10}) {
    SCOPED_TRACE(book);
    char up[16], down[16];
    std::snprintf(up, sizeof up, "But%02du.png", book);
    std::snprintf(down, sizeof down, "But%02dD.png", book);
    std::string why;
    ASSERT_TRUE(bookmaker::WriteButtonFaces(page, book, folder / up, folder / down, &why)) << why;
    for (const char* name : {up, down}) {
      SCOPED_TRACE(name);
      const PaletteFile theirs = ReadPaletteFile(books + name);
      const PaletteFile ours = ReadPaletteFile(folder / name);
      ASSERT_TRUE(theirs.ok) << "the default content is built first";
      ASSERT_TRUE(ours.ok);
      ASSERT_EQ(ours.width, theirs.width);
      ASSERT_EQ(ours.height, theirs.height);
      const RgbImage a = Face(ours), b = Face(theirs);
      const double d = name == down ? 1 : 0;
      int badgeDiff = 0, badgePixels = 0;
      for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
          // The badge, inside its outline.
          if (std::hypot(x + 0.5 - (38 + d), y + 0.5 - (28 + d)) < 7.5) {
            badgeDiff += Difference(At(a, x, y), At(b, x, y));
            ++badgePixels;
            EXPECT_LE(Difference(At(a, x, y), At(b, x, y)), 48) << x << "," << y;
          }
          // The frame and the card's ink outline around the picture.
          if (x <= 1 + d || y <= 1 + d || x >= 48 + d || y >= 40 + d) {
            EXPECT_LE(Difference(At(a, x, y), At(b, x, y)), 32) << x << "," << y;
          }
        }
      EXPECT_LT(badgeDiff, badgePixels * 6);
    }
  }
}

TEST(ParentFaces, AreDrawnInTheStagePalettesColours) {
  std::vector<content::Palette> palettes;
  std::string error;
  ASSERT_TRUE(content::ReadPalettes(std::string(PIPPALEE_SOURCE_DIR) + "/content/palettes.txt",
                                    &palettes, &error))
      << error;
  const content::Palette* stage = content::FindPalette(palettes, "stage");
  ASSERT_NE(stage, nullptr);
  auto colour = [&](const std::string& name) {
    for (const auto& c : stage->colours)
      if (c.name == name) return c.rgb;
    ADD_FAILURE() << "no " << name;
    return Rgb{};
  };
  const bookmaker::FaceColours faces = bookmaker::StageFaceColours();
  EXPECT_EQ(faces.frame, colour("frame"));
  EXPECT_EQ(faces.ink, colour("ink"));
  EXPECT_EQ(faces.paper, colour("white"));
  EXPECT_EQ(faces.pressed, colour("yellow"));
}

}  // namespace
