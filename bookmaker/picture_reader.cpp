// ReadPagePicture and ReadOutlinePicture: the decoding runs in a child process
// (picture_decode.cpp), which sends back the page or its reason.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bookmaker/child_process.h"
#include "bookmaker/page_maker.h"
#include "bookmaker/picture_decode.h"

namespace bookmaker {
namespace {

// Long enough for a 100-megapixel PNG on a slow machine.
constexpr int kDecodeTimeoutMs = 60'000;

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kChildDataLimit = 0;  // the sanitizer's shadow memory counts as data
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kChildDataLimit = 0;
#else
constexpr std::size_t kChildDataLimit = std::size_t{1} << 30;
#endif
#else
constexpr std::size_t kChildDataLimit = std::size_t{1} << 30;
#endif

// What a child sends: a mark, then the fit and the page, or a reason.
struct Message {
  char mark;  // 'P' for a page, 'E' for a reason
  std::int32_t whole;
  double left, top;
  std::int32_t width, height;
};

std::string PageMessage(const RgbImage& page, const PageFit& fit) {
  const Message m{'P', fit.whole ? 1 : 0, fit.left, fit.top, page.width, page.height};
  std::string out(reinterpret_cast<const char*>(&m), sizeof m);
  out.append(reinterpret_cast<const char*>(page.rgb.data()), page.rgb.size());
  return out;
}

std::string ReasonMessage(const std::string& why) {
  Message m{};
  m.mark = 'E';
  return std::string(reinterpret_cast<const char*>(&m), sizeof m) + why;
}

bool ReadMessage(const std::string& bytes, RgbImage* page, PageFit* fit, std::string* why) {
  Message m;
  if (bytes.size() < sizeof m) {
    *why = "damaged: the picture's reader gave no answer";
    return false;
  }
  std::memcpy(&m, bytes.data(), sizeof m);
  if (m.mark == 'E') {
    *why = bytes.substr(sizeof m);
    if (why->empty()) *why = "damaged: the picture cannot be read";
    return false;
  }
  const std::size_t size = std::size_t(kPageWidth) * kPageHeight * 3;
  if (m.mark != 'P' || m.width != kPageWidth || m.height != kPageHeight ||
      bytes.size() != sizeof m + size) {
    *why = "damaged: the picture's reader gave a wrong answer";
    return false;
  }
  page->width = m.width;
  page->height = m.height;
  page->rgb.assign(bytes.begin() + sizeof m, bytes.end());
  if (fit) *fit = PageFit{m.whole != 0, m.left, m.top};
  return true;
}

// A plain reason for a file that is not there to be read at all.
bool Readable(const std::string& path, std::string* why) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    *why = std::string("the picture cannot be opened: ") + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *why = "not a picture: not a file";
    return false;
  }
  if (st.st_size == 0) {
    *why = "not a picture: the file is empty";
    return false;
  }
  if (access(path.c_str(), R_OK) != 0) {
    *why = std::string("the picture cannot be opened: ") + std::strerror(errno);
    return false;
  }
  // What is plainly no picture needs no child to say so.
  PictureFormat format;
  return SniffPicture(path, &format, why);
}

bool DecodeInChild(const std::function<std::string()>& work, RgbImage* page, PageFit* fit,
                   std::string* why) {
  // libvips starts here, once, without starting a thread, so that every
  // child has its loaders ready; only the children decode.
  if (!PrepareDecoders(why)) return false;
  const std::size_t maxOutput = sizeof(Message) + std::size_t(kPageWidth) * kPageHeight * 3;
  const ChildOutcome outcome = RunInChild(work, kDecodeTimeoutMs, maxOutput, kChildDataLimit);
  switch (outcome.end) {
    case ChildOutcome::End::Finished:
      return ReadMessage(outcome.output, page, fit, why);
    case ChildOutcome::End::Crashed:
      *why = "damaged: the picture's decoder failed" +
             (outcome.signal ? " (signal " + std::to_string(outcome.signal) + ")" : std::string());
      return false;
    case ChildOutcome::End::TimedOut:
      *why = "damaged: reading the picture took too long";
      return false;
    case ChildOutcome::End::TooMuchOutput:
      *why = "damaged: the picture's reader gave a wrong answer";
      return false;
    case ChildOutcome::End::NotStarted:
      break;
  }
  *why = "the picture cannot be read now: " + outcome.error;
  return false;
}

}  // namespace

bool ReadPagePicture(const std::string& path, RgbImage* page, std::string* why) {
  if (!Readable(path, why)) return false;
  return DecodeInChild(
      [&path] {
        RgbImage read;
        PageFit fit;
        std::string reason;
        if (!DecodePagePicture(path, nullptr, &read, &fit, &reason)) return ReasonMessage(reason);
        return PageMessage(read, fit);
      },
      page, nullptr, why);
}

bool ReadOutlinePicture(const std::string& path, const std::string& picturePath, RgbImage* page,
                        std::string* why) {
  if (!Readable(path, why)) return false;
  return DecodeInChild(
      [&] {
        // The picture's own cut first; the outline follows it.
        RgbImage picture;
        PageFit pictureFit;
        std::string reason;
        const bool known = DecodePagePicture(picturePath, nullptr, &picture, &pictureFit, &reason);
        picture = RgbImage();
        RgbImage read;
        PageFit fit;
        if (!DecodePagePicture(path, known ? &pictureFit : nullptr, &read, &fit, &reason))
          return ReasonMessage(reason);
        return PageMessage(read, fit);
      },
      page, nullptr, why);
}

}  // namespace bookmaker
