// Rewriting an existing file where it stands, for folders where a new file
// cannot take its place (the folder refuses new files, or a shared sticky
// folder refuses the rename over another user's file). The file keeps its
// inode, owner, group and permission bits. Its old bytes are kept until every
// new byte is written: room is reserved first (or, where the file system
// cannot reserve, its free space checked), and the old bytes are put back
// when a write fails part way.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace fw {

// Rewrites the regular file name in the folder dirFd with bytes. The file
// there must still be the one old describes (EBUSY otherwise), not a link,
// and readable as well as writable (its old bytes must be kept). Returns 0 or
// the errno value that made it fail; the old content is then left whole.
int RewriteInPlace(int dirFd, const std::string& name, const struct stat& old,
                   const std::vector<char>& bytes);

}  // namespace fw
