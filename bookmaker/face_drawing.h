// The faces of the book buttons down the stage's left side: a card with
// rounded corners on the frame colour, outlined in ink, with the book's number
// on a white badge in its lower right corner. A pressed face is moved one
// pixel right and down and lit in the pressed colour. The default content's
// faces and a parent's book's faces are drawn by the same code.
#pragma once

#include <cairo.h>

#include <functional>

#include "bookmaker/page_maker.h"

namespace bookmaker {

constexpr int kFaceWidth = 50, kFaceHeight = 42;

struct FaceColours {
  Rgb frame;    // the stage's frame, around the card
  Rgb ink;      // outlines and the number
  Rgb paper;    // the badge
  Rgb pressed;  // the light of a pressed face
};

// The stage palette's colours ("frame", "ink", "white", "yellow").
FaceColours StageFaceColours();

// The card's top left corner and size, in face pixels, before a press moves it.
constexpr double kCardLeft = 1.5, kCardTop = 1.5, kCardWidth = 46, kCardHeight = 38;

// How far a pressed face's card and badge move, right and down.
double PressOffset(bool pressed);

// Draws a whole face onto cr (kFaceWidth x kFaceHeight, device pixels).
// fillCard is called with the card's outline as the current path and must
// keep it (cairo_fill_preserve, or a clip_preserve inside save/restore);
// decorate, when set, draws onto the card after its outline, before the badge.
void DrawFace(cairo_t* cr, const FaceColours& colours, int book, bool pressed,
              const std::function<void(cairo_t*)>& fillCard,
              const std::function<void(cairo_t*)>& decorate = nullptr);

}  // namespace bookmaker
