// Text in the record window: one sans-serif family in two weights, rendered
// at the window's scale and kept as textures while it is shown.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <tuple>

namespace bookmaker {

enum class Align { Left, Centre, Right };

struct TextStyle {
  int px = 16;  // the font's size in pixels
  bool bold = false;
  SDL_Color colour{40, 40, 48, 255};
  Align align = Align::Left;
  bool wrap = false;  // wrapped to the box's width, else one line
};

class TextPainter {
 public:
  explicit TextPainter(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~TextPainter();
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;

  // Finds the fonts (DejaVu Sans, else Liberation Sans); false with a reason.
  bool Open(std::string* why);
  // Draws text in box, centred on its height and clipped to it.
  void Draw(const std::string& text, const TextStyle& style, const SDL_Rect& box);
  // The size text takes in style (wrapped to width when the style wraps).
  SDL_Point Measure(const std::string& text, const TextStyle& style, int width);
  // The largest pixel size from style.px down to smallest at which text
  // wrapped to box's width fits its height; smallest when none does.
  int FitSize(const std::string& text, TextStyle style, const SDL_Rect& box, int smallest);
  // Forgets the rendered texts (after a change of the window's size).
  void Forget();

 private:
  struct Rendered {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
  };
  TTF_Font* Font(int px, bool bold);
  const Rendered& Render(const std::string& text, const TextStyle& style, int width);

  SDL_Renderer* renderer_;
  std::string regularPath_, boldPath_;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  std::map<std::tuple<std::string, int, bool, Uint32, int, int>, Rendered> rendered_;
};

}  // namespace bookmaker
