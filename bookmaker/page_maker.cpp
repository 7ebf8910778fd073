// MakePage and WritePage: a fitted picture into its colour and outline pages.
#include "bookmaker/page_maker.h"

#include <algorithm>
#include <array>

#include "bookmaker/in_process.h"
#include "bookmaker/outline.h"
#include "bookmaker/palette_png.h"
#include "bookmaker/quantise.h"

namespace bookmaker {
namespace {

// The outline's paper and ink, and the greys of its smoothed edges: the first
// entries of every page's palette.
const std::vector<Rgb>& Neutrals() {
  static const std::vector<Rgb> neutrals = {
      {255, 255, 255}, {0, 0, 0}, {64, 64, 64}, {128, 128, 128}, {192, 192, 192}};
  return neutrals;
}

bool IsPage(const RgbImage& picture) {
  return picture.width == kPageWidth && picture.height == kPageHeight &&
         picture.rgb.size() == std::size_t(kPageWidth) * kPageHeight * 3;
}

// A parent's own outline as grey levels: its darkest lines black and its
// paper white, whatever the pencil and the scanner made of them.
std::vector<std::uint8_t> GivenOutlineGreys(const RgbImage& outline) {
  const std::size_t n = std::size_t(outline.width) * std::size_t(outline.height);
  std::vector<std::uint8_t> grey(n);
  std::array<std::size_t, 256> histogram{};
  for (std::size_t i = 0; i < n; ++i) {
    grey[i] = std::uint8_t(
        (299 * outline.rgb[3 * i] + 587 * outline.rgb[3 * i + 1] + 114 * outline.rgb[3 * i + 2]) /
        1000);
    ++histogram[grey[i]];
  }
  auto level = [&](double share) {
    std::size_t seen = 0;
    for (int v = 0; v < 256; ++v) {
      seen += histogram[std::size_t(v)];
      if (double(seen) > share * double(n)) return v;
    }
    return 255;
  };
  // Lines are a small part of an outline; its paper is most of it.
  const int ink = level(0.01), paper = level(0.5);
  if (paper - ink < 48) return grey;
  for (auto& v : grey) v = std::uint8_t(std::clamp((int(v) - ink) * 255 / (paper - ink), 0, 255));
  return grey;
}

// The nearest of the palette's neutral entries to a grey level.
std::uint8_t NeutralIndex(std::uint8_t grey) {
  const auto& neutrals = Neutrals();
  std::size_t best = 0;
  for (std::size_t i = 1; i < neutrals.size(); ++i)
    if (std::abs(int(neutrals[i].r) - grey) < std::abs(int(neutrals[best].r) - grey)) best = i;
  return std::uint8_t(best);
}

}  // namespace

bool MakePageInProcess(const RgbImage& picture, const RgbImage* givenOutline, Page* page,
                       std::string* why) {
  if (!IsPage(picture) || (givenOutline && !IsPage(*givenOutline))) {
    *why = "the picture is not the size of a page";
    return false;
  }
  std::vector<std::uint8_t> greys = givenOutline ? GivenOutlineGreys(*givenOutline)
                                                 : MakeOutline(picture, ClassifyPicture(picture));
  if (greys.size() != std::size_t(kPageWidth) * kPageHeight) {
    *why = "the outline drawing is not the size of a page";
    return false;
  }
  Quantised quantised;
  if (!Quantise(picture, Neutrals(), 256, &quantised, why)) return false;
  page->palette = std::move(quantised.palette);
  page->colour = std::move(quantised.indices);
  page->outline.resize(greys.size());
  std::array<std::uint8_t, 256> index{};
  for (int v = 0; v < 256; ++v) index[std::size_t(v)] = NeutralIndex(std::uint8_t(v));
  for (std::size_t i = 0; i < greys.size(); ++i) page->outline[i] = index[greys[i]];
  return true;
}

bool MakePage(const RgbImage& picture, const RgbImage* givenOutline, Page* page, std::string* why) {
  // The palette's size, the palette, the colour page, the outline page.
  const std::size_t pixels = std::size_t(kPageWidth) * kPageHeight;
  std::string answer;
  const bool made = InChild(
      [&](std::string* out, std::string* reason) {
        Page p;
        if (!MakePageInProcess(picture, givenOutline, &p, reason)) return false;
        out->push_back(char(p.palette.size() - 1));
        for (const Rgb& c : p.palette) out->append({char(c.r), char(c.g), char(c.b)});
        out->append(p.colour.begin(), p.colour.end());
        out->append(p.outline.begin(), p.outline.end());
        return true;
      },
      1 + 256 * 3 + 2 * pixels, &answer, why);
  if (!made) return false;
  const std::size_t colours = answer.empty() ? 0 : std::size_t(std::uint8_t(answer[0])) + 1;
  if (answer.size() != 1 + colours * 3 + 2 * pixels) {
    *why = "the page maker gave a wrong answer";
    return false;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(answer.data()) + 1;
  page->palette.clear();
  for (std::size_t i = 0; i < colours; ++i)
    page->palette.push_back(Rgb{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]});
  bytes += colours * 3;
  page->colour.assign(bytes, bytes + pixels);
  page->outline.assign(bytes + pixels, bytes + 2 * pixels);
  return true;
}

bool WritePage(const Page& page, const std::string& outlinePath, const std::string& colourPath,
               std::string* why) {
  return WritePalettePng(outlinePath, kPageWidth, kPageHeight, page.outline, page.palette, why) &&
         WritePalettePng(colourPath, kPageWidth, kPageHeight, page.colour, page.palette, why);
}

}  // namespace bookmaker
