// libvips for the outline drawing: images owned by value, made from plain
// pixel arrays and read back into them, and the few filters the drawing uses.
// Every operation gives an empty image when its input is empty or libvips
// fails, so that a chain of them is checked once at its end.
#pragma once

#include <vips/vips.h>

#include <cstdint>
#include <vector>

namespace bookmaker::outline_vips {

// Starts libvips once for the process; false when it cannot start.
bool Start();

// One reference to a libvips image.
class Image {
 public:
  Image() = default;
  explicit Image(VipsImage* adopted) : image_(adopted) {}
  Image(Image&& other) noexcept : image_(other.image_) { other.image_ = nullptr; }
  Image& operator=(Image&& other) noexcept;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image();

  VipsImage* get() const { return image_; }
  explicit operator bool() const { return image_ != nullptr; }

 private:
  VipsImage* image_ = nullptr;
};

Image FromBytes(const std::vector<std::uint8_t>& pixels, int width, int height, int bands);
Image FromFloats(const std::vector<float>& pixels, int width, int height, int bands);
Image FromInts(const std::vector<int>& pixels, int width, int height);
// The pixels of image cast to the type asked for; false when that fails.
bool ToBytes(const Image& image, std::vector<std::uint8_t>* pixels);
bool ToFloats(const Image& image, std::vector<float>* pixels);
bool ToInts(const Image& image, std::vector<int>* pixels);

// Exactly width by height, each side scaled on its own.
Image Resize(const Image& in, int width, int height);
Image Median(const Image& in, int size);
Image GaussBlur(const Image& in, double sigma);
// CIE L*a*b* as floats, from 3-band sRGB bytes.
Image ToLab(const Image& in);
// The 4-connected pieces of equal value of in, numbered from 0, and their count.
Image LabelRegions(const Image& in, int* count);

}  // namespace bookmaker::outline_vips
