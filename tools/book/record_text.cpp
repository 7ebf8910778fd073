#include "tools/book/record_text.h"

#include <unistd.h>

#include <algorithm>

namespace bookmaker {
namespace {

// The families the book's packages install (fonts-dejavu-core, fonts-liberation).
const char* const kRegular[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"};
const char* const kBold[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                             "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"};

// A few hundred texts are more than any window shows at once.
constexpr std::size_t kMostRendered = 300;

Uint32 Packed(SDL_Color c) {
  return (Uint32(c.r) << 24) | (Uint32(c.g) << 16) | (Uint32(c.b) << 8) | c.a;
}

}  // namespace

TextPainter::~TextPainter() {
  Forget();
  for (auto& [key, font] : fonts_) TTF_CloseFont(font);
}

bool TextPainter::Open(std::string* why) {
  for (std::size_t i = 0; i < std::size(kRegular); ++i) {
    if (access(kRegular[i], R_OK) == 0 && access(kBold[i], R_OK) == 0) {
      regularPath_ = kRegular[i];
      boldPath_ = kBold[i];
      if (Font(16, false) && Font(16, true)) return true;
    }
  }
  *why = "no font to write with (install fonts-dejavu-core or fonts-liberation)";
  return false;
}

TTF_Font* TextPainter::Font(int px, bool bold) {
  px = std::clamp(px, 6, 400);
  auto found = fonts_.find({px, bold});
  if (found != fonts_.end()) return found->second;
  TTF_Font* font = TTF_OpenFont((bold ? boldPath_ : regularPath_).c_str(), px);
  fonts_[{px, bold}] = font;
  return font;
}

void TextPainter::Forget() {
  for (auto& [key, r] : rendered_) SDL_DestroyTexture(r.texture);
  rendered_.clear();
}

const TextPainter::Rendered& TextPainter::Render(const std::string& text, const TextStyle& style,
                                                 int width) {
  static const Rendered kNothing;
  if (text.empty()) return kNothing;
  const int wrapWidth = style.wrap ? std::max(1, width) : 0;
  const auto key = std::make_tuple(text, style.px, style.bold, Packed(style.colour),
                                   int(style.align), wrapWidth);
  auto found = rendered_.find(key);
  if (found != rendered_.end()) return found->second;
  if (rendered_.size() >= kMostRendered) Forget();
  Rendered r;
  if (TTF_Font* font = Font(style.px, style.bold)) {
    TTF_SetFontWrappedAlign(font, style.align == Align::Centre  ? TTF_WRAPPED_ALIGN_CENTER
                                  : style.align == Align::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                : TTF_WRAPPED_ALIGN_LEFT);
    SDL_Surface* s =
        wrapWidth > 0 ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), style.colour, wrapWidth)
                      : TTF_RenderUTF8_Blended(font, text.c_str(), style.colour);
    if (s) {
      r.texture = SDL_CreateTextureFromSurface(renderer_, s);
      r.w = s->w;
      r.h = s->h;
      SDL_FreeSurface(s);
      if (!r.texture) r.w = r.h = 0;
    }
  }
  return rendered_[key] = r;
}

void TextPainter::Draw(const std::string& text, const TextStyle& style, const SDL_Rect& box) {
  const Rendered& r = Render(text, style, box.w);
  if (!r.texture) return;
  SDL_Rect at{box.x, box.y + (box.h - r.h) / 2, r.w, r.h};
  if (style.align == Align::Centre) at.x = box.x + (box.w - r.w) / 2;
  if (style.align == Align::Right) at.x = box.x + box.w - r.w;
  // Text taller than its box starts at the box's top and is cut at its foot.
  if (r.h > box.h) at.y = box.y;
  SDL_Rect clip;
  if (!SDL_IntersectRect(&at, &box, &clip)) return;
  const SDL_Rect from{clip.x - at.x, clip.y - at.y, clip.w, clip.h};
  SDL_RenderCopy(renderer_, r.texture, &from, &clip);
}

SDL_Point TextPainter::Measure(const std::string& text, const TextStyle& style, int width) {
  const Rendered& r = Render(text, style, width);
  return {r.w, r.h};
}

int TextPainter::FitSize(const std::string& text, TextStyle style, const SDL_Rect& box,
                         int smallest) {
  style.wrap = true;
  for (; style.px > smallest; style.px = std::max(smallest, style.px * 9 / 10)) {
    const SDL_Point size = Measure(text, style, box.w);
    if (size.x <= box.w && size.y <= box.h) return style.px;
  }
  return smallest;
}

}  // namespace bookmaker
