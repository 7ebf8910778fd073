#include "framework/files/file_replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "framework/files/file_rewrite_in_place.h"

namespace fw {
namespace {

// Tries for a free temporary name before giving up.
constexpr int kNameTries = 16;
// Room kept in a name for the temporary suffix (NAME_MAX is 255).
constexpr std::size_t kMaxTempBase = 200;

bool WriteAllFd(int fd, const void* data, std::size_t size) {
  const auto* in = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = ::write(fd, in, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    if (put == 0) {
      errno = ENOSPC;
      return false;
    }
    in += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

class FdSink : public ReplaceSink {
 public:
  explicit FdSink(int fd) : m_fd(fd) {}
  bool Write(const void* data, std::size_t size) override {
    if (m_error != 0) return false;
    if (size == 0) return true;
    if (WriteAllFd(m_fd, data, size)) {
      m_written += size;
      return true;
    }
    m_error = errno;
    return false;
  }
  int error() const { return m_error; }
  std::size_t written() const { return m_written; }

 private:
  int m_fd;
  int m_error = 0;
  std::size_t m_written = 0;
};

class MemorySink : public ReplaceSink {
 public:
  bool Write(const void* data, std::size_t size) override {
    const auto* in = static_cast<const char*>(data);
    try {
      m_bytes.insert(m_bytes.end(), in, in + size);
    } catch (const std::bad_alloc&) {
      errno = ENOMEM;
      return false;
    }
    return true;
  }
  const std::vector<char>& bytes() const { return m_bytes; }

 private:
  std::vector<char> m_bytes;
};

// Runs fill, turning a throw into a refusal.
bool RunFill(const std::function<bool(ReplaceSink&)>& fill, ReplaceSink& sink) {
  try {
    return fill(sink);
  } catch (...) {
    return false;
  }
}

// The process's umask, read without changing it (other threads may create
// files meanwhile).
mode_t CurrentUmask() {
  static const mode_t mask = [] {
    mode_t found = 022;
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
      char line[256];
      while (std::fgets(line, sizeof line, f)) {
        unsigned value = 0;
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
          found = static_cast<mode_t>(value & 0777);
          break;
        }
      }
      std::fclose(f);
    }
    return found;
  }();
  return mask;
}

std::string RandomSuffix() {
  unsigned char bytes[8] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // No entropy source: the exclusive create still keeps the name safe.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const unsigned long long mix = static_cast<unsigned long long>(now.tv_nsec) ^
                                   (static_cast<unsigned long long>(getpid()) << 32) ^
                                   reinterpret_cast<std::uintptr_t>(&now);
    std::memcpy(bytes, &mix, sizeof bytes);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (unsigned char b : bytes) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file a write replaces, named by its folder and its name there.
struct Target {
  bool exists = false;
  struct stat old {};
  std::string folder, name;
};

void SplitPath(const std::string& path, Target& target) {
  const std::string::size_type slash = path.rfind('/');
  target.folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  target.name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Finds the file at path. A link there is followed by the kernel, exactly as
// an open() would follow it, so that its protection against links planted in
// shared folders (fs.protected_symlinks) holds here too; where it led is then
// read back from the opened descriptor.
int FindTarget(const std::string& path, Target& target) {
  const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err != ENOENT) return err;
    // A link to nothing is not followed to make a file somewhere else.
    struct stat named {};
    if (::lstat(path.c_str(), &named) == 0) return ENOENT;
    SplitPath(path, target);
    return 0;
  }
  int err = ::fstat(fd, &target.old) == 0 ? 0 : errno;
  std::string where = path;
  struct stat named {};
  if (err == 0 && (::lstat(path.c_str(), &named) != 0 || !SameFile(named, target.old))) {
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char found[PATH_MAX];
    const ssize_t length = ::readlink(link, found, sizeof found);
    if (length < 0) err = errno;
    if (length >= static_cast<ssize_t>(sizeof found)) err = ENAMETOOLONG;
    if (err == 0) where.assign(found, static_cast<std::size_t>(length));
  }
  ::close(fd);
  if (err != 0) return err;
  target.exists = true;
  SplitPath(where, target);
  return 0;
}

void FlushFolder(int dirFd) {
  // Not every file system can flush a folder; the rename has happened.
  ::fsync(dirFd);
}

// The old file's owner where the process may give the file away; else its
// group where the process belongs to it (a folder shared by a group stays
// shared); else the file stays the writer's.
void KeepOwnerAndGroup(int fd, const struct stat& old) {
  struct stat mine {};
  if (::fstat(fd, &mine) != 0) return;
  if (mine.st_uid == old.st_uid && mine.st_gid == old.st_gid) return;
  if (::fchown(fd, old.st_uid, old.st_gid) == 0 || mine.st_gid == old.st_gid) return;
  [[maybe_unused]] const int given = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
}

// Makes the temporary file: a hidden name of its own, made here and nowhere
// else. Returns its descriptor, or -1 with the errno value in error.
int CreateTemporary(int dirFd, const std::string& name, std::string& temp, int& error) {
  int fd = -1;
  for (int i = 0; i < kNameTries && fd < 0; ++i) {
    temp = "." + name.substr(0, kMaxTempBase) + "." + RandomSuffix() + ".tmp";
    fd = ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    error = fd < 0 ? errno : 0;
    if (fd < 0 && error != EEXIST) break;
  }
  return fd;
}

// The content of the temporary file just written (size bytes), read back for
// a rewrite in place when the rename over the target was refused.
int ReadBack(int dirFd, const std::string& temp, const struct stat& written, std::size_t size,
             std::vector<char>& bytes) {
  const int fd = ::openat(dirFd, temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat now {};
  int err = ::fstat(fd, &now) == 0 ? 0 : errno;
  if (err == 0 && !SameFile(now, written)) err = EBUSY;
  if (err == 0) {
    try {
      bytes.resize(size);
    } catch (const std::bad_alloc&) {
      err = ENOMEM;
    }
  }
  std::size_t done = 0;
  while (err == 0 && done < size) {
    const ssize_t got = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) err = got < 0 ? errno : EIO;
    if (got > 0) done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return err;
}

int FillAndRewriteInPlace(int dirFd, const Target& target,
                          const std::function<bool(ReplaceSink&)>& fill) {
  MemorySink sink;
  if (!RunFill(fill, sink)) return errno == ENOMEM ? ENOMEM : ECANCELED;
  return RewriteInPlace(dirFd, target.name, target.old, sink.bytes());
}

int ReplaceIn(int dirFd, const Target& target, const std::function<bool(ReplaceSink&)>& fill,
              mode_t newFileMode) {
  if (target.exists) {
    // The name in its folder must still be the file found.
    struct stat named {};
    if (::fstatat(dirFd, target.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameFile(named, target.old)) {
      return EBUSY;
    }
    // A file the user may not write is not replaced behind its permissions.
    if (::faccessat(dirFd, target.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
      return errno;
    }
  }

  std::string temp;
  int createError = 0;
  const int fd = CreateTemporary(dirFd, target.name, temp, createError);
  if (fd < 0) {
    // A folder that refuses new files may still let the target be rewritten.
    if (target.exists && (createError == EACCES || createError == EPERM)) {
      return FillAndRewriteInPlace(dirFd, target, fill);
    }
    return createError;
  }

  int err = 0;
  // The final owner and permission bits before any byte is written.
  const mode_t mode =
      target.exists ? (target.old.st_mode & 07777) : (newFileMode & ~CurrentUmask() & 07777);
  if (target.exists) KeepOwnerAndGroup(fd, target.old);
  if (::fchmod(fd, mode) != 0) err = errno;
  struct stat written {};
  if (err == 0 && ::fstat(fd, &written) != 0) err = errno;

  FdSink sink(fd);
  if (err == 0 && !RunFill(fill, sink)) err = sink.error() != 0 ? sink.error() : ECANCELED;
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::renameat(dirFd, temp.c_str(), dirFd, target.name.c_str()) != 0) {
    err = errno;
    // A shared sticky folder refuses the rename over another user's file
    // that a plain write may still change: the same bytes go in place.
    if (target.exists && (err == EPERM || err == EACCES)) {
      std::vector<char> bytes;
      err = ReadBack(dirFd, temp, written, sink.written(), bytes);
      ::unlinkat(dirFd, temp.c_str(), 0);
      return err != 0 ? err : RewriteInPlace(dirFd, target.name, target.old, bytes);
    }
  }
  if (err != 0) {
    ::unlinkat(dirFd, temp.c_str(), 0);
  } else {
    FlushFolder(dirFd);
  }
  return err;
}

}  // namespace

int ReplaceFile(const std::string& path, const std::function<bool(ReplaceSink&)>& fill,
                mode_t newFileMode) {
  if (path.empty() || path.find('\0') != std::string::npos) return ENOENT;
  Target target;
  if (const int err = FindTarget(path, target); err != 0) return err;
  if (target.exists && !S_ISREG(target.old.st_mode)) {
    return S_ISDIR(target.old.st_mode) ? EISDIR : EINVAL;
  }
  if (target.name.empty() || target.name == "." || target.name == "..") return EISDIR;

  const int dirFd = ::open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return errno;
  const int err = ReplaceIn(dirFd, target, fill, newFileMode);
  ::close(dirFd);
  return err;
}

}  // namespace fw
