// The pointer's shapes: the program's cursors scaled with the stage, and the
// system arrow.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "framework/sdl/screen_scale.h"
#include "framework/system/platform.h"

namespace fw::sdl {

// How a made surface's pixels carry their alpha. SDL hands a cursor's pixels
// unchanged to the X server, whose cursors take them premultiplied; a window
// icon (_NET_WM_ICON) takes them straight.
enum class AlphaForm { kStraight, kPremultiplied };

// A 32-bit ARGB surface of argb (straight alpha, width by height) enlarged by
// factor with the sharp scaling of the windows (SharpScaler): each source
// pixel covers whole screen pixels, and a screen pixel on the boundary of two
// is their mix by area (outside the picture is transparent). Null when the
// sizes do not make an image. The caller frees it.
SDL_Surface* ScaledArgbSurface(const std::vector<std::uint32_t>& argb, int width, int height,
                               ScaleFactor factor, AlphaForm form = AlphaForm::kStraight);

// The hot spot of image enlarged by factor: the first screen pixel of the
// hot spot's own pixel, the one that the pointer's inverse mapping (rounded
// down) takes back to it.
SDL_Point ScaledHotSpot(const CursorImage& image, ScaleFactor factor);

class CursorSet {
 public:
  explicit CursorSet(ScaleFactor factor) : factor_(factor) {}
  ~CursorSet();
  CursorSet(const CursorSet&) = delete;
  CursorSet& operator=(const CursorSet&) = delete;

  // Shows image (null: the arrow). An image that cannot be made shows the arrow.
  void Show(const CursorImage* image);
  // Frees every cursor made; they must go before the video subsystem does.
  void Release();

 private:
  struct Made {
    CursorImage image;  // a copy, so that a changed or freed image is never mistaken
    SDL_Cursor* cursor = nullptr;
  };
  SDL_Cursor* Arrow();

  ScaleFactor factor_;
  SDL_Cursor* arrow_ = nullptr;
  std::vector<Made> made_;
};

}  // namespace fw::sdl
