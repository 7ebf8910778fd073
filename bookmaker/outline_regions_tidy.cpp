// Tidying a map of regions: thin and small parts given to their neighbours,
// borders smoothed, the map enlarged.
#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <queue>

#include "bookmaker/outline_regions.h"
#include "bookmaker/outline_vips.h"

namespace bookmaker {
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
