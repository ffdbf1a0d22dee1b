// Printer DCs: documents and pages drawn by the DIB engine and written as PDF (see print.h).
#include <cairo-pdf.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/print_job.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/system_root.h"
#include "platform/kernel/text.h"

namespace vx::gdi {
namespace {

// Job numbers of documents written to files; CUPS numbers its own.
std::atomic<int> g_file_jobs{0};

// "file:/a/b.pdf" and "file:///a/b.pdf" both name /a/b.pdf.
std::string FilePath(const std::string& printer) {
  std::string p = printer.substr(5);
  if (p.rfind("//", 0) == 0) p = p.substr(2);
  return p;
}

// A fresh file for the PDF: beside the target (so the finished document replaces it in one
// rename and an aborted one leaves any older file alone), or in the system's temporary folder.
std::string MakeTempFile(const std::string& target) {
  std::string pattern = target.empty() ? vx::kernel::RootPath(vx::kernel::RootArea::Tmp, "print-XXXXXX")
                                       : target + ".part-XXXXXX";
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return "";
  close(fd);
  return pattern;
}

void ClearPage(PrintJob& job) {
  Surface& s = *job.page->surface;
  std::memset(s.bits, 0xFF, s.Bytes());
  job.texts.clear();
}

// The face of the PDF's text layer: the system's sans-serif font, loaded once and kept for the
// process (cairo holds it until every document that used it is finished). Null when there is none.
// At exit it goes, and cairo's caches with it, before fontconfig's configuration is released, so
// leak checkers see only real leaks.
cairo_font_face_t* TextLayerFace() {
  static FT_Library library = nullptr;
  static FT_Face ft_face = nullptr;
  static cairo_font_face_t* face = []() -> cairo_font_face_t* {
    FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (!want) return nullptr;
    FcConfigSubstitute(nullptr, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, want, &result);
    FcPatternDestroy(want);
    std::string file;
    FcChar8* path = nullptr;
    if (found && FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch) file = reinterpret_cast<char*>(path);
    if (found) FcPatternDestroy(found);
    if (file.empty() || FT_Init_FreeType(&library) != 0) return nullptr;
    if (FT_New_Face(library, file.c_str(), 0, &ft_face) != 0) return nullptr;
    std::atexit([] {
      cairo_font_face_destroy(face);
      cairo_debug_reset_static_data();
      FT_Done_Face(ft_face);
      FT_Done_FreeType(library);
    });
    return cairo_ft_font_face_create_for_ft_face(ft_face, 0);
  }();
  return face;
}

// The page's texts, each where its glyphs are; the page's picture then covers them, so the PDF
// looks exactly as drawn and still holds its words.
void WriteHiddenTexts(cairo_t* cr, PrintJob& job) {
  const PrinterGeometry& g = job.geometry;
  // Text was drawn only through a realised font, which has set fontconfig up already.
  cairo_font_face_t* face = job.texts.empty() ? nullptr : TextLayerFace();
  if (!face) {
    job.texts.clear();
    return;
  }
  cairo_save(cr);
  cairo_set_font_face(cr, face);
  cairo_set_source_rgb(cr, 1, 1, 1);
  for (const PrintedText& t : job.texts) {
    if (t.size <= 0) continue;
    cairo_set_font_size(cr, t.size);
    cairo_move_to(cr, g.offset_x + t.x, g.offset_y + t.y);
    cairo_show_text(cr, t.utf8.c_str());
  }
  cairo_restore(cr);
  job.texts.clear();
}

// Places the page image on the PDF page at its physical offset, one image pixel a device pixel.
// cairo reads the engine's own pixels: a page is tens of megabytes, and copying it into a new
// image for every page cost more than drawing it.
bool WritePage(PrintJob& job) {
  cairo_surface_t* img = job.page_image;
  cairo_surface_mark_dirty(img);
  const PrinterGeometry& g = job.geometry;
  cairo_t* cr = cairo_create(job.pdf);
  cairo_scale(cr, 72.0 / g.dpi_x, 72.0 / g.dpi_y);
  WriteHiddenTexts(cr, job);
  cairo_set_source_surface(cr, img, g.offset_x, g.offset_y);
  // No smoothing: the PDF shows the engine's pixels as they are (text without grey levels).
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_show_page(cr);
  bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  // The PDF may keep the page as a snapshot of these pixels after the page is out: cut it loose
  // now (cairo copies what it still holds), before the next page is drawn over them.
  cairo_surface_flush(img);
  return ok && cairo_surface_status(job.pdf) == CAIRO_STATUS_SUCCESS;
}

std::shared_ptr<PrintJob> JobOf(HDC h) {
  auto dc = GetDc(h);
  if (!dc || !dc->printer) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return dc->printer;
}

int Fail(DWORD error) {
  SetLastError(error);
  return SP_ERROR;
}

int BeginDocument(HDC h, const std::string& title, const char* output) {
  auto job = JobOf(h);
  if (!job) return SP_ERROR;
  if (job->in_doc) return Fail(ERROR_INVALID_PARAMETER);
  if (output && *output)
    job->target = output;
  else if (IsFilePrinter(job->printer))
    job->target = FilePath(job->printer);
  else
    job->target.clear();
  job->title = title;
  job->temp_path = MakeTempFile(job->target);
  if (job->temp_path.empty()) return Fail(ERROR_OPEN_FAILED);
  const PrinterGeometry& g = job->geometry;
  job->pdf = cairo_pdf_surface_create(job->temp_path.c_str(), g.page_width * 72.0 / g.dpi_x,
                                      g.page_height * 72.0 / g.dpi_y);
  if (cairo_surface_status(job->pdf) != CAIRO_STATUS_SUCCESS) {
    job->Discard();
    return Fail(ERROR_OPEN_FAILED);
  }
  if (!title.empty()) cairo_pdf_surface_set_metadata(job->pdf, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(job->pdf, CAIRO_PDF_METADATA_CREATOR, "Vendrix");
  job->in_doc = true;
  job->pages = 0;
  if (job->target.empty()) {
    job->job_id = CupsCreateJob(job->printer, title.empty() ? "Document" : title);
    if (!job->job_id) {
      job->Discard();
      return Fail(ERROR_NOT_READY);
    }
  } else {
    job->job_id = ++g_file_jobs;
  }
  return job->job_id;
}

}  // namespace

PrintJob::~PrintJob() {
  Discard();
  if (page_image) cairo_surface_destroy(page_image);
  if (page) RemoveObject(page->handle);
}

void PrintJob::Discard() {
  if (pdf) {
    cairo_surface_finish(pdf);
    cairo_surface_destroy(pdf);
    pdf = nullptr;
  }
  if (!temp_path.empty()) unlink(temp_path.c_str());
  temp_path.clear();
  if (in_doc && target.empty() && job_id > 0) CupsCancelJob(printer, job_id);
  in_doc = in_page = false;
}

std::shared_ptr<PrintJob> OpenPrintJob(const std::string& printer) {
  auto job = std::make_shared<PrintJob>();
  job->printer = printer;
  if (printer.empty() || (IsFilePrinter(printer) && FilePath(printer).empty()) ||
      !QueryPrinterGeometry(printer, &job->geometry)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  auto surface = MakeSurface(job->geometry.printable_width, job->geometry.printable_height, 32);
  if (!surface) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  SetDefaultMasks(*surface);
  // Our 32-bit pixels are 0x00RRGGBB, as cairo's RGB24 in native order, and rows of both are
  // width * 4 bytes.
  job->page_image = cairo_image_surface_create_for_data(surface->bits, CAIRO_FORMAT_RGB24, surface->width,
                                                        surface->height, surface->stride);
  if (cairo_surface_status(job->page_image) != CAIRO_STATUS_SUCCESS) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  job->page = NewBitmap(std::move(surface), false);
  ClearPage(*job);
  return job;
}

bool PrinterDeviceCaps(const PrintJob& job, int index, int* value) {
  const PrinterGeometry& g = job.geometry;
  int v;
  switch (index) {
    case TECHNOLOGY: v = DT_RASPRINTER; break;
    case HORZSIZE: v = (int)std::lround(g.printable_width * 25.4 / g.dpi_x); break;
    case VERTSIZE: v = (int)std::lround(g.printable_height * 25.4 / g.dpi_y); break;
    case HORZRES: case DESKTOPHORZRES: v = g.printable_width; break;
    case VERTRES: case DESKTOPVERTRES: v = g.printable_height; break;
    case LOGPIXELSX: v = g.dpi_x; break;
    case LOGPIXELSY: v = g.dpi_y; break;
    case ASPECTX: v = g.dpi_y; break;
    case ASPECTY: v = g.dpi_x; break;
    case ASPECTXY: v = (int)std::lround(std::hypot(g.dpi_x, g.dpi_y)); break;
    case PHYSICALWIDTH: v = g.page_width; break;
    case PHYSICALHEIGHT: v = g.page_height; break;
    case PHYSICALOFFSETX: v = g.offset_x; break;
    case PHYSICALOFFSETY: v = g.offset_y; break;
    case BITSPIXEL: v = 32; break;
    case NUMCOLORS: case NUMBRUSHES: case NUMPENS: v = -1; break;
    case SIZEPALETTE: case NUMRESERVED: case VREFRESH: v = 0; break;
    case RASTERCAPS:
      v = RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
      break;
    default: return false;
  }
  *value = v;
  return true;
}

}  // namespace vx::gdi

using namespace vx::gdi;

int StartDocA(HDC dc, const DOCINFOA* info) {
  return BeginDocument(dc, info && info->lpszDocName ? info->lpszDocName : "",
                       info ? info->lpszOutput : nullptr);
}

int StartDocW(HDC dc, const DOCINFOW* info) {
  auto utf8 = [](LPCWSTR w) { return w ? vx::kernel::Utf16ToUtf8(std::u16string_view(w)) : std::string(); };
  std::string output = info ? utf8(info->lpszOutput) : "";
  return BeginDocument(dc, info ? utf8(info->lpszDocName) : "", output.c_str());
}

int StartPage(HDC h) {
  auto job = JobOf(h);
  if (!job) return SP_ERROR;
  if (!job->in_doc || job->in_page) return Fail(ERROR_INVALID_PARAMETER);
  ClearPage(*job);
  job->in_page = true;
  return 1;
}

int EndPage(HDC h) {
  auto job = JobOf(h);
  if (!job) return SP_ERROR;
  if (!job->in_page) return Fail(ERROR_INVALID_PARAMETER);
  job->in_page = false;
  if (!WritePage(*job)) return Fail(ERROR_WRITE_FAULT);
  ++job->pages;
  return 1;
}

int EndDoc(HDC h) {
  auto job = JobOf(h);
  if (!job) return SP_ERROR;
  if (!job->in_doc) return Fail(ERROR_INVALID_PARAMETER);
  // A page still open is printed: ending the document must not lose what was drawn.
  if (job->in_page && EndPage(h) <= 0) {
    job->Discard();
    return Fail(ERROR_WRITE_FAULT);
  }
  cairo_surface_finish(job->pdf);
  bool ok = cairo_surface_status(job->pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(job->pdf);
  job->pdf = nullptr;
  if (!ok) {
    job->Discard();
    return Fail(ERROR_WRITE_FAULT);
  }
  if (!job->target.empty()) {
    ok = rename(job->temp_path.c_str(), job->target.c_str()) == 0;
    if (ok) job->temp_path.clear();
  } else if (job->pages == 0) {
    ok = true;  // nothing to print: Discard cancels the empty job
  } else {
    std::string error;
    ok = CupsSendDocument(job->printer, job->job_id, job->title, job->temp_path, &error);
    if (ok) job->in_doc = false;  // sent: the job is no longer ours to cancel
  }
  job->Discard();
  return ok ? 1 : Fail(ERROR_WRITE_FAULT);
}

int AbortDoc(HDC h) {
  auto job = JobOf(h);
  if (!job) return SP_ERROR;
  if (!job->in_doc) return Fail(ERROR_INVALID_PARAMETER);
  job->Discard();
  return 1;
}
