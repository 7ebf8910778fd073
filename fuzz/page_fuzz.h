// What the page harness does with its input, shared with the unit test that
// replays its inputs in fuzz/regressions/: the bytes as a picture file, read
// as a page and, when read, made into the colour and outline pages.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "bookmaker/in_process.h"
#include "bookmaker/page_maker.h"
#include "bookmaker/picture_decode.h"

namespace fuzz {

// True when the bytes gave a page.
inline bool MakePageFrom(const std::uint8_t* data, std::size_t size, const std::string& path) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  bookmaker::RgbImage picture;
  std::string why;
  if (!bookmaker::DecodePagePicture(path, nullptr, &picture, nullptr, &why)) return false;
  bookmaker::Page page;
  return bookmaker::MakePageInProcess(picture, nullptr, &page, &why);
}

}  // namespace fuzz
