// Work done in a child process, so that a fault in it (a crash, a hang, a
// runaway allocation in a system library) ends only the child.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace bookmaker {

struct ChildOutcome {
  enum class End { Finished, Crashed, TimedOut, TooMuchOutput, NotStarted };
  End end = End::NotStarted;
  std::string output;  // what the work returned, when it finished
  int signal = 0;      // the signal that ended a crashed child
  std::string error;   // why the child could not be started
};

// Runs work in a forked child and brings back the bytes it returns. The child
// is killed after timeoutMs, or when it sends more than maxOutput bytes; in
// the child, core files are off and the data size is limited to dataLimit
// bytes (0: no limit). The child ends with _exit, running no exit handlers.
ChildOutcome RunInChild(const std::function<std::string()>& work, int timeoutMs,
                        std::size_t maxOutput, std::size_t dataLimit);

}  // namespace bookmaker
