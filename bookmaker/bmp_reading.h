// BMP pictures, which libvips reads only through ImageMagick: read with the
// program's own image library instead, as the book reads its own pictures.
#pragma once

#include <cstddef>
#include <string>

#include "bookmaker/page_maker.h"

namespace bookmaker {

// Whether a file starting with these bytes is a BMP file.
bool LooksLikeBmp(const unsigned char* start, std::size_t size);

// The size of the BMP file at path, from its headers alone.
bool ReadBmpHeader(const std::string& path, long long* width, long long* height, std::string* why);

// Every pixel of the BMP file at path, rows from the top.
bool ReadBmpPixels(const std::string& path, RgbImage* out, std::string* why);

}  // namespace bookmaker
