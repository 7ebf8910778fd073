#include "bookmaker/outline_regions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <queue>

#include "bookmaker/outline_vips.h"

namespace bookmaker {
namespace {

class DisjointSets {
 public:
  explicit DisjointSets(int n) : parent_(n), size_(n, 1), inner_(n, 0.0f) {
    std::iota(parent_.begin(), parent_.end(), 0);
  }
  int Find(int a) {
    while (parent_[a] != a) a = parent_[a] = parent_[parent_[a]];
    return a;
  }
  // Joins the sets of roots a and b; the difference that joined them becomes
  // the new set's inner difference.
  int Join(int a, int b, float difference) {
    if (size_[a] < size_[b]) std::swap(a, b);
    parent_[b] = a;
    size_[a] += size_[b];
    inner_[a] = difference;
    return a;
  }
  int Size(int root) const { return size_[root]; }
  float Inner(int root) const { return inner_[root]; }

 private:
  std::vector<int> parent_;
  std::vector<int> size_;
  std::vector<float> inner_;
};

struct PixelEdge {
  float difference;
  int a, b;
};

float LabDistance(const float* p, const float* q) {
  const float dl = p[0] - q[0], da = p[1] - q[1], db = p[2] - q[2];
  return std::sqrt(dl * dl + da * da + db * db);
}

// Numbers the roots of sets 0 to count - 1 and writes each pixel's number.
void Relabel(DisjointSets& sets, RegionMap* map) {
  const int n = map->width * map->height;
  std::vector<int> number(n, -1);
  map->region.assign(n, 0);
  map->count = 0;
  for (int i = 0; i < n; ++i) {
    const int root = sets.Find(i);
    if (number[root] < 0) number[root] = map->count++;
    map->region[i] = number[root];
  }
}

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

RegionMap Oversegment(const LabPicture& picture, float scale, int minPixels) {
  const int w = picture.width, h = picture.height, n = w * h;
  // The edges between each pixel and its 8 neighbours, in order of colour
  // difference: a counting sort on the difference in steps of 1/16, which
  // keeps equal steps in the order found and so gives the same cut each run.
  constexpr float kSteps = 16.0f;
  constexpr int kLargest = 4096;
  std::vector<PixelEdge> found;
  found.reserve(std::size_t(n) * 4);
  const float* lab = picture.lab.data();
  std::vector<int> perStep(kLargest + 1, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x;
      auto add = [&](int j) {
        const float d = LabDistance(lab + i * 3, lab + j * 3);
        found.push_back({d, i, j});
        ++perStep[std::min(kLargest, int(d * kSteps))];
      };
      if (x + 1 < w) add(i + 1);
      if (y + 1 < h) add(i + w);
      if (x + 1 < w && y + 1 < h) add(i + w + 1);
      if (x > 0 && y + 1 < h) add(i + w - 1);
    }
  std::vector<int> firstOfStep(kLargest + 2, 0);
  for (int k = 0; k <= kLargest; ++k) firstOfStep[k + 1] = firstOfStep[k] + perStep[k];
  std::vector<PixelEdge> edges(found.size());
  for (const PixelEdge& e : found)
    edges[firstOfStep[std::min(kLargest, int(e.difference * kSteps))]++] = e;
  found.clear();
  found.shrink_to_fit();

  DisjointSets sets(n);
  for (const PixelEdge& e : edges) {
    const int a = sets.Find(e.a), b = sets.Find(e.b);
    if (a == b) continue;
    const float limit =
        std::min(sets.Inner(a) + scale / sets.Size(a), sets.Inner(b) + scale / sets.Size(b));
    if (e.difference <= limit) sets.Join(a, b, e.difference);
  }
  for (const PixelEdge& e : edges) {
    const int a = sets.Find(e.a), b = sets.Find(e.b);
    if (a != b && (sets.Size(a) < minPixels || sets.Size(b) < minPixels))
      sets.Join(a, b, std::max(sets.Inner(a), sets.Inner(b)));
  }
  RegionMap map;
  map.width = w;
  map.height = h;
  Relabel(sets, &map);
  return map;
}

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

namespace {

constexpr int kFree = -1;

// Gives every kFree pixel of region to a region around it: the regions grow
// into the free pixels, each free pixel going to the first that claims it,
// the most alike in colour first (seeded region growing). Then numbers the
// regions left afresh.
void GrowIntoFree(const LabPicture& picture, std::vector<int> region, RegionMap* map) {
  const int w = map->width, h = map->height, n = w * h;
  std::vector<double> pixels(map->count, 0), sum(map->count * 3, 0);
  bool anyKept = false;
  for (int i = 0; i < n; ++i) {
    if (region[i] == kFree) continue;
    anyKept = true;
    pixels[region[i]] += 1;
    for (int c = 0; c < 3; ++c) sum[region[i] * 3 + c] += picture.lab[i * 3 + c];
  }
  if (!anyKept) return;
  struct Claim {
    float distance;
    int pixel, region;
    bool operator>(const Claim& o) const {
      if (distance != o.distance) return distance > o.distance;
      return pixel != o.pixel ? pixel > o.pixel : region > o.region;
    }
  };
  std::priority_queue<Claim, std::vector<Claim>, std::greater<Claim>> queue;
  auto claimAround = [&](int i) {
    const int x = i % w, y = i / w, r = region[i];
    const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
    for (const auto& q : next) {
      if (q[0] < 0 || q[1] < 0 || q[0] >= w || q[1] >= h) continue;
      const int j = q[1] * w + q[0];
      if (region[j] != kFree) continue;
      float d = 0;
      for (int c = 0; c < 3; ++c) {
        const float diff = picture.lab[j * 3 + c] - float(sum[r * 3 + c] / pixels[r]);
        d += diff * diff;
      }
      queue.push({d, j, r});
    }
  };
  for (int i = 0; i < n; ++i)
    if (region[i] != kFree) claimAround(i);
  while (!queue.empty()) {
    const Claim c = queue.top();
    queue.pop();
    if (region[c.pixel] != kFree) continue;
    region[c.pixel] = c.region;
    claimAround(c.pixel);
  }
  std::vector<int> number(map->count, -1);
  int count = 0;
  for (int& r : region) {
    if (number[r] < 0) number[r] = count++;
    r = number[r];
  }
  map->region = std::move(region);
  map->count = count;
}

}  // namespace

void DissolveThinRegions(const LabPicture& picture, double minThickness, int minPixels,
                         RegionMap* map) {
  const int w = map->width, h = map->height;
  std::vector<double> pixels(map->count, 0), perimeter(map->count, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x, r = map->region[i];
      pixels[r] += 1;
      perimeter[r] += (x == 0) + (y == 0) + (x == w - 1) + (y == h - 1);
      if (x + 1 < w && r != map->region[i + 1]) {
        perimeter[r] += 1;
        perimeter[map->region[i + 1]] += 1;
      }
      if (y + 1 < h && r != map->region[i + w]) {
        perimeter[r] += 1;
        perimeter[map->region[i + w]] += 1;
      }
    }
  std::vector<bool> dissolved(map->count, false);
  bool any = false;
  for (int r = 0; r < map->count; ++r) {
    dissolved[r] = pixels[r] < minPixels || 2.0 * pixels[r] / perimeter[r] < minThickness;
    any = any || dissolved[r];
  }
  if (!any) return;
  std::vector<int> region = map->region;
  for (int& r : region)
    if (dissolved[r]) r = kFree;
  GrowIntoFree(picture, std::move(region), map);
}

void OpenRegions(const LabPicture& picture, int radius, RegionMap* map) {
  const int w = map->width, h = map->height, n = w * h;
  // Steps (8-connected) from each pixel to the nearest pixel of another
  // region, counted only up to radius + 1; the page's edge is no border.
  const int far = radius + 1;
  std::vector<int> steps(n, far);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x, r = map->region[i];
      if ((x + 1 < w && map->region[i + 1] != r) || (x > 0 && map->region[i - 1] != r) ||
          (y + 1 < h && map->region[i + w] != r) || (y > 0 && map->region[i - w] != r))
        steps[i] = 1;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int& s = steps[y * w + x];
      if (x > 0) s = std::min(s, steps[y * w + x - 1] + 1);
      if (y > 0) {
        s = std::min(s, steps[(y - 1) * w + x] + 1);
        if (x > 0) s = std::min(s, steps[(y - 1) * w + x - 1] + 1);
        if (x + 1 < w) s = std::min(s, steps[(y - 1) * w + x + 1] + 1);
      }
    }
  for (int y = h - 1; y >= 0; --y)
    for (int x = w - 1; x >= 0; --x) {
      int& s = steps[y * w + x];
      if (x + 1 < w) s = std::min(s, steps[y * w + x + 1] + 1);
      if (y + 1 < h) {
        s = std::min(s, steps[(y + 1) * w + x] + 1);
        if (x + 1 < w) s = std::min(s, steps[(y + 1) * w + x + 1] + 1);
        if (x > 0) s = std::min(s, steps[(y + 1) * w + x - 1] + 1);
      }
    }
  // A pixel stays where a square of side 2 radius + 1 wholly inside its
  // region covers it; the rest (arms and strips narrower than that) is freed.
  std::vector<int> region = map->region;
  bool any = false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x;
      if (steps[i] > radius) continue;
      bool covered = false;
      for (int dy = -radius; dy <= radius && !covered; ++dy)
        for (int dx = -radius; dx <= radius && !covered; ++dx) {
          const int xx = x + dx, yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
          const int j = yy * w + xx;
          covered = steps[j] > radius && map->region[j] == map->region[i];
        }
      if (!covered) {
        region[i] = kFree;
        any = true;
      }
    }
  if (any) GrowIntoFree(picture, std::move(region), map);
}

