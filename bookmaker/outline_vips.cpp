#include "bookmaker/outline_vips.h"

#include <mutex>

namespace bookmaker::outline_vips {
namespace {

// Adopts what a libvips operation wrote to *out, or gives an empty image
// (and forgets libvips' error text) when it failed. Takes out by address: it
// is read after the operation has run, whatever the order the arguments of
// the call are evaluated in.
Image Result(int status, VipsImage** written) {
  VipsImage* out = *written;
  if (status != 0) {
    if (out) g_object_unref(out);
    vips_error_clear();
    return Image();
  }
  return Image(out);
}

Image FromMemory(const void* data, std::size_t bytes, int width, int height, int bands,
                 VipsBandFormat format) {
  if (!Start() || width <= 0 || height <= 0) return Image();
  VipsImage* image = vips_image_new_from_memory_copy(data, bytes, width, height, bands, format);
  if (!image) vips_error_clear();
  return Image(image);
}

template <typename T>
bool ToMemory(const Image& image, VipsBandFormat format, std::vector<T>* pixels) {
  if (!image) return false;
  VipsImage* cast = nullptr;
  Image owned = Result(vips_cast(image.get(), &cast, format, nullptr), &cast);
  if (!owned) return false;
  std::size_t bytes = 0;
  void* memory = vips_image_write_to_memory(owned.get(), &bytes);
  if (!memory) {
    vips_error_clear();
    return false;
  }
  pixels->assign(static_cast<const T*>(memory), static_cast<const T*>(memory) + bytes / sizeof(T));
  g_free(memory);
  return true;
}

}  // namespace

bool Start() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    started = vips_init("pippalee") == 0;
    if (!started) vips_error_clear();
  });
  return started;
}

Image& Image::operator=(Image&& other) noexcept {
  if (this != &other) {
    if (image_) g_object_unref(image_);
    image_ = other.image_;
    other.image_ = nullptr;
  }
  return *this;
}

Image::~Image() {
  if (image_) g_object_unref(image_);
}

Image FromBytes(const std::vector<std::uint8_t>& pixels, int width, int height, int bands) {
  if (pixels.size() != std::size_t(width) * height * bands) return Image();
  return FromMemory(pixels.data(), pixels.size(), width, height, bands, VIPS_FORMAT_UCHAR);
}

Image FromFloats(const std::vector<float>& pixels, int width, int height, int bands) {
  if (pixels.size() != std::size_t(width) * height * bands) return Image();
  return FromMemory(pixels.data(), pixels.size() * sizeof(float), width, height, bands,
                    VIPS_FORMAT_FLOAT);
}

Image FromInts(const std::vector<int>& pixels, int width, int height) {
  if (pixels.size() != std::size_t(width) * height) return Image();
  return FromMemory(pixels.data(), pixels.size() * sizeof(int), width, height, 1, VIPS_FORMAT_INT);
}

bool ToBytes(const Image& image, std::vector<std::uint8_t>* pixels) {
  return ToMemory(image, VIPS_FORMAT_UCHAR, pixels);
}
bool ToFloats(const Image& image, std::vector<float>* pixels) {
  return ToMemory(image, VIPS_FORMAT_FLOAT, pixels);
}
bool ToInts(const Image& image, std::vector<int>* pixels) {
  return ToMemory(image, VIPS_FORMAT_INT, pixels);
}

Image Resize(const Image& in, int width, int height) {
  if (!in) return Image();
  VipsImage* out = nullptr;
  return Result(vips_thumbnail_image(in.get(), &out, width, "height", height, "size",
                                     VIPS_SIZE_FORCE, nullptr),
                &out);
}

Image Median(const Image& in, int size) {
  if (!in) return Image();
  VipsImage* out = nullptr;
  return Result(vips_median(in.get(), &out, size, nullptr), &out);
}

Image GaussBlur(const Image& in, double sigma) {
  if (!in) return Image();
  VipsImage* out = nullptr;
  return Result(vips_gaussblur(in.get(), &out, sigma, "precision", VIPS_PRECISION_FLOAT, nullptr),
                &out);
}

Image ToLab(const Image& in) {
  if (!in) return Image();
  VipsImage* out = nullptr;
  return Result(vips_colourspace(in.get(), &out, VIPS_INTERPRETATION_LAB, "source_space",
                                 VIPS_INTERPRETATION_sRGB, nullptr),
                &out);
}

Image LabelRegions(const Image& in, int* count) {
  if (!in) return Image();
  VipsImage* out = nullptr;
  return Result(vips_labelregions(in.get(), &out, "segments", count, nullptr), &out);
}

}  // namespace bookmaker::outline_vips
