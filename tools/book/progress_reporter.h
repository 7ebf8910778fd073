// The maker's side of the progress window: starts the window process when
// there is a display and pictures to make, and tells it each step.
#pragma once

#include <sys/types.h>

#include "tools/book/progress_window.h"

namespace book_tool {

// How long making may take before the window shows.
constexpr int kProgressDelayMs = 1000;

class ProgressReporter {
 public:
  explicit ProgressReporter(int delayMs = kProgressDelayMs);
  ~ProgressReporter();  // ends the window
  ProgressReporter(const ProgressReporter&) = delete;
  ProgressReporter& operator=(const ProgressReporter&) = delete;

  void Report(const ProgressStep& step);

 private:
  int pipe_ = -1;
  pid_t window_ = -1;
};

}  // namespace book_tool
