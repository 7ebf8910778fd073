#include "tools/book/record_chooser_view.h"

#include <unistd.h>

#include <algorithm>

#include "tools/book/record_paint.h"

namespace bookmaker {
namespace {

bool Exists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "7 pages, 3 read aloud, 2 with words", from the files as they are now.
std::string Details(const RecordBook& book) {
  if (book.pages.empty()) return "no pictures yet";
  std::size_t read = 0, words = 0;
  for (const RecordPage& page : book.pages) {
    if (Exists(page.recording) ||
        std::any_of(page.otherRecordings.begin(), page.otherRecordings.end(), Exists)) {
      ++read;
    }
    if (page.sentence.find_first_not_of(" \t\r\n") != std::string::npos) ++words;
  }
  return Count(book.pages.size(), "page", "pages") + ", " + std::to_string(read) + " read aloud, " +
         std::to_string(words) + " with words";
}

}  // namespace

bool ChooserView::Choosable(int i) const {
  return i >= 0 && i < int(books_.size()) && !books_[std::size_t(i)].pages.empty();
}

int ChooserView::RowAt(int x, int y) const {
  const ChooserLayout l = LayOutChooser(ui_.frame, int(books_.size()));
  const SDL_Point p{x, y};
  for (std::size_t i = 0; i < l.rows.size(); ++i) {
    if (SDL_PointInRect(&p, &l.rows[i])) return int(i);
  }
  return -1;
}

void ChooserView::Move(int by) {
  const int n = int(books_.size());
  int at = selected_ < 0 ? (by > 0 ? -1 : n) : selected_;
  for (int step = 0; step < n; ++step) {
    at += by;
    if (at < 0 || at >= n) return;
    if (Choosable(at)) {
      selected_ = at;
      return;
    }
  }
}

ViewResult ChooserView::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN: {
      if (e.key.repeat && e.key.keysym.sym != SDLK_UP && e.key.keysym.sym != SDLK_DOWN) break;
      const SDL_Keycode key = e.key.keysym.sym;
      if (key == SDLK_ESCAPE) return ViewResult::Close;
      if (key == SDLK_UP) Move(-1);
      if (key == SDLK_DOWN) Move(1);
      if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && Choosable(selected_)) {
        chosen_ = selected_;
        return ViewResult::Chosen;
      }
      // A book's number: 1 to 9, and 0 for 10.
      int number = -1;
      if (key >= SDLK_0 && key <= SDLK_9) number = key == SDLK_0 ? 10 : int(key - SDLK_0);
      if (key >= SDLK_KP_1 && key <= SDLK_KP_9) number = int(key - SDLK_KP_1) + 1;
      if (key == SDLK_KP_0) number = 10;
      for (std::size_t i = 0; number > 0 && i < books_.size(); ++i) {
        if (books_[i].number == number && Choosable(int(i))) {
          chosen_ = int(i);
          return ViewResult::Chosen;
        }
      }
      break;
    }
    case SDL_MOUSEMOTION:
      hovered_ = RowAt(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) pressed_ = RowAt(e.button.x, e.button.y);
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) {
        const int at = RowAt(e.button.x, e.button.y);
        const bool same = at >= 0 && at == pressed_;
        pressed_ = -1;
        if (same && Choosable(at)) {
          chosen_ = at;
          return ViewResult::Chosen;
        }
      }
      break;
  }
  return ViewResult::Stay;
}

void ChooserView::Draw() {
  SDL_Renderer* r = ui_.renderer;
  TextPainter& text = *ui_.text;
  const Frame& f = ui_.frame;
  const ChooserLayout l = LayOutChooser(f, int(books_.size()));

  TextStyle title;
  title.px = f.TextPx(26);
  title.bold = true;
  text.Draw("Record a book", title, l.title);
  TextStyle subtitle;
  subtitle.px = f.TextPx(16);
  subtitle.colour = colours::kQuietInk;
  text.Draw("Which of your books do you want to read aloud?", subtitle, l.subtitle);

  for (std::size_t i = 0; i < books_.size(); ++i) {
    const RecordBook& book = books_[i];
    const SDL_Rect& row = l.rows[i];
    const bool choosable = Choosable(int(i));
    const SDL_Color face = !choosable            ? colours::kPaper
                           : pressed_ == int(i)  ? colours::kButtonDown
                           : selected_ == int(i) ? colours::kChosen
                           : hovered_ == int(i)  ? colours::kButtonHover
                                                 : colours::kButton;
    Fill(r, row, face);
    Outline(r, row, choosable ? colours::kEdge : colours::kButton, f.Px(1.5));
    const SDL_Color ink = choosable ? colours::kInk : colours::kFaintInk;

    // The book's number on a badge, as on the book's own buttons.
    const int side = row.h - 2 * f.Px(6);
    const SDL_Rect badge{row.x + f.Px(6), row.y + f.Px(6), side, side};
    Fill(r, badge, choosable ? colours::kRecordRed : colours::kButton);
    TextStyle number;
    number.px = std::min(f.TextPx(24), side * 2 / 3);
    number.bold = true;
    number.align = Align::Centre;
    number.colour = colours::kPaper;
    text.Draw(std::to_string(book.number), number, badge);

    const int textLeft = badge.x + badge.w + f.Px(12);
    const SDL_Rect nameBox{textLeft, row.y, row.x + row.w - textLeft - f.Px(8), row.h * 11 / 20};
    const SDL_Rect detailBox{textLeft, row.y + nameBox.h, nameBox.w, row.h - nameBox.h};
    TextStyle name;
    name.px = std::min(f.TextPx(20), row.h * 2 / 5);
    name.bold = true;
    name.colour = ink;
    text.Draw(book.name.empty() ? "Book " + std::to_string(book.number) : book.name, name,
              {nameBox.x, nameBox.y + nameBox.h / 6, nameBox.w, nameBox.h});
    TextStyle details;
    details.px = std::min(f.TextPx(14), row.h * 3 / 10);
    details.colour = choosable ? colours::kQuietInk : colours::kFaintInk;
    text.Draw(Details(book), details,
              {detailBox.x, detailBox.y - detailBox.h / 8, detailBox.w, detailBox.h});
  }

  TextStyle hints;
  hints.px = f.TextPx(13);
  hints.align = Align::Centre;
  hints.colour = colours::kQuietInk;
  text.Draw("Click a book, or press its number (0 for 10)    Esc: close", hints, l.hints);
}

}  // namespace bookmaker
