#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bookmaker/book_files.h"
#include "bookmaker/book_making.h"
#include "bookmaker/book_running.h"
#include "bookmaker/books_folder.h"
#include "bookmaker/composed_content.h"
#include "bookmaker/make_state.h"
#include "bookmaker/maker_cache.h"
#include "bookmaker/user_folders.h"
#include "tools/book/book_log.h"
#include "tools/book/commands.h"
#include "tools/book/progress_reporter.h"

namespace book_tool {

namespace {

using namespace bookmaker;

bool IsFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The folder the book is to run in, for the launcher: the one line printed.
int RunIn(const std::string& folder, int status) {
  std::printf("%s\n", folder.c_str());
  return status;
}

std::string Describe(const BookFolder& book) {
  return "book " + std::to_string(book.number) + " (\"" + book.name + "\")";
}

// The made folders the current set takes its books from, by book number.
std::map<int, MadeBook> MadeBooksInUse(const MakerCache& cache) {
  std::map<int, MadeBook> inUse;
  const std::string current = cache.CurrentSet();
  if (current.empty()) return inUse;
  const std::string prefix = cache.MadeRoot() + "/";
  for (const ComposedEntry& e : ReadComposition(current)) {
    if (e.target.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string folder = e.target.substr(0, e.target.find('/', prefix.size()));
    const int number = BookNumberOfMadeFolder(folder.substr(prefix.size()));
    MadeBook made;
    if (number > 0 && !inUse.count(number) && ReadMadeBook(folder, number, &made)) {
      inUse[number] = made;
    }
  }
  return inUse;
}

// Makes the books in toMake, each into a new folder of its own; a book made
// whole is recorded in made.
bool MakeBooks(const std::vector<const BookFolder*>& toMake, const MakerCache& cache, BookLog* log,
               std::map<int, MadeBook>* made) {
  if (toMake.empty()) return true;  // and no window
  int total = 0, done = 0;
  for (const BookFolder* book : toMake) total += int(book->pages.size());
  ProgressReporter progress;
  bool allMade = true;
  for (const BookFolder* book : toMake) {
    log->Write("making " + Describe(*book) + " from " + std::to_string(book->pages.size()) +
               " pictures");
    std::string folder, why;
    if (!NewMadeFolder(cache.MadeRoot(), book->number, &folder, &why)) {
      log->Write(Describe(*book) + " cannot be made: " + why);
      allMade = false;
      continue;
    }
    const MadeResult result =
        MakeBookInto(*book, folder, cache.NarrationsRoot(), [&](const MakingStep& step) {
          progress.Report({step.book, step.picture, step.pictures, done++, total, step.folderName});
        });
    for (const Problem& p : result.problems) {
      log->Write(p.subject + ": " + p.text);
      // A folder without pictures is the original book, as asked.
      if (p.kind != ProblemKind::NoPages) allMade = false;
    }
    if (!result.whole ||
        !RecordMadeBook(folder, BookFingerprint(*book), result.pages, result.narrations, &why)) {
      log->Write(Describe(*book) + " cannot be made: " + (result.whole ? why : result.failure) +
                 "; it stays as it was");
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
      allMade = false;
      continue;
    }
    (*made)[book->number] = MadeBook{folder, result.pages, result.narrations};
    if (result.pages > 0) {
      log->Write(Describe(*book) + ": " + std::to_string(result.pages) + " pages made");
    }
  }
  return allMade;
}

}  // namespace

int RunMake(const std::string& installedArgument) {
  std::error_code error;
  const std::string installed = std::filesystem::canonical(installedArgument, error).string();
  if (error || !IsFolder(installed)) {
    std::fprintf(stderr, "pippalee-book: no content folder at %s\n", installedArgument.c_str());
    return 1;
  }
  const UserFolders user = UserFolders::FromEnvironment();
  const std::string booksFolder = BooksFolder(user);
  MakerCache cache(MakerCacheFolder(user));
  std::string why;

  if (!IsFolder(booksFolder)) {
    // No books of the parent's: the installed content as it is, and what an
    // earlier books folder left in the cache goes.
    if (IsFolder(cache.Root()) && cache.Lock(&why) && !BookIsRunning(cache.ContentPath())) {
      cache.Clear();
    }
    return RunIn(installed, 0);
  }

  BookLog log(MakerStateFolder(user));
  if (!cache.Lock(&why)) {
    log.Write("the books cannot be made: " + why);
    return RunIn(installed, 1);
  }
  // A running book keeps the folder it started with, untouched.
  const auto runningFolder = [&] {
    return cache.CurrentSet().empty() ? installed : cache.ContentPath();
  };
  if (BookIsRunning(cache.ContentPath())) return RunIn(runningFolder(), 0);

  const BooksFolderScan scan = ScanBooksFolder(booksFolder);
  std::map<int, MadeBook> made;
  std::set<std::string> keep;
  std::vector<const BookFolder*> toMake;
  for (const BookFolder& book : scan.books) {
    MadeBook found;
    if (FindMadeBook(cache.MadeRoot(), book.number, BookFingerprint(book), &found)) {
      made[book.number] = found;
    } else {
      toMake.push_back(&book);
    }
  }
  bool allMade = MakeBooks(toMake, cache, &log, &made);

  // Each book folder gives its made book; one that could not be made keeps
  // what the book had, whole, until it can.
  const std::map<int, MadeBook> inUse = MadeBooksInUse(cache);
  std::vector<Replacement> replacements;
  for (const BookFolder& book : scan.books) {
    const auto m = made.find(book.number);
    const auto u = inUse.find(book.number);
    const MadeBook* use = m != made.end() ? &m->second : u != inUse.end() ? &u->second : nullptr;
    if (!use) continue;
    keep.insert(use->folder);
    replacements.push_back({book.number, use->folder, use->pages, use->narrations});
  }
  Composition plan;
  if (!PlanComposition(installed, replacements, &plan, &why)) {
    log.Write("the content cannot be composed: " + why);
    return RunIn(runningFolder(), 1);
  }
  const std::string current = cache.CurrentSet();
  if (current.empty() || ReadComposition(current) != plan) {
    if (BookIsRunning(cache.ContentPath())) {
      log.Write("the book started meanwhile: the new books show at its next start");
      return RunIn(runningFolder(), allMade ? 0 : 1);
    }
    if (!cache.SwitchTo(plan, &why)) {
      log.Write("the content cannot be composed: " + why);
      return RunIn(runningFolder(), 1);
    }
  }
  cache.Tidy(keep);
  return RunIn(cache.ContentPath(), allMade ? 0 : 1);
}

}  // namespace book_tool
