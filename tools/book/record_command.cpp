// pippalee-book record [BOOK]: the parent's books, as the books folder gives
// them, handed to the record window.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bookmaker/books_folder.h"
#include "bookmaker/narration.h"
#include "bookmaker/user_folders.h"
#include "tools/book/commands.h"
#include "tools/book/record_window.h"

namespace book_tool {
namespace {

// A sentence longer than this is no sentence; the window shows none.
constexpr std::streamsize kLongestSentence = 4096;

std::string Stem(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string Extension(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

std::string ReadSentence(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text(kLongestSentence + 1, '\0');
  in.read(text.data(), kLongestSentence + 1);
  if (in.gcount() > kLongestSentence) return {};
  text.resize(std::size_t(in.gcount()));
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

bookmaker::RecordBook ToRecordBook(const bookmaker::BookFolder& folder) {
  bookmaker::RecordBook book;
  book.number = folder.number;
  // The window shows the number itself.
  const std::size_t rest = folder.name.find_first_not_of("0123456789 ");
  book.name = rest == std::string::npos ? folder.name : folder.name.substr(rest);
  for (const bookmaker::PagePicture& picture : folder.pages) {
    bookmaker::RecordPage page;
    const std::string stem = Stem(picture.picture.name);
    page.picture = folder.path + "/" + picture.picture.name;
    page.recording = folder.path + "/" + stem + ".wav";
    for (const bookmaker::FileInfo& file : folder.companions) {
      if (Stem(file.name) != stem) continue;
      const std::string path = folder.path + "/" + file.name;
      if (Extension(file.name) == "txt") {
        page.sentence = ReadSentence(path);
      } else if (bookmaker::IsRecordingName(file.name) && path != page.recording) {
        page.otherRecordings.push_back(path);
      }
    }
    book.pages.push_back(std::move(page));
  }
  return book;
}

}  // namespace

int RunRecord(int book) {
  const std::string folder = bookmaker::BooksFolder(bookmaker::UserFolders::FromEnvironment());
  const bookmaker::BooksFolderScan scan = bookmaker::ScanBooksFolder(folder);
  std::vector<bookmaker::RecordBook> books;
  for (const bookmaker::BookFolder& b : scan.books) books.push_back(ToRecordBook(b));
  std::sort(books.begin(), books.end(),
            [](const auto& a, const auto& b) { return a.number < b.number; });
  return bookmaker::RunRecordWindow(books, book);
}

}  // namespace book_tool
