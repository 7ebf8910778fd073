#include <algorithm>

#include "bookmaker/child_process.h"
#include "bookmaker/in_process.h"

namespace bookmaker {
namespace {

// Quantising a page takes a fraction of a second; a minute means a fault.
constexpr int kMakingTimeoutMs = 60'000;

}  // namespace

bool InChild(const std::function<bool(std::string* answer, std::string* why)>& work,
             std::size_t maxAnswer, std::string* answer, std::string* why) {
  // The child's reply: 'K' and the answer, or 'E' and the reason.
  const ChildOutcome outcome = RunInChild(
      [&] {
        std::string out, reason;
        if (!work(&out, &reason)) return "E" + reason;
        return "K" + out;
      },
      kMakingTimeoutMs, 1 + std::max<std::size_t>(maxAnswer, 4096), 0);
  if (outcome.end == ChildOutcome::End::Finished && !outcome.output.empty()) {
    if (outcome.output[0] == 'K') {
      *answer = outcome.output.substr(1);
      return true;
    }
    *why = outcome.output.substr(1);
    return false;
  }
  switch (outcome.end) {
    case ChildOutcome::End::NotStarted:
      *why = "no child process to make the page in: " + outcome.error;
      break;
    case ChildOutcome::End::TimedOut:
      *why = "making the page took too long";
      break;
    default:
      *why = "making the page failed" +
             (outcome.signal ? " (signal " + std::to_string(outcome.signal) + ")" : std::string());
  }
  return false;
}

}  // namespace bookmaker
