// The imaging filter loader: the import filter "px32fax.dil" and the export filter "px32xfax.del",
// loaded by name with their entry points bound by ordinal; the file callbacks the filters reach
// the disk through; the option block that carries KEY = VALUE settings to them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/fax_filters.h"
#include "platform/kernel/kernel.h"

// ---- file callbacks ----------------------------------------------------------------------------

// The callbacks the filters use by default: open, close, read, write, seek, read byte, error text.
// Reads and writes go in pieces of at most 32,768 bytes; a short piece sets the file's status to
// FAXIO_STATUS_SHORT and ends the call. Read byte gives 0-255, or -1 at the end of the file.
extern const FAXFILEIO FileIoCallbacks;

// ---- option block ------------------------------------------------------------------------------

// A movable global block: "THK", a zero byte, the i32 capacity of the text area, the i32 text
// length, the text ("KEY = VALUE" entries separated by carriage returns, upper case). Keys are
// matched whole, without regard to case.
typedef HGLOBAL FilterOptions;
FilterOptions CreateFilterOptions(const char* text);
void FreeFilterOptions(FilterOptions block);
// Replaces the key's entry (moving it to the end); returns the block, which may have moved, or
// NULL when the block is not an option block (the block is then left as it was).
FilterOptions SetFilterOption(FilterOptions block, const char* key, const char* value);
// 0 and the value in `out` (cut to `out_size` - 1 characters), or 1 when the block, its magic or
// the key is missing.
int GetFilterOption(FilterOptions block, const char* key, char* out, int out_size);
// The same into a character array, sized by the array.
template <size_t N>
int GetFilterOption(FilterOptions block, const char* key, char (&out)[N]) {
  return GetFilterOption(block, key, out, static_cast<int>(N));
}
void RemoveFilterOption(FilterOptions block, const char* key);

// ---- filters -----------------------------------------------------------------------------------

// The import filter's entries that the loader hands through without using them itself.
typedef INT (*FAXIMPORT_PASSTHROUGH)(HFAXIMAGE image, LPARAM first, LPARAM second);

// The extensions of a filter's string resource 1000: pairs of a description and a pattern list,
// each ended by '~'; patterns split at ';' lose their leading "*." ("Fax~*.tif;*.fax~" gives tif
// and fax). Extensions longer than three characters are refused.
std::vector<std::string> ParseFilterExtensions(const char* text);

class ImportFilter {
 public:
  ImportFilter() = default;
  ~ImportFilter();
  ImportFilter(const ImportFilter&) = delete;
  ImportFilter& operator=(const ImportFilter&) = delete;

  // Loads the library and binds its ordinals; a missing library leaves every entry NULL.
  BOOL Load(const char* library);
  HINSTANCE Library() const { return library_; }

  // 1 = opened. Without `file` the file is opened for reading here first (failure: 0); with it
  // the image takes the open file over. io defaults to FileIoCallbacks.
  int OpenImage(const char* name, HFAXIMAGE* image, void* file = nullptr, const FAXFILEIO* io = nullptr,
                int extra1 = 0, int extra2 = 0);
  int CloseImage(HFAXIMAGE image);
  int SelectPage(HFAXIMAGE image, int page);
  // The selected page as transmission-ready coded data (owned by the image until the next call).
  const BYTE* ReadPageData(HFAXIMAGE image, DWORD* size);
  int GetImageInfo(HFAXIMAGE image, FAXIMAGEINFO* info);
  int GetBitmapInfo(HFAXIMAGE image, FAXBITMAPINFO* info);
  int ReadRows(HFAXIMAGE image, BYTE* buffer, int rows, int bytes_per_row, int flags, void* status);
  // Non-zero when the filter takes a file beginning with these 100 header bytes.
  int Identify(const BYTE* header, void* file, const FAXFILEIO* io);
  BOOL HandlesExtension(const char* extension) const;
  // Ordinals 5, 6 and 8, handed through as they are: the entry's result, 0 when the library
  // lacks the entry.
  int Ordinal5(HFAXIMAGE image, LPARAM first, LPARAM second);
  int Ordinal6(HFAXIMAGE image, LPARAM first, LPARAM second);
  int Ordinal8(HFAXIMAGE image, LPARAM first, LPARAM second);

 private:
  void Unload();
  HINSTANCE library_ = nullptr;
  std::vector<std::string> extensions_;
  struct {  // bound by ordinal; NULL when the library lacks one
    FAXIMPORT_OPENIMAGE open = nullptr;
    FAXIMPORT_CLOSEIMAGE close = nullptr;
    FAXIMPORT_READROWS read_rows = nullptr;
    FAXIMPORT_GETBITMAPINFO bitmap_info = nullptr;
    FAXIMPORT_SELECTPAGE select_page = nullptr;
    FAXIMPORT_IDENTIFY identify = nullptr;
    FAXIMPORT_READPAGEDATA page_data = nullptr;
    FAXIMPORT_GETIMAGEINFO image_info = nullptr;
    FAXIMPORT_PASSTHROUGH ordinal5 = nullptr;
    FAXIMPORT_PASSTHROUGH ordinal6 = nullptr;
    FAXIMPORT_PASSTHROUGH ordinal8 = nullptr;
  } entry_;
};

class ExportFilter {
 public:
  ExportFilter() = default;
  ~ExportFilter() { Unload(); }
  ExportFilter(const ExportFilter&) = delete;
  ExportFilter& operator=(const ExportFilter&) = delete;

  // A failed load leaves the library handle NULL.
  BOOL Load(const char* library);
  void Unload();
  HINSTANCE Library() const { return library_; }

  // A page handle, 0 on failure. io defaults to FileIoCallbacks.
  int BeginWrite(const char* path, const FAXFILEIO* io, const char* path2, const BITMAPINFO* info,
                 FilterOptions options, FAXEXPORTRECORD* record);
  int WriteRows(int page, int rows, int bytes_per_row, const BYTE* bits, FAXEXPORTRECORD* record);
  int EndWrite(int page, FAXEXPORTRECORD* record);
  int WriteLines(int page, const BYTE* data, int count, int flags);
  // Ordinal 1: drops a page unwritten.
  int AbortWrite(int page);

 private:
  HINSTANCE library_ = nullptr;
  struct {  // bound by ordinal; NULL when the library lacks one
    FAXEXPORT_BEGINWRITE begin = nullptr;
    FAXEXPORT_WRITEROWS write_rows = nullptr;
    FAXEXPORT_ENDWRITE end = nullptr;
    FAXEXPORT_WRITELINES write_lines = nullptr;
    FAXEXPORT_ABORTWRITE abort = nullptr;
  } entry_;
};

// Results of ImportFilterList::Open beside the filter's own open result.
#define IMPORT_OPENED 1
#define IMPORT_NO_FILTER 2
#define IMPORT_NO_HEADER 3
#define IMPORT_CANNOT_OPEN 4

class ImportFilterList {
 public:
  // 1 and the filter kept, or 0 when the library did not load.
  int Add(const char* library);
  // Opens `name` with the first filter that takes it: by the extension (the text after the first
  // '.' of the file's own name) when a filter handles it and identifies the header, else by asking
  // every filter in order.
  int Open(const char* name, ImportFilter** filter, HFAXIMAGE* image, const FAXFILEIO* io = nullptr);
  size_t size() const { return filters_.size(); }

 private:
  std::vector<std::unique_ptr<ImportFilter>> filters_;
};
