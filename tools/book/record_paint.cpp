#include "tools/book/record_paint.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace bookmaker {
namespace {

SDL_Vertex Vertex(float x, float y, SDL_Color c) { return SDL_Vertex{{x, y}, c, {0, 0}}; }

void Triangle(SDL_Renderer* r, SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_Color colour) {
  const SDL_Vertex v[3] = {Vertex(a.x, a.y, colour), Vertex(b.x, b.y, colour),
                           Vertex(c.x, c.y, colour)};
  SDL_RenderGeometry(r, nullptr, v, 3, nullptr, 0);
}

void Disc(SDL_Renderer* r, float cx, float cy, float radius, SDL_Color colour) {
  constexpr int kSteps = 48;
  std::vector<SDL_Vertex> v;
  v.push_back(Vertex(cx, cy, colour));
  for (int i = 0; i <= kSteps; ++i) {
    const double a = 2 * M_PI * i / kSteps;
    v.push_back(Vertex(cx + float(radius * std::cos(a)), cy + float(radius * std::sin(a)), colour));
  }
  std::vector<int> indices;
  for (int i = 1; i <= kSteps; ++i) indices.insert(indices.end(), {0, i, i + 1});
  SDL_RenderGeometry(r, nullptr, v.data(), int(v.size()), indices.data(), int(indices.size()));
}

SDL_Color Mix(SDL_Color a, SDL_Color b, double t) {
  auto m = [t](Uint8 x, Uint8 y) { return Uint8(std::lround(x + (y - x) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}

}  // namespace

void Fill(SDL_Renderer* r, const SDL_Rect& box, SDL_Color c) {
  SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
  SDL_RenderFillRect(r, &box);
}

void Outline(SDL_Renderer* r, const SDL_Rect& box, SDL_Color c, int thickness) {
  const int t = std::max(1, std::min({thickness, box.w / 2, box.h / 2}));
  Fill(r, {box.x, box.y, box.w, t}, c);
  Fill(r, {box.x, box.y + box.h - t, box.w, t}, c);
  Fill(r, {box.x, box.y, t, box.h}, c);
  Fill(r, {box.x + box.w - t, box.y, t, box.h}, c);
}

void DrawSymbol(SDL_Renderer* r, Symbol symbol, const SDL_Rect& box, SDL_Color c) {
  const float side = float(std::min(box.w, box.h));
  const float cx = box.x + box.w / 2.0f, cy = box.y + box.h / 2.0f, h = side / 2;
  switch (symbol) {
    case Symbol::None:
      return;
    case Symbol::Previous:
      Triangle(r, {cx + h * 0.8f, cy - h}, {cx + h * 0.8f, cy + h}, {cx - h * 0.8f, cy}, c);
      return;
    case Symbol::Next:
    case Symbol::Play:
      Triangle(r, {cx - h * 0.8f, cy - h}, {cx - h * 0.8f, cy + h}, {cx + h * 0.8f, cy}, c);
      return;
    case Symbol::Record:
      Disc(r, cx, cy, h, c);
      return;
    case Symbol::Stop: {
      const int s = int(side * 0.85f);
      Fill(r, {int(cx) - s / 2, int(cy) - s / 2, s, s}, c);
      return;
    }
  }
}

void DrawButton(SDL_Renderer* r, TextPainter& text, const Frame& frame, const SDL_Rect& box,
                Symbol symbol, const std::string& label, const ButtonLook& look) {
  const SDL_Color face = !look.enabled  ? colours::kPaper
                         : look.pressed ? colours::kButtonDown
                         : look.hovered ? colours::kButtonHover
                                        : colours::kButton;
  Fill(r, box, face);
  Outline(r, box, look.enabled ? colours::kEdge : colours::kButton, frame.Px(1.5));
  TextStyle style;
  style.px = frame.TextPx(18);
  style.bold = true;
  style.colour = look.enabled ? colours::kInk : colours::kFaintInk;
  const SDL_Point size = text.Measure(label, style, 0);
  const int symbolSide = symbol == Symbol::None ? 0 : frame.Px(18);
  const int gap = symbol == Symbol::None ? 0 : frame.Px(8);
  const int x = box.x + (box.w - symbolSide - gap - size.x) / 2;
  const SDL_Color symbolColour = look.enabled ? look.symbolColour : colours::kFaintInk;
  DrawSymbol(r, symbol, {x, box.y + (box.h - symbolSide) / 2, symbolSide, symbolSide},
             symbolColour);
  text.Draw(label, style, {x + symbolSide + gap, box.y, box.x + box.w - x, box.h});
}

void DrawMeter(SDL_Renderer* r, const Frame& frame, const SDL_Rect& box, double levelDbfs) {
  Fill(r, box, colours::kMeterBack);
  const int inset = frame.Px(2);
  const SDL_Rect inner{box.x + inset, box.y + inset, box.w - 2 * inset, box.h - 2 * inset};
  auto at = [&inner](double db) {
    return inner.x + int(std::lround(inner.w * (std::clamp(db, -60.0, 0.0) + 60) / 60));
  };
  const int end = at(levelDbfs);
  // Green for a voice, yellow for loud, red where it nears full scale.
  const struct {
    double from, to;
    SDL_Color colour;
  } bands[] = {
      {-60, -12, colours::kMeterLow}, {-12, -3, colours::kMeterHigh}, {-3, 0, colours::kMeterClip}};
  for (const auto& b : bands) {
    const int x0 = at(b.from), x1 = std::min(end, at(b.to));
    if (x1 > x0) Fill(r, {x0, inner.y, x1 - x0, inner.h}, b.colour);
  }
  const SDL_Color mark = Mix(colours::kMeterBack, colours::kPaper, 0.8);
  Fill(r, {at(-40), box.y, frame.Px(2), box.h}, mark);
}

}  // namespace bookmaker
