// Where the record window's parts go. Everything is laid out in units of a
// design 622 by 764 units large, then scaled to fit the window's pixels and
// centred in it, so the window looks alike on a small and a large screen.
#pragma once

#include <SDL.h>

#include <vector>

namespace bookmaker {

constexpr int kUnitsWide = 622, kUnitsHigh = 764;

struct Frame {
  double scale = 1;
  int left = 0, top = 0;  // pixels
  // Pixels of a length in units (at least one).
  int Px(double units) const;
  // Pixels of a font's size in units: never smaller than can be read.
  int TextPx(double units) const;
  SDL_Rect Map(int x, int y, int w, int h) const;
};

// The frame that fits the design into width x height pixels.
Frame FrameFor(int width, int height);

// The window's size when it opens on a screen whose usable area is
// width x height: most of the screen's height, never all of it.
SDL_Point FirstWindowSize(int width, int height);

enum PageButton { kPrevious, kRecord, kPlay, kNext, kPageButtons };

struct PageLayout {
  SDL_Rect title, counter, picture, sentence, status, hints;
  SDL_Rect buttons[kPageButtons];
};
PageLayout LayOutPage(const Frame& frame);

struct ChooserLayout {
  SDL_Rect title, subtitle, hints;
  std::vector<SDL_Rect> rows;
};
ChooserLayout LayOutChooser(const Frame& frame, int books);

}  // namespace bookmaker
