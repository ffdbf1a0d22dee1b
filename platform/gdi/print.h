// Printing: printer DCs, documents and pages, and the list of printers.
//
// A printer DC comes from CreateDC with a printer's name as the device: the name of a CUPS queue,
// or "file:<path>" for a printer that writes its document to a file. Each document becomes one PDF:
// every page is drawn by the same DIB engine as the screen into a 32-bit page surface at the
// printer's resolution, and EndPage places that image on the PDF page at its physical offset.
// Drawing therefore follows exactly the pixel rules of the screen (ROP codes, text without grey
// levels, regions), which matters for fax pages that are raster anyway. EndDoc sends the PDF to
// the CUPS queue (or moves it to the file); AbortDoc and a DC deleted inside a document discard it.
//
// Page size, margins and resolution come from the queue's CUPS defaults (the resolution at most
// 600 dpi, which the page engine draws at); a "file:" printer, or a queue that does not say, has
// A4 at 300 dots per inch with no margins. DOCINFO's lpszOutput, when
// given, sends a document to that file instead of the printer.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

#define SP_ERROR (-1)
#ifndef ERROR_INVALID_LEVEL
#define ERROR_INVALID_LEVEL 124L
#endif

struct DOCINFOA {
  int cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;
  LPCSTR lpszDatatype;
  DWORD fwType;
};
struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
};

// A job id (above 0), or SP_ERROR.
int StartDocA(HDC dc, const DOCINFOA* info);
int StartDocW(HDC dc, const DOCINFOW* info);
// Above 0 on success; SP_ERROR outside a document (or a page, for EndPage) and when the page
// cannot be written.
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);

inline int StartDoc(HDC dc, const DOCINFOA* info) { return StartDocA(dc, info); }
inline int StartDoc(HDC dc, const DOCINFOW* info) { return StartDocW(dc, info); }

// EnumPrinters: local queues and connections are the same CUPS queues here.
#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
#define PRINTER_ENUM_NAME 0x00000008
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
#define PRINTER_STATUS_PAUSED 0x00000001

struct PRINTER_INFO_1A {
  DWORD Flags;
  LPSTR pDescription;
  LPSTR pName;
  LPSTR pComment;
};
// pDevMode and pSecurityDescriptor are always null here.
struct PRINTER_INFO_2A {
  LPSTR pServerName;
  LPSTR pPrinterName;
  LPSTR pShareName;
  LPSTR pPortName;
  LPSTR pDriverName;
  LPSTR pComment;
  LPSTR pLocation;
  void* pDevMode;
  LPSTR pSepFile;
  LPSTR pPrintProcessor;
  LPSTR pDatatype;
  LPSTR pParameters;
  void* pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};
struct PRINTER_INFO_4A {
  LPSTR pPrinterName;
  LPSTR pServerName;
  DWORD Attributes;
};

// Levels 1, 2 and 4. The records come first in `buffer`, their strings after them. A buffer that
// is too small gives FALSE with ERROR_INSUFFICIENT_BUFFER and the size needed in `needed`.
// With no CUPS server to ask the list is empty (TRUE, none returned).
BOOL EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                   LPDWORD returned);
inline BOOL EnumPrinters(DWORD f, LPSTR n, DWORD l, LPBYTE b, DWORD s, LPDWORD nd, LPDWORD r) {
  return EnumPrintersA(f, n, l, b, s, nd, r);
}
// The default queue's name; a short buffer gives FALSE, ERROR_INSUFFICIENT_BUFFER and the size
// needed (with the terminating zero) in `size`; no default gives FALSE, ERROR_FILE_NOT_FOUND.
BOOL GetDefaultPrinterA(LPSTR buffer, LPDWORD size);

