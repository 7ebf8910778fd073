#include "bookmaker/face_drawing.h"

#include <string>

namespace bookmaker {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLine = 1.5;  // the ink outline, in face pixels

void SetSource(cairo_t* cr, const Rgb& c) {
  cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

void StrokeInk(cairo_t* cr, const Rgb& ink, double width) {
  SetSource(cr, ink);
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void CardPath(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

void DrawBadge(cairo_t* cr, const FaceColours& colours, int book, double d) {
  const double x = 38 + d, y = 28 + d;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, 8.5, 0, 2 * kPi);
  cairo_close_path(cr);
  SetSource(cr, colours.paper);
  cairo_fill_preserve(cr);
  StrokeInk(cr, colours.ink, kLine * 0.8);

  const std::string number = std::to_string(book);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, number.size() > 1 ? 10 : 12);
  cairo_text_extents_t e;
  cairo_text_extents(cr, number.c_str(), &e);
  cairo_move_to(cr, x - e.width / 2 - e.x_bearing, y - e.height / 2 - e.y_bearing);
  cairo_text_path(cr, number.c_str());
  SetSource(cr, colours.ink);
  cairo_fill_preserve(cr);
  cairo_new_path(cr);
}

}  // namespace

FaceColours StageFaceColours() {
  return FaceColours{Rgb{0x1B, 0x2A, 0x6B}, Rgb{0x24, 0x20, 0x2E}, Rgb{0xFF, 0xFF, 0xFF},
                     Rgb{0xFF, 0xE0, 0x2E}};
}

double PressOffset(bool pressed) { return pressed ? 1 : 0; }

void DrawFace(cairo_t* cr, const FaceColours& colours, int book, bool pressed,
              const std::function<void(cairo_t*)>& fillCard,
              const std::function<void(cairo_t*)>& decorate) {
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_rectangle(cr, 0, 0, kFaceWidth, kFaceHeight);
  SetSource(cr, colours.frame);
  cairo_fill(cr);

  const double d = PressOffset(pressed);
  CardPath(cr, kCardLeft + d, kCardTop + d, kCardWidth, kCardHeight, 7);
  fillCard(cr);
  StrokeInk(cr, colours.ink, kLine);
  if (decorate) decorate(cr);
  DrawBadge(cr, colours, book, d);
}

}  // namespace bookmaker
