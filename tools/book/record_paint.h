// The record window's colours and the few shapes it draws: panels, buttons
// with their symbols, and the level meter.
#pragma once

#include <SDL.h>

#include <string>

#include "tools/book/record_layout.h"
#include "tools/book/record_text.h"

namespace bookmaker {

namespace colours {
constexpr SDL_Color kPaper{250, 247, 240, 255};
constexpr SDL_Color kInk{40, 40, 48, 255};
constexpr SDL_Color kQuietInk{110, 110, 120, 255};
constexpr SDL_Color kFaintInk{165, 165, 172, 255};
constexpr SDL_Color kEdge{150, 150, 160, 255};
constexpr SDL_Color kButton{232, 232, 238, 255};
constexpr SDL_Color kButtonHover{244, 244, 250, 255};
constexpr SDL_Color kButtonDown{210, 210, 220, 255};
constexpr SDL_Color kChosen{214, 228, 250, 255};
constexpr SDL_Color kRecordRed{204, 36, 36, 255};
constexpr SDL_Color kPictureBack{225, 225, 225, 255};
// The bands that tell how a take went.
constexpr SDL_Color kGood{214, 240, 214, 255};
constexpr SDL_Color kWarning{255, 210, 110, 255};
constexpr SDL_Color kFailure{246, 190, 190, 255};
constexpr SDL_Color kMeterBack{58, 58, 64, 255};
constexpr SDL_Color kMeterLow{64, 184, 80, 255};
constexpr SDL_Color kMeterHigh{232, 196, 40, 255};
constexpr SDL_Color kMeterClip{224, 48, 40, 255};
}  // namespace colours

void Fill(SDL_Renderer* r, const SDL_Rect& box, SDL_Color colour);
void Outline(SDL_Renderer* r, const SDL_Rect& box, SDL_Color colour, int thickness);

enum class Symbol { None, Previous, Next, Record, Stop, Play };
// A symbol drawn in the middle of box, as large as its height allows.
void DrawSymbol(SDL_Renderer* r, Symbol symbol, const SDL_Rect& box, SDL_Color colour);

struct ButtonLook {
  bool enabled = true, hovered = false, pressed = false;
  SDL_Color symbolColour = colours::kInk;
};
void DrawButton(SDL_Renderer* r, TextPainter& text, const Frame& frame, const SDL_Rect& box,
                Symbol symbol, const std::string& label, const ButtonLook& look);

// A level meter from -60 to 0 dBFS, with a mark at the quietest sound a
// take counts (-40 dBFS).
void DrawMeter(SDL_Renderer* r, const Frame& frame, const SDL_Rect& box, double levelDbfs);

}  // namespace bookmaker
