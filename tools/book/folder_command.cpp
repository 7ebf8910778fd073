#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bookmaker/user_folders.h"
#include "tools/book/commands.h"
#include "tools/book/guide.h"

extern char** environ;

namespace book_tool {

namespace {

// Writes the guide unless the folder has one (a parent may have changed it).
bool WriteGuide(const std::string& path, std::string* why) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return true;
    *why = std::strerror(errno);
    return false;
  }
  const std::string text = kGuideText;
  const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
  const int error = errno;
  if (close(fd) != 0 || !written) {
    *why = std::strerror(written ? errno : error);
    unlink(path.c_str());
    return false;
  }
  return true;
}

// Opens folder in the desktop's file manager: xdg-open with the folder as its
// one argument, never through a shell.
int OpenInFileManager(const std::string& folder) {
  char name[] = "xdg-open";
  char* argv[] = {name, const_cast<char*>(folder.c_str()), nullptr};
  pid_t child = -1;
  if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0) return 127;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int RunFolder() {
  const std::string folder = bookmaker::BooksFolder(bookmaker::UserFolders::FromEnvironment());
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder)) {
    std::fprintf(stderr, "pippalee-book: the books folder %s cannot be made: %s\n", folder.c_str(),
                 error ? error.message().c_str() : "a file has its name");
    return 1;
  }
  std::string why;
  if (!WriteGuide(folder + "/" + kGuideName, &why)) {
    std::fprintf(stderr, "pippalee-book: the guide cannot be written into %s: %s\n", folder.c_str(),
                 why.c_str());
  }
  std::printf("%s\n", folder.c_str());
  std::fflush(stdout);
  const int opened = OpenInFileManager(folder);
  if (opened != 0) {
    std::fprintf(stderr, "pippalee-book: no file manager could be opened (%s %d)\n",
                 opened == 127 ? "xdg-open is missing:" : "xdg-open ended with", opened);
    return 1;
  }
  return 0;
}

}  // namespace book_tool
