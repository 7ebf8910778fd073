// Reading a picture file into a page, in the calling process: the work a
// child process does for ReadPagePicture (and the fuzz harness does in its
// own process). The decoders are libvips' for JPEG, PNG, GIF, WebP and
// HEIF/AVIF, every other libvips loader blocked, and the program's own image
// library for BMP.
#pragma once

#include <string>

#include "bookmaker/page_maker.h"
#include "bookmaker/picture_format.h"

namespace bookmaker {

// Pictures larger than this are refused from their header.
constexpr long long kMaxPicturePixels = 100'000'000;

// How a page was cut from its picture: fitted whole, or the picture scaled to
// cover the page and cropped, the kept part starting at (left, top) as a
// share of the scaled picture's width and height.
struct PageFit {
  bool whole = false;
  double left = 0, top = 0;
};

// Starts libvips for page reading, once per process: loaders blocked, no
// operation cache, its warnings silent.
bool PrepareDecoders(std::string* why);

// The format of the picture file at path, from its first bytes; false with
// the reason for a file that is no picture the maker reads.
bool SniffPicture(const std::string& path, PictureFormat* format, std::string* why);

// Reads path as a page. With like, the page is cut as like says where the
// picture allows it; fit (when not null) tells how it was cut.
bool DecodePagePicture(const std::string& path, const PageFit* like, RgbImage* page, PageFit* fit,
                       std::string* why);

// Whether a picture of this upright size is fitted whole rather than cropped.
bool FitsWhole(long long width, long long height);

}  // namespace bookmaker
