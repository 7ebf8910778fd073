// Whether the book is running, so that its content folder is left alone: a
// running book answers to its title (on any display of this user), and while
// it starts it holds the lock file test.dat in its folder.
#pragma once

#include <string>

namespace bookmaker {

bool BookIsRunning(const std::string& contentFolder);

// Whether a process holds a lock on the file at path, as /proc/locks lists
// them; taking no lock itself, it cannot get in the way of one.
bool FileIsLocked(const std::string& path);

}  // namespace bookmaker
