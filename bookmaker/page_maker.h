// A parent's picture made into a page of the book: read, fitted, reduced to
// one palette, and drawn as an outline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bookmaker {
constexpr int kPageWidth = 590, kPageHeight = 440;
struct Rgb {
  std::uint8_t r, g, b;
};
// An opaque picture, rows from the top, 3 bytes a pixel.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// Reads a picture file as a page: in a child process (a decoder crash or a
// hang becomes a failure with a reason), header checks first (over 100
// megapixels refused), EXIF orientation applied, fitted to 590 x 440 (cropped to
// the interesting part, or fitted whole on a soft background for pictures
// narrower than 1:1 or wider than 16:9), transparency on white.
// False with a plain reason ("not a picture", "too large: 20000 x 20000",
// "damaged: ...") when it cannot.
bool ReadPagePicture(const std::string& path, RgbImage* page, std::string* why);

// The two pictures of a page: one palette of at most 256 colours shared by
// both; colour = the picture quantised; outline = black lines on white, made
// from the picture, or from givenOutline when not null (already read and
// fitted by ReadPagePicture).
struct Page {
  std::vector<Rgb> palette;           // at most 256
  std::vector<std::uint8_t> colour;   // 590*440 palette indices
  std::vector<std::uint8_t> outline;  // 590*440 palette indices (black/white entries)
};
bool MakePage(const RgbImage& picture, const RgbImage* givenOutline, Page* page, std::string* why);
// Writes outline and colour as 8-bit palette PNGs through the project's own
// image library (CPicture), each with the page's palette unchanged. Writes to
// the paths given (the caller picks a staging folder); false on any failure.
bool WritePage(const Page& page, const std::string& outlinePath, const std::string& colourPath,
               std::string* why);
// The up and pressed faces of book's button (50 x 42) from the first page's
// colour picture, with the number badge and pressed look of the default faces.
bool WriteButtonFaces(const RgbImage& firstPage, int book, const std::string& upPath,
                      const std::string& downPath, std::string* why);
}  // namespace bookmaker
