// The printer device context and stretched copies of pixels. A print job is
// drawn with cairo into a PDF document in memory, one PDF page per printed
// page, and handed to the platform's print server when the job ends.
#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/printing/print.h"
#include "framework/system/platform.h"

namespace fw {

namespace {

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

class PrinterDevice : public DCDevice {
 public:
  PrinterDevice(const PrinterInfo& printer, int copies) : m_printer(printer), m_copies(copies) {}
  ~PrinterDevice() override { Abort(); }

  int DeviceCaps(int index) const override {
    auto dots = [](double points) {
      return static_cast<int>(std::lround(points * kPrinterDpi / 72.0));
    };
    const double printableW = m_printer.paperWidth - 2 * m_printer.margin;
    const double printableH = m_printer.paperHeight - 2 * m_printer.margin;
    switch (index) {
      case HORZSIZE:
        return static_cast<int>(std::lround(printableW * 25.4 / 72.0));
      case VERTSIZE:
        return static_cast<int>(std::lround(printableH * 25.4 / 72.0));
      case HORZRES:
        return dots(printableW);
      case VERTRES:
        return dots(printableH);
      case LOGPIXELSX:
      case LOGPIXELSY:
        return kPrinterDpi;
      case PHYSICALWIDTH:
        return dots(m_printer.paperWidth);
      case PHYSICALHEIGHT:
        return dots(m_printer.paperHeight);
      case PHYSICALOFFSETX:
      case PHYSICALOFFSETY:
        return dots(m_printer.margin);
      default:
        return 0;
    }
  }

  bool DrawImage(const Surface& src, int sx, int sy, int sw, int sh, int x, int y, int w,
                 int h) override {
    if (!m_cr || !m_inPage || sw <= 0 || sh <= 0 || w <= 0 || h <= 0) return false;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, sw, sh);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(image);
      return false;
    }
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int row = 0; row < sh; ++row) {
      std::memcpy(data + static_cast<size_t>(row) * static_cast<size_t>(stride),
                  reinterpret_cast<const unsigned char*>(src.pixels) +
                      static_cast<size_t>(sy + row) * static_cast<size_t>(src.stride) +
                      static_cast<size_t>(sx) * 4,
                  static_cast<size_t>(sw) * 4);
    }
    cairo_surface_mark_dirty(image);
    cairo_save(m_cr);
    // Device units are dots of the printable area; the page is in points.
    cairo_translate(m_cr, m_printer.margin, m_printer.margin);
    cairo_scale(m_cr, 72.0 / kPrinterDpi, 72.0 / kPrinterDpi);
    cairo_rectangle(m_cr, 0, 0, DeviceCaps(HORZRES), DeviceCaps(VERTRES));
    cairo_clip(m_cr);
    cairo_translate(m_cr, x, y);
    cairo_scale(m_cr, static_cast<double>(w) / sw, static_cast<double>(h) / sh);
    cairo_set_source_surface(m_cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(m_cr, 0, 0, sw, sh);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
    cairo_surface_destroy(image);
    return cairo_status(m_cr) == CAIRO_STATUS_SUCCESS;
  }

  int StartDoc(const DOCINFO* info) {
    if (m_pdf) return SP_ERROR;  // one job at a time
    m_title = info && info->lpszDocName ? info->lpszDocName : "";
    m_bytes.clear();
    m_pages = 0;
    m_pdf = cairo_pdf_surface_create_for_stream(AppendBytes, &m_bytes, m_printer.paperWidth,
                                                m_printer.paperHeight);
    if (cairo_surface_status(m_pdf) != CAIRO_STATUS_SUCCESS) {
      Abort();
      return SP_ERROR;
    }
    cairo_pdf_surface_set_metadata(m_pdf, CAIRO_PDF_METADATA_TITLE, m_title.c_str());
    m_cr = cairo_create(m_pdf);
    return 1;
  }

  int StartPage() {
    if (!m_cr || m_inPage) return SP_ERROR;
    m_inPage = true;
    return 1;
  }

  int EndPage() {
    if (!m_cr || !m_inPage) return SP_ERROR;
    cairo_show_page(m_cr);
    m_inPage = false;
    ++m_pages;
    return cairo_status(m_cr) == CAIRO_STATUS_SUCCESS ? 1 : SP_ERROR;
  }

  int EndDoc() {
    if (!m_cr) return SP_ERROR;
    if (m_inPage) EndPage();
    cairo_destroy(m_cr);
    m_cr = nullptr;
    cairo_surface_finish(m_pdf);
    const bool ok = cairo_surface_status(m_pdf) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(m_pdf);
    m_pdf = nullptr;
    // A job without pages prints nothing and needs no paper.
    if (!ok) return SP_ERROR;
    if (m_pages == 0) return 1;
    if (!HasPlatform()) return SP_ERROR;
    return CurrentPlatform().SubmitPrintJob(m_printer.name, m_title, m_copies, m_bytes) ? 1
                                                                                        : SP_ERROR;
  }

  int Abort() {
    if (m_cr) cairo_destroy(m_cr);
    if (m_pdf) cairo_surface_destroy(m_pdf);
    m_cr = nullptr;
    m_pdf = nullptr;
    m_inPage = false;
    return 1;
  }

 private:
  PrinterInfo m_printer;
  int m_copies;
  std::string m_title;
  std::string m_bytes;
  cairo_surface_t* m_pdf = nullptr;
  cairo_t* m_cr = nullptr;
  bool m_inPage = false;
  int m_pages = 0;
};

PrinterDevice* Printer(HDC dc) {
  return dc ? dynamic_cast<PrinterDevice*>(dc->device.get()) : nullptr;
}

}  // namespace

HDC CreatePrinterDC(const PrinterInfo& printer, int copies) {
  auto* dc = new DCState;
  dc->kind = DCState::Kind::Memory;
  dc->device = std::make_unique<PrinterDevice>(printer, copies < 1 ? 1 : copies);
  return dc;
}

}  // namespace fw

int StartDoc(HDC dc, const DOCINFO* info) {
  auto* p = fw::Printer(dc);
  return p ? p->StartDoc(info) : SP_ERROR;
}
int StartPage(HDC dc) {
  auto* p = fw::Printer(dc);
  return p ? p->StartPage() : SP_ERROR;
}
int EndPage(HDC dc) {
  auto* p = fw::Printer(dc);
  return p ? p->EndPage() : SP_ERROR;
}
int EndDoc(HDC dc) {
  auto* p = fw::Printer(dc);
  return p ? p->EndDoc() : SP_ERROR;
}
int AbortDoc(HDC dc) {
  auto* p = fw::Printer(dc);
  return p ? p->Abort() : SP_ERROR;
}

int CDC::StartDoc(DOCINFO* info) { return ::StartDoc(m_hDC, info); }
int CDC::StartPage() { return ::StartPage(m_hDC); }
int CDC::EndPage() { return ::EndPage(m_hDC); }
int CDC::EndDoc() { return ::EndDoc(m_hDC); }
int CDC::AbortDoc() { return ::AbortDoc(m_hDC); }
