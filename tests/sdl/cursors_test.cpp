// The pointer's pictures enlarged at the fractional factors of common screens
// (1366 by 768: 96/65; 1920 by 1080: 27/13): scaled as sharply as the windows
// around them, with the hot spot on the screen pixel of the picture pixel it
// names.
#include "framework/sdl/cursors.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/sdl/screen_scale.h"
#include "framework/system/resources.h"
#include "resources/resources.h"

namespace {

using fw::sdl::AlphaForm;
using fw::sdl::ScaleFactor;

struct NamedCursor {
  const char* name;
  fw::CursorImage image;
};

// Every picture the pointer takes: the program's two and the framework's own.
std::vector<NamedCursor> Cursors() {
  resources::RegisterProgramResources();
  std::vector<NamedCursor> out;
  for (int id : {resources::IDC_RUB, resources::IDC_POINT}) {
    const HCURSOR c = fw::FindCursor(id);
    EXPECT_NE(c, nullptr) << "cursor " << id;
    if (c) out.push_back({id == resources::IDC_RUB ? "rub" : "point", c->image});
  }
  out.push_back({"cross", fw::StandardCursorHandle(StandardCursor::Cross)->image});
  out.push_back({"wait", fw::StandardCursorHandle(StandardCursor::Wait)->image});
  return out;
}

const ScaleFactor kFactors[] = {{96, 65}, {27, 13}};

std::uint32_t Premultiplied(std::uint32_t p, int shift) {
  return (((p >> shift) & 0xFF) * (p >> 24) + 127) / 255;
}

// Channel shift (alpha: 24) of picture pixel (x, y), premultiplied; outside
// the picture everything is transparent.
double PictureChannel(const fw::CursorImage& c, int x, int y, int shift) {
  if (x < 0 || y < 0 || x >= c.width || y >= c.height) return 0;
  const std::uint32_t p = c.argb[static_cast<size_t>(y * c.width + x)];
  return shift == 24 ? (p >> 24) : Premultiplied(p, shift);
}

// The exact mix, by areas, of the picture pixels that screen pixel (x, y)
// covers, and whether it lies wholly inside one of them.
double Definition(const fw::CursorImage& c, ScaleFactor f, int x, int y, int shift, bool* whole) {
  const double k = f.value();
  const double lx0 = x / k, lx1 = (x + 1) / k, ly0 = y / k, ly1 = (y + 1) / k;
  *whole = std::floor(lx0) == std::ceil(lx1) - 1 && std::floor(ly0) == std::ceil(ly1) - 1;
  double sum = 0;
  for (int ly = static_cast<int>(std::floor(ly0)); ly < ly1; ++ly) {
    const double h = std::min<double>(ly + 1, ly1) - std::max<double>(ly, ly0);
    for (int lx = static_cast<int>(std::floor(lx0)); lx < lx1; ++lx) {
      const double w = std::min<double>(lx + 1, lx1) - std::max<double>(lx, lx0);
      if (w > 0 && h > 0) sum += w * h * PictureChannel(c, lx, ly, shift);
    }
  }
  return sum * k * k;
}

std::uint32_t At(const SDL_Surface* s, int x, int y) {
  return static_cast<const std::uint32_t*>(s->pixels)[y * (s->pitch / 4) + x];
}

// A picture column becomes the screen columns that lie inside it, all copies
// of it, and at most one blended column on each side, shared with its
// neighbour: no column of the picture is wider or blurrier than another by
// more than that blended pixel.
TEST(Cursors, EachScreenPixelIsTheAreaMixOfThePicturePixelsItCovers) {
  for (const NamedCursor& c : Cursors()) {
    for (const ScaleFactor f : kFactors) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << f.num << "/" << f.den);
      SDL_Surface* s = fw::sdl::ScaledArgbSurface(c.image.argb, c.image.width, c.image.height, f,
                                                  AlphaForm::kPremultiplied);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->w, f.ToScreenCeil(c.image.width));
      EXPECT_EQ(s->h, f.ToScreenCeil(c.image.height));
      int inexactCopies = 0, offBlends = 0, blends = 0;
      std::string first;
      for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
          const std::uint32_t got = At(s, x, y);
          bool whole = false;
          for (int shift : {0, 8, 16, 24}) {
            const double want = Definition(c.image, f, x, y, shift, &whole);
            const int have = static_cast<int>((got >> shift) & 0xFF);
            // Weights in 1/256ths, rounded in each of two passes.
            const bool bad =
                whole ? have != static_cast<int>(std::lround(want)) : std::abs(have - want) > 2.0;
            if (bad && first.empty()) {
              first = std::to_string(x) + "," + std::to_string(y);
            }
            if (bad) ++(whole ? inexactCopies : offBlends);
          }
          // Premultiplied: no colour above its alpha.
          for (int shift : {0, 8, 16}) {
            if (((got >> shift) & 0xFF) > (got >> 24)) ++offBlends;
          }
          if (!whole && got != 0) ++blends;
        }
      }
      EXPECT_EQ(inexactCopies, 0) << "first at " << first;
      EXPECT_EQ(offBlends, 0) << "first at " << first;
      EXPECT_GT(blends, 0) << "a fractional factor blends the boundaries";
      SDL_FreeSurface(s);
    }
  }
}

// The pointer's screen pixel is taken back to the logical pixel holding its
// top-left corner; the hot spot is the first screen pixel so taken back to
// the picture pixel it names, and shows that pixel where it lies inside it.
TEST(Cursors, TheHotPixelIsThePixelTheHotSpotNames) {
  for (const NamedCursor& c : Cursors()) {
    for (const ScaleFactor f : kFactors) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << f.num << "/" << f.den);
      const SDL_Point hot = fw::sdl::ScaledHotSpot(c.image, f);
      EXPECT_EQ(f.ToLogical(hot.x), c.image.hotX);
      EXPECT_EQ(f.ToLogical(hot.y), c.image.hotY);
      if (hot.x > 0) {
        EXPECT_EQ(f.ToLogical(hot.x - 1), c.image.hotX - 1) << "not the first";
      }
      if (hot.y > 0) {
        EXPECT_EQ(f.ToLogical(hot.y - 1), c.image.hotY - 1) << "not the first";
      }
      SDL_Surface* s = fw::sdl::ScaledArgbSurface(c.image.argb, c.image.width, c.image.height, f,
                                                  AlphaForm::kPremultiplied);
      ASSERT_NE(s, nullptr);
      ASSERT_LT(hot.x, s->w);
      ASSERT_LT(hot.y, s->h);
      bool whole = false;
      Definition(c.image, f, hot.x, hot.y, 0, &whole);
      if (whole) {
        const std::uint32_t named =
            c.image.argb[static_cast<size_t>(c.image.hotY * c.image.width + c.image.hotX)];
        const std::uint32_t want = (named & 0xFF000000u) | (Premultiplied(named, 16) << 16) |
                                   (Premultiplied(named, 8) << 8) | Premultiplied(named, 0);
        EXPECT_EQ(At(s, hot.x, hot.y), want);
      }
      SDL_FreeSurface(s);
    }
  }
  // Out of the picture, the hot spot is kept to its edge.
  fw::CursorImage odd;
  odd.width = odd.height = 4;
  odd.hotX = 9;
  odd.hotY = -3;
  const SDL_Point p = fw::sdl::ScaledHotSpot(odd, {96, 65});
  EXPECT_EQ(p.x, 5);  // pixel 3 starts at 4.43
  EXPECT_EQ(p.y, 0);
}

}  // namespace
