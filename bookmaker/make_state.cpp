#include "bookmaker/make_state.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bookmaker/book_files.h"
#include "bookmaker/natural_order.h"

namespace bookmaker {

namespace {

// A record lists at most a few hundred files.
constexpr std::size_t kMaxRecordBytes = 1 << 20;

// Names may hold any byte but '/': those that would break a line are escaped.
std::string Escaped(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f || c == '%') {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", c);
      out += code;
    } else {
      out += char(c);
    }
  }
  return out;
}

std::string FileLine(const char* kind, const FileInfo& file) {
  return std::string(kind) + " " + std::to_string(file.size) + " " +
         std::to_string(file.modifiedNs) + " " + Escaped(file.name) + "\n";
}

bool ReadSmallFile(const std::string& path, std::string* text) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  text->clear();
  char buffer[8192];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0 && text->size() <= kMaxRecordBytes) {
    text->append(buffer, std::size_t(n));
  }
  close(fd);
  return n == 0 && text->size() <= kMaxRecordBytes;
}

std::string PagesLine(int pages) { return "pages " + std::to_string(pages) + "\n"; }

const std::string kNarrationsWord = "narrations";

std::string NarrationsLine(const std::vector<int>& narrations) {
  std::string line = kNarrationsWord;
  for (int page : narrations) line += " " + std::to_string(page);
  return line + "\n";
}

// The pages a record's narrations line names, each once, in order, within
// pages; false when the line is not one.
bool ParseNarrations(const std::string& line, int pages, std::vector<int>* narrations) {
  if (line.compare(0, kNarrationsWord.size(), kNarrationsWord) != 0) return false;
  narrations->clear();
  std::size_t at = kNarrationsWord.size();
  while (at < line.size() && line[at] == ' ') {
    int page = 0;
    std::size_t digits = 0;
    for (++at; at < line.size() && line[at] >= '0' && line[at] <= '9' && digits < 3; ++at) {
      page = page * 10 + (line[at] - '0');
      ++digits;
    }
    if (digits == 0 || page < 1 || page > pages ||
        (!narrations->empty() && page <= narrations->back())) {
      return false;
    }
    narrations->push_back(page);
  }
  return at + 1 == line.size() && line[at] == '\n';
}

// The page count of a record's last line, -1 when it is not one.
int PagesOf(const std::string& line) {
  for (int pages = 0; pages <= kMaxPages; ++pages) {
    if (line == PagesLine(pages)) return pages;
  }
  return -1;
}

std::string FolderPrefix(int number) {
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%02d.", number);
  return prefix;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

bool AllFilesThere(const std::string& folder, const std::vector<std::string>& names) {
  struct stat status {};
  return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
    return lstat((folder + "/" + name).c_str(), &status) == 0 && S_ISREG(status.st_mode);
  });
}

}  // namespace

std::string BookFingerprint(const BookFolder& book) {
  std::string text = "maker " + std::to_string(kMakerVersion) + "\n";
  text += "book " + std::to_string(book.number) + " " + Escaped(book.name) + "\n";
  for (const PagePicture& page : book.pages) {
    text += FileLine("picture", page.picture);
    if (page.hasOutline) text += FileLine("outline", page.outline);
    if (!page.text.name.empty()) text += FileLine("text", page.text);
    if (!page.recording.name.empty()) text += FileLine("recording", page.recording);
  }
  return text;
}

int BookNumberOfMadeFolder(const std::string& name) {
  if (name.size() < 4 || name[2] != '.' || name[0] < '0' || name[0] > '9' || name[1] < '0' ||
      name[1] > '9') {
    return 0;
  }
  const int number = (name[0] - '0') * 10 + (name[1] - '0');
  return number >= 1 && number <= kBooks ? number : 0;
}

namespace {

// The start of the line that ends just before end in text.
std::size_t LineStart(const std::string& text, std::size_t end) {
  if (end < 2) return 0;
  const auto newline = text.rfind('\n', end - 2);
  return newline == std::string::npos ? 0 : newline + 1;
}

// Reads folder's record into fingerprint, pages and narrations when the
// folder is a finished made folder of book number, with all its files.
bool ReadRecord(const std::string& folder, int number, std::string* fingerprint, int* pages,
                std::vector<int>* narrations) {
  std::string record;
  if (!ReadSmallFile(folder + "/" + kMadeRecord, &record) || record.empty() ||
      record.back() != '\n') {
    return false;
  }
  std::size_t split = LineStart(record, record.size());
  *pages = PagesOf(record.substr(split));
  if (*pages < 0) return false;
  // A record of an earlier maker has no narrations line.
  narrations->clear();
  const std::size_t narrationsStart = LineStart(record, split);
  const std::string narrationsLine = record.substr(narrationsStart, split - narrationsStart);
  if (narrationsLine.compare(0, kNarrationsWord.size(), kNarrationsWord) == 0) {
    if (!ParseNarrations(narrationsLine, *pages, narrations)) return false;
    split = narrationsStart;
  }
  *fingerprint = record.substr(0, split);
  std::vector<std::string> files = MadeFileNames(number, *pages);
  for (int page : *narrations) files.push_back(NarrationFileName(number, page));
  return AllFilesThere(folder, files);
}

}  // namespace

bool ReadMadeBook(const std::string& folder, int number, MadeBook* made) {
  std::string fingerprint;
  MadeBook read{folder, 0, {}};
  if (!ReadRecord(folder, number, &fingerprint, &read.pages, &read.narrations)) return false;
  *made = std::move(read);
  return true;
}

bool FindMadeBook(const std::string& madeRoot, int number, const std::string& fingerprint,
                  MadeBook* made) {
  DIR* dir = opendir(madeRoot.c_str());
  if (!dir) return false;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    if (BookNumberOfMadeFolder(e->d_name) == number) names.push_back(e->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    MadeBook read{madeRoot + "/" + name, 0, {}};
    std::string recorded;
    if (ReadRecord(read.folder, number, &recorded, &read.pages, &read.narrations) &&
        recorded == fingerprint) {
      *made = std::move(read);
      return true;
    }
  }
  return false;
}

bool NewMadeFolder(const std::string& madeRoot, int number, std::string* folder, std::string* why) {
  if (mkdir(madeRoot.c_str(), 0700) != 0 && errno != EEXIST) {
    *why = madeRoot + ": " + std::strerror(errno);
    return false;
  }
  std::string pattern = madeRoot + "/" + FolderPrefix(number) + "XXXXXX";
  if (!mkdtemp(pattern.data())) {
    *why = madeRoot + ": " + std::strerror(errno);
    return false;
  }
  *folder = pattern;
  return true;
}

bool RecordMadeBook(const std::string& folder, const std::string& fingerprint, int pages,
                    const std::vector<int>& narrations, std::string* why) {
  const std::string path = folder + "/" + kMadeRecord;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  bool written = fd >= 0 &&
                 WriteAll(fd, fingerprint + NarrationsLine(narrations) + PagesLine(pages)) &&
                 fsync(fd) == 0;
  const int error = errno;
  if (fd >= 0) written = close(fd) == 0 && written;
  // The pages and the record reach the disk before anything points at them.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    written = fsync(dir) == 0 && written;
    close(dir);
  }
  if (!written) {
    *why = path + ": " + std::strerror(error ? error : EIO);
    unlink(path.c_str());
  }
  return written;
}

}  // namespace bookmaker
