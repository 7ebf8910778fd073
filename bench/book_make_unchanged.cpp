// pippalee-book make when nothing changed, as at every start of the book
// from the menu: ten books of 99 pictures each, every page with its sentence
// and its recording, all made already, composed with the generated content. The whole command is
// timed, process start included (goal: 0.2 s).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bookmaker/book_files.h"
#include "bookmaker/books_folder.h"
#include "bookmaker/make_state.h"
#include "bookmaker/user_folders.h"

namespace {

const std::string kTool = std::string(PIPPALEE_BINARY_DIR) + "/pippalee-book";
const std::string kContent = std::string(PIPPALEE_BINARY_DIR) + "/content";

struct Home {
  std::string root;

  Home() {
    char name[] = "/tmp/pippalee-bench-XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    root = name;
    const std::string books = root + "/Pictures/Pippalee";
    bookmaker::UserFolders user;
    user.home = root;
    user.cacheHome = root + "/.cache";
    std::filesystem::create_directories(bookmaker::MakerCacheFolder(user));
    // The pictures and, as if made before, their pages.
    for (int number = 1; number <= bookmaker::kBooks; ++number) {
      const std::string folder = books + "/" + std::to_string(number) + " Book";
      std::filesystem::create_directories(folder);
      for (int page = 1; page <= bookmaker::kMaxPages; ++page) {
        std::ofstream(folder + "/" + std::to_string(page) + ".jpg") << "a picture";
        std::ofstream(folder + "/" + std::to_string(page) + ".txt") << "A sentence.";
        std::ofstream(folder + "/" + std::to_string(page) + ".wav") << "a recording";
      }
      const bookmaker::BooksFolderScan scan = bookmaker::ScanBooksFolder(books);
      std::string made, why;
      bookmaker::NewMadeFolder(bookmaker::MakerCacheFolder(user) + "/books", number, &made, &why);
      std::vector<int> narrations;
      for (const std::string& file : bookmaker::MadeFileNames(number, bookmaker::kMaxPages)) {
        std::ofstream(made + "/" + file) << "a page";
      }
      for (int page = 1; page <= bookmaker::kMaxPages; ++page) {
        std::ofstream(made + "/" + bookmaker::NarrationFileName(number, page)) << "a narration";
        narrations.push_back(page);
      }
      bookmaker::RecordMadeBook(made, bookmaker::BookFingerprint(scan.books.back()),
                                bookmaker::kMaxPages, narrations, &why);
    }
  }
  ~Home() { std::filesystem::remove_all(root); }

  int Make() const {
    const std::string command = "env -i HOME='" + root + "' PATH=/usr/bin:/bin '" + kTool +
                                "' make --content '" + kContent + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

void BM_MakeWithNothingChanged(benchmark::State& state) {
  if (access(kTool.c_str(), X_OK) != 0 || !std::filesystem::is_directory(kContent + "/books")) {
    state.SkipWithError("pippalee-book and the generated content are not built");
    return;
  }
  Home home;
  // The first run composes the content folder; every later one finds it right.
  if (home.Make() != 0) {
    state.SkipWithError("the first make failed");
    return;
  }
  for (auto _ : state) {
    if (home.Make() != 0) state.SkipWithError("make failed");
  }
}
BENCHMARK(BM_MakeWithNothingChanged)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
