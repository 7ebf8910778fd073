// A small window that shows which book and page the maker is making and how
// far it is, for a start from the menu, where no terminal shows anything.
// It runs in a process of its own (pippalee-book progress DELAY), so that
// the window system never touches the maker: it reads the maker's steps from
// standard input, one a line, shows itself only when the first DELAY
// milliseconds pass without the end of input, and ends at the end of input.
#pragma once

#include <string>

namespace book_tool {

// One step as the maker sends it and the window reads it.
struct ProgressStep {
  int book = 0;
  int picture = 0;
  int pictures = 0;
  int done = 0;  // pictures made, of all books being made
  int total = 0;
  std::string folderName;
};
std::string FormatStep(const ProgressStep& step);
bool ParseStep(const std::string& line, ProgressStep* step);

// The title of the window, for people and for tests.
constexpr const char* kProgressTitle = "Pippalee: making a book";

// Runs the window process; returns its exit status (0 even without a display:
// the making goes on without the window).
int RunProgressWindow(int delayMs);

}  // namespace book_tool
