#include <cstdio>
#include <string>
#include <vector>

#include "bookmaker/books_folder.h"
#include "bookmaker/narration.h"
#include "bookmaker/page_maker.h"
#include "bookmaker/user_folders.h"
#include "tools/book/commands.h"

namespace book_tool {

namespace {

using bookmaker::Problem;
using bookmaker::ProblemKind;

// The parts of a page's line that name its recording and sentence, each
// checked as the maker would use it; what cannot be heard is a problem.
std::vector<std::string> CheckWords(const bookmaker::BookFolder& book,
                                    const bookmaker::PagePicture& page,
                                    std::vector<Problem>* problems) {
  std::vector<std::string> parts;
  const struct {
    const bookmaker::FileInfo& file;
    const char* said;
    bool (*check)(const std::string&, std::string*);
    const char* failing;
  } sources[] = {
      {page.recording, "its recording: ", bookmaker::CheckRecording, "cannot be heard: "},
      {page.text, "its sentence: ", bookmaker::CheckSentence, "cannot be spoken: "},
  };
  for (const auto& s : sources) {
    if (s.file.name.empty()) continue;
    std::string why;
    if (s.check(book.path + "/" + s.file.name, &why)) {
      parts.push_back(s.said + s.file.name);
    } else {
      problems->push_back({ProblemKind::Unheard, book.name + "/" + s.file.name, s.failing + why});
    }
  }
  return parts;
}

// Reads each page's picture (and outline) as the maker would, and lists the
// book's pages: only the readable pictures are pages.
void CheckBook(const bookmaker::BookFolder& book, std::vector<Problem>* problems) {
  std::vector<std::string> lines;
  for (const bookmaker::PagePicture& page : book.pages) {
    bookmaker::RgbImage picture;
    std::string why;
    if (!bookmaker::ReadPagePicture(book.path + "/" + page.picture.name, &picture, &why)) {
      problems->push_back(
          {ProblemKind::Unreadable, book.name + "/" + page.picture.name, "cannot be read: " + why});
      continue;
    }
    std::vector<std::string> parts;
    if (page.hasOutline) {
      if (bookmaker::ReadOutlinePicture(book.path + "/" + page.outline.name,
                                        book.path + "/" + page.picture.name, &picture, &why)) {
        parts.push_back("its outline: " + page.outline.name);
      } else {
        problems->push_back({ProblemKind::Unreadable, book.name + "/" + page.outline.name,
                             "cannot be read (" + why + "): the page's outline is drawn instead"});
      }
    }
    for (std::string& part : CheckWords(book, page, problems)) parts.push_back(std::move(part));
    std::string line = "  page " + std::to_string(lines.size() + 1) + ": " + page.picture.name;
    for (std::size_t i = 0; i < parts.size(); ++i) line += (i == 0 ? " (" : "; ") + parts[i];
    if (!parts.empty()) line += ")";
    lines.push_back(line);
  }
  std::printf("\nBook %d, from the folder \"%s\": %zu page%s\n", book.number, book.name.c_str(),
              lines.size(), lines.size() == 1 ? "" : "s");
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  if (lines.empty()) {
    problems->push_back({ProblemKind::NoPages, book.name,
                         "has no picture that can be read: book " + std::to_string(book.number) +
                             " stays as it was"});
  }
}

}  // namespace

int RunCheck() {
  const std::string folder = bookmaker::BooksFolder(bookmaker::UserFolders::FromEnvironment());
  bookmaker::BooksFolderScan scan = bookmaker::ScanBooksFolder(folder);
  if (!scan.exists) {
    std::printf("There is no books folder yet: \"pippalee-book folder\" makes it, here:\n  %s\n",
                folder.c_str());
    return 0;
  }
  std::printf("The books folder: %s\n", folder.c_str());
  if (scan.books.empty()) {
    std::printf("\nNo books yet: a folder here whose name starts with 1 to 10 makes one.\n");
  }
  for (const bookmaker::BookFolder& book : scan.books) CheckBook(book, &scan.problems);
  if (scan.problems.empty()) {
    std::printf("\nNo problems.\n");
    return 0;
  }
  std::printf("\nProblems:\n");
  for (const Problem& p : scan.problems) {
    std::printf("  %s: %s\n", p.subject.c_str(), p.text.c_str());
  }
  return 1;
}

}  // namespace book_tool
