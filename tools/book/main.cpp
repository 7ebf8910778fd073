// pippalee-book: a parent's folders of pictures become the book's books.
//   pippalee-book folder                  makes and opens the books folder
//   pippalee-book make [--content DIR]    makes what changed; prints the
//                                         folder the book runs in
//   pippalee-book check                   lists the books and every problem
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
               "       pippalee-book check\n");
  return 2;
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
  // The window process the maker starts for itself.
  if (command == "progress" && argc == 3) {
    return book_tool::RunProgressWindow(std::atoi(argv[2]));
  }
  return Usage();
}
