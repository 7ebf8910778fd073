#include "bookmaker/picture_decode.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "bookmaker/bmp_reading.h"
#include "bookmaker/picture_format.h"
#include "bookmaker/vips_scaling.h"

namespace bookmaker {
namespace {

// The soft background of a picture fitted whole: its own average colour,
// mostly white, so that the picture stands out and the paper colours nothing.
Rgb SoftBackground(const RgbImage& picture) {
  unsigned long long sum[3] = {0, 0, 0};
  const std::size_t pixels = std::size_t(picture.width) * std::size_t(picture.height);
  for (std::size_t i = 0; i < pixels; ++i)
    for (int c = 0; c < 3; ++c) sum[c] += picture.rgb[3 * i + c];
  auto soft = [&](int c) {
    const double mean = pixels ? double(sum[c]) / double(pixels) : 255.0;
    return std::uint8_t(std::lround(255.0 * 0.8 + mean * 0.2));
  };
  return Rgb{soft(0), soft(1), soft(2)};
}

// Copies the width x height part of picture at (left, top) onto page at (x, y).
void Place(const RgbImage& picture, int left, int top, int width, int height, RgbImage* page, int x,
           int y) {
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* from =
        picture.rgb.data() + (std::size_t(top + row) * std::size_t(picture.width) + left) * 3;
    std::uint8_t* to = page->rgb.data() + (std::size_t(y + row) * std::size_t(page->width) + x) * 3;
    std::copy(from, from + std::size_t(width) * 3, to);
  }
}

void BlankPage(RgbImage* page, Rgb colour) {
  page->width = kPageWidth;
  page->height = kPageHeight;
  page->rgb.resize(std::size_t(kPageWidth) * kPageHeight * 3);
  for (std::size_t i = 0; i < page->rgb.size(); i += 3) {
    page->rgb[i] = colour.r;
    page->rgb[i + 1] = colour.g;
    page->rgb[i + 2] = colour.b;
  }
}

// The file held open while it is read, under a name that libvips takes as
// it is: libvips reads "name[options]" as a file name with load options, and a
// parent may well call a picture "Grandma [2019]".
class OpenPicture {
 public:
  explicit OpenPicture(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    const std::string held = "/proc/self/fd/" + std::to_string(fd_);
    name_ = (fd_ >= 0 && access(held.c_str(), R_OK) == 0) ? held : path;
  }
  ~OpenPicture() {
    if (fd_ >= 0) close(fd_);
  }
  OpenPicture(const OpenPicture&) = delete;
  OpenPicture& operator=(const OpenPicture&) = delete;
  const std::string& name() const { return name_; }

 private:
  int fd_;
  std::string name_;
};

}  // namespace

bool SniffPicture(const std::string& path, PictureFormat* format, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = "the picture cannot be opened";
    return false;
  }
  unsigned char start[16];
  in.read(reinterpret_cast<char*>(start), sizeof start);
  const std::size_t size = std::size_t(in.gcount());
  if (size == 0) {
    *why = "not a picture: the file is empty";
    return false;
  }
  *format = SniffFormat(start, size);
  if (*format == PictureFormat::None) {
    *why = "not a picture";
    return false;
  }
  if (*format == PictureFormat::Unread) {
    *why = "not a picture the book reads (" + UnreadFormatName(start, size) + ")";
    return false;
  }
  return true;
}

bool FitsWhole(long long width, long long height) {
  // Narrower than 1:1 or wider than 16:9.
  return width < height || width * 9 > height * 16;
}

bool DecodePagePicture(const std::string& file, const PageFit* like, RgbImage* page, PageFit* fit,
                       std::string* why) {
  const OpenPicture opened(file);
  const std::string& path = opened.name();
  PictureFormat format;
  if (!SniffPicture(path, &format, why)) return false;
  const bool bmp = format == PictureFormat::Bmp;
  if (!bmp && !PrepareDecoders(why)) return false;

  long long width = 0, height = 0;
  if (!(bmp ? ReadBmpHeader(path, &width, &height, why)
            : ReadVipsHeader(path, &width, &height, why)))
    return false;
  if (width <= 0 || height <= 0) {
    *why = "damaged: a picture without pixels";
    return false;
  }
  if (width > kMaxPicturePixels / height) {
    *why = "too large: " + std::to_string(width) + " x " + std::to_string(height);
    return false;
  }
  RgbImage whole;
  if (bmp) {
    if (!ReadBmpPixels(path, &whole, why) || !PrepareDecoders(why)) return false;
    width = whole.width;
    height = whole.height;
  }

  PageFit chosen;
  chosen.whole = FitsWhole(width, height) || (like && like->whole);
  // Scaled to fit inside the page, or to cover it; at least a pixel each way.
  const double fitScale = std::min(double(kPageWidth) / width, double(kPageHeight) / height);
  const double coverScale = std::max(double(kPageWidth) / width, double(kPageHeight) / height);
  int w, h;
  if (chosen.whole) {
    w = std::clamp(int(std::lround(width * fitScale)), 1, kPageWidth);
    h = std::clamp(int(std::lround(height * fitScale)), 1, kPageHeight);
  } else {
    w = std::max(kPageWidth, int(std::ceil(width * coverScale - 1e-6)));
    h = std::max(kPageHeight, int(std::ceil(height * coverScale - 1e-6)));
  }
  RgbImage scaled;
  if (!ScaleWithVips(path, bmp ? &whole : nullptr, w, h, &scaled, why)) return false;
  whole = RgbImage();

  if (chosen.whole) {
    BlankPage(page, SoftBackground(scaled));
    Place(scaled, 0, 0, w, h, page, (kPageWidth - w) / 2, (kPageHeight - h) / 2);
  } else {
    int left = 0, top = 0;
    if (like && !like->whole) {
      left = int(std::lround(like->left * w));
      top = int(std::lround(like->top * h));
    } else if (!FindInterestingPart(scaled, kPageWidth, kPageHeight, &left, &top, why)) {
      return false;
    }
    left = std::clamp(left, 0, w - kPageWidth);
    top = std::clamp(top, 0, h - kPageHeight);
    chosen.left = double(left) / w;
    chosen.top = double(top) / h;
    BlankPage(page, Rgb{255, 255, 255});
    Place(scaled, left, top, kPageWidth, kPageHeight, page, 0, 0);
  }
  if (fit) *fit = chosen;
  return true;
}

}  // namespace bookmaker
