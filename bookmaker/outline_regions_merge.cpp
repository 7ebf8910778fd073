// Joining neighbouring regions into a few shapes.
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <queue>

#include "bookmaker/outline_regions.h"

namespace bookmaker {
namespace {

struct Border {
  int length = 0;
  float edge = 0.0f;  // summed edge strength along it
};

struct Region {
  double pixels = 0;
  double perimeter = 0;        // border length, with other regions and the page's edge
  double l = 0, a = 0, b = 0;  // summed colour
  std::map<int, Border> neighbours;
  int version = 0;
  bool alive = true;
};

struct Candidate {
  double cost;
  int a, b;
  int versionA, versionB;
  bool operator>(const Candidate& o) const {
    if (cost != o.cost) return cost > o.cost;
    return a != o.a ? a > o.a : b > o.b;
  }
};

// How thick a region is: the width of a strip, the radius of a disc.
double Thickness(const Region& r) { return 2.0 * r.pixels / std::max(1.0, r.perimeter); }

// The cost of joining a and b: their colour difference, times the edge
// strength along their border (a soft change, as across an out-of-focus
// background or a shaded cheek, costs little; a sharp outline much), times
// the square root of the smaller one's size (a large shape is worth a line
// sooner than a small one). Far less for a region below the smallest size
// allowed, and less for a thin one (the soft edge between two shapes, which
// would draw a double line).
double JoinCost(const Region& a, const Region& b, const Border& border, const MergeGoal& goal) {
  const double dl = a.l / a.pixels - b.l / b.pixels;
  const double da = a.a / a.pixels - b.a / b.pixels;
  const double db = a.b / a.pixels - b.b / b.pixels;
  const double colour = std::sqrt(dl * dl + da * da + db * db);
  const double edge = border.edge / std::max(1, border.length);
  const double smaller = std::min(a.pixels, b.pixels);
  double cost = colour * (edge + goal.edgeFloor) * std::sqrt(smaller * goal.pixelArea);
  if (smaller < goal.minPixels) cost *= 1e-6;
  const double thickness = std::min(Thickness(a), Thickness(b));
  if (thickness < goal.minThickness) cost *= std::pow(thickness / goal.minThickness, 3.0);
  return cost;
}

}  // namespace

void MergeRegions(const LabPicture& picture, const std::vector<float>& edges, const MergeGoal& goal,
                  RegionMap* map) {
  const int w = map->width, h = map->height;
  std::vector<Region> regions(map->count);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x;
      Region& r = regions[map->region[i]];
      r.pixels += 1;
      r.perimeter += (x == 0) + (y == 0) + (x == w - 1) + (y == h - 1);
      r.l += picture.lab[i * 3];
      r.a += picture.lab[i * 3 + 1];
      r.b += picture.lab[i * 3 + 2];
      auto touch = [&](int j) {
        const int p = map->region[i], q = map->region[j];
        if (p == q) return;
        const float strength = std::max(edges[i], edges[j]);
        for (auto [from, to] : {std::pair{p, q}, std::pair{q, p}}) {
          regions[from].perimeter += 1;
          Border& border = regions[from].neighbours[to];
          ++border.length;
          border.edge += strength;
        }
      };
      if (x + 1 < w) touch(i + 1);
      if (y + 1 < h) touch(i + w);
    }

  std::priority_queue<Candidate, std::vector<Candidate>, std::greater<Candidate>> queue;
  auto offer = [&](int a, int b) {
    const Region& ra = regions[a];
    const Region& rb = regions[b];
    queue.push({JoinCost(ra, rb, ra.neighbours.at(b), goal), std::min(a, b), std::max(a, b),
                regions[std::min(a, b)].version, regions[std::max(a, b)].version});
  };
  for (int a = 0; a < map->count; ++a)
    for (const auto& [b, border] : regions[a].neighbours)
      if (a < b) offer(a, b);

  std::vector<int> into(map->count);
  std::iota(into.begin(), into.end(), 0);
  int alive = map->count;
  while (!queue.empty()) {
    const Candidate c = queue.top();
    queue.pop();
    Region& a = regions[c.a];
    Region& b = regions[c.b];
    if (!a.alive || !b.alive || a.version != c.versionA || b.version != c.versionB) continue;
    const bool small = a.pixels < goal.minPixels || b.pixels < goal.minPixels;
    if (!small && (alive <= goal.minRegions || (alive <= goal.maxRegions && c.cost > goal.maxCost)))
      break;
    // b joins a.
    a.perimeter += b.perimeter - 2.0 * a.neighbours.at(c.b).length;
    a.pixels += b.pixels;
    a.l += b.l;
    a.a += b.a;
    a.b += b.b;
    a.neighbours.erase(c.b);
    for (const auto& [other, border] : b.neighbours) {
      if (other == c.a) continue;
      Border& joined = a.neighbours[other];
      joined.length += border.length;
      joined.edge += border.edge;
      Region& o = regions[other];
      o.neighbours.erase(c.b);
      o.neighbours[c.a] = joined;
    }
    b.neighbours.clear();
    b.alive = false;
    into[c.b] = c.a;
    ++a.version;
    --alive;
    for (const auto& [other, border] : a.neighbours) offer(c.a, other);
  }

  // Follow each old region to the one it joined, and number the rest afresh.
  std::vector<int> number(map->count, -1);
  int count = 0;
  for (int r = 0; r < map->count; ++r) {
    int root = r;
    while (into[root] != root) root = into[root];
    if (number[root] < 0) number[root] = count++;
    number[r] = number[root];
  }
  for (int& r : map->region) r = number[r];
  map->count = count;
}

}  // namespace bookmaker
