// The sharp scaler against itself (a showing of the damage alone gives the
// screen a full showing gives), against its definition (each screen pixel
// is the area-weighted mix of the logical pixels it covers, the edge pixels
// continuing outside), and as the frame that fills the monitor.
#include "framework/sdl/sharp_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "framework/sdl/screen_scale.h"

namespace {

using fw::sdl::ScaleFactor;
using fw::sdl::ScreenPixels;
using fw::sdl::SharpScaler;

// Common screens, and two of a whole factor.
constexpr int kMonitors[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1280, 720},
                                {1366, 768},  {1600, 900},  {1920, 1080}, {2560, 1440},
                                {3840, 2160}, {5120, 2880}, {1280, 1040}, {1920, 1560}};

// Their factors.
std::vector<fw::sdl::ScreenScale> Scales() {
  std::vector<fw::sdl::ScreenScale> out;
  for (const auto& s : kMonitors) out.push_back(fw::sdl::ComputeScreenScale(s[0], s[1]));
  return out;
}

struct Screen {
  int width, height;
  std::vector<std::uint32_t> pixels;
  Screen(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0xABCDEFu) {}
  ScreenPixels View() { return ScreenPixels{pixels.data(), width, height, width * 4}; }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

void Randomise(fw::Surface& s, std::mt19937& rng) {
  for (int y = 0; y < s.height; ++y) {
    // The unused top byte holds anything; it must not reach the screen.
    for (int x = 0; x < s.width; ++x) s.pixels[y * (s.stride / 4) + x] = rng();
  }
}

// A small logical window (so that every pixel can be checked) shown at the
// factor and offset of each screen, with a margin on every side.
struct Layout {
  ScaleFactor f;
  int originX, originY;
  fw::Surface logical{37, 29};
  int screenWidth, screenHeight;
  explicit Layout(const fw::sdl::ScreenScale& s)
      : f(s.factor), originX(s.offsetX + 2), originY(s.offsetY + 1) {
    screenWidth = originX + f.ToScreenCeil(logical.width) + 3;
    screenHeight = originY + f.ToScreenCeil(logical.height) + 2;
  }
  SharpScaler Scaler() const {
    return SharpScaler(f, originX, originY, logical.width, logical.height, screenWidth,
                       screenHeight);
  }
};

TEST(SharpScaler, ShowingTheDamageAloneGivesTheScreenAFullShowingGives) {
  std::mt19937 rng(12);
  for (const fw::sdl::ScreenScale& scale : Scales()) {
    SCOPED_TRACE(testing::Message() << scale.factor.num << "/" << scale.factor.den);
    Layout s(scale);
    SharpScaler scaler = s.Scaler();
    Randomise(s.logical, rng);
    Screen partial(s.screenWidth, s.screenHeight);
    scaler.Scale(s.logical, partial.View(), scaler.WholeScreen());
    for (int round = 0; round < 20; ++round) {
      // Change a random rectangle, and show only it.
      const int x0 = static_cast<int>(rng() % s.logical.width);
      const int y0 = static_cast<int>(rng() % s.logical.height);
      const int x1 = x0 + 1 + static_cast<int>(rng() % (s.logical.width - x0));
      const int y1 = y0 + 1 + static_cast<int>(rng() % (s.logical.height - y0));
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x)
          s.logical.pixels[y * (s.logical.stride / 4) + x] = rng() & 0xFFFFFF;
      }
      scaler.Scale(s.logical, partial.View(), scaler.ScreenRect(RECT{x0, y0, x1, y1}));
    }
    Screen full(s.screenWidth, s.screenHeight);
    scaler.Scale(s.logical, full.View(), scaler.WholeScreen());
    EXPECT_EQ(partial.pixels, full.pixels);
  }
}

