// The maker's cache folder ($XDG_CACHE_HOME/pippalee):
//   content    a link to the composed set the book runs in
//   sets/      composed sets; only the one content names is in use
//   books/     made books, one folder each (see make_state.h)
//   narrations/  made narrations by content (see narration.h)
//   make.lock  held by the one maker at work
// A set is never changed once made: the book's folder changes only by the
// content link turning, at once, to another whole set.
#pragma once

#include <set>
#include <string>

#include "bookmaker/composed_content.h"

namespace bookmaker {

class MakerCache {
 public:
  explicit MakerCache(std::string root) : root_(std::move(root)) {}

  const std::string& Root() const { return root_; }
  std::string ContentPath() const { return root_ + "/content"; }
  std::string MadeRoot() const { return root_ + "/books"; }
  std::string SetsRoot() const { return root_ + "/sets"; }
  std::string NarrationsRoot() const { return root_ + "/narrations"; }

  // Creates the cache folder where it is missing, and waits for the lock.
  // The lock is held until Unlock or the end of the process.
  bool Lock(std::string* why);
  void Unlock();

  // The set the content link names, empty when there is none.
  std::string CurrentSet() const;
  // Writes composition as a new set and turns the content link to it.
  bool SwitchTo(const Composition& composition, std::string* why);
  // Removes every set but the current one, and every made folder that is
  // neither in keep nor used by the current set.
  void Tidy(const std::set<std::string>& keep) const;
  // Removes the content link, the sets, the made books and narrations.
  void Clear() const;

 private:
  std::string root_;
  int lockFd_ = -1;
};

}  // namespace bookmaker
