#include "tools/book/content_folder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace book_tool {

namespace {

bool HasBooks(const std::string& folder) {
  struct stat status {};
  return stat((folder + "/books").c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::string DefaultContentFolder() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "/usr/share/pippalee";
  const std::string exe(self, std::size_t(n));
  const std::string here = exe.substr(0, exe.rfind('/'));
  for (const std::string& candidate : {here + "/../share/pippalee", here + "/content"}) {
    if (HasBooks(candidate)) return candidate;
  }
  return here + "/../share/pippalee";
}

}  // namespace book_tool
