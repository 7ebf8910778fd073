// The parent's books to choose from, when the record window opens without
// a book named.
#pragma once

#include <SDL.h>

#include <vector>

#include "tools/book/record_ui.h"
#include "tools/book/record_window.h"

namespace bookmaker {

class ChooserView {
 public:
  ChooserView(Ui& ui, const std::vector<RecordBook>& books) : ui_(ui), books_(books) {}

  // Chosen: Chosen() is the book's index in books.
  ViewResult Handle(const SDL_Event& e);
  void Draw();
  int Chosen() const { return chosen_; }

 private:
  bool Choosable(int i) const;
  int RowAt(int x, int y) const;
  void Move(int by);

  Ui& ui_;
  const std::vector<RecordBook>& books_;
  int chosen_ = -1;
  int selected_ = -1;  // the row the arrow keys are on
  int hovered_ = -1, pressed_ = -1;
};

}  // namespace bookmaker
