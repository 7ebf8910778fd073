// Stretched copies of pixels, into pixels or into a device of its own (a
// printer page, a metafile), and what a device context tells of its device.
#include <algorithm>
#include <cmath>

#include "framework/drawing/stretch.h"
#include "framework/system/platform.h"

namespace fw {

namespace {

constexpr double kScreenDpi = 96.0;

bool HasPixels(HDC dc) { return dc && !dc->device && dc->target && dc->target->image; }

}  // namespace

int ScreenDeviceCaps(int index) {
  const SIZE screen = HasPlatform() ? CurrentPlatform().LogicalScreenSize() : SIZE{640, 480};
  switch (index) {
    case HORZSIZE:
      return static_cast<int>(std::lround(screen.cx * 25.4 / kScreenDpi));
    case VERTSIZE:
      return static_cast<int>(std::lround(screen.cy * 25.4 / kScreenDpi));
    case HORZRES:
    case PHYSICALWIDTH:
      return screen.cx;
    case VERTRES:
    case PHYSICALHEIGHT:
      return screen.cy;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return static_cast<int>(kScreenDpi);
    default:
      return 0;
  }
}

bool DrawSurface(HDC dc, const Surface& src, int sx, int sy, int sw, int sh, int x, int y, int w,
                 int h) {
  if (!dc || !src.image || sw <= 0 || sh <= 0 || w <= 0 || h <= 0) return false;
  // Only the part of the source inside its surface is read; the destination
  // shrinks with it.
  const int cx0 = std::max(sx, 0), cy0 = std::max(sy, 0);
  const int cx1 = std::min(sx + sw, src.width), cy1 = std::min(sy + sh, src.height);
  if (cx1 <= cx0 || cy1 <= cy0) return false;
  const double kx = static_cast<double>(w) / sw, ky = static_cast<double>(h) / sh;
  const int dx0 = x + static_cast<int>(std::lround((cx0 - sx) * kx));
  const int dy0 = y + static_cast<int>(std::lround((cy0 - sy) * ky));
  const int dx1 = x + static_cast<int>(std::lround((cx1 - sx) * kx));
  const int dy1 = y + static_cast<int>(std::lround((cy1 - sy) * ky));
  if (dx1 <= dx0 || dy1 <= dy0) return false;
  sx = cx0;
  sy = cy0;
  sw = cx1 - cx0;
  sh = cy1 - cy0;
  if (dc->device) return dc->device->DrawImage(src, sx, sy, sw, sh, dx0, dy0, dx1 - dx0, dy1 - dy0);
  if (!HasPixels(dc)) return false;
  // Through a copy, so that source and destination may share a surface.
  Surface part(sw, sh);
  if (!part.image) return false;
  pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, part.image, sx, sy, 0, 0, 0, 0, sw,
                           sh);
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(static_cast<double>(sw) / (dx1 - dx0)),
                              pixman_double_to_fixed(static_cast<double>(sh) / (dy1 - dy0)));
  pixman_image_set_transform(part.image, &t);
  pixman_image_set_filter(part.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
  pixman_region32_t clip;
  pixman_region32_init(&clip);
  EffectiveClip(dc, &clip);
  pixman_image_set_clip_region32(dc->target->image, &clip);
  pixman_image_composite32(PIXMAN_OP_SRC, part.image, nullptr, dc->target->image, 0, 0, 0, 0,
                           dx0 + dc->origin.x, dy0 + dc->origin.y, dx1 - dx0, dy1 - dy0);
  pixman_image_set_clip_region32(dc->target->image, nullptr);
  pixman_region32_fini(&clip);
  NoteDrawn(dc, dx0 + dc->origin.x, dy0 + dc->origin.y, dx1 - dx0, dy1 - dy0);
  return true;
}

}  // namespace fw

int GetDeviceCaps(HDC dc, int index) {
  if (!dc) return 0;
  if (dc->device) return dc->device->DeviceCaps(index);
  if (dc->kind == fw::DCState::Kind::Memory && dc->target &&
      (index == HORZRES || index == VERTRES)) {
    return index == HORZRES ? dc->target->width : dc->target->height;
  }
  return fw::ScreenDeviceCaps(index);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop) {
  if (rop != SRCCOPY || !fw::HasPixels(src)) return FALSE;
  return fw::DrawSurface(dest, *src->target, xSrc + src->origin.x, ySrc + src->origin.y, srcWidth,
                         srcHeight, x, y, width, height)
             ? TRUE
             : FALSE;
}

int CDC::GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
