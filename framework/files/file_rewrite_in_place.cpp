#include "framework/files/file_rewrite_in_place.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>

namespace fw {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Writes all of bytes from the start of the file; errno value or 0.
int WriteFromStart(int fd, const std::vector<char>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

// The whole old content, as much as fstat said there is.
int ReadOld(int fd, const struct stat& now, std::vector<char>& kept) {
  if (now.st_size < 0) return EINVAL;
  const auto size = static_cast<std::uint64_t>(now.st_size);
  if (size > kept.max_size()) return EFBIG;
  try {
    kept.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  std::size_t done = 0;
  while (done < kept.size()) {
    const ssize_t got =
        ::pread(fd, kept.data() + done, kept.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;  // shorter than it said: what is there is what goes back
    done += static_cast<std::size_t>(got);
  }
  kept.resize(done);
  return 0;
}

// Room for size bytes before the first old byte changes. Where the file
// system cannot reserve it, its free space must hold every new byte (on a
// copy-on-write one the overwritten bytes need new room too).
int Reserve(int fd, std::size_t size) {
  if (size == 0) return 0;
  if (::fallocate(fd, 0, 0, static_cast<off_t>(size)) == 0) return 0;
  if (errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  struct statvfs fs {};
  // A file system that tells nothing is left to the writes, whose failure
  // puts the old bytes back.
  if (::fstatvfs(fd, &fs) != 0) return 0;
  const unsigned long unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
  if (unit == 0) return 0;
  const std::uint64_t units = (static_cast<std::uint64_t>(size) + unit - 1) / unit;
  return fs.f_bavail < units ? ENOSPC : 0;
}

// The old length again, touching the file only where it changed.
void TrimTo(int fd, std::size_t size) {
  struct stat now {};
  if (::fstat(fd, &now) == 0 && now.st_size != static_cast<off_t>(size)) {
    [[maybe_unused]] const int trimmed = ::ftruncate(fd, static_cast<off_t>(size));
  }
}

// After a failed rewrite: the old bytes and length again, as far as the file
// system allows (they stood there a moment ago, so no new room is needed).
void PutBack(int fd, const std::vector<char>& kept) {
  WriteFromStart(fd, kept);
  TrimTo(fd, kept.size());
  ::fsync(fd);
}

int Rewrite(int fd, const struct stat& old, const std::vector<char>& bytes) {
  struct stat now {};
  if (::fstat(fd, &now) != 0 || !SameFile(now, old) || !S_ISREG(now.st_mode)) return EBUSY;
  std::vector<char> kept;
  if (const int err = ReadOld(fd, now, kept); err != 0) return err;
  if (const int err = Reserve(fd, bytes.size()); err != 0) {
    // A reservation that failed part way may still have grown the file.
    TrimTo(fd, kept.size());
    return err;
  }
  int err = WriteFromStart(fd, bytes);
  if (err == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) err = errno;
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (err != 0) PutBack(fd, kept);
  return err;
}

}  // namespace

int RewriteInPlace(int dirFd, const std::string& name, const struct stat& old,
                   const std::vector<char>& bytes) {
  const int fd =
      ::openat(dirFd, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno;
  int err = Rewrite(fd, old, bytes);
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

}  // namespace fw
