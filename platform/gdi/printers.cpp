// The printers the system knows: CUPS queues, their defaults, and "file:" printers.
#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gdi/held_jobs.h"
#include "platform/gdi/print.h"
#include "platform/gdi/print_job.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/lazy_library.h"
#include "platform/kernel/text.h"
#include "platform/spooler/job_control.h"

namespace vx::gdi {
namespace {

// The CUPS library and what it needs in turn (TLS, Kerberos, service discovery, D-Bus) are loaded
// when a printer is first asked about, not linked: loading them took a large share of the start of
// every program with windows, and most starts print nothing. Each call is looked up by name once.
#define VX_CUPS_CALLS(X)                                                                                   \
  X(cupsGetOption) X(cupsGetDests2) X(cupsFreeDests) X(cupsGetDest) X(cupsCopyDestInfo)                     \
  X(cupsGetDestMediaDefault) X(cupsFindDestDefault) X(ippGetResolution) X(cupsFreeDestInfo) X(cupsCreateJob) \
  X(cupsStartDocument) X(cupsWriteRequestData) X(cupsFinishDocument) X(cupsLastErrorString)                 \
  X(cupsCancelJob2) X(cupsSetDests2) X(cupsParseOptions) X(cupsPrintFile2) X(cupsFreeOptions)               \
  X(cupsGetJobs2) X(cupsFreeJobs) X(ippNewRequest) X(ippAddString) X(cupsDoRequest) X(ippDelete) X(cupsUser) \
  X(cupsLastError)

// The member list and the lookup list both come from VX_CUPS_CALLS, so a new CUPS call needs one
// entry there. A function left out of the list cannot be called through Cups().
struct CupsCalls {
  VX_CUPS_CALLS(VX_LAZY_MEMBER)
  std::string missing;  // why the library cannot be used ("" when it can)
};

CupsCalls LoadCupsCalls() {
  CupsCalls calls;
  calls.missing = vx::kernel::LoadLazyCalls(VX_CUPS_LIBRARY, {VX_CUPS_CALLS(VX_LAZY_SLOT)});
  return calls;
}

// The calls, loaded on the first use. Without them there are no printers and no job is made.
const CupsCalls& Cups() {
  // Initialised once for the process, and the language makes concurrent first calls wait for it. A
  // failed load is kept too: `missing` stays set, and later calls do not try again.
  static const CupsCalls calls = LoadCupsCalls();
  return calls;
}

// The guard to pass before using a function from Cups(). True means the library cannot be used,
// with the reason put in `error` if the caller gave one; on false `error` is left untouched.
bool NoCups(std::string* error) {
  if (Cups().missing.empty()) return false;
  if (error) *error = Cups().missing;
  return true;
}

constexpr int kDefaultDpi = 300, kMaxDpi = 600;
// A4 in hundredths of a millimetre: what a printer that does not say gets.
constexpr int kA4Width = 21000, kA4Length = 29700;

// One inch is 2540 hundredths of a millimetre. A4 at 300 dpi: 21000 * 300 / 2540 = 2480.3 gives
// 2480 pixels across, and 29700 gives 3507.9, rounded to 3508 down.
int HmmToPixels(int hmm, int dpi) { return (int)std::lround((double)hmm * dpi / 2540.0); }

// An option the queue does not have reads as "", so callers cannot tell it from an empty one.
// There is no NoCups check here: `d` comes from a Dests list, which has entries only when the
// library is loaded.
std::string Option(const cups_dest_t& d, const char* name) {
  const char* v = Cups().cupsGetOption(name, d.num_options, d.options);
  return v ? v : "";
}

// The queues as CUPS lists them, without instances. Freed by the caller with cupsFreeDests.
struct Dests {
  cups_dest_t* list = nullptr;
  int count = 0;
  // Without the library, `list` stays null and `count` 0, so loops run zero times and Find gives
  // null. Users of Dests therefore need no check of their own.
  Dests() {
    if (!NoCups(nullptr)) count = Cups().cupsGetDests2(CUPS_HTTP_DEFAULT, &list);
  }
  ~Dests() {
    if (list) Cups().cupsFreeDests(count, list);
  }
  // The destructor frees `list`, so a copy would free the same array twice.
  Dests(const Dests&) = delete;
  Dests& operator=(const Dests&) = delete;
  // The result points into `list` and dies with this object. The null instance asks for the queue
  // itself, not for a saved instance of it.
  cups_dest_t* Find(const std::string& name) {
    return list ? Cups().cupsGetDest(name.c_str(), nullptr, count, list) : nullptr;
  }
};

// Each margin is rounded on its own and taken off the rounded sheet, so offset, printable size and
// far margin add up to the page exactly. With margins of 635 at 300 dpi (75 pixels), an A4 sheet
// keeps 2480 - 75 - 75 = 2330 pixels across.
void FillGeometry(int width_hmm, int length_hmm, int left, int top, int right, int bottom, int dpi_x,
                  int dpi_y, PrinterGeometry* g) {
  g->dpi_x = dpi_x;
  g->dpi_y = dpi_y;
  g->page_width = HmmToPixels(width_hmm, dpi_x);
  g->page_height = HmmToPixels(length_hmm, dpi_y);
  g->offset_x = HmmToPixels(left, dpi_x);
  g->offset_y = HmmToPixels(top, dpi_y);
  // At least one pixel, even when the margins eat the whole sheet: OpenPrintJob makes its page
  // surface from these figures, and a zero or negative size would be no surface at all.
  g->printable_width = std::max(1, g->page_width - g->offset_x - HmmToPixels(right, dpi_x));
  g->printable_height = std::max(1, g->page_height - g->offset_y - HmmToPixels(bottom, dpi_y));
}

}  // namespace

// Searching backwards from position 0 tests only the start of the name. A bare "file:" passes as
// well; OpenPrintJob refuses it for its empty path.
bool IsFilePrinter(const std::string& name) { return name.rfind("file:", 0) == 0; }

// Asks CUPS anew on each call, so the result is a snapshot: queues added or removed later show up
// only in the next call. The strings are copied out before `dests` frees its list.
std::vector<PrinterInfo> ListPrinters() {
  std::vector<PrinterInfo> out;
  Dests dests;
  for (int i = 0; i < dests.count; ++i) {
    const cups_dest_t& d = dests.list[i];
    // An instance is a saved set of options for a queue that is listed anyway; keeping it would
    // show the same name twice.
    if (d.instance) continue;
    PrinterInfo p;
    p.name = d.name;
    p.description = Option(d, "printer-make-and-model");
    // A queue without a make and model shows its own description instead. This text also becomes
    // the driver name in level 2 records.
    if (p.description.empty()) p.description = Option(d, "printer-info");
    p.location = Option(d, "printer-location");
    p.info = Option(d, "printer-info");
    p.device_uri = Option(d, "device-uri");
    p.is_default = d.is_default != 0;
    p.paused = Option(d, "printer-state") == "5";  // IPP "stopped"
    out.push_back(std::move(p));
  }
  return out;
}

// Two fallbacks work separately: a queue may give its resolution but no usable paper size, or the
// reverse, and only the part it lacks takes the default. `out` is left alone when the queue is
// unknown.
bool QueryPrinterGeometry(const std::string& printer, PrinterGeometry* out) {
  if (IsFilePrinter(printer)) {
    FillGeometry(kA4Width, kA4Length, 0, 0, 0, 0, kDefaultDpi, kDefaultDpi, out);
    return true;
  }
  Dests dests;
  cups_dest_t* d = dests.Find(printer);
  if (!d) return false;
  cups_size_t size{};
  int dpi_x = kDefaultDpi, dpi_y = kDefaultDpi;
  bool have_size = false;
  if (cups_dinfo_t* info = Cups().cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d)) {
    // CUPS gives sizes and margins in hundredths of a millimetre, the unit FillGeometry takes. A
    // default with no width or length counts as none, and its margins are dropped with it.
    have_size = Cups().cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, d, info, 0, &size) && size.width > 0 &&
                size.length > 0;
    if (ipp_attribute_t* r = Cups().cupsFindDestDefault(CUPS_HTTP_DEFAULT, d, info, "printer-resolution")) {
      ipp_res_t units;
      int x = Cups().ippGetResolution(r, 0, &dpi_y, &units);
      // Dots per centimetre become dots per inch: 118 * 2.54 = 299.7, rounded to 300. This has to
      // come before the limits below, which are in dpi.
      if (units == IPP_RES_PER_CM) {
        x = (int)std::lround(x * 2.54);
        dpi_y = (int)std::lround(dpi_y * 2.54);
      }
      dpi_x = x;
      // Pages are drawn at most at 600 dpi: a 1200-dpi Letter page would take half a gigabyte, and
      // the PDF prints at any resolution. Nonsense falls back to the default.
      if (dpi_x < 72 || dpi_y < 72) dpi_x = dpi_y = kDefaultDpi;
      // Each axis is capped on its own, so 1200 x 300 becomes 600 x 300 and the pixels are no
      // longer as oblong. A value below 72 on either axis has already reset both: 50 x 600 becomes
      // 300 x 300.
      dpi_x = std::min(dpi_x, kMaxDpi);
      dpi_y = std::min(dpi_y, kMaxDpi);
    }
    // The resolution attribute belongs to `info`, so it must be read before this point.
    Cups().cupsFreeDestInfo(info);
  }
  // A4 with zero margins, so the printable area is the whole sheet.
  if (!have_size) size = cups_size_t{"", kA4Width, kA4Length, 0, 0, 0, 0};
  FillGeometry(size.width, size.length, size.left, size.top, size.right, size.bottom, dpi_x, dpi_y,
               out);
  return true;
}