void AbsorbSmallPieces(int minPixels, RegionMap* map) {
  const int w = map->width, h = map->height, n = w * h;
  int pieces = 0;
  std::vector<int> piece;
  outline_vips::Image labelled =
      outline_vips::LabelRegions(outline_vips::FromInts(map->region, w, h), &pieces);
  if (!outline_vips::ToInts(labelled, &piece) || int(piece.size()) != n) return;

  std::vector<int> size(pieces, 0);
  for (int p : piece) ++size[p];
  // Each small piece joins the large neighbour it shares the longest border
  // with; one among small ones only joins a small neighbour that stays put
  // this round, so that no two pieces swap places.
  for (int round = 0; round < 16; ++round) {
    std::vector<std::map<int, int>> borders(pieces);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int i = y * w + x;
        auto touch = [&](int j) {
          const int p = piece[i], q = piece[j];
          if (p == q) return;
          if (size[p] < minPixels) ++borders[p][q];
          if (size[q] < minPixels) ++borders[q][p];
        };
        if (x + 1 < w) touch(i + 1);
        if (y + 1 < h) touch(i + w);
      }
    std::vector<int> into(pieces);
    std::iota(into.begin(), into.end(), 0);
    std::vector<bool> stays(pieces, false);
    bool moved = false;
    for (int p = 0; p < pieces; ++p) {
      if (size[p] == 0 || size[p] >= minPixels || stays[p]) continue;
      int best = -1, longest = 0;
      for (const auto& [q, length] : borders[p])
        if (size[q] >= minPixels && length > longest) {
          best = q;
          longest = length;
        }
      if (best < 0)
        for (const auto& [q, length] : borders[p])
          if (into[q] == q && length > longest) {
            best = q;
            longest = length;
          }
      if (best < 0) continue;
      into[p] = best;
      stays[best] = true;
      moved = true;
    }
    if (!moved) break;
    for (int& p : piece) p = into[p];
    std::fill(size.begin(), size.end(), 0);
    for (int p : piece) ++size[p];
  }

  std::vector<int> number(pieces, -1);
  int count = 0;
  for (int& p : piece) {
    if (number[p] < 0) number[p] = count++;
    p = number[p];
  }
  map->region = std::move(piece);
  map->count = count;
}

