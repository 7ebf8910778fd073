// One parent's book made into a folder: each readable picture a page (its
// outline and colour pictures), numbered without gaps, with its narration
// (the parent's recording, else the sentence spoken, else none), and the
// button's two faces from the first page.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bookmaker/books_folder.h"

namespace bookmaker {

// Told before each picture is made: the book, the picture (1 to pictures).
struct MakingStep {
  int book = 0;
  std::string folderName;
  int picture = 0;
  int pictures = 0;
};
using MakingProgress = std::function<void(const MakingStep&)>;

struct MadeResult {
  bool whole = false;             // false: something could not be written; the folder is no book
  int pages = 0;                  // readable pictures made into pages
  std::vector<int> narrations;    // the pages with a narration, in order
  std::string failure;            // why it is not whole
  std::vector<Problem> problems;  // pictures, recordings and sentences that could not be used
};

// Makes book into folder (an empty folder of the caller's). Pictures that
// cannot be read or made are left out and named in the problems; a recording
// or sentence that cannot be heard is named there too, and its page keeps its
// picture. Narrations are kept in narrationCache (see MakeNarration), so that
// those of unchanged pages cost a copy.
MadeResult MakeBookInto(const BookFolder& book, const std::string& folder,
                        const std::string& narrationCache, const MakingProgress& progress);

}  // namespace bookmaker