// Opens the job without a document; CupsSendDocument supplies the PDF at EndDoc, and CupsCancelJob
// drops the job if the document is given up. Failures of every kind come back as 0, which
// BeginDocument tests for.
int CupsCreateJob(const std::string& printer, const std::string& title) {
  if (NoCups(nullptr)) return 0;
  int id = Cups().cupsCreateJob(CUPS_HTTP_DEFAULT, printer.c_str(), title.c_str(), 0, nullptr);
  return id > 0 ? id : 0;
}

// Sends the finished PDF into the job CupsCreateJob opened. The file is only read: the caller
// keeps it and removes it afterwards.
bool CupsSendDocument(const std::string& printer, int job, const std::string& title,
                      const std::string& pdf_path, std::string* error) {
  if (NoCups(error)) return false;
  FILE* f = std::fopen(pdf_path.c_str(), "rbe");
  if (!f) {
    if (error) *error = "cannot read " + pdf_path;
    return false;
  }
  // The last argument marks this as the job's final document, so CUPS does not wait for more.
  http_status_t st = Cups().cupsStartDocument(CUPS_HTTP_DEFAULT, printer.c_str(), job, title.c_str(),
                                       CUPS_FORMAT_PDF, 1);
  // HTTP "continue" means the server is ready for data; any other status ends the transfer before
  // the next chunk.
  bool ok = st == HTTP_STATUS_CONTINUE;
  char chunk[65536];
  // A file of 150000 bytes goes out as 65536, 65536 and 18928 bytes. fread returns 0 both at the
  // end and on a read error, which is why ferror is asked after the loop.
  for (size_t n; ok && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
    ok = Cups().cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk, n) == HTTP_STATUS_CONTINUE;
  ok = ok && !std::ferror(f);
  std::fclose(f);
  // Called even when starting or writing failed; its answer can turn `ok` false but never back to
  // true.
  ipp_status_t done = Cups().cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.c_str());
  // The successful IPP statuses come first in the enum and end at this one, so a success with a
  // remark, such as ignored attributes, still counts as sent.
  ok = ok && done <= IPP_STATUS_OK_EVENTS_COMPLETE;
  if (!ok && error) *error = Cups().cupsLastErrorString();
  return ok;
}

