// A parent's book's button faces: the first page on the card, the number
// badge, and the pressed look.
#include <gtest/gtest.h>

#include <cmath>

#include "bookmaker/face_drawing.h"
#include "bookmaker/page_maker.h"
#include "bookmaker_test_support.h"

namespace {

using namespace bookmaker_test;
using bookmaker::kFaceHeight;
using bookmaker::kFaceWidth;

RgbImage Face(const PaletteFile& f) {
  return MakePicture(f.width, f.height, [&](int x, int y) {
    return f.palette[std::size_t(f.indices[std::size_t(y) * f.width + x])];
  });
}

int Difference(Rgb a, Rgb b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

RgbImage FirstPage() {
  return MakePicture(bookmaker::kPageWidth, bookmaker::kPageHeight, [](int x, int) {
    return x < 295 ? Rgb{20, 160, 60} : Rgb{230, 120, 20};
  });
}

TEST(WriteButtonFaces, TheFirstPageOnTheCardWithTheBooksBadge) {
  TempFolder folder;
  std::string why;
  ASSERT_TRUE(bookmaker::WriteButtonFaces(FirstPage(), 3, folder / "But03u.png",
                                          folder / "But03D.png", &why))
      << why;
  const PaletteFile upFile = ReadPaletteFile(folder / "But03u.png");
  const PaletteFile downFile = ReadPaletteFile(folder / "But03D.png");
  ASSERT_TRUE(upFile.ok && downFile.ok);
  EXPECT_EQ(upFile.width, kFaceWidth);
  EXPECT_EQ(upFile.height, kFaceHeight);
  EXPECT_EQ(downFile.width, kFaceWidth);
  EXPECT_EQ(downFile.height, kFaceHeight);
  EXPECT_EQ(upFile.bitsPerPixel, 8);
  const RgbImage up = Face(upFile), down = Face(downFile);
  const bookmaker::FaceColours stage = bookmaker::StageFaceColours();

  // The frame colour around the card, the page's two halves on it.
  EXPECT_EQ(At(up, 0, 0), stage.frame);
  EXPECT_EQ(At(up, 49, 41), stage.frame);
  EXPECT_LE(Difference(At(up, 10, 12), Rgb{20, 160, 60}), 12);
  EXPECT_LE(Difference(At(up, 32, 12), Rgb{230, 120, 20}), 12);
  // The badge: white around the number's ink, centred at (38, 28).
  EXPECT_EQ(At(up, 38 - 6, 28), stage.paper);
  EXPECT_EQ(At(up, 38, 28 - 6), stage.paper);
  int ink = 0;
  for (int y = 23; y <= 33; ++y)
    for (int x = 35; x <= 41; ++x) ink += Difference(At(up, x, y), stage.ink) < 40;
  EXPECT_GT(ink, 6);

  // Pressed: card and badge one pixel right and down, the badge the same.
  for (int y = 20; y <= 36; ++y)
    for (int x = 30; x <= 46; ++x)
      if (std::hypot(x + 0.5 - 38, y + 0.5 - 28) < 8) {
        EXPECT_LE(Difference(At(up, x, y), At(down, x + 1, y + 1)), 8) << x << "," << y;
      }
  // and lit: a rim of the pressed colour inside the card.
  EXPECT_LE(Difference(At(down, 20, 4), stage.pressed), 40);
  EXPECT_LE(Difference(At(down, 4, 20), stage.pressed), 40);
  EXPECT_GT(Difference(At(up, 4, 20), stage.pressed), 60);
}

TEST(WriteButtonFaces, EachBookHasItsOwnNumber) {
  TempFolder folder;
  std::string why;
  std::vector<RgbImage> faces;
  for (int book : {1, 7, 10}) {
    const std::string up = folder / ("u" + std::to_string(book) + ".png");
    ASSERT_TRUE(bookmaker::WriteButtonFaces(FirstPage(), book, up, folder / "d.png", &why)) << why;
    faces.push_back(Face(ReadPaletteFile(up)));
  }
  auto badge = [](const RgbImage& f) {
    std::vector<Rgb> b;
    for (int y = 22; y <= 34; ++y)
      for (int x = 32; x <= 44; ++x) b.push_back(At(f, x, y));
    return b;
  };
  EXPECT_NE(badge(faces[0]), badge(faces[1]));
  EXPECT_NE(badge(faces[1]), badge(faces[2]));
}

TEST(WriteButtonFaces, RefusesABookOutOfRangeOrNoPicture) {
  TempFolder folder;
  std::string why;
  EXPECT_FALSE(bookmaker::WriteButtonFaces(FirstPage(), 0, folder / "u", folder / "d", &why));
  EXPECT_FALSE(bookmaker::WriteButtonFaces(FirstPage(), 11, folder / "u", folder / "d", &why));
  EXPECT_FALSE(bookmaker::WriteButtonFaces(RgbImage{}, 3, folder / "u", folder / "d", &why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
