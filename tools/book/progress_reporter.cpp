#include "tools/book/progress_reporter.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

extern char** environ;

namespace book_tool {

namespace {

bool HaveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// Waits up to about two seconds for child to end, then ends it.
void Reap(pid_t child) {
  for (int i = 0; i < 200; ++i) {
    if (waitpid(child, nullptr, WNOHANG) == child) return;
    usleep(10000);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

}  // namespace

ProgressReporter::ProgressReporter(int delayMs) {
  if (!HaveDisplay()) return;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  // The maker's output names the book's folder; the window's messages go with
  // the maker's own.
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  const std::string delay = std::to_string(delayMs);
  char self[] = "/proc/self/exe";
  char name[] = "pippalee-book";
  char command[] = "progress";
  char* argv[] = {name, command, const_cast<char*>(delay.c_str()), nullptr};
  pid_t child = -1;
  const int spawned = posix_spawn(&child, self, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[0]);
  if (spawned != 0) {
    close(ends[1]);
    return;
  }
  // A window too busy to read loses steps; it never holds the making up.
  fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  pipe_ = ends[1];
  window_ = child;
}

ProgressReporter::~ProgressReporter() {
  if (pipe_ >= 0) close(pipe_);
  if (window_ > 0) Reap(window_);
}

void ProgressReporter::Report(const ProgressStep& step) {
  if (pipe_ < 0) return;
  const std::string line = FormatStep(step);
  // A window that has gone (SIGPIPE is ignored) only stops the reports.
  if (write(pipe_, line.data(), line.size()) < 0 && errno != EAGAIN) {
    close(pipe_);
    pipe_ = -1;
  }
}

}  // namespace book_tool
