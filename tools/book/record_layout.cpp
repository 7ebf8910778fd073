#include "tools/book/record_layout.h"

#include <algorithm>
#include <cmath>

namespace bookmaker {

int Frame::Px(double units) const { return std::max(1, int(std::lround(units * scale))); }

int Frame::TextPx(double units) const { return std::max(11, Px(units)); }

SDL_Rect Frame::Map(int x, int y, int w, int h) const {
  const int x0 = left + int(std::lround(x * scale)), y0 = top + int(std::lround(y * scale));
  const int x1 = left + int(std::lround((x + w) * scale));
  const int y1 = top + int(std::lround((y + h) * scale));
  return {x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
}

Frame FrameFor(int width, int height) {
  Frame f;
  f.scale = std::max(0.1, std::min(double(width) / kUnitsWide, double(height) / kUnitsHigh));
  f.left = std::max(0, int((width - kUnitsWide * f.scale) / 2));
  f.top = std::max(0, int((height - kUnitsHigh * f.scale) / 2));
  return f;
}

SDL_Point FirstWindowSize(int width, int height) {
  // Room for the window's frame and the desktop's panels; never so small
  // that the sentence cannot be read, nor larger than three times the design.
  const double scale =
      std::clamp(std::min(0.92 * width / kUnitsWide, 0.85 * height / kUnitsHigh), 0.4, 3.0);
  return {int(std::lround(kUnitsWide * scale)), int(std::lround(kUnitsHigh * scale))};
}

PageLayout LayOutPage(const Frame& f) {
  PageLayout l;
  l.title = f.Map(16, 12, 400, 32);
  l.counter = f.Map(416, 12, 190, 32);
  l.picture = f.Map(16, 52, 590, 440);
  l.sentence = f.Map(16, 500, 590, 100);
  l.status = f.Map(16, 606, 590, 52);
  const int widths[kPageButtons] = {130, 150, 150, 130};
  int x = 16;
  for (int i = 0; i < kPageButtons; ++i) {
    l.buttons[i] = f.Map(x, 666, widths[i], 56);
    x += widths[i] + 10;
  }
  l.hints = f.Map(16, 728, 590, 24);
  return l;
}

ChooserLayout LayOutChooser(const Frame& f, int books) {
  ChooserLayout l;
  l.title = f.Map(16, 16, 590, 40);
  l.subtitle = f.Map(16, 58, 590, 28);
  // Ten books fill the space between the titles and the hints.
  const int top = 100, bottom = 720;
  const int pitch = std::min(64, (bottom - top) / std::max(1, books));
  for (int i = 0; i < books; ++i) l.rows.push_back(f.Map(16, top + i * pitch, 590, pitch - 8));
  l.hints = f.Map(16, 728, 590, 24);
  return l;
}

}  // namespace bookmaker
