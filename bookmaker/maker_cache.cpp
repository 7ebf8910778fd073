#include "bookmaker/maker_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace bookmaker {

namespace {

constexpr const char* kSetsLinkPrefix = "sets/";

bool MakeFolders(const std::string& path, std::string* why) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) {
    *why = path + ": " + error.message();
    return false;
  }
  return true;
}

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::string LinkTarget(const std::string& path) {
  char target[4096];
  const ssize_t n = readlink(path.c_str(), target, sizeof target);
  if (n <= 0 || std::size_t(n) >= sizeof target) return std::string();
  return std::string(target, std::size_t(n));
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
        names.push_back(e->d_name);
      }
    }
    closedir(dir);
  }
  return names;
}

}  // namespace

bool MakerCache::Lock(std::string* why) {
  if (lockFd_ >= 0) return true;
  if (!MakeFolders(root_, why)) return false;
  const std::string path = root_ + "/make.lock";
  lockFd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) {
    *why = path + ": " + std::strerror(errno);
    return false;
  }
  while (flock(lockFd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      // A file system without locks: one maker at a time is then up to the user.
      break;
    }
  }
  return true;
}

void MakerCache::Unlock() {
  if (lockFd_ >= 0) close(lockFd_);
  lockFd_ = -1;
}

std::string MakerCache::CurrentSet() const {
  const std::string target = LinkTarget(ContentPath());
  const std::string prefix = kSetsLinkPrefix;
  if (target.compare(0, prefix.size(), prefix) != 0 ||
      target.find('/', prefix.size()) != std::string::npos || target.size() == prefix.size()) {
    return std::string();
  }
  return root_ + "/" + target;
}

bool MakerCache::SwitchTo(const Composition& composition, std::string* why) {
  if (!MakeFolders(SetsRoot(), why)) return false;
  std::string set = SetsRoot() + "/XXXXXX";
  if (!mkdtemp(set.data())) {
    *why = SetsRoot() + ": " + std::strerror(errno);
    return false;
  }
  rmdir(set.c_str());  // the name is ours; the set is written under it
  if (!WriteComposition(set, composition, why)) return false;
  // A new link beside the old one, renamed over it: the content folder is
  // the old set or the new one, never anything between.
  const std::string name = set.substr(set.rfind('/') + 1);
  const std::string fresh = root_ + "/.content-" + name;
  unlink(fresh.c_str());
  if (symlink((kSetsLinkPrefix + name).c_str(), fresh.c_str()) != 0 ||
      rename(fresh.c_str(), ContentPath().c_str()) != 0) {
    // A content folder that is not a link is not the maker's doing: it stays.
    *why = ContentPath() + ": " + std::strerror(errno);
    unlink(fresh.c_str());
    RemoveTree(set);
    return false;
  }
  if (const int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return true;
}

void MakerCache::Tidy(const std::set<std::string>& keep) const {
  const std::string current = CurrentSet();
  for (const std::string& name : Names(SetsRoot())) {
    if (SetsRoot() + "/" + name != current) RemoveTree(SetsRoot() + "/" + name);
  }
  std::set<std::string> used = keep;
  const std::string madePrefix = MadeRoot() + "/";
  if (!current.empty()) {
    for (const ComposedEntry& e : ReadComposition(current)) {
      if (e.target.compare(0, madePrefix.size(), madePrefix) == 0) {
        used.insert(e.target.substr(0, e.target.find('/', madePrefix.size())));
      }
    }
  }
  for (const std::string& name : Names(MadeRoot())) {
    if (!used.count(MadeRoot() + "/" + name)) RemoveTree(MadeRoot() + "/" + name);
  }
  // Links a switch that was cut short left behind.
  for (const std::string& name : Names(root_)) {
    if (name.compare(0, 9, ".content-") == 0) unlink((root_ + "/" + name).c_str());
  }
}

void MakerCache::Clear() const {
  if (!CurrentSet().empty()) unlink(ContentPath().c_str());
  RemoveTree(SetsRoot());
  RemoveTree(MadeRoot());
  RemoveTree(NarrationsRoot());
}

}  // namespace bookmaker
