// libvips for reading and scaling pictures: only the loaders of the formats
// a parent's pictures come in, shrink-on-load, EXIF orientation, colour
// spaces and transparency, and the search for a picture's interesting part.
#pragma once

#include <string>

#include "bookmaker/page_maker.h"

namespace bookmaker {

// The upright size of the picture in file path, from its header alone.
bool ReadVipsHeader(const std::string& path, long long* width, long long* height, std::string* why);

// The picture of file path (or, when pixels is not null, those pixels),
// upright, on white where it is transparent, scaled to exactly width x height
// (the caller keeps its proportions), as sRGB.
bool ScaleWithVips(const std::string& path, const RgbImage* pixels, int width, int height,
                   RgbImage* out, std::string* why);

// Where the most interesting width x height part of picture starts.
bool FindInterestingPart(const RgbImage& picture, int width, int height, int* left, int* top,
                         std::string* why);

}  // namespace bookmaker
