// Replacing a file's content all at once, the one way every writer of the
// program uses: the new bytes go into a temporary file with an unpredictable
// name in the target's folder, created exclusively and never through a link,
// flushed to disk and renamed over the target, and the folder is flushed.
//
// A symbolic link at the target is written through (the link stays), but only
// where the kernel itself would follow it for an open(): a link another user
// planted in a shared sticky folder such as /tmp is refused (EACCES) where
// fs.protected_symlinks asks so. The target's permission bits are kept, its
// owner where the process may give the file away, and otherwise its group
// where the process belongs to it, so a file in a folder shared by a group
// stays the group's. Where the folder refuses new files, or refuses the
// rename over the target (a sticky folder holding another user's writable
// file), a target the process may read and write is rewritten in place; its
// old bytes are kept until all the new ones are written. A target the process
// may not write is refused. A failure leaves the old file as it was and no
// temporary file.
//
// Hard links: replacing one name of a file with several names splits it, as
// every safe replacement does: that name holds the new content, the others
// keep the old file (a rewrite in place, where one is needed, changes them
// all).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

namespace fw {

// Where the new content is written.
class ReplaceSink {
 public:
  virtual ~ReplaceSink() = default;
  // Appends size bytes; false (errno set) when they cannot be written.
  virtual bool Write(const void* data, std::size_t size) = 0;
};

// Replaces the file at path (a path on disk) by what fill writes to the sink.
// fill returns false (or throws) to give up; the old file is then untouched.
// A new file gets newFileMode less the process's umask. Returns 0, or the
// errno value that made it fail (ECANCELED when fill gave up).
int ReplaceFile(const std::string& path, const std::function<bool(ReplaceSink&)>& fill,
                mode_t newFileMode = 0666);

}  // namespace fw