// The outcome is not reported: Discard calls this while giving a document up and has nothing left
// to do about a failure.
void CupsCancelJob(const std::string& printer, int job) {
  if (NoCups(nullptr)) return;
  Cups().cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job, 0);
}

// Names are compared exactly, including case. `out` is written only when the queue is found.
bool FindPrinter(const std::string& name, PrinterInfo* out) {
  for (PrinterInfo& p : ListPrinters())
    if (p.name == name) {
      *out = std::move(p);
      return true;
    }
  return false;
}

bool SetDefaultPrinter(const std::string& name) {
  // The user's destinations with their options, as lpoptions keeps them: only the default mark
  // moves, every saved option stays.
  Dests dests;
  if (!dests.Find(name)) return false;  // also without the library: no destinations
  // Every entry is set, not just the new one, so the old default loses its mark. Instances of the
  // queue are left unmarked, which keeps the default on the queue itself.
  for (int i = 0; i < dests.count; ++i)
    dests.list[i].is_default = !dests.list[i].instance && name == dests.list[i].name;
  return Cups().cupsSetDests2(CUPS_HTTP_DEFAULT, dests.count, dests.list) == 0;
}

int CupsPrintFile(const std::string& printer, const std::string& path, const std::string& title,
                  const std::string& options, std::string* error) {
  if (NoCups(error)) return 0;
  cups_option_t* list = nullptr;
  // "job-hold-until=indefinite" becomes one name and value pair. An empty string gives a count of
  // 0 and no list, which is fine for both calls that follow.
  int count = Cups().cupsParseOptions(options.c_str(), 0, &list);
  int job = Cups().cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.c_str(), path.c_str(), title.c_str(), count, list);
  Cups().cupsFreeOptions(count, list);
  if (job <= 0) {
    if (error) *error = Cups().cupsLastErrorString();
    return 0;
  }
  return job;
}

