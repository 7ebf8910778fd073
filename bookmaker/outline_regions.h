// Cutting a photograph into a few simple regions of like colour: the shapes of
// its outline page.
#pragma once

#include <vector>

namespace bookmaker {

// A picture's pixels as CIE L*a*b*, three floats a pixel, and its size.
struct LabPicture {
  int width = 0, height = 0;
  std::vector<float> lab;
};

// For each pixel the number of its region, 0 to count - 1.
struct RegionMap {
  int width = 0, height = 0;
  int count = 0;
  std::vector<int> region;
};

// Many small regions that follow the picture's edges (Felzenszwalb and
// Huttenlocher's graph cutting): larger scale gives larger regions; none is
// smaller than minPixels.
RegionMap Oversegment(const LabPicture& picture, float scale, int minPixels);

struct MergeGoal {
  int minPixels;        // no region smaller than this
  double minThickness;  // regions thinner than this (pixels) join others sooner
  int minRegions;       // never fewer regions than this, small ones aside
  int maxRegions;       // merge on until at most this many remain
  double maxCost;       // and until no two neighbours are alike below this cost
  double edgeFloor;     // added to the edge strength: colour counts along soft borders too
  double pixelArea;     // the page pixels a pixel of the map stands for
};

// Joins neighbouring regions, the most alike first (by colour, by the edge
// between them and by size), until the goal is met.
// edges holds each pixel's edge strength: a strong edge between two regions
// keeps them apart longer.
void MergeRegions(const LabPicture& picture, const std::vector<float>& edges, const MergeGoal& goal,
                  RegionMap* map);

// Regions thinner than minThickness (a strip's width, a disc's radius) or
// smaller than minPixels are dissolved: their pixels go to the regions around
// them, each to the most alike as those grow into the gap (seeded region
// growing). The soft edge between two shapes, a strip of its own after
// merging, thus becomes one border between them instead of two.
void DissolveThinRegions(const LabPicture& picture, double minThickness, int minPixels,
                         RegionMap* map);

// Frees every part of a region that a square of side 2 radius + 1 inside the
// region cannot reach (arms and strips narrower than that) and gives its
// pixels to the regions around, as DissolveThinRegions does: two borders
// closer than that would draw as one thick line.
void OpenRegions(const LabPicture& picture, int radius, RegionMap* map);

// Numbers the 4-connected pieces of map afresh (a region cut in two becomes
// two) and gives every piece smaller than minPixels to the neighbour it
// shares the longest border with.
void AbsorbSmallPieces(int minPixels, RegionMap* map);

// map scaled up to width x height, each pixel taking the region of the pixel
// it came from.
RegionMap Enlarge(const RegionMap& map, int width, int height);

// Each pixel takes the region most common in the (2 radius + 1) square around
// it, passes times: borders lose their steps and thin hairs.
void SmoothRegions(int radius, int passes, RegionMap* map);

}  // namespace bookmaker
