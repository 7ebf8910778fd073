// Measures of an outline page for the tests: how much of it is line, how its
// lines break up, how wide they are, and how its paper falls into areas.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace outline_test {

struct Mask {
  int width = 0, height = 0;
  std::vector<bool> on;
  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && on[y * width + x];
  }
  long Count() const { return std::count(on.begin(), on.end(), true); }
};

// The pixels darker than half: the lines of an outline given as one byte a
// pixel (0 black).
inline Mask Lines(const std::vector<std::uint8_t>& grey, int width, int height) {
  Mask m{width, height, std::vector<bool>(grey.size())};
  for (std::size_t i = 0; i < grey.size(); ++i) m.on[i] = grey[i] < 128;
  return m;
}

inline double Share(const Mask& m) { return double(m.Count()) / double(m.width * m.height); }

// The share of a's pixels that have a pixel of b within radius (Euclidean).
inline double NearShare(const Mask& a, const Mask& b, int radius) {
  long near = 0, total = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (!a.At(x, y)) continue;
      ++total;
      bool found = false;
      for (int dy = -radius; dy <= radius && !found; ++dy)
        for (int dx = -radius; dx <= radius && !found; ++dx)
          if (dx * dx + dy * dy <= radius * radius && b.At(x + dx, y + dy)) found = true;
      if (found) ++near;
    }
  return total ? double(near) / double(total) : 1.0;
}

// The sizes of the connected pieces of m (8-connected, or 4-connected).
inline std::vector<long> PieceSizes(const Mask& m, bool eightConnected) {
  std::vector<int> seen(m.on.size(), 0);
  std::vector<long> sizes;
  std::vector<int> stack;
  for (int start = 0; start < int(m.on.size()); ++start) {
    if (!m.on[start] || seen[start]) continue;
    long size = 0;
    seen[start] = 1;
    stack.push_back(start);
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      ++size;
      const int x = i % m.width, y = i / m.width;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if ((dx == 0 && dy == 0) || (!eightConnected && dx != 0 && dy != 0)) continue;
          if (!m.At(x + dx, y + dy)) continue;
          const int j = (y + dy) * m.width + x + dx;
          if (!seen[j]) {
            seen[j] = 1;
            stack.push_back(j);
          }
        }
    }
    sizes.push_back(size);
  }
  return sizes;
}

// The share of the line pixels that lie in pieces smaller than smallest.
inline double SmallPieceShare(const Mask& lines, long smallest) {
  long small = 0;
  for (long s : PieceSizes(lines, true))
    if (s < smallest) small += s;
  const long all = lines.Count();
  return all ? double(small) / double(all) : 0.0;
}

// The paper (everything but the lines) cut by the lines into areas: the share
// of the page in areas a child can colour (at least smallest pixels), how
// many of those there are, and the share of the largest.
struct Areas {
  double colourable = 0;
  double largest = 0;
  int count = 0;
};
inline Areas PaperAreas(const Mask& lines, long smallest) {
  Mask paper{lines.width, lines.height, std::vector<bool>(lines.on.size())};
  for (std::size_t i = 0; i < lines.on.size(); ++i) paper.on[i] = !lines.on[i];
  const double page = double(lines.width) * lines.height;
  Areas a;
  for (long s : PieceSizes(paper, false)) {
    a.largest = std::max(a.largest, s / page);
    if (s >= smallest) {
      a.colourable += s / page;
      ++a.count;
    }
  }
  return a;
}

// m thinned to lines one pixel wide (Zhang and Suen).
inline Mask Skeleton(Mask m) {
  auto p = [&](int x, int y) { return m.At(x, y) ? 1 : 0; };
  for (bool changed = true; changed;) {
    changed = false;
    for (int step = 0; step < 2; ++step) {
      std::vector<int> clear;
      for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
          if (!m.At(x, y)) continue;
          const int n[8] = {p(x, y - 1), p(x + 1, y - 1), p(x + 1, y), p(x + 1, y + 1),
                            p(x, y + 1), p(x - 1, y + 1), p(x - 1, y), p(x - 1, y - 1)};
          int b = 0, a = 0;
          for (int k = 0; k < 8; ++k) {
            b += n[k];
            if (n[k] == 0 && n[(k + 1) % 8] == 1) ++a;
          }
          if (b < 2 || b > 6 || a != 1) continue;
          if (step == 0 && (n[0] * n[2] * n[4] != 0 || n[2] * n[4] * n[6] != 0)) continue;
          if (step == 1 && (n[0] * n[2] * n[6] != 0 || n[0] * n[4] * n[6] != 0)) continue;
          clear.push_back(y * m.width + x);
        }
      for (int i : clear) m.on[i] = false;
      if (!clear.empty()) changed = true;
    }
  }
  return m;
}

// The mean width of the lines: their area over the length of their skeleton.
inline double MeanLineWidth(const Mask& lines) {
  const long length = Skeleton(lines).Count();
  return length ? double(lines.Count()) / double(length) : 0.0;
}

// Loose ends of the lines (skeleton pixels with one neighbour) per 1000
// skeleton pixels: hairs and broken shapes have many, closed shapes none.
inline double LooseEndsPerThousand(const Mask& lines) {
  const Mask s = Skeleton(lines);
  long ends = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      if (!s.At(x, y)) continue;
      int neighbours = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if ((dx || dy) && s.At(x + dx, y + dy)) ++neighbours;
      // A line ending at the page's edge is not loose.
      const bool edge = x < 3 || y < 3 || x >= s.width - 3 || y >= s.height - 3;
      if (neighbours == 1 && !edge) ++ends;
    }
  const long length = s.Count();
  return length ? 1000.0 * double(ends) / double(length) : 0.0;
}

}  // namespace outline_test
