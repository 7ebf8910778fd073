// The names of a book's files in the content folder: what a made book is
// written as, and which installed files and narrations belong to a book.
#pragma once

#include <string>
#include <vector>

namespace bookmaker {

constexpr int kBooks = 10;
constexpr int kMaxPages = 99;

// "PL03_01b.png" (the outline, kind 'b') and "PL03_01c.png" (the colour picture).
std::string PageFileName(int book, int page, char kind);
// "But03u.png" and "But03D.png".
std::string UpFaceName(int book);
std::string PressedFaceName(int book);
// "B03_01.wav": the page's narration, in the content's wave folder; the book
// plays its click for a page without one.
std::string NarrationFileName(int book, int page);
// Every file a made book of that many pages holds: its pages, then its faces
// (and the narrations of the pages that have one).
std::vector<std::string> MadeFileNames(int book, int pages);
// An installed picture of book (its pages and its two faces), by name without
// regard to case.
bool IsPictureOfBook(const std::string& name, int book);
// An installed narration of book ("B03_01.wav"), without regard to case.
bool IsNarrationOfBook(const std::string& name, int book);

std::string LowerCase(std::string text);

}  // namespace bookmaker
