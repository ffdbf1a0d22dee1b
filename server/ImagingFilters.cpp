/*
 * Runs image filter libraries that are loaded at run time and called through entry points looked
 * up by ordinal. A filter reaches its files through a table of callbacks, here one built on the
 * Win32 file calls, and an export filter takes its settings from an option block held in global
 * memory. ImportFilterList reads a file's header, asks its filters which one knows it and hands
 * that filter the file already open. Before Load succeeds, and after Unload, the calls into a
 * library return 0 or null.
 */
#include "server/ImagingFilters.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/imaging/filter_options.h"
#include "platform/kernel/resources.h"

namespace {

// ---- file callbacks ----------------------------------------------------------------------------

constexpr int kPiece = 32768;
constexpr int kByteBuffer = 512;

// One file opened by FileOpen. While the byte buffer holds unread bytes, the system's file
// position is ahead of the filter's by buffered - position, so whatever moves or uses that
// position must go through DropByteBuffer first.
struct FilterFile {
  HFILE handle = HFILE_ERROR;
  int status = FAXIO_STATUS_GOOD;
  int buffered = 0;  // bytes in the byte buffer
  int position = 0;  // next byte in it
  unsigned char buffer[kByteBuffer];
};

// Opens a file, or with OF_EXIST only tests for it; the test makes no FilterFile, so it works with
// a null `file`. In the other modes `*file` is null unless the result is FAXIO_OK, and the caller
// then owns the object until FileClose.
INT FileOpen(LPCSTR name, UINT style, void** file) {
  if (file) *file = nullptr;
  if (!name) return FAXIO_CANNOT_OPEN;
  OFSTRUCT info;
  if (style & OF_EXIST) return OpenFile(name, &info, OF_EXIST) == HFILE_ERROR ? FAXIO_CANNOT_OPEN : FAXIO_OK;
  if (!file) return FAXIO_CANNOT_OPEN;
  // A file being made is read back by the filter as it writes (the page index).
  const UINT mode = (style & OF_CREATE)                    ? OF_CREATE | OF_READWRITE
                    : (style & (OF_WRITE | OF_READWRITE)) ? OF_READWRITE
                                                           : OF_READ;
  auto* f = new (std::nothrow) FilterFile;
  if (!f) return FAXIO_NO_MEMORY;
  f->handle = OpenFile(name, &info, mode);
  if (f->handle == HFILE_ERROR) {
    delete f;
    return FAXIO_CANNOT_OPEN;
  }
  *file = f;
  return FAXIO_OK;
}

INT FileClose(void* file) {
  auto* f = static_cast<FilterFile*>(file);
  if (!f) return 0;
  _lclose(f->handle);
  delete f;
  return 1;
}

// Bytes still in the byte buffer belong before the handle's position.
void DropByteBuffer(FilterFile* f) {
  // Seeks back over what was read ahead: with 512 bytes buffered and 10 taken, the handle stands
  // 502 bytes too far and moves by 10 - 512 = -502.
  if (f->position < f->buffered) _llseek(f->handle, f->position - f->buffered, FILE_CURRENT);
  f->buffered = f->position = 0;
}

// Reads or writes in pieces of at most 32,768 bytes; a short piece marks the file and ends the call.
template <typename Move>
INT MovePieces(FilterFile* f, INT count, Move move) {
  DropByteBuffer(f);
  INT done = 0;
  while (done < count) {
    // A count of 70,000 moves as 32,768, 32,768 and 4,464 bytes. If the second piece yields only
    // 1,000, the call returns 33,768 and the status becomes FAXIO_STATUS_SHORT.
    const UINT piece = UINT(std::min(kPiece, count - done));
    const UINT n = move(done, piece);
    if (n == UINT(HFILE_ERROR) || n < piece) {
      // HFILE_ERROR is -1, so as an unsigned count it would be huge; it is kept out of the total,
      // while the bytes of a merely short piece are counted.
      if (n != UINT(HFILE_ERROR)) done += INT(n);
      f->status = FAXIO_STATUS_SHORT;
      break;
    }
    done += INT(n);
  }
  return done;
}

INT FileRead(void* file, void* buffer, INT count) {
  auto* f = static_cast<FilterFile*>(file);
  if (!f || !buffer || count <= 0) return 0;
  return MovePieces(f, count, [&](INT at, UINT n) { return _lread(f->handle, static_cast<char*>(buffer) + at, n); });
}

INT FileWrite(void* file, const void* buffer, INT count) {
  auto* f = static_cast<FilterFile*>(file);
  if (!f || !buffer || count <= 0) return 0;
  return MovePieces(f, count,
                    [&](INT at, UINT n) { return _lwrite(f->handle, static_cast<const char*>(buffer) + at, n); });
}

LONG FileSeek(void* file, LONG offset, INT origin) {
  auto* f = static_cast<FilterFile*>(file);
  if (!f) return -1;
  // Must come before the seek: an offset from the current position would otherwise start at the
  // end of the read-ahead bytes instead of at the filter's position.
  DropByteBuffer(f);
  return _llseek(f->handle, offset, origin);
}

// Returns the next byte, refilling the buffer once all of it is taken; a new file starts with both
// counters at 0, so its first call fills it. The end of the file and a read error both give -1 and
// leave the buffer empty, and neither changes the status.
INT FileReadByte(void* file) {
  auto* f = static_cast<FilterFile*>(file);
  if (!f) return -1;
  if (f->position >= f->buffered) {
    const UINT n = _lread(f->handle, f->buffer, kByteBuffer);
    f->buffered = n == UINT(HFILE_ERROR) ? 0 : int(n);
    f->position = 0;
    if (f->buffered == 0) return -1;
  }
  return f->buffer[f->position++];  // 0-255: a 0xFF byte is not the end
}

// The text is the same for every state; the return value tells them apart. A status set by a short
// piece stays until the file is closed, and a null file counts as short.
INT FileErrorText(void* file, LPSTR out) {
  auto* f = static_cast<FilterFile*>(file);
  if (out) std::strcpy(out, "Error reading/writing to file.");
  return f ? f->status : FAXIO_STATUS_SHORT;
}

template <typename F>
F Bind(HINSTANCE library, int ordinal) {
  // GetProcAddress takes an ordinal in place of the name pointer. An entry the library does not
  // export comes back null, which is why the filter methods test each pointer before calling it.
  FARPROC entry = GetProcAddress(library, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(ordinal)));
  // Through void (*)(), the type that stands for any function, to the entry's real type.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(entry));
}

