#include "bookmaker/book_running.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>

#include "app/exit_confirmation.h"
#include "framework/system/instance.h"

namespace bookmaker {

bool FileIsLocked(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return false;
  char id[64];
  // The device and inode as /proc/locks writes them: "fe:00:123456".
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(status.st_dev), minor(status.st_dev),
                static_cast<unsigned long long>(status.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    // "1: FLOCK  ADVISORY  WRITE 22374 fe:00:10955219 0 EOF", or with "->"
    // before the number for a lock that waits.
    const auto at = line.find(std::string(" ") + id + " ");
    if (at != std::string::npos) return true;
  }
  return false;
}

bool BookIsRunning(const std::string& contentFolder) {
  return fw::TitleAnsweredAnywhere(app::kBookTitle) || FileIsLocked(contentFolder + "/test.dat");
}

}  // namespace bookmaker
