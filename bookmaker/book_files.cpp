#include "bookmaker/book_files.h"

#include <cstdio>

namespace bookmaker {

namespace {

std::string Printed(const char* format, int book) {
  char name[32];
  std::snprintf(name, sizeof name, format, book);
  return name;
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

}  // namespace

std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return text;
}

std::string PageFileName(int book, int page, char kind) {
  char name[32];
  std::snprintf(name, sizeof name, "PL%02d_%02d%c.png", book, page, kind);
  return name;
}

std::string NarrationFileName(int book, int page) {
  char name[32];
  std::snprintf(name, sizeof name, "B%02d_%02d.wav", book, page);
  return name;
}

std::string UpFaceName(int book) { return Printed("But%02du.png", book); }
std::string PressedFaceName(int book) { return Printed("But%02dD.png", book); }

std::vector<std::string> MadeFileNames(int book, int pages) {
  std::vector<std::string> names;
  for (int page = 1; page <= pages; ++page) {
    names.push_back(PageFileName(book, page, 'b'));
    names.push_back(PageFileName(book, page, 'c'));
  }
  if (pages > 0) {
    names.push_back(UpFaceName(book));
    names.push_back(PressedFaceName(book));
  }
  return names;
}

bool IsPictureOfBook(const std::string& name, int book) {
  const std::string lower = LowerCase(name);
  return StartsWith(lower, LowerCase(Printed("PL%02d_", book))) ||
         lower == LowerCase(UpFaceName(book)) || lower == LowerCase(PressedFaceName(book));
}

bool IsNarrationOfBook(const std::string& name, int book) {
  return StartsWith(LowerCase(name), LowerCase(Printed("B%02d_", book)));
}

}  // namespace bookmaker
