#include "bookmaker/books_folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "bookmaker/book_files.h"
#include "bookmaker/natural_order.h"
#include "bookmaker/recording_decoder.h"

namespace bookmaker {

namespace {

const char* const kPictureExtensions[] = {"jpg", "jpeg", "jpe",  "jfif", "png", "bmp",
                                          "gif", "webp", "heic", "heif", "avif"};
const char* const kCompanionExtensions[] = {"txt", "wav", "ogg", "flac", "mp3", "opus"};
const std::string kOutlineSuffix = " outline";

struct Entry {
  std::string name;
  struct stat status {};
  int error = 0;  // of stat, following links
  bool link = false;
};

// The folder's visible entries in natural order; false when it cannot be listed.
bool ListFolder(const std::string& path, std::vector<Entry>* entries, int* error) {
  DIR* dir = opendir(path.c_str());
  if (!dir) {
    *error = errno;
    return false;
  }
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;  // hidden, and the folder itself
    Entry entry;
    entry.name = e->d_name;
    const std::string full = path + "/" + entry.name;
    struct stat own {};
    entry.link = lstat(full.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    if (stat(full.c_str(), &entry.status) != 0) entry.error = errno;
    entries->push_back(std::move(entry));
  }
  closedir(dir);
  std::sort(entries->begin(), entries->end(),
            [](const Entry& a, const Entry& b) { return NaturalLess(a.name, b.name); });
  return true;
}

std::string Stem(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string Extension(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : LowerCase(name.substr(dot + 1));
}

template <std::size_t N>
bool OneOf(const std::string& extension, const char* const (&list)[N]) {
  return std::any_of(std::begin(list), std::end(list),
                     [&](const char* e) { return extension == e; });
}

FileInfo InfoOf(const Entry& entry) {
  return FileInfo{entry.name, static_cast<std::int64_t>(entry.status.st_size),
                  static_cast<std::int64_t>(entry.status.st_mtim.tv_sec) * 1000000000 +
                      entry.status.st_mtim.tv_nsec};
}

std::string CannotOpenText(const Entry& entry) {
  if (entry.link && (entry.error == ENOENT || entry.error == ENOTDIR)) {
    return "is a link that leads nowhere";
  }
  return std::string("cannot be opened: ") + std::strerror(entry.error);
}

// Reads one book's folder into book, adding what is wrong to problems.
void ScanBook(BookFolder* book, std::vector<Problem>* problems) {
  std::vector<Entry> entries;
  int error = 0;
  if (!ListFolder(book->path, &entries, &error)) {
    problems->push_back({ProblemKind::CannotOpen, book->name,
                         std::string("cannot be opened: ") + std::strerror(error)});
    return;
  }
  const auto subject = [&](const std::string& name) { return book->name + "/" + name; };
  std::vector<const Entry*> pictures, outlines, companions;
  for (const Entry& entry : entries) {
    if (entry.error != 0) {
      problems->push_back({ProblemKind::CannotOpen, subject(entry.name), CannotOpenText(entry)});
    } else if (S_ISDIR(entry.status.st_mode)) {
      problems->push_back({ProblemKind::NotAFile, subject(entry.name),
                           "is a folder: folders inside a book are not used"});
    } else if (!S_ISREG(entry.status.st_mode)) {
      problems->push_back({ProblemKind::NotAFile, subject(entry.name), "is not a file"});
    } else if (OneOf(Extension(entry.name), kPictureExtensions)) {
      pictures.push_back(&entry);
    } else if (OneOf(Extension(entry.name), kCompanionExtensions)) {
      companions.push_back(&entry);
    } else if (IsOtherSoundName(entry.name)) {
      problems->push_back({ProblemKind::OtherSoundFormat, subject(entry.name),
                           "is a recording in a format the book cannot read (." +
                               Extension(entry.name) + "): " + RecordingFormatsAdvice()});
    } else {
      problems->push_back({ProblemKind::NotAPicture, subject(entry.name), "is not a picture"});
    }
  }

  // Pictures by their names without extension, to find what lies beside them.
  std::map<std::string, std::vector<const Entry*>> byStem;
  for (const Entry* p : pictures) byStem[LowerCase(Stem(p->name))].push_back(p);
  const auto isOutline = [&](const Entry* p) {
    const std::string stem = LowerCase(Stem(p->name));
    return stem.size() > kOutlineSuffix.size() &&
           stem.compare(stem.size() - kOutlineSuffix.size(), kOutlineSuffix.size(),
                        kOutlineSuffix) == 0 &&
           byStem.count(stem.substr(0, stem.size() - kOutlineSuffix.size())) != 0;
  };
  std::map<std::string, const Entry*> outlineOf;  // by the picture's stem
  std::vector<const Entry*> pagePictures;
  for (const Entry* p : pictures) {
    if (!isOutline(p)) {
      pagePictures.push_back(p);
      continue;
    }
    const std::string stem = LowerCase(Stem(p->name));
    const std::string of = stem.substr(0, stem.size() - kOutlineSuffix.size());
    if (outlineOf.count(of)) {
      problems->push_back({ProblemKind::SecondOutline, subject(p->name),
                           "is not used: " + outlineOf[of]->name + " is that picture's outline"});
    } else {
      outlineOf[of] = p;
    }
  }
  for (const Entry* p : pagePictures) {
    if (book->pages.size() == std::size_t(kMaxPages)) {
      problems->push_back({ProblemKind::TooManyPictures, book->name,
                           "has " + std::to_string(pagePictures.size()) +
                               " pictures, and a book has at most " + std::to_string(kMaxPages) +
                               " pages: " + p->name + " and those after it are left out"});
      break;
    }
    PagePicture page;
    page.picture = InfoOf(*p);
    if (auto o = outlineOf.find(LowerCase(Stem(p->name))); o != outlineOf.end()) {
      page.hasOutline = true;
      page.outline = InfoOf(*o->second);
    }
    book->pages.push_back(page);
  }
  for (const Entry* c : companions) {
    if (!byStem.count(LowerCase(Stem(c->name)))) {
      problems->push_back({ProblemKind::NotAPicture, subject(c->name),
                           "is not a picture, and no picture of the same name lies beside it"});
      continue;
    }
    book->companions.push_back(InfoOf(*c));
    // Beside every page of that name ("1.jpg" and "1.png" share "1.txt").
    const bool isText = Extension(c->name) == "txt";
    bool reported = false;
    for (PagePicture& page : book->pages) {
      if (LowerCase(Stem(page.picture.name)) != LowerCase(Stem(c->name))) continue;
      FileInfo& slot = isText ? page.text : page.recording;
      if (slot.name.empty()) {
        slot = InfoOf(*c);
      } else if (!reported) {
        reported = true;
        problems->push_back({ProblemKind::SecondCompanion, subject(c->name),
                             "is not used: " + slot.name + " is that page's " +
                                 (isText ? "sentence" : "recording")});
      }
    }
  }
}

}  // namespace

int BookNumberOfName(const std::string& name) {
  if (name.empty() || name[0] < '0' || name[0] > '9') return -1;
  int number = 0;
  for (std::size_t i = 0; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    number = std::min(kHugeNumber, number * 10 + (name[i] - '0'));
  }
  return number;
}

BooksFolderScan ScanBooksFolder(const std::string& path) {
  BooksFolderScan scan;
  std::vector<Entry> entries;
  int error = 0;
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return scan;
  scan.exists = true;
  if (!ListFolder(path, &entries, &error)) {
    scan.problems.push_back(
        {ProblemKind::CannotOpen, path, std::string("cannot be opened: ") + std::strerror(error)});
    return scan;
  }
  std::map<int, std::string> taken;
  for (const Entry& entry : entries) {
    // Only folders can be books; files beside them (the guide) are the parent's.
    if (entry.error != 0) {
      if (entry.link) {
        scan.problems.push_back({ProblemKind::CannotOpen, entry.name, CannotOpenText(entry)});
      }
      continue;
    }
    if (!S_ISDIR(entry.status.st_mode)) continue;
    const int number = BookNumberOfName(entry.name);
    if (number < 0) {
      scan.problems.push_back(
          {ProblemKind::NotABookName, entry.name,
           "is not a book: a book's folder name starts with its number, 1 to 10"});
    } else if (number < 1 || number > kBooks) {
      scan.problems.push_back(
          {ProblemKind::NumberOutOfRange, entry.name,
           "is not a book: its number is " +
               (number == kHugeNumber ? std::string("too large") : std::to_string(number)) +
               ", and the books are numbered 1 to 10"});
    } else if (taken.count(number)) {
      scan.problems.push_back({ProblemKind::SameNumber, entry.name,
                               "is not used: \"" + taken[number] + "\" is book " +
                                   std::to_string(number) + " already"});
    } else {
      taken[number] = entry.name;
      BookFolder book;
      book.number = number;
      book.name = entry.name;
      book.path = path + "/" + entry.name;
      ScanBook(&book, &scan.problems);
      scan.books.push_back(std::move(book));
    }
  }
  std::sort(scan.books.begin(), scan.books.end(),
            [](const BookFolder& a, const BookFolder& b) { return a.number < b.number; });
  return scan;
}

}  // namespace bookmaker
