#include "bookmaker/outline_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "bookmaker/outline_colours.h"
#include "bookmaker/outline_regions.h"

namespace bookmaker {
namespace {

// A flat colour this dark is ink: the drawing's lines and its black parts.
constexpr float kInkLightness = 30.0f;
// A pixel between ink and a fill (an anti-aliased line edge, a thin line)
// lies on the straight line between the two colours, give or take this much.
constexpr float kBlendSlack = 18.0f;
// Fills this far apart (RGB distance) that touch with no ink between them
// get a line.
constexpr float kDistinctFills = 28.0f;
// A dark part larger than this share of the page keeps only its rim: a black
// background or a black coat is something to colour, not to stay black.
constexpr double kLargestDarkShare = 0.10;
constexpr int kRimWidth = 4;

// Lines smaller than this many pixels are specks, not part of the drawing.
constexpr int kSmallestLine = 12;

constexpr int kMaxModes = 48;
constexpr double kMinModeShare = 0.0003;

struct Grid {
  int width, height;
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// How much ink covers the pixel p, 0 to 1, given the flat colours seen
// around it: the best explanation of p as ink laid over one of those fills.
float InkCoverage(const std::uint8_t* p, const std::vector<ColourMode>& modes,
                  const std::vector<bool>& isInk, std::uint64_t fillsNear) {
  float best = kBlendSlack * kBlendSlack, coverage = 0.0f;
  for (std::size_t i = 0; i < modes.size(); ++i) {
    if (!isInk[i]) continue;
    const ColourMode& ink = modes[i];
    for (std::size_t f = 0; f < modes.size() && f < 64; ++f) {
      if (!(fillsNear >> f & 1)) continue;
      const ColourMode& fill = modes[f];
      const float dr = ink.r - fill.r, dg = ink.g - fill.g, db = ink.b - fill.b;
      const float span = dr * dr + dg * dg + db * db;
      if (span < 1.0f) continue;
      const float pr = p[0] - fill.r, pg = p[1] - fill.g, pb = p[2] - fill.b;
      const float t = std::clamp((pr * dr + pg * dg + pb * db) / span, 0.0f, 1.0f);
      const float er = pr - t * dr, eg = pg - t * dg, eb = pb - t * db;
      const float miss = er * er + eg * eg + eb * eb;
      if (miss < best) {
        best = miss;
        coverage = t;
      }
    }
  }
  return coverage;
}

// The 8-connected pieces of the pixels where dark[i] is at least half: each
// pixel's piece (-1 for light pixels) and each piece's size.
struct Pieces {
  std::vector<int> of;
  std::vector<int> sizes;
};
Pieces DarkPieces(const Grid& g, const std::vector<float>& dark) {
  const int n = g.width * g.height;
  Pieces p;
  p.of.assign(n, -1);
  std::vector<int> stack;
  for (int start = 0; start < n; ++start) {
    if (p.of[start] >= 0 || dark[start] < 0.5f) continue;
    const int id = int(p.sizes.size());
    int size = 0;
    p.of[start] = id;
    stack.push_back(start);
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      ++size;
      const int x = i % g.width, y = i / g.width;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if (!g.Inside(x + dx, y + dy)) continue;
          const int j = (y + dy) * g.width + x + dx;
          if (p.of[j] < 0 && dark[j] >= 0.5f) {
            p.of[j] = id;
            stack.push_back(j);
          }
        }
    }
    p.sizes.push_back(size);
  }
  return p;
}

// Keeps only the rim of each dark part larger than kLargestDarkShare.
void HollowLargeDarkParts(const Grid& g, std::vector<float>* ink) {
  const int n = g.width * g.height;
  const Pieces parts = DarkPieces(g, *ink);
  const std::vector<float> before = *ink;
  for (int i = 0; i < n; ++i) {
    if (parts.of[i] < 0 || parts.sizes[parts.of[i]] <= kLargestDarkShare * n) continue;
    const int x = i % g.width, y = i / g.width;
    bool nearPaper = false;
    for (int dy = -kRimWidth; dy <= kRimWidth && !nearPaper; ++dy)
      for (int dx = -kRimWidth; dx <= kRimWidth && !nearPaper; ++dx)
        if (g.Inside(x + dx, y + dy) && before[(y + dy) * g.width + x + dx] < 0.5f)
          nearPaper = true;
    if (!nearPaper) (*ink)[i] = 0.0f;
  }
}

// Clears line pieces smaller than kSmallestLine, with the faint pixels
// around them: the specks that a JPEG's noise leaves beside its edges.
void RemoveSpecks(const Grid& g, std::vector<float>* line) {
  const Pieces pieces = DarkPieces(g, *line);
  std::vector<bool> speck(line->size(), false);
  for (std::size_t i = 0; i < line->size(); ++i)
    speck[i] = pieces.of[i] >= 0 && pieces.sizes[pieces.of[i]] < kSmallestLine;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      bool nearSpeck = false;
      bool nearLine = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if (!g.Inside(x + dx, y + dy)) continue;
          const int j = (y + dy) * g.width + x + dx;
          nearSpeck = nearSpeck || speck[j];
          nearLine = nearLine || (pieces.of[j] >= 0 && !speck[j]);
        }
      if (nearSpeck && !nearLine) (*line)[y * g.width + x] = 0.0f;
    }
}

}  // namespace