bool CupsPurge(const std::string& printer) {
  if (NoCups(nullptr)) return false;
  // CUPS_JOBID_ALL stands in for a job id and makes the call cover the whole queue. As in
  // CupsSendDocument, any successful status counts.
  return Cups().cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), CUPS_JOBID_ALL, 0) <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// Counts the jobs of all users, including held ones. A failed query gives a negative count,
// returned as 0, so 0 does not prove that the queue is empty.
int CupsActiveJobs(const std::string& printer) {
  if (NoCups(nullptr)) return 0;
  cups_job_t* jobs = nullptr;
  int n = Cups().cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
  Cups().cupsFreeJobs(n, jobs);
  return n < 0 ? 0 : n;
}

// Only unfinished jobs are searched, so a finished or unknown job reads as not held, and so does a
// failed query, whose negative count skips the loop.
bool CupsJobHeld(const std::string& printer, int job) {
  if (NoCups(nullptr)) return false;
  cups_job_t* jobs = nullptr;
  const int n = Cups().cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
  bool held = false;
  for (int i = 0; i < n; ++i) held = held || (jobs[i].id == job && jobs[i].state == IPP_JSTATE_HELD);
  Cups().cupsFreeJobs(n, jobs);
  return held;
}

// Lets a held job go on to print. The job's URI alone identifies it to the server; `printer`
// serves only the error text.
bool CupsReleaseJob(const std::string& printer, int job, std::string* error) {
  if (NoCups(error)) return false;
  ipp_t* request = Cups().ippNewRequest(IPP_OP_RELEASE_JOB);
  const std::string uri = "ipp://localhost/jobs/" + std::to_string(job);
  Cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  Cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, Cups().cupsUser());
  // cupsDoRequest frees the request itself, so only the response is deleted here. The outcome is
  // then read from cupsLastError, not from the response.
  Cups().ippDelete(Cups().cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/jobs/"));
  if (Cups().cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE) return true;
  if (error) *error = "job " + std::to_string(job) + " of " + printer + ": " + Cups().cupsLastErrorString();
  return false;
}

}  // namespace vx::gdi

using namespace vx::gdi;

namespace {

// Lays records and then their strings into the caller's buffer.
class RecordWriter {
 public:
  // `strings_` is the offset of the next string and starts just past the records. With 48 bytes of
  // records, "lab" goes to offset 48 and the next string to 52. With a null buffer the same steps
  // only add up the size.
  RecordWriter(LPBYTE buffer, size_t records_size) : buffer_(buffer), strings_(records_size) {}
  size_t needed() const { return strings_; }
  // Counts the string; stores it when the buffer is real (the caller checked the size first).
  LPSTR Put(const std::string& s) {
    size_t at = strings_;
    strings_ += s.size() + 1;
    if (!buffer_) return nullptr;
    std::memcpy(buffer_ + at, s.c_str(), s.size() + 1);
    return (LPSTR)(buffer_ + at);
  }

