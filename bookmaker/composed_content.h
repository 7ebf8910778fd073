// The content folder a book runs in when a parent has books of their own: the
// installed content by links, with each replaced book's pictures and
// narrations left out and its made pictures linked in their place, each under
// the installed file's own name, and its made narrations under the names the
// book plays ("wave/B03_01.wav").
#pragma once

#include <string>
#include <vector>

namespace bookmaker {

// One entry of the composed folder: a link to target, or a folder when the
// target is empty. Paths are relative ("books/PL03_01b.png").
struct ComposedEntry {
  std::string path;
  std::string target;
  bool operator==(const ComposedEntry&) const = default;
};
using Composition = std::vector<ComposedEntry>;  // sorted by path

// A made book taking the place of an installed one.
struct Replacement {
  int book = 0;
  std::string folder;  // the made folder
  int pages = 0;
  std::vector<int> narrations;  // the pages with a narration in the made folder
};

// The composition of installed (an absolute path) with the replacements.
// False when installed is not a content folder (it has no books folder).
bool PlanComposition(const std::string& installed, const std::vector<Replacement>& replacements,
                     Composition* composition, std::string* why);
// What a composed folder holds, as PlanComposition would describe it; an
// entry that is neither a link nor a folder is given a target no plan has.
Composition ReadComposition(const std::string& folder);
// Makes folder (which must not exist) hold composition; on failure removes
// what it made.
bool WriteComposition(const std::string& folder, const Composition& composition, std::string* why);

}  // namespace bookmaker
