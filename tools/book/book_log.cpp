#include "tools/book/book_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

namespace book_tool {

namespace {

// Past this size the log starts again, the last one kept as book.log.1.
constexpr off_t kMaxLogBytes = 256 * 1024;

}  // namespace

void BookLog::Write(const std::string& message) {
  std::fprintf(stderr, "pippalee-book: %s\n", message.c_str());
  const std::string path = Path();
  if (!opened_) {
    opened_ = true;
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && status.st_size > kMaxLogBytes) {
      rename(path.c_str(), (path + ".1").c_str());
    }
  }
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  char when[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  const std::string line = std::string(when) + " " + message + "\n";
  // One write per line, so that lines of two makers never interleave.
  [[maybe_unused]] const ssize_t written = write(fd, line.data(), line.size());
  close(fd);
}

}  // namespace book_tool