 private:
  LPBYTE buffer_;
  size_t strings_;
};

// 0 marks a level without a record type, which EnumPrintersA turns into ERROR_INVALID_LEVEL.
size_t RecordSize(DWORD level) {
  switch (level) {
    case 1: return sizeof(PRINTER_INFO_1A);
    case 2: return sizeof(PRINTER_INFO_2A);
    case 4: return sizeof(PRINTER_INFO_4A);
  }
  return 0;
}

// Fills record `i` of `level` (when `buffer` is set) and counts its strings.
void WriteRecord(DWORD level, const PrinterInfo& p, LPBYTE buffer, size_t i, RecordWriter& w) {
  DWORD attributes = PRINTER_ATTRIBUTE_LOCAL | (p.is_default ? PRINTER_ATTRIBUTE_DEFAULT : 0);
  if (level == 1) {
    PRINTER_INFO_1A r{};
    r.Flags = 0x00800000;  // PRINTER_ENUM_ICON8: a printer, not a container
    // Name, make and model and location joined by commas, as in "lab,Some Model,Room 2"; an empty
    // part still leaves its comma.
    r.pDescription = w.Put(p.name + "," + p.description + "," + p.location);
    r.pName = w.Put(p.name);
    r.pComment = w.Put(p.description);
    // The record is built in a local and copied over, so the caller's byte buffer needs no
    // particular alignment.
    if (buffer) std::memcpy(buffer + i * sizeof r, &r, sizeof r);
  } else if (level == 2) {
    // Fields not set below stay null, among them the server name; those given "" point to a real
    // empty string, which costs one byte each in the buffer.
    PRINTER_INFO_2A r{};
    r.pPrinterName = w.Put(p.name);
    r.pShareName = w.Put("");
    r.pPortName = w.Put(p.device_uri);
    r.pDriverName = w.Put(p.description);
    r.pComment = w.Put("");
    r.pLocation = w.Put(p.location);
    r.pDatatype = w.Put("RAW");
    r.pPrintProcessor = w.Put("");
    r.pSepFile = w.Put("");
    r.pParameters = w.Put("");
    r.Attributes = attributes;
    r.Status = p.paused ? PRINTER_STATUS_PAUSED : 0;
    r.cJobs = (DWORD)p.jobs;
    if (buffer) std::memcpy(buffer + i * sizeof r, &r, sizeof r);
  } else {
    PRINTER_INFO_4A r{};
    r.pPrinterName = w.Put(p.name);
    r.Attributes = attributes;
    if (buffer) std::memcpy(buffer + i * sizeof r, &r, sizeof r);
  }
}

}  // namespace

