#include "framework/sdl/cursors.h"

#include <algorithm>
#include <cstddef>

#include "framework/drawing/surface.h"
#include "framework/sdl/sharp_scaler.h"

namespace fw::sdl {

namespace {

// Larger than any pointer or window icon a screen shows; also keeps the sizes
// below from overflowing.
constexpr int kLargestScaledSide = 4096;

std::uint32_t Premultiply(std::uint32_t p) {
  const std::uint32_t a = p >> 24;
  auto channel = [&](int shift) { return ((((p >> shift) & 0xFF) * a + 127) / 255) << shift; };
  return (a << 24) | channel(16) | channel(8) | channel(0);
}

std::uint32_t Unpremultiply(std::uint32_t p) {
  const std::uint32_t a = p >> 24;
  if (a == 0) return 0;
  auto channel = [&](int shift) {
    return std::min<std::uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a) << shift;
  };
  return (a << 24) | channel(16) | channel(8) | channel(0);
}

}  // namespace

SDL_Surface* ScaledArgbSurface(const std::vector<std::uint32_t>& argb, int width, int height,
                               ScaleFactor factor, AlphaForm form) {
  if (width <= 0 || height <= 0 || width > 1024 || height > 1024) return nullptr;
  if (factor.num <= 0 || factor.den <= 0 || factor.value() > 64) return nullptr;
  if (argb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return nullptr;
  const int outWidth = factor.ToScreenCeil(width);
  const int outHeight = factor.ToScreenCeil(height);
  if (outWidth < 1 || outHeight < 1 || outWidth > kLargestScaledSide ||
      outHeight > kLargestScaledSide)
    return nullptr;
  // The colours, premultiplied, and the alphas go through the windows' scaler
  // apart, mixed with the same weights, which is the mix of premultiplied
  // pixels. A transparent column and row after the picture are what the
  // boundary pixels past its last ones mix with.
  Surface colours(width + 1, height + 1);
  Surface alphas(width + 1, height + 1);
  if (!colours.pixels || !alphas.pixels) return nullptr;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p =
          Premultiply(argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)]);
      colours.pixels[y * (colours.stride / 4) + x] = p & 0xFFFFFF;
      alphas.pixels[y * (alphas.stride / 4) + x] = (p >> 24) * 0x010101u;
    }
  }
  const std::size_t count =
      static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight);
  std::vector<std::uint32_t> colourOut(count), alphaOut(count);
  SharpScaler scaler(factor, 0, 0, width + 1, height + 1, outWidth, outHeight);
  scaler.Scale(colours, ScreenPixels{colourOut.data(), outWidth, outHeight, outWidth * 4},
               scaler.WholeScreen());
  scaler.Scale(alphas, ScreenPixels{alphaOut.data(), outWidth, outHeight, outWidth * 4},
               scaler.WholeScreen());

  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormat(0, outWidth, outHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  SDL_LockSurface(s);
  auto* base = static_cast<std::uint8_t*>(s->pixels);
  for (int y = 0; y < outHeight; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * s->pitch);
    for (int x = 0; x < outWidth; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(outWidth) +
                            static_cast<std::size_t>(x);
      const std::uint32_t p = ((alphaOut[i] & 0xFF) << 24) | (colourOut[i] & 0xFFFFFF);
      row[x] = form == AlphaForm::kPremultiplied ? p : Unpremultiply(p);
    }
  }
  SDL_UnlockSurface(s);
  return s;
}

SDL_Point ScaledHotSpot(const CursorImage& image, ScaleFactor factor) {
  const int hotX = std::clamp(image.hotX, 0, std::max(image.width - 1, 0));
  const int hotY = std::clamp(image.hotY, 0, std::max(image.height - 1, 0));
  // Never past the enlarged picture's last pixel (only a factor below 1
  // could put it there).
  return SDL_Point{std::min(factor.ToScreenCeil(hotX), factor.ToScreenCeil(image.width) - 1),
                   std::min(factor.ToScreenCeil(hotY), factor.ToScreenCeil(image.height) - 1)};
}

CursorSet::~CursorSet() { Release(); }

void CursorSet::Release() {
  if (made_.empty() && !arrow_) return;
  SDL_SetCursor(SDL_GetDefaultCursor());
  for (Made& m : made_) SDL_FreeCursor(m.cursor);
  made_.clear();
  if (arrow_) SDL_FreeCursor(arrow_);
  arrow_ = nullptr;
}

SDL_Cursor* CursorSet::Arrow() {
  if (!arrow_) arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  return arrow_ ? arrow_ : SDL_GetDefaultCursor();
}

void CursorSet::Show(const CursorImage* image) {
  if (!image) {
    SDL_SetCursor(Arrow());
    return;
  }
  for (Made& m : made_) {
    if (m.image.width == image->width && m.image.height == image->height &&
        m.image.hotX == image->hotX && m.image.hotY == image->hotY && m.image.argb == image->argb) {
      SDL_SetCursor(m.cursor);
      return;
    }
  }
  SDL_Surface* s = ScaledArgbSurface(image->argb, image->width, image->height, factor_,
                                     AlphaForm::kPremultiplied);
  if (!s) {
    SDL_SetCursor(Arrow());
    return;
  }
  const SDL_Point hot = ScaledHotSpot(*image, factor_);
  SDL_Cursor* c = SDL_CreateColorCursor(s, hot.x, hot.y);
  SDL_FreeSurface(s);
  if (!c) {
    SDL_SetCursor(Arrow());
    return;
  }
  made_.push_back(Made{*image, c});
  SDL_SetCursor(c);
}

}  // namespace fw::sdl
