#include "bookmaker/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace bookmaker {
namespace {

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

[[noreturn]] void BeTheChild(int out, const std::function<std::string()>& work,
                             std::size_t dataLimit) {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  if (dataLimit > 0) {
    const rlimit data{dataLimit, dataLimit};
    setrlimit(RLIMIT_DATA, &data);
  }
  std::string result;
  try {
    result = work();
  } catch (...) {
    _exit(3);
  }
  _exit(WriteAll(out, result.data(), result.size()) ? 0 : 4);
}

// Waits for the child, killing it first when asked; the status, or -1.
int Reap(pid_t pid, bool kill) {
  if (kill) ::kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

ChildOutcome RunInChild(const std::function<std::string()>& work, int timeoutMs,
                        std::size_t maxOutput, std::size_t dataLimit) {
  ChildOutcome outcome;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    outcome.error = std::string("no pipe: ") + std::strerror(errno);
    return outcome;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    outcome.error = std::string("no child process: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return outcome;
  }
  if (pid == 0) {
    close(fds[0]);
    BeTheChild(fds[1], work, dataLimit);
  }
  close(fds[1]);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string received;
  char buffer[65536];
  bool kill = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      outcome.end = ChildOutcome::End::TimedOut;
      kill = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;  // the deadline is checked above
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;  // the child closed its end: finished or died
    if (received.size() + std::size_t(n) > maxOutput) {
      outcome.end = ChildOutcome::End::TooMuchOutput;
      kill = true;
      break;
    }
    received.append(buffer, std::size_t(n));
  }
  close(fds[0]);
  const int status = Reap(pid, kill);
  if (kill) return outcome;
  if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    outcome.end = ChildOutcome::End::Finished;
    outcome.output = std::move(received);
  } else {
    outcome.end = ChildOutcome::End::Crashed;
    outcome.signal = (status >= 0 && WIFSIGNALED(status)) ? WTERMSIG(status) : 0;
  }
  return outcome;
}

}  // namespace bookmaker
