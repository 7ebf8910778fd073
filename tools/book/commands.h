// The commands of pippalee-book; each returns the process's exit status.
#pragma once

#include <string>

namespace book_tool {

// Creates the books folder and its guide where missing, and opens it in the
// file manager.
int RunFolder();
// Makes the books whose folders changed, composes the content folder, and
// prints the folder the book is to run in. installed: the installed content.
int RunMake(const std::string& installed);
// Lists each book folder with its pages, and every problem.
int RunCheck();
// Opens the window that records the parent reading book's pages (0: the
// parent chooses the book).
int RunRecord(int book);

}  // namespace book_tool
