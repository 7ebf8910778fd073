// What kind of picture a file holds, from its first bytes, before any
// decoder sees it: only the formats the maker reads go on to a decoder.
#pragma once

#include <cstddef>
#include <string>

namespace bookmaker {

enum class PictureFormat {
  Jpeg,
  Png,
  Gif,
  WebP,
  Heif,  // HEIC and AVIF
  Bmp,
  Unread,  // a picture format the maker does not read (TIFF, PDF, SVG, ...)
  None,    // not a picture
};

// The format of a file starting with these bytes (16 are enough).
PictureFormat SniffFormat(const unsigned char* start, std::size_t size);

// The name of an Unread format ("TIFF").
std::string UnreadFormatName(const unsigned char* start, std::size_t size);

}  // namespace bookmaker
