// The printer side of a printer DC: its geometry, its page surface and the document in progress.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/objects.h"
#include "platform/gdi/print.h"

typedef struct _cairo_surface cairo_surface_t;

namespace vx::gdi {

// A run of text drawn on the page, kept so that the PDF carries it as text (found by searching and
// by text extraction) under the page's picture.
struct PrintedText {
  double x = 0, y = 0;  // the start of the baseline, in page pixels
  double size = 0;      // the font's height in page pixels
  std::string utf8;
};

struct PrintJob {
  std::string printer;
  PrinterGeometry geometry;
  std::shared_ptr<BitmapObj> page;  // the printable area, 32 bits per pixel, white at StartPage
  cairo_surface_t* page_image = nullptr;  // the same pixels as cairo sees them, for the whole job
  bool in_doc = false, in_page = false;
  int job_id = 0;        // the CUPS job, or our own count for documents written to a file
  int pages = 0;
  std::string title;
  std::string target;    // the file a document goes to; empty for a CUPS queue
  std::string temp_path; // the PDF being written
  cairo_surface_t* pdf = nullptr;
  std::vector<PrintedText> texts;  // of the page in progress

  ~PrintJob();
  // Drops the document in progress: the PDF, its temporary file and the CUPS job.
  void Discard();
};

// A job for a CUPS queue or a "file:<path>" printer; null (ERROR_INVALID_PRINTER_NAME) for a
// printer nobody knows or a page the engine cannot hold.
std::shared_ptr<PrintJob> OpenPrintJob(const std::string& printer);
// The printer's own GetDeviceCaps figures; false for those that are as for the display.
bool PrinterDeviceCaps(const PrintJob& job, int index, int* value);

// printers.cpp: the CUPS side.
bool IsFilePrinter(const std::string& name);
int CupsCreateJob(const std::string& printer, const std::string& title);  // 0 on failure
bool CupsSendDocument(const std::string& printer, int job, const std::string& title,
                      const std::string& pdf_path, std::string* error);
void CupsCancelJob(const std::string& printer, int job);

}  // namespace vx::gdi
