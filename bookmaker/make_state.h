// What a made book was made from. Each made book lies in a folder of its own
// ("03.XXXXXX" in the maker's cache) whose file made.txt, written last, names
// the maker's version, the book's folder and the name, size and modification
// time of each picture and of what lies beside it (its outline, sentence and
// recording): a book is made again when any of them changes, and a folder
// without it was never finished. The record ends with the pages that have a
// narration and the number of pages.
#pragma once

#include <string>
#include <vector>

#include "bookmaker/books_folder.h"

namespace bookmaker {

// Changes whenever the maker would make other pages from the same pictures.
constexpr int kMakerVersion = 2;
constexpr const char* kMadeRecord = "made.txt";

// The record's text for book as the folder lists it now, without its page count.
std::string BookFingerprint(const BookFolder& book);

struct MadeBook {
  std::string folder;           // full path
  int pages = 0;                // 0: no picture could be read, the original book stays
  std::vector<int> narrations;  // the pages with a narration, in order
};

// The finished made folder of book number under madeRoot whose record holds
// fingerprint; false when there is none.
bool FindMadeBook(const std::string& madeRoot, int number, const std::string& fingerprint,
                  MadeBook* made);
// The finished made folder of book number, whatever it was made from; false
// when folder is not one.
bool ReadMadeBook(const std::string& folder, int number, MadeBook* made);
// A new empty folder for book number under madeRoot (created when missing).
bool NewMadeFolder(const std::string& madeRoot, int number, std::string* folder, std::string* why);
// Finishes a made folder: its record, flushed to the disk with the folder.
// narrations: the pages with a narration, in order.
bool RecordMadeBook(const std::string& folder, const std::string& fingerprint, int pages,
                    const std::vector<int>& narrations, std::string* why);
// The number of the book a made folder's name gives, 0 for other names.
int BookNumberOfMadeFolder(const std::string& name);

}  // namespace bookmaker
