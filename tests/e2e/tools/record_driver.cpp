// Runs the record window on a books folder read in the simplest way, for the
// end-to-end cases, and writes their known signal.
//   pippalee-record-driver BOOKS_FOLDER [BOOK]
//   pippalee-record-driver --signal FILE SECONDS AMPLITUDE
//     FILE: raw 44,100 Hz 16-bit little-endian mono, a 440 Hz tone.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bookmaker/narration.h"
#include "tools/book/record_window.h"

namespace fs = std::filesystem;

namespace {

int WriteSignal(const char* path, double seconds, int amplitude) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const long n = long(seconds * 44100);
  for (long i = 0; i < n; ++i) {
    const auto v = std::uint16_t(
        std::int16_t(std::lround(amplitude * std::sin(2 * M_PI * 440 * i / 44100.0))));
    out.put(char(v & 255)).put(char(v >> 8));
  }
  return out.flush() ? 0 : 1;
}

bool IsPicture(const std::string& name) {
  std::string ext = fs::path(name).extension().string();
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp" || ext == ".gif";
}

bookmaker::RecordBook ReadBook(const fs::path& folder, int number) {
  bookmaker::RecordBook book;
  book.number = number;
  const std::string name = folder.filename().string();
  const std::size_t rest = name.find_first_not_of("0123456789 ");
  book.name = rest == std::string::npos ? "" : name.substr(rest);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    if (n[0] == '.' || !IsPicture(n)) continue;
    const std::string stem = fs::path(n).stem().string();
    bookmaker::RecordPage page;
    page.picture = (folder / n).string();
    page.recording = (folder / (stem + ".wav")).string();
    std::ifstream text(folder / (stem + ".txt"), std::ios::binary);
    page.sentence.assign(std::istreambuf_iterator<char>(text), {});
    for (const std::string& other : names) {
      const std::string path = (folder / other).string();
      if (fs::path(other).stem().string() == stem && bookmaker::IsRecordingName(other) &&
          path != page.recording) {
        page.otherRecordings.push_back(path);
      }
    }
    book.pages.push_back(page);
  }
  return book;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--signal") {
    return WriteSignal(argv[2], std::atof(argv[3]), std::atoi(argv[4]));
  }
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s BOOKS_FOLDER [BOOK]\n", argv[0]);
    return 2;
  }
  std::vector<bookmaker::RecordBook> books;
  for (const auto& e : fs::directory_iterator(argv[1])) {
    const int number = std::atoi(e.path().filename().c_str());
    if (e.is_directory() && number >= 1 && number <= 10)
      books.push_back(ReadBook(e.path(), number));
  }
  std::sort(books.begin(), books.end(),
            [](const auto& a, const auto& b) { return a.number < b.number; });
  return bookmaker::RunRecordWindow(books, argc == 3 ? std::atoi(argv[2]) : 0);
}
