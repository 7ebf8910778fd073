#include "bookmaker/vips_scaling.h"

#include <vips/vips.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "bookmaker/picture_decode.h"

namespace bookmaker {
namespace {

// The loaders of the formats a parent's pictures come in. libvips offers many
// more (PDF, SVG, ImageMagick's, ...) through libraries the maker has no use
// for; every other loader and every saver is blocked.
const char* const kAllowedLoaders[] = {"VipsForeignLoadJpegFile", "VipsForeignLoadPngFile",
                                       "VipsForeignLoadNsgifFile", "VipsForeignLoadWebpFile",
                                       "VipsForeignLoadHeifFile"};

bool Allowed(const std::string& loader) {
  for (const char* allowed : kAllowedLoaders)
    if (loader == allowed) return true;
  return false;
}

// "SVG" for "VipsForeignLoadSvgFile".
std::string FormatOf(std::string loader) {
  for (const char* part : {"VipsForeignLoad", "File"}) {
    const auto at = loader.find(part);
    if (at != std::string::npos) loader.erase(at, std::strlen(part));
  }
  for (char& c : loader) c = char(std::toupper(static_cast<unsigned char>(c)));
  return loader;
}

// Owns one reference to an image.
class Image {
 public:
  Image() = default;
  ~Image() { Reset(nullptr); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  VipsImage* get() const { return image_; }
  VipsImage** out() {
    Reset(nullptr);
    return &image_;
  }
  void Reset(VipsImage* image) {
    if (image_) g_object_unref(image_);
    image_ = image;
  }
  // Replaces this image by the result of an operation on it.
  void Take(Image& next) {
    Reset(next.image_);
    next.image_ = nullptr;
  }

 private:
  VipsImage* image_ = nullptr;
};

// libvips' last error, first line only, and the error buffer cleared.
std::string VipsError() {
  std::string text = vips_error_buffer();
  vips_error_clear();
  const auto end = text.find('\n');
  if (end != std::string::npos) text.erase(end);
  // libvips names its operation first ("jpegload: ..."); the reason follows.
  const auto colon = text.find(": ");
  if (colon != std::string::npos && colon < 24) text.erase(0, colon + 2);
  return text.empty() ? "the picture cannot be decoded" : text;
}

void Silent(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// The image as 8-bit sRGB, 3 bands, transparency on white.
bool Normalise(Image& image, std::string* why) {
  Image next;
  VipsImage* in = image.get();
  if (vips_image_get_interpretation(in) != VIPS_INTERPRETATION_sRGB &&
      vips_colourspace_issupported(in)) {
    if (vips_colourspace(in, next.out(), VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
      *why = "damaged: " + VipsError();
      return false;
    }
    image.Take(next);
  }
  if (vips_image_hasalpha(image.get())) {
    VipsArrayDouble* white = vips_array_double_newv(1, 255.0);
    const double maxAlpha =
        vips_image_get_format(image.get()) == VIPS_FORMAT_USHORT ? 65535.0 : 255.0;
    const int failed =
        vips_flatten(image.get(), next.out(), "background", white, "max_alpha", maxAlpha, nullptr);
    vips_area_unref(VIPS_AREA(white));
    if (failed) {
      *why = "damaged: " + VipsError();
      return false;
    }
    image.Take(next);
  }
  if (vips_image_get_format(image.get()) != VIPS_FORMAT_UCHAR) {
    if (vips_cast_uchar(image.get(), next.out(), nullptr) != 0) {
      *why = "damaged: " + VipsError();
      return false;
    }
    image.Take(next);
  }
  const int bands = vips_image_get_bands(image.get());
  if (bands < 3) {
    VipsImage* grey[3];
    Image first;
    if (vips_extract_band(image.get(), first.out(), 0, nullptr) != 0) {
      *why = "damaged: " + VipsError();
      return false;
    }
    grey[0] = grey[1] = grey[2] = first.get();
    if (vips_bandjoin(grey, next.out(), 3, nullptr) != 0) {
      *why = "damaged: " + VipsError();
      return false;
    }
    image.Take(next);
  } else if (bands > 3) {
    if (vips_extract_band(image.get(), next.out(), 0, "n", 3, nullptr) != 0) {
      *why = "damaged: " + VipsError();
      return false;
    }
    image.Take(next);
  }
  return true;
}

bool ToPixels(VipsImage* image, RgbImage* out, std::string* why) {
  std::size_t size = 0;
  void* bytes = vips_image_write_to_memory(image, &size);
  if (!bytes) {
    *why = "damaged: " + VipsError();
    return false;
  }
  const int w = vips_image_get_width(image), h = vips_image_get_height(image);
  if (size != std::size_t(w) * std::size_t(h) * 3) {
    g_free(bytes);
    *why = "damaged: the decoded picture has the wrong size";
    return false;
  }
  out->width = w;
  out->height = h;
  out->rgb.assign(static_cast<std::uint8_t*>(bytes), static_cast<std::uint8_t*>(bytes) + size);
  g_free(bytes);
  return true;
}

}  // namespace

bool PrepareDecoders(std::string* why) {
  static std::once_flag once;
  static bool ready = false;
  static std::string failure;
  std::call_once(once, [] {
    if (VIPS_INIT("pippalee-book") != 0) {
      failure = "the picture library cannot start: " + VipsError();
      return;
    }
    g_log_set_handler("VIPS",
                      GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO |
                                     G_LOG_LEVEL_DEBUG),
                      Silent, nullptr);
    vips_cache_set_max(0);
    vips_operation_block_set("VipsForeignLoad", TRUE);
    vips_operation_block_set("VipsForeignSave", TRUE);
    for (const char* loader : kAllowedLoaders) vips_operation_block_set(loader, FALSE);
    ready = true;
  });
  if (!ready) *why = failure;
  return ready;
}

bool ReadVipsHeader(const std::string& path, long long* width, long long* height,
                    std::string* why) {
  const char* loader = vips_foreign_find_load(path.c_str());
  if (!loader) {
    vips_error_clear();
    *why = "not a picture";
    return false;
  }
  if (!Allowed(loader)) {
    *why = "not a picture the book reads (" + FormatOf(loader) + ")";
    return false;
  }
  Image head;
  head.Reset(vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                      VIPS_FAIL_ON_TRUNCATED, nullptr));
  if (!head.get()) {
    *why = "damaged: " + VipsError();
    return false;
  }
  *width = vips_image_get_width(head.get());
  *height = vips_image_get_page_height(head.get());
  if (vips_image_get_orientation_swap(head.get())) std::swap(*width, *height);
  return true;
}

bool ScaleWithVips(const std::string& path, const RgbImage* pixels, int width, int height,
                   RgbImage* out, std::string* why) {
  Image image;
  int failed;
  if (pixels) {
    Image source;
    source.Reset(vips_image_new_from_memory(pixels->rgb.data(), pixels->rgb.size(), pixels->width,
                                            pixels->height, 3, VIPS_FORMAT_UCHAR));
    if (!source.get()) {
      *why = "damaged: " + VipsError();
      return false;
    }
    failed = vips_thumbnail_image(source.get(), image.out(), width, "height", height, "size",
                                  VIPS_SIZE_FORCE, nullptr);
  } else {
    failed = vips_thumbnail(path.c_str(), image.out(), width, "height", height, "size",
                            VIPS_SIZE_FORCE, "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr);
  }
  if (failed) {
    *why = "damaged: " + VipsError();
    return false;
  }
  if (!Normalise(image, why) || !ToPixels(image.get(), out, why)) return false;
  if (out->width != width || out->height != height) {
    *why = "damaged: the picture did not scale to its size";
    return false;
  }
  return true;
}

bool FindInterestingPart(const RgbImage& picture, int width, int height, int* left, int* top,
                         std::string* why) {
  Image source, part;
  source.Reset(vips_image_new_from_memory(picture.rgb.data(), picture.rgb.size(), picture.width,
                                          picture.height, 3, VIPS_FORMAT_UCHAR));
  if (!source.get() || vips_smartcrop(source.get(), part.out(), width, height, "interesting",
                                      VIPS_INTERESTING_ATTENTION, nullptr) != 0) {
    *why = "damaged: " + VipsError();
    return false;
  }
  // The crop is an extract of the input, which records its origin negated.
  *left = std::abs(part.get()->Xoffset);
  *top = std::abs(part.get()->Yoffset);
  return true;
}

}  // namespace bookmaker