std::vector<std::uint8_t> DrawingOutline(const RgbImage& page) {
  const Grid g{page.width, page.height};
  const int n = g.width * g.height;
  const std::vector<ColourMode> modes = FindColourModes(page, kMaxModes, kMinModeShare);
  const std::vector<int> of = AssignModes(page, modes);
  std::vector<bool> isInk(modes.size());
  for (std::size_t i = 0; i < modes.size(); ++i) isInk[i] = modes[i].lightness < kInkLightness;

  // Which fills (flat colours that are not ink) lie around each pixel.
  auto fillsAround = [&](int x, int y, int reach) {
    std::uint64_t fills = 0;
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx) {
        if (!g.Inside(x + dx, y + dy)) continue;
        const int m = of[(y + dy) * g.width + x + dx];
        if (m >= 0 && m < 64 && !isInk[m]) fills |= std::uint64_t(1) << m;
      }
    return fills;
  };

  std::vector<float> ink(n, 0.0f);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const int i = y * g.width + x;
      const std::uint8_t* p = &page.rgb[i * 3];
      if (of[i] >= 0) {
        ink[i] = isInk[of[i]] ? 1.0f : 0.0f;
        continue;
      }
      const std::uint64_t fills = fillsAround(x, y, 3);
      if (fills == 0) {
        // Between inks only: the middle of a line.
        ink[i] = Lightness(p[0], p[1], p[2]) < kInkLightness + 10 ? 1.0f : 0.0f;
        continue;
      }
      ink[i] = InkCoverage(p, modes, isInk, fills);
    }
  HollowLargeDarkParts(g, &ink);

  // Where two distinct fills touch and no ink is near, a line of their own.
  // Every pixel that is not ink goes to its nearest fill, and the map is
  // smoothed: the noise of a JPEG and the blended pixels along an edge join
  // the areas around them instead of making lines.
  RegionMap fills;
  fills.width = g.width;
  fills.height = g.height;
  fills.count = int(modes.size()) + 1;
  const int inkRegion = int(modes.size());
  fills.region.assign(n, inkRegion);
  for (int i = 0; i < n; ++i) {
    if (ink[i] >= 0.5f) continue;
    float best = -1;
    for (std::size_t m = 0; m < modes.size(); ++m) {
      if (isInk[m]) continue;
      const float d = ColourDistanceSquared(modes[m], &page.rgb[i * 3]);
      if (best < 0 || d < best) {
        best = d;
        fills.region[i] = int(m);
      }
    }
  }
  SmoothRegions(1, 2, &fills);
  auto distinct = [&](int a, int b) {
    if (a == b || a == inkRegion || b == inkRegion) return false;
    const float dr = modes[a].r - modes[b].r, dg = modes[a].g - modes[b].g,
                db = modes[a].b - modes[b].b;
    return dr * dr + dg * dg + db * db >= kDistinctFills * kDistinctFills;
  };
  std::vector<bool> edge(n, false);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const int i = y * g.width + x;
      if (x + 1 < g.width && distinct(fills.region[i], fills.region[i + 1]))
        edge[i] = edge[i + 1] = true;
      if (y + 1 < g.height && distinct(fills.region[i], fills.region[i + g.width]))
        edge[i] = edge[i + g.width] = true;
    }
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      if (!edge[y * g.width + x]) continue;
      bool inkNear = false;
      for (int dy = -2; dy <= 2 && !inkNear; ++dy)
        for (int dx = -2; dx <= 2 && !inkNear; ++dx)
          if (g.Inside(x + dx, y + dy) && ink[(y + dy) * g.width + x + dx] >= 0.5f) inkNear = true;
      if (inkNear) edge[y * g.width + x] = false;
    }

  std::vector<float> line(n);
  for (int i = 0; i < n; ++i) line[i] = edge[i] ? 1.0f : ink[i];
  RemoveSpecks(g, &line);
  std::vector<std::uint8_t> out(n);
  for (int i = 0; i < n; ++i) out[i] = std::uint8_t(std::lround(255.0f * (1.0f - line[i])));
  return out;
}

}  // namespace bookmaker