// Printer handles: any queue the CUPS server lists. One handle serves these calls and the
// spooler's job control (SetJob); ClosePrinter ends it. An unknown queue gives FALSE and
// ERROR_INVALID_PRINTER_NAME.
struct PRINTER_DEFAULTSA {
  LPSTR pDatatype;
  void* pDevMode;
  DWORD DesiredAccess;
};
typedef PRINTER_DEFAULTSA* LPPRINTER_DEFAULTSA;
#define PRINTER_ACCESS_ADMINISTER 0x00000004
#define PRINTER_ACCESS_USE 0x00000008
#define PRINTER_ALL_ACCESS 0x000F000C
#define PRINTER_CONTROL_PAUSE 1
#define PRINTER_CONTROL_RESUME 2
#define PRINTER_CONTROL_PURGE 3
BOOL OpenPrinterA(LPSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSA defaults);
BOOL ClosePrinter(HANDLE printer);
// Level 2 (as EnumPrinters fills it).
BOOL GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
// Level 2 with PRINTER_ATTRIBUTE_DEFAULT in Attributes makes the queue the user's default (the
// rest of the record is not applied); level 0 with PRINTER_CONTROL_PURGE cancels every job of the
// queue. Anything else: FALSE, ERROR_INVALID_PARAMETER (ERROR_INVALID_LEVEL for other levels).
BOOL SetPrinterA(HANDLE printer, DWORD level, LPBYTE info, DWORD command);
// "OriginalFriendlyName": the queue's description (REG_SZ). Returns an error code: 0,
// ERROR_MORE_DATA with the size needed, ERROR_FILE_NOT_FOUND for another value name.
DWORD GetPrinterDataA(HANDLE printer, LPSTR value_name, LPDWORD type, LPBYTE data, DWORD size,
                      LPDWORD needed);
// The folder of the printer components: VX_PRINTER_DRIVER_DIR, else the running program's folder.
BOOL GetPrinterDriverDirectoryA(LPSTR server, LPSTR environment, DWORD level, LPBYTE buffer,
                                DWORD size, LPDWORD needed);
#define OpenPrinter OpenPrinterA
#define GetPrinter GetPrinterA
#define SetPrinter SetPrinterA
#define GetPrinterData GetPrinterDataA
#define GetPrinterDriverDirectory GetPrinterDriverDirectoryA
#define PRINTER_DEFAULTS PRINTER_DEFAULTSA

// win.ini: the "windows"/"device" entry is the user's default queue as "queue,driver,port";
// writing it makes the named queue the default, and a value naming no queue is refused (FALSE,
// ERROR_INVALID_PRINTER_NAME) with the default left as it was. Every other entry lives in
// "win.ini" of the user area.
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size);
BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);
// No unsuffixed names: they would rename the class framework's CWinApp::GetProfileString.

namespace vx::gdi {

// What the system knows of one printer.
struct PrinterInfo {
  std::string name;
  std::string description;  // make and model
  std::string location;
  std::string info;  // the queue's own description
  std::string device_uri;
  bool is_default = false;
  bool paused = false;
  int jobs = 0;
};

// The page geometry of a printer, in device pixels.
struct PrinterGeometry {
  int dpi_x = 300, dpi_y = 300;
  int page_width = 0, page_height = 0;          // the whole sheet
  int offset_x = 0, offset_y = 0;               // the printable area's top-left on the sheet
  int printable_width = 0, printable_height = 0;
};

// The CUPS queues (empty when no server answers).
std::vector<PrinterInfo> ListPrinters();
// A queue's or a "file:" printer's geometry; false for an unknown queue.
bool QueryPrinterGeometry(const std::string& printer, PrinterGeometry* out);
// One queue by name (false when the server does not list it).
bool FindPrinter(const std::string& name, PrinterInfo* out);
// Makes the queue the user's default destination (the user's lpoptions, through libcups).
bool SetDefaultPrinter(const std::string& name);
// Sends a file as one job; CUPS converts PDF, PostScript, text and images. `options` are CUPS
// job options ("job-hold-until=indefinite"). The job id, 0 on failure with `error` set.
int CupsPrintFile(const std::string& printer, const std::string& path, const std::string& title,
                  const std::string& options = "", std::string* error = nullptr);
// Cancels every job of the queue.
bool CupsPurge(const std::string& printer);
// The queue's jobs that are not finished yet.
int CupsActiveJobs(const std::string& printer);

// win.ini's "windows"/"device" entry of a queue: "queue,driver,port", the driver being the
// queue's make and model with its commas made spaces (they would split it).
std::string DeviceEntryOf(const PrinterInfo& p);
// The queue a device entry a program wrote names: its text up to the first comma, trimmed.
std::string QueueOfDeviceEntry(const std::string& entry);

}  // namespace vx::gdi
