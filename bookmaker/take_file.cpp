#include "bookmaker/take_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

namespace bookmaker {
namespace {

void Put16(std::string& s, unsigned v) {
  s += char(v & 255);
  s += char((v >> 8) & 255);
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Reason(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

bool WriteAll(int fd, const std::string& bytes, int* error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? errno : ENOSPC;
      return false;
    }
    done += std::size_t(n);
  }
  return true;
}

// The mode a newly made file gets: everyone may read it unless the user's
// umask says otherwise, as for the parent's other files.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool SameFile(const struct stat& a, const std::string& path) {
  struct stat b {};
  return lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::string TakeWaveBytes(const Samples& samples, int rate) {
  constexpr std::uint64_t kLargestData = std::numeric_limits<std::uint32_t>::max() - 36;
  if (rate < 1000 || rate > 384000 || samples.size() * 2ull > kLargestData) return "";
  const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
  std::string out = "RIFF";
  out.reserve(44 + dataBytes);
  Put32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, std::uint32_t(rate));
  Put32(out, std::uint32_t(rate) * 2);
  Put16(out, 2);
  Put16(out, 16);
  out += "data";
  Put32(out, dataBytes);
  for (auto v : samples) Put16(out, std::uint16_t(v));
  return out;
}

bool SaveTake(const std::string& recordingPath, const std::vector<std::string>& otherRecordings,
              const Samples& samples, int rate, std::string* why,
              std::vector<std::string>* notRemoved) {
  const std::string bytes = TakeWaveBytes(samples, rate);
  if (bytes.empty()) {
    *why = "the take cannot be made into a wave file";
    return false;
  }
  const std::string folder = FolderOf(recordingPath);
  // Hidden, so that nothing reading the books folder takes it for a page's file.
  std::string temporary = folder + "/.pippalee-take-XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    *why = Reason("cannot write in " + folder, errno);
    return false;
  }
  int error = 0;
  std::string failure;
  if (fchmod(fd, NewFileMode()) != 0) {
    failure = Reason("cannot write in " + folder, errno);
  } else if (!WriteAll(fd, bytes, &error)) {
    failure = Reason("cannot write the recording", error);
  } else if (fsync(fd) != 0) {
    failure = Reason("cannot write the recording", errno);
  }
  if (close(fd) != 0 && failure.empty()) failure = Reason("cannot write the recording", errno);
  if (failure.empty() && rename(temporary.c_str(), recordingPath.c_str()) != 0) {
    failure = Reason("cannot save " + recordingPath, errno);
  }
  if (!failure.empty()) {
    unlink(temporary.c_str());
    *why = failure;
    return false;
  }
  // The rename itself reaches the disk with the folder. The new take is in
  // place either way; a folder that cannot be flushed changes nothing here.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }

  struct stat saved {};
  const bool known = lstat(recordingPath.c_str(), &saved) == 0;
  for (const std::string& other : otherRecordings) {
    if (other == recordingPath || (known && SameFile(saved, other))) continue;
    if (unlink(other.c_str()) != 0 && errno != ENOENT) {
      notRemoved->push_back(Reason(other, errno));
    }
  }
  return true;
}

}  // namespace bookmaker
