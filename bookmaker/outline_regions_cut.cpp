// Cutting a picture into many small regions along its edges.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "bookmaker/outline_regions.h"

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

}  // namespace bookmaker