RegionMap Enlarge(const RegionMap& map, int width, int height) {
  RegionMap large;
  large.width = width;
  large.height = height;
  large.count = map.count;
  large.region.resize(std::size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    const int from = std::min(map.height - 1, int((y + 0.5) * map.height / height));
    for (int x = 0; x < width; ++x)
      large.region[y * width + x] =
          map.region[from * map.width +
                     std::min(map.width - 1, int((x + 0.5) * map.width / width))];
  }
  return large;
}

void SmoothRegions(int radius, int passes, RegionMap* map) {
  const int w = map->width, h = map->height, n = w * h;
  std::vector<int> votes(map->count, 0);
  std::vector<int> seen;
  std::vector<std::uint8_t> near(n), nearRows(n);
  for (int pass = 0; pass < passes; ++pass) {
    // Only pixels within radius of a border can change: find them first, a
    // border pixel spread along the rows and then along the columns.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int i = y * w + x, r = map->region[i];
        near[i] = (x + 1 < w && map->region[i + 1] != r) || (x > 0 && map->region[i - 1] != r) ||
                  (y + 1 < h && map->region[i + w] != r) || (y > 0 && map->region[i - w] != r);
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        bool any = false;
        for (int dx = -radius; dx <= radius && !any; ++dx)
          any = x + dx >= 0 && x + dx < w && near[y * w + x + dx];
        nearRows[y * w + x] = any;
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        bool any = false;
        for (int dy = -radius; dy <= radius && !any; ++dy)
          any = y + dy >= 0 && y + dy < h && nearRows[(y + dy) * w + x];
        near[y * w + x] = any;
      }

    std::vector<int> next = map->region;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (!near[y * w + x]) continue;
        const int own = map->region[y * w + x];
        int best = own, most = 0;
        seen.clear();
        for (int dy = -radius; dy <= radius; ++dy) {
          const int yy = std::clamp(y + dy, 0, h - 1);
          for (int dx = -radius; dx <= radius; ++dx) {
            const int xx = std::clamp(x + dx, 0, w - 1);
            const int r = map->region[yy * w + xx];
            if (votes[r]++ == 0) seen.push_back(r);
          }
        }
        // A tie keeps the pixel's own region, so that borders do not creep.
        for (int r : seen) {
          if (votes[r] > most || (votes[r] == most && r == own)) {
            most = votes[r];
            best = r;
          }
          votes[r] = 0;
        }
        next[y * w + x] = best;
      }
    map->region = std::move(next);
  }
}

}  // namespace bookmaker
