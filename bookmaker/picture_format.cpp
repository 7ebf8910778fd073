#include "bookmaker/picture_format.h"

#include <cstring>
#include <string_view>

namespace bookmaker {
namespace {

using namespace std::literals;

bool StartsWith(const unsigned char* start, std::size_t size, std::string_view magic,
                std::size_t offset = 0) {
  return size >= offset + magic.size() &&
         std::memcmp(start + offset, magic.data(), magic.size()) == 0;
}

// An ISO media file (HEIF, AVIF) of a brand that holds pictures.
bool IsHeif(const unsigned char* start, std::size_t size) {
  if (!StartsWith(start, size, "ftyp"sv, 4)) return false;
  for (std::string_view brand : {"heic"sv, "heix"sv, "hevc"sv, "hevx"sv, "heim"sv, "heis"sv,
                                 "mif1"sv, "msf1"sv, "avif"sv, "avis"sv})
    if (StartsWith(start, size, brand, 8)) return true;
  return false;
}

struct Unread {
  std::string_view magic;
  std::size_t offset;
  const char* name;
};
constexpr Unread kUnread[] = {{"II*\0"sv, 0, "TIFF"},
                              {"MM\0*"sv, 0, "TIFF"},
                              {"%PDF"sv, 0, "PDF"},
                              {"<svg"sv, 0, "SVG"},
                              {"<?xml"sv, 0, "SVG or another XML file"},
                              {"8BPS"sv, 0, "Photoshop"},
                              {"\xFF\x0A"sv, 0, "JPEG XL"},
                              {"\0\0\0\x0CJXL "sv, 0, "JPEG XL"},
                              {"ftyp"sv, 4, "video"}};

}  // namespace

PictureFormat SniffFormat(const unsigned char* start, std::size_t size) {
  if (StartsWith(start, size, "\xFF\xD8\xFF"sv)) return PictureFormat::Jpeg;
  if (StartsWith(start, size, "\x89PNG\r\n\x1A\n"sv)) return PictureFormat::Png;
  if (StartsWith(start, size, "GIF87a"sv) || StartsWith(start, size, "GIF89a"sv))
    return PictureFormat::Gif;
  if (StartsWith(start, size, "RIFF"sv) && StartsWith(start, size, "WEBP"sv, 8))
    return PictureFormat::WebP;
  if (IsHeif(start, size)) return PictureFormat::Heif;
  if (StartsWith(start, size, "BM"sv)) return PictureFormat::Bmp;
  return UnreadFormatName(start, size).empty() ? PictureFormat::None : PictureFormat::Unread;
}

std::string UnreadFormatName(const unsigned char* start, std::size_t size) {
  for (const Unread& u : kUnread)
    if (StartsWith(start, size, u.magic, u.offset)) return u.name;
  return "";
}

}  // namespace bookmaker
