// 8-bit palette PNG pictures written through the program's own picture
// writer: the book's pages and faces, default and a parent's alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bookmaker/page_maker.h"

namespace bookmaker {

// Writes pixels (palette indices, rows from the top) with the palette exactly
// as given.
bool WritePalettePng(const std::string& path, int width, int height,
                     const std::vector<std::uint8_t>& pixels, const std::vector<Rgb>& palette,
                     std::string* error);

}  // namespace bookmaker