// The block's bytes as a vector, or empty when it is not an option block.
std::vector<uint8_t> BlockBytes(HGLOBAL block) {
  if (!block) return {};
  SIZE_T size = GlobalSize(block);
  auto* p = static_cast<const uint8_t*>(GlobalLock(block));
  if (!p) return {};
  // The whole allocation is copied, and the check below runs on that copy, so the block is already
  // unlocked when its contents are judged.
  std::vector<uint8_t> bytes(p, p + size);
  GlobalUnlock(block);
  if (!vx::imaging::OptionBlockText(bytes.data(), bytes.size())) return {};
  return bytes;
}

// Puts bytes back into the block, growing it when needed; the block (possibly moved) or NULL.
HGLOBAL StoreBytes(HGLOBAL block, const std::vector<uint8_t>& bytes) {
  // The block grows but never shrinks; with fewer bytes to store, its tail keeps the old contents.
  // When GlobalReAlloc fails, the old block is still valid and still the caller's.
  if (GlobalSize(block) < bytes.size()) {
    HGLOBAL grown = GlobalReAlloc(block, bytes.size(), GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!grown) return nullptr;
    block = grown;
  }
  auto* p = static_cast<uint8_t*>(GlobalLock(block));
  if (!p) return nullptr;
  std::memcpy(p, bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

}  // namespace

// The table used wherever a caller passes no `io`. Its file pointers are FilterFile objects, so a
// file opened through this table must also be read, sought and closed through it.
const FAXFILEIO FileIoCallbacks = {FileOpen, FileClose, FileRead, FileWrite, FileSeek, FileReadByte, FileErrorText};

// ---- option block ------------------------------------------------------------------------------

FilterOptions CreateFilterOptions(const char* text) {
  std::vector<uint8_t> bytes = vx::imaging::MakeOptionBlock(text ? text : "");
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
  if (!block) return nullptr;
  if (!StoreBytes(block, bytes)) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

void FreeFilterOptions(FilterOptions block) {
  if (block) GlobalFree(block);
}

// Growing may move the block, so the caller must go on with the returned handle and drop the old
// one. Null means that the option was not stored, and the block is not freed here. A null value is
// stored as an empty one.
FilterOptions SetFilterOption(FilterOptions block, const char* key, const char* value) {
  std::vector<uint8_t> bytes = BlockBytes(block);
  if (bytes.empty() || !key) return nullptr;
  if (!vx::imaging::SetOptionInBlock(bytes, key, value ? value : "")) return nullptr;
  return StoreBytes(block, bytes);
}

// Returns 0 when the key is found and 1 otherwise, leaving `out` untouched in that case. A null
// `out` just tests for the key.
int GetFilterOption(FilterOptions block, const char* key, char* out, int out_size) {
  std::vector<uint8_t> bytes = BlockBytes(block);
  if (bytes.empty() || !key) return 1;
  auto value = vx::imaging::FindOption(*vx::imaging::OptionBlockText(bytes.data(), bytes.size()), key);
  if (!value) return 1;
  if (out && out_size > 0) {
    // One byte is kept for the terminator: with out_size 4, the value "12345" arrives as "123",
    // and the result is still 0.
    size_t n = std::min(value->size(), static_cast<size_t>(out_size - 1));
    std::memcpy(out, value->data(), n);
    out[n] = 0;
  }
  return 0;
}

void RemoveFilterOption(FilterOptions block, const char* key) {
  std::vector<uint8_t> bytes = BlockBytes(block);
  if (bytes.empty() || !key) return;
  if (vx::imaging::RemoveOptionFromBlock(bytes, key)) StoreBytes(block, bytes);
}

// ---- filters -----------------------------------------------------------------------------------

std::vector<std::string> ParseFilterExtensions(const char* text) {
  std::vector<std::string> out;
  if (!text) return out;
  std::string s(text);
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tilde; (tilde = s.find('~', start)) != std::string::npos; start = tilde + 1)
    fields.push_back(s.substr(start, tilde - start));
  // Fields alternate: description, pattern list.
  for (size_t i = 1; i < fields.size(); i += 2) {
    const std::string& list = fields[i];
    size_t p = 0;
    // p may equal the size after a trailing semicolon; substr then gives an empty pattern, which
    // the length test rejects. That test also drops a bare "*.", so no empty extension gets into
    // the list.
    while (p <= list.size()) {
      size_t semi = list.find(';', p);
      std::string pattern = list.substr(p, semi == std::string::npos ? std::string::npos : semi - p);
      if (pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0) {
        std::string ext = pattern.substr(2);
        if (ext.size() <= 3) out.push_back(ext);
      }
      if (semi == std::string::npos) break;
      p = semi + 1;
    }
  }
  return out;
}

ImportFilter::~ImportFilter() { Unload(); }

void ImportFilter::Unload() {
  if (library_) FreeLibrary(library_);
  library_ = nullptr;
  extensions_.clear();
  // The pointers lead into the freed library, so they are cleared with it; later calls then find
  // null instead of jumping into unmapped code.
  entry_ = {};
}

BOOL ImportFilter::Load(const char* library) {
  Unload();  // a second load replaces the first
  library_ = LoadLibraryA(library);
  if (!library_) return FALSE;
  entry_.open = Bind<FAXIMPORT_OPENIMAGE>(library_, 3);
  entry_.close = Bind<FAXIMPORT_CLOSEIMAGE>(library_, 4);
  entry_.read_rows = Bind<FAXIMPORT_READROWS>(library_, 7);
  entry_.bitmap_info = Bind<FAXIMPORT_GETBITMAPINFO>(library_, 9);
  entry_.select_page = Bind<FAXIMPORT_SELECTPAGE>(library_, 20);
  entry_.identify = Bind<FAXIMPORT_IDENTIFY>(library_, 22);
  entry_.page_data = Bind<FAXIMPORT_READPAGEDATA>(library_, 97);
  entry_.image_info = Bind<FAXIMPORT_GETIMAGEINFO>(library_, 98);
  entry_.ordinal5 = Bind<FAXIMPORT_PASSTHROUGH>(library_, 5);
  entry_.ordinal6 = Bind<FAXIMPORT_PASSTHROUGH>(library_, 6);
  entry_.ordinal8 = Bind<FAXIMPORT_PASSTHROUGH>(library_, 8);
  char text[256] = {};
  // String 1000 of the library lists its extensions. Without it the filter still loads and can be
  // chosen by a file's header alone.
  if (LoadStringA(library_, 1000, text, sizeof text) > 0) extensions_ = ParseFilterExtensions(text);
  return TRUE;
}

int ImportFilter::OpenImage(const char* name, HFAXIMAGE* image, void* file, const FAXFILEIO* io, int extra1,
                            int extra2) {
  if (!entry_.open || !image) return 0;
  if (!io) io = &FileIoCallbacks;
  bool opened_here = false;
  // Only a file opened here is closed again when the filter refuses it. A file passed in stays the
  // caller's to close on failure; after success neither case closes it here.
  if (!file) {
    if (io->open(name, OF_READ, &file) != FAXIO_OK || !file) return 0;
    opened_here = true;
  }
  int result = entry_.open(name, image, file, io, extra1, extra2);
  if (result != 1 && opened_here) io->close(file);
  return result;
}

int ImportFilter::Ordinal5(HFAXIMAGE image, LPARAM first, LPARAM second) {
  return entry_.ordinal5 ? entry_.ordinal5(image, first, second) : 0;
}
int ImportFilter::Ordinal6(HFAXIMAGE image, LPARAM first, LPARAM second) {
  return entry_.ordinal6 ? entry_.ordinal6(image, first, second) : 0;
}
int ImportFilter::Ordinal8(HFAXIMAGE image, LPARAM first, LPARAM second) {
  return entry_.ordinal8 ? entry_.ordinal8(image, first, second) : 0;
}

int ImportFilter::CloseImage(HFAXIMAGE image) { return entry_.close && image ? entry_.close(image) : 0; }
int ImportFilter::SelectPage(HFAXIMAGE image, int page) {
  return entry_.select_page ? entry_.select_page(image, page) : 0;
}
const BYTE* ImportFilter::ReadPageData(HFAXIMAGE image, DWORD* size) {
  if (size) *size = 0;
  return entry_.page_data ? entry_.page_data(image, size) : nullptr;
}
int ImportFilter::GetImageInfo(HFAXIMAGE image, FAXIMAGEINFO* info) {
  return entry_.image_info ? entry_.image_info(image, info) : 0;
}
int ImportFilter::GetBitmapInfo(HFAXIMAGE image, FAXBITMAPINFO* info) {
  return entry_.bitmap_info ? entry_.bitmap_info(image, info) : 0;
}
int ImportFilter::ReadRows(HFAXIMAGE image, BYTE* buffer, int rows, int bytes_per_row, int flags, void* status) {
  return entry_.read_rows ? entry_.read_rows(image, buffer, rows, bytes_per_row, flags, status) : 0;
}
// `header` must hold at least 100 bytes, the length the filter is told.
int ImportFilter::Identify(const BYTE* header, void* file, const FAXFILEIO* io) {
  return entry_.identify ? entry_.identify(header, 100, file, io ? io : &FileIoCallbacks) : 0;
}

BOOL ImportFilter::HandlesExtension(const char* extension) const {
  if (!extension) return FALSE;
  for (const auto& e : extensions_)
    if (vx::imaging::EqualsNoCase(e, extension)) return TRUE;
  return FALSE;
}

BOOL ExportFilter::Load(const char* library) {
  Unload();
  library_ = LoadLibraryA(library);
  if (!library_) return FALSE;
  entry_.begin = Bind<FAXEXPORT_BEGINWRITE>(library_, 2);
  entry_.write_rows = Bind<FAXEXPORT_WRITEROWS>(library_, 3);
  entry_.end = Bind<FAXEXPORT_ENDWRITE>(library_, 4);
  entry_.abort = Bind<FAXEXPORT_ABORTWRITE>(library_, 1);
  entry_.write_lines = Bind<FAXEXPORT_WRITELINES>(library_, 6);
  return TRUE;
}

void ExportFilter::Unload() {
  if (library_) FreeLibrary(library_);
  library_ = nullptr;
  entry_ = {};
}

int ExportFilter::BeginWrite(const char* path, const FAXFILEIO* io, const char* path2, const BITMAPINFO* info,
                             HGLOBAL options, FAXEXPORTRECORD* record) {
  if (!entry_.begin) return 0;
  // The filter trusts the capacity a block states, so it gets a copy checked against the block's
  // real size; a block that is not an option block is refused rather than read past its end.
  std::vector<uint8_t> block = BlockBytes(options);
  // Null options are allowed and reach the filter as a null block; only a handle whose contents
  // fail the check is refused.
  if (options && block.empty()) return 0;
  return entry_.begin(path, io ? io : &FileIoCallbacks, path2, info, block.empty() ? nullptr : block.data(),
                      record);
}

int ExportFilter::WriteRows(int page, int rows, int bytes_per_row, const BYTE* bits, FAXEXPORTRECORD* record) {
  return entry_.write_rows ? entry_.write_rows(page, rows, bytes_per_row, bits, record) : 0;
}
int ExportFilter::EndWrite(int page, FAXEXPORTRECORD* record) { return entry_.end ? entry_.end(page, record) : 0; }
int ExportFilter::WriteLines(int page, const BYTE* data, int count, int flags) {
  return entry_.write_lines ? entry_.write_lines(page, data, count, flags) : 0;
}
int ExportFilter::AbortWrite(int page) { return entry_.abort ? entry_.abort(page) : 0; }

// Filters are tried in the order they were added. A library that does not load leaves the list as
// it was.
int ImportFilterList::Add(const char* library) {
  auto filter = std::make_unique<ImportFilter>();
  if (!filter->Load(library)) return 0;
  filters_.push_back(std::move(filter));
  return 1;
}

// Opens `name` with the first filter that fits. `*filter` is set only on IMPORT_OPENED and points
// to an object the list still owns, so the list must outlive its use.
int ImportFilterList::Open(const char* name, ImportFilter** filter, HFAXIMAGE* image, const FAXFILEIO* io) {
  if (filter) *filter = nullptr;
  if (image) *image = nullptr;
  if (!name || !filter || !image) return IMPORT_CANNOT_OPEN;
  if (!io) io = &FileIoCallbacks;
  void* file = nullptr;
  if (io->open(name, OF_READ, &file) != FAXIO_OK || !file) return IMPORT_CANNOT_OPEN;
  BYTE header[100] = {};
  // Identify is always given a full header, so a file of 99 bytes or fewer is turned away before
  // any filter sees it.
  if (io->read(file, header, sizeof header) < static_cast<INT>(sizeof header)) {
    io->close(file);
    return IMPORT_NO_HEADER;
  }
  // The extension is taken from the file's own name, so a dot in a folder name does not count.
  std::string base(name);
  if (size_t slash = base.find_last_of("/\\"); slash != std::string::npos) base.erase(0, slash + 1);
  size_t dot = base.find('.');
  std::string extension = dot == std::string::npos ? "" : base.substr(dot + 1);
  extension = extension.substr(0, extension.find('.'));  // "page.001.tif" -> "001"
  ImportFilter* chosen = nullptr;
  for (auto& f : filters_)
    if (f->HandlesExtension(extension.c_str()) && f->Identify(header, file, io)) {
      chosen = f.get();
      break;
    }
  // No filter both claims the extension and knows the header, so the header alone decides. This
  // finds files with a wrong or missing extension, and names like "page.001.tif", whose "001" may
  // match no filter.
  if (!chosen)
    for (auto& f : filters_)
      if (f->Identify(header, file, io)) {
        chosen = f.get();
        break;
      }
  if (!chosen) {
    io->close(file);
    return IMPORT_NO_FILTER;
  }
  int result = chosen->OpenImage(name, image, file, io);
  if (result != 1) {
    // OpenImage was handed the open file and so leaves it open when it fails; without this close
    // the handle would leak.
    io->close(file);
    return result;
  }
  *filter = chosen;
  return IMPORT_OPENED;
}