// Runs WriteRecord twice over one snapshot of the queues: first to count, then to store. Both
// passes must put the same strings, or the size checked would not be the size written.
BOOL EnumPrintersA(DWORD flags, LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                   LPDWORD returned) {
  size_t record = RecordSize(level);
  if (!record || !needed || !returned) {
    SetLastError(record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_LEVEL);
    return FALSE;
  }
  std::vector<PrinterInfo> all = ListPrinters(), list;
  for (auto& p : all)
    if (!(flags & PRINTER_ENUM_DEFAULT) || p.is_default) list.push_back(p);
  // Only the default one: a caller asking for it wants at most one entry.
  if ((flags & PRINTER_ENUM_DEFAULT) && list.size() > 1) list.resize(1);

  // The records' own space is counted from the start, and each string adds its length and
  // terminating zero.
  RecordWriter counter(nullptr, record * list.size());
  for (size_t i = 0; i < list.size(); ++i) WriteRecord(level, list[i], nullptr, i, counter);
  *needed = (DWORD)counter.needed();
  *returned = 0;
  if (!buffer || size < counter.needed()) {
    // With no queues there is nothing to store, so a null buffer is a success and not a request
    // for a size.
    if (list.empty()) return TRUE;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  RecordWriter writer(buffer, record * list.size());
  for (size_t i = 0; i < list.size(); ++i) WriteRecord(level, list[i], buffer, i, writer);
  *returned = (DWORD)list.size();
  return TRUE;
}

// `size` goes in as the buffer's capacity and comes out as the length with its zero, on success as
// well: a default queue "lab" gives 4.
BOOL GetDefaultPrinterA(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (const PrinterInfo& p : ListPrinters()) {
    if (!p.is_default) continue;
    DWORD want = (DWORD)p.name.size() + 1;
    if (!buffer || *size < want) {
      *size = want;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(buffer, p.name.c_str(), want);
    *size = want;
    return TRUE;
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return FALSE;
}

// ---------------------------------------------------------------------------------------------
// Printer handles.

#ifndef ERROR_INVALID_LEVEL
#define ERROR_INVALID_LEVEL 124L
#endif

namespace {

constexpr DWORD kRegSz = 1;

// The queue behind an open handle.
bool QueueOf(HANDLE printer, PrinterInfo* out) {
  // The handle holds only a name, and the queue is looked up again on each call. One deleted since
  // it was opened therefore gives ERROR_INVALID_PRINTER_NAME, while a bad handle gives
  // ERROR_INVALID_HANDLE.
  std::u16string name;
  if (!vx::spooler::PrinterNameOf(printer, &name)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (!FindPrinter(vx::kernel::Utf16ToUtf8(name), out)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return false;
  }
  return true;
}

}  // namespace

BOOL OpenPrinterA(LPSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSA) {
  PrinterInfo p;
  if (!name || !printer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The name is checked against the list first, so an unknown queue never gets a handle.
  // `defaults` is ignored.
  if (!FindPrinter(name, &p)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  std::u16string wide = vx::kernel::Utf8ToUtf16(name);
  return OpenPrinterW(wide.data(), printer, nullptr);
}

BOOL GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  if (level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  PrinterInfo p;
  if (!needed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!QueueOf(printer, &p)) return FALSE;
  // The same count and store passes as in EnumPrintersA, for a single record at index 0.
  RecordWriter counter(nullptr, sizeof(PRINTER_INFO_2A));
  WriteRecord(level, p, nullptr, 0, counter);
  *needed = (DWORD)counter.needed();
  if (!buffer || size < counter.needed()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  RecordWriter writer(buffer, sizeof(PRINTER_INFO_2A));
  WriteRecord(level, p, buffer, 0, writer);
  return TRUE;
}

BOOL SetPrinterA(HANDLE printer, DWORD level, LPBYTE info, DWORD command) {
  PrinterInfo p;
  if (level != 0 && level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  // The queue must still exist whatever the command, so a stale handle is reported before an
  // unsupported command.
  if (!QueueOf(printer, &p)) return FALSE;
  if (level == 0 && command == PRINTER_CONTROL_PURGE) {
    if (CupsPurge(p.name)) return TRUE;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (level == 2 && command == 0 && info) {
    // Only Attributes is read from the caller's record; its printer name is ignored, and the queue
    // is the one the handle names.
    const auto* record = reinterpret_cast<const PRINTER_INFO_2A*>(info);
    if (!(record->Attributes & PRINTER_ATTRIBUTE_DEFAULT)) return TRUE;  // nothing else is applied
    if (SetDefaultPrinter(p.name)) return TRUE;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

DWORD GetPrinterDataA(HANDLE printer, LPSTR value_name, LPDWORD type, LPBYTE data, DWORD size,
                      LPDWORD needed) {
  PrinterInfo p;
  if (!value_name || !needed) return ERROR_INVALID_PARAMETER;
  // This call returns its error code instead of FALSE, so the code QueueOf has just set is passed
  // on.
  if (!QueueOf(printer, &p)) return GetLastError();
  if (std::strcmp(value_name, "OriginalFriendlyName") != 0) return ERROR_FILE_NOT_FOUND;
  // CUPS gives a queue without a description its own name; such a queue has no friendly name.
  if (p.info.empty() || p.info == p.name) return ERROR_FILE_NOT_FOUND;
  const std::string& text = p.info;
  *needed = (DWORD)text.size() + 1;
  // Type and size are filled in before the buffer is checked, so a call with null data learns both
  // and can come back with enough room.
  if (type) *type = kRegSz;
  if (!data || size < *needed) return ERROR_MORE_DATA;
  std::memcpy(data, text.c_str(), text.size() + 1);
  return ERROR_SUCCESS;
}

BOOL GetPrinterDriverDirectoryA(LPSTR, LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  if (level != 1 || !needed) {
    SetLastError(level != 1 ? ERROR_INVALID_LEVEL : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string folder;
  // A variable that is set but empty counts as not set. The configured folder is returned as it
  // stands, without checking that it exists.
  if (const char* configured = std::getenv("VX_PRINTER_DRIVER_DIR"); configured && *configured) {
    folder = configured;
  } else {
    char program[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
    folder.assign(program, n);
    // Cuts the program's name off its path: "/opt/app/bin/tool" gives "/opt/app/bin", without a
    // trailing slash.
    folder = folder.substr(0, folder.find_last_of('/'));
  }
  *needed = (DWORD)folder.size() + 1;
  if (!buffer || size < *needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return TRUE;
}
