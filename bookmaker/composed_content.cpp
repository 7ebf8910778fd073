#include "bookmaker/composed_content.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "bookmaker/book_files.h"

namespace bookmaker {

namespace {

// What a run of the book leaves in its folder is not content.
bool IsLeftByARun(const std::string& name) {
  const std::string lower = LowerCase(name);
  return lower == "test.dat" || lower == "image.wmf";
}

std::vector<std::string> VisibleNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool IsFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool Replaced(const std::vector<Replacement>& replacements, int book) {
  return std::any_of(replacements.begin(), replacements.end(),
                     [&](const Replacement& r) { return r.book == book && r.pages > 0; });
}

// Adds path -> target unless a name alike but for case is there already:
// the book matches names without regard to case, so one of them would be
// hidden behind the other.
void AddOnce(Composition* composition, std::set<std::string>* lowerPaths, const std::string& path,
             const std::string& target) {
  if (lowerPaths->insert(LowerCase(path)).second) composition->push_back({path, target});
}

std::string ReadLink(const std::string& path) {
  std::string target(4096, '\0');
  const ssize_t n = readlink(path.c_str(), target.data(), target.size());
  if (n < 0 || std::size_t(n) >= target.size()) return "\n";  // no plan's target
  target.resize(std::size_t(n));
  return target;
}

}  // namespace

bool PlanComposition(const std::string& installed, const std::vector<Replacement>& replacements,
                     Composition* composition, std::string* why) {
  composition->clear();
  std::set<std::string> lowerPaths;
  std::string booksName, waveName;
  for (const std::string& name : VisibleNames(installed)) {
    const std::string lower = LowerCase(name);
    if (IsLeftByARun(name)) continue;
    if (lower == "books" && booksName.empty() && IsFolder(installed + "/" + name)) {
      booksName = name;
    } else if (lower == "wave" && waveName.empty() && IsFolder(installed + "/" + name)) {
      waveName = name;
    } else {
      AddOnce(composition, &lowerPaths, name, installed + "/" + name);
    }
  }
  if (booksName.empty()) {
    *why = installed + " is not the book's content: it has no books folder";
    return false;
  }

  // The installed pictures but the replaced books', their names kept for the
  // made files that take their place.
  const std::vector<std::string> installedPictures = VisibleNames(installed + "/" + booksName);
  std::map<std::string, std::string> installedSpelling;  // by the name in lower case
  for (const std::string& own : installedPictures) installedSpelling.emplace(LowerCase(own), own);
  AddOnce(composition, &lowerPaths, booksName, "");
  for (const Replacement& r : replacements) {
    if (r.pages <= 0) continue;
    for (const std::string& made : MadeFileNames(r.book, r.pages)) {
      const auto own = installedSpelling.find(LowerCase(made));
      const std::string& name = own != installedSpelling.end() ? own->second : made;
      AddOnce(composition, &lowerPaths, booksName + "/" + name, r.folder + "/" + made);
    }
  }
  for (const std::string& name : installedPictures) {
    bool ofReplacedBook = false;
    for (int book = 1; book <= kBooks; ++book) {
      ofReplacedBook =
          ofReplacedBook || (IsPictureOfBook(name, book) && Replaced(replacements, book));
    }
    if (!ofReplacedBook && !IsLeftByARun(name)) {
      AddOnce(composition, &lowerPaths, booksName + "/" + name,
              installed + "/" + booksName + "/" + name);
    }
  }

  // A replaced book's installed story must not play over the parent's
  // pictures; its own narrations, where it has any, take their place.
  const bool narrated = std::any_of(replacements.begin(), replacements.end(), [](const auto& r) {
    return r.pages > 0 && !r.narrations.empty();
  });
  if (waveName.empty() && narrated && !lowerPaths.count("wave")) waveName = "wave";
  if (!waveName.empty()) {
    AddOnce(composition, &lowerPaths, waveName, "");
    for (const Replacement& r : replacements) {
      if (r.pages <= 0) continue;
      for (int page : r.narrations) {
        const std::string name = NarrationFileName(r.book, page);
        AddOnce(composition, &lowerPaths, waveName + "/" + name, r.folder + "/" + name);
      }
    }
    for (const std::string& name : VisibleNames(installed + "/" + waveName)) {
      bool ofReplacedBook = false;
      for (int book = 1; book <= kBooks; ++book) {
        ofReplacedBook =
            ofReplacedBook || (IsNarrationOfBook(name, book) && Replaced(replacements, book));
      }
      if (!ofReplacedBook) {
        AddOnce(composition, &lowerPaths, waveName + "/" + name,
                installed + "/" + waveName + "/" + name);
      }
    }
  }
  std::sort(composition->begin(), composition->end(),
            [](const ComposedEntry& a, const ComposedEntry& b) { return a.path < b.path; });
  return true;
}

Composition ReadComposition(const std::string& folder) {
  Composition composition;
  for (const std::string& name : VisibleNames(folder)) {
    const std::string path = folder + "/" + name;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) continue;
    if (S_ISLNK(status.st_mode)) {
      composition.push_back({name, ReadLink(path)});
    } else if (S_ISDIR(status.st_mode)) {
      composition.push_back({name, ""});
      for (const std::string& inner : VisibleNames(path)) {
        const std::string innerPath = path + "/" + inner;
        const bool link = lstat(innerPath.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
        composition.push_back({name + "/" + inner, link ? ReadLink(innerPath) : "\n"});
      }
    } else if (!IsLeftByARun(name)) {
      composition.push_back({name, "\n"});
    }
  }
  std::sort(composition.begin(), composition.end(),
            [](const ComposedEntry& a, const ComposedEntry& b) { return a.path < b.path; });
  return composition;
}

bool WriteComposition(const std::string& folder, const Composition& composition, std::string* why) {
  std::vector<std::string> folders = {folder};
  if (mkdir(folder.c_str(), 0700) != 0) {
    *why = folder + ": " + std::strerror(errno);
    return false;
  }
  for (const ComposedEntry& e : composition) {
    const std::string path = folder + "/" + e.path;
    const bool made = e.target.empty() ? mkdir(path.c_str(), 0700) == 0
                                       : symlink(e.target.c_str(), path.c_str()) == 0;
    if (!made) {
      *why = path + ": " + std::strerror(errno);
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
      return false;
    }
    if (e.target.empty()) folders.push_back(path);
  }
  // The links reach the disk before the folder is put in use.
  for (const std::string& f : folders) {
    const int fd = open(f.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      fsync(fd);
      close(fd);
    }
  }
  return true;
}

}  // namespace bookmaker