// The exact mix, by areas, of the logical pixels screen pixel (x, y) covers.
double Definition(const Layout& s, int x, int y, int shift) {
  const double f = s.f.value();
  const double lx0 = (x - s.originX) / f, lx1 = (x + 1 - s.originX) / f;
  const double ly0 = (y - s.originY) / f, ly1 = (y + 1 - s.originY) / f;
  double sum = 0;
  for (int ly = static_cast<int>(std::floor(ly0)); ly < ly1; ++ly) {
    const double h = std::min<double>(ly + 1, ly1) - std::max<double>(ly, ly0);
    for (int lx = static_cast<int>(std::floor(lx0)); lx < lx1; ++lx) {
      const double w = std::min<double>(lx + 1, lx1) - std::max<double>(lx, lx0);
      if (w <= 0 || h <= 0) continue;
      // Outside, the nearest edge pixel.
      const std::uint32_t p = s.logical.Pixel(std::clamp(lx, 0, s.logical.width - 1),
                                              std::clamp(ly, 0, s.logical.height - 1));
      sum += w * h * ((p >> shift) & 0xFF);
    }
  }
  return sum * f * f;
}

TEST(SharpScaler, EachScreenPixelIsTheAreaMixOfTheLogicalPixelsItCovers) {
  std::mt19937 rng(7);
  for (const fw::sdl::ScreenScale& scale : Scales()) {
    SCOPED_TRACE(testing::Message() << scale.factor.num << "/" << scale.factor.den);
    Layout s(scale);
    SharpScaler scaler = s.Scaler();
    Randomise(s.logical, rng);
    Screen screen(s.screenWidth, s.screenHeight);
    scaler.Scale(s.logical, screen.View(), scaler.WholeScreen());
    const double f = s.f.value();
    int inexactInside = 0, offBlend = 0, blended = 0;
    for (int y = 0; y < screen.height; ++y) {
      for (int x = 0; x < screen.width; ++x) {
        const std::uint32_t got = screen.At(x, y);
        // A pixel inside one logical pixel's block (or in the margin, where
        // the edge pixels continue) is that pixel's colour exactly: nearest
        // neighbour, no blur.
        const double lx0 = (x - s.originX) / f, lx1 = (x + 1 - s.originX) / f;
        const double ly0 = (y - s.originY) / f, ly1 = (y + 1 - s.originY) / f;
        const int w = s.logical.width, h = s.logical.height;
        const bool inside = (std::floor(lx0) == std::ceil(lx1) - 1 || lx1 <= 1 || lx0 >= w - 1) &&
                            (std::floor(ly0) == std::ceil(ly1) - 1 || ly1 <= 1 || ly0 >= h - 1);
        for (int shift : {0, 8, 16}) {
          const double want = Definition(s, x, y, shift);
          const int have = static_cast<int>((got >> shift) & 0xFF);
          if (inside) {
            if (have != static_cast<int>(std::lround(want))) ++inexactInside;
          } else {
            // Weights are kept in 1/256ths and each of the two passes rounds:
            // at most half a level from each weight and each rounding.
            if (std::abs(have - want) > 2.0) ++offBlend;
          }
        }
        if (!inside) ++blended;
        if ((got >> 24) != 0xFF) ++offBlend;  // every pixel is opaque
      }
    }
    EXPECT_EQ(inexactInside, 0);
    EXPECT_EQ(offBlend, 0);
    if (s.f.whole()) {
      EXPECT_EQ(blended, 0) << "a whole factor blends nothing";
    } else {
      EXPECT_GT(blended, 0);
    }
  }
}

