// A parent's books folder read as books: each folder whose name starts with a
// number from 1 to 10 replaces that book, and its pictures, in natural name
// order, are its pages. Reading the folder opens no file: whether a picture
// can be read is found out when it is made or checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bookmaker {

// A file as the folder lists it; the size and time are the file's a link
// leads to.
struct FileInfo {
  std::string name;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
};

// A page's picture, with what lies beside it under the picture's name: the
// outline drawn for it ("NAME outline.EXT"), its sentence ("NAME.txt") and
// the parent's reading of it ("NAME.wav", or .ogg, .flac, .mp3, .opus).
struct PagePicture {
  FileInfo picture;
  bool hasOutline = false;
  FileInfo outline;
  FileInfo text;       // name empty when there is none
  FileInfo recording;  // name empty when there is none
};

struct BookFolder {
  int number = 0;
  std::string name;  // the folder's name
  std::string path;
  std::vector<PagePicture> pages;    // the first 99 pictures, in natural order
  std::vector<FileInfo> companions;  // text and sound files beside pictures, pages' or not
};

enum class ProblemKind {
  NotABookName,      // a folder whose name does not start with a number
  NumberOutOfRange,  // a number other than 1 to 10
  SameNumber,        // a later folder with the number of an earlier one
  TooManyPictures,   // more than 99 pictures
  NotAPicture,       // a file of another kind
  NotAFile,          // a folder, a device, a pipe inside a book
  CannotOpen,        // a folder that cannot be listed, a link that leads nowhere
  SecondOutline,     // an outline for a picture that has one already
  SecondCompanion,   // a second sentence or recording for a page that has one
  OtherSoundFormat,  // a sound file in a format the maker does not read (".m4a")
  Unheard,           // a recording or sentence that cannot be the page's narration
  Unreadable,        // a picture that cannot be read (found when read)
  NoPages,           // a book folder without a readable picture
};

struct Problem {
  ProblemKind kind;
  std::string subject;  // relative to the books folder: "3 Our trip/notes.doc"
  std::string text;     // in plain words, after the subject
};

struct BooksFolderScan {
  bool exists = false;
  std::vector<BookFolder> books;  // by number, at most one each
  std::vector<Problem> problems;
};

BooksFolderScan ScanBooksFolder(const std::string& path);

// The book number a folder name starts with ("03 Trip" gives 3), -1 when it
// starts with no digit; a long number gives at most kHugeNumber.
constexpr int kHugeNumber = 1000000;
int BookNumberOfName(const std::string& name);

}  // namespace bookmaker
