// pippalee-book: a parent's folders of pictures become the book's books.
//   pippalee-book folder                  makes and opens the books folder
//   pippalee-book make [--content DIR]    makes what changed; prints the
//                                         folder the book runs in
//   pippalee-book check                   lists the books and every problem
//   pippalee-book record [BOOK]           records the parent reading a book
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/book/commands.h"
#include "tools/book/content_folder.h"
#include "tools/book/progress_window.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: pippalee-book folder\n"
               "       pippalee-book make [--content FOLDER]\n"
               "       pippalee-book check\n"
               "       pippalee-book record [BOOK]   (BOOK: 1 to 10)\n");
  return 2;
}

// "1" to "10" as the number; 0 for anything else.
int BookNumber(const std::string& text) {
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  const int n = std::atoi(text.c_str());
  return n >= 1 && n <= 10 ? n : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A progress window that has gone must not end the making.
  signal(SIGPIPE, SIG_IGN);
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "folder" && argc == 2) return book_tool::RunFolder();
  if (command == "check" && argc == 2) return book_tool::RunCheck();
  if (command == "make" && argc == 2) return book_tool::RunMake(book_tool::DefaultContentFolder());
  if (command == "make" && argc == 4 && std::string(argv[2]) == "--content") {
    return book_tool::RunMake(argv[3]);
  }
  if (command == "record" && argc == 2) return book_tool::RunRecord(0);
  if (command == "record" && argc == 3) {
    const int book = BookNumber(argv[2]);
    return book ? book_tool::RunRecord(book) : Usage();
  }
  // The window process the maker starts for itself.
  if (command == "progress" && argc == 3) {
    return book_tool::RunProgressWindow(std::atoi(argv[2]));
  }
  return Usage();
}