TEST(SharpScaler, TheScreenRectangleOfADamageHoldsEveryPixelItChanges) {
  // 1366 by 768: a one-pixel damage at logical 10 covers 14.77 to 16.25.
  SharpScaler scaler({96, 65}, 0, 0, 100, 100, 200, 200);
  const RECT r = scaler.ScreenRect(RECT{10, 10, 11, 11});
  EXPECT_EQ(r.left, 14);
  EXPECT_EQ(r.right, 17);
  EXPECT_EQ(r.top, 14);
  EXPECT_EQ(r.bottom, 17);
  // Cut to the screen; at the logical edges the screen pixels beyond them,
  // which continue the edge pixels, go with it.
  const RECT edge = scaler.ScreenRect(RECT{-5, 90, 100, 200});
  EXPECT_EQ(edge.left, 0);
  EXPECT_EQ(edge.right, 200);
  EXPECT_EQ(edge.bottom, 200);
  const RECT corner = scaler.ScreenRect(RECT{0, 0, 1, 1});
  EXPECT_EQ(corner.left, 0);
  EXPECT_EQ(corner.right, 2);
  SharpScaler centred({96, 65}, 3, 2, 100, 100, 200, 200);
  const RECT first = centred.ScreenRect(RECT{0, 0, 1, 1});
  EXPECT_EQ(first.left, 0) << "the margin before the first column";
  EXPECT_EQ(first.top, 0);
  EXPECT_EQ(first.right, 5);
}

// The frame as the monitor shows it: its logical screen (the monitor divided
// by the factor, rounded down, and centred) is the frame's blue around the
// stage, and every screen pixel wholly outside the stage's enlarged block is
// that blue, up to the monitor's last column and row.
TEST(SharpScaler, TheFramesBlueReachesEveryScreenPixelOutsideTheStage) {
  constexpr std::uint32_t kBlue = 0xFF000064u;
  std::mt19937 rng(3);
  for (const auto& monitor : kMonitors) {
    const int monitorW = monitor[0], monitorH = monitor[1];
    const fw::sdl::ScreenScale scale = fw::sdl::ComputeScreenScale(monitorW, monitorH);
    const ScaleFactor f = scale.factor;
    SCOPED_TRACE(testing::Message()
                 << monitorW << "x" << monitorH << " at " << f.num << "/" << f.den);
    fw::Surface frame(scale.logicalWidth, scale.logicalHeight);
    // The stage, 640 by 480, centred and dropped 20 pixels, cut to the
    // logical screen; its pixels anything but the frame's blue.
    const int stageX = (scale.logicalWidth - 640) / 2;
    const int stageY = (scale.logicalHeight - 480) / 2 + 20;
    const int sx0 = std::max(stageX, 0), sy0 = std::max(stageY, 0);
    const int sx1 = std::min(stageX + 640, frame.width);
    const int sy1 = std::min(stageY + 480, frame.height);
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const bool stage = x >= sx0 && x < sx1 && y >= sy0 && y < sy1;
        frame.pixels[y * (frame.stride / 4) + x] = stage ? (0x808080u | (rng() & 0x7F7F7F)) : 0x64;
      }
    }
    SharpScaler scaler(f, scale.offsetX, scale.offsetY, frame.width, frame.height, monitorW,
                       monitorH);
    Screen screen(monitorW, monitorH);
    scaler.Scale(frame, screen.View(), scaler.WholeScreen());
    const int left = scale.offsetX + f.ToScreenFloor(sx0);
    const int top = scale.offsetY + f.ToScreenFloor(sy0);
    const int right = scale.offsetX + f.ToScreenCeil(sx1);
    const int bottom = scale.offsetY + f.ToScreenCeil(sy1);
    int notBlue = 0;
    std::string first;
    for (int y = 0; y < monitorH; ++y) {
      for (int x = 0; x < monitorW; ++x) {
        if (x >= left && x < right && y >= top && y < bottom) continue;
        if (screen.At(x, y) == kBlue) continue;
        if (notBlue++ == 0) {
          const std::uint32_t p = screen.At(x, y);
          first = std::to_string(x) + "," + std::to_string(y) + " is (" +
                  std::to_string((p >> 16) & 0xFF) + "," + std::to_string((p >> 8) & 0xFF) + "," +
                  std::to_string(p & 0xFF) + ")";
        }
      }
    }
    EXPECT_EQ(notBlue, 0) << "first at " << first;
  }
}

}  // namespace
