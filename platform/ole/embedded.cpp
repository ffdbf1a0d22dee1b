/*
 * Turns a compound file held in a global memory block into a picture on a device context. The
 * bytes pass through a chain: a lock-bytes object reads the block, a storage parses a private copy
 * of them, OleLoad cuts a packed bitmap out of one stream, and OleDraw stretches it into a
 * rectangle. The storage and the loaded object hold their own copies, so the stage before each can
 * be released once it exists. OleLoad also needs the process-wide start count to be above zero.
 */
#include "platform/ole/embedded.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/ole/ole.h"

namespace {

using vx::com::Counted;

std::atomic<int> g_ole_starts{0};

// Our own interface on the loaded objects, so that OleDraw knows them.
constexpr IID IID_CachedView = {0x7E3A91C4, 0x51D2, 0x4B8E, {0x9A, 0x10, 0x3C, 0x55, 0x6E, 0x21, 0x0B, 0x47}};
struct ICachedView : IUnknown {
  virtual HRESULT DrawOn(HDC dc, const RECT& bounds) = 0;
};

class LockBytesOnGlobal : public Counted<ILockBytes> {
 public:
  LockBytesOnGlobal(HGLOBAL global, bool owned) : global_(global), owned_(owned) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ILockBytes)) return Give(object);
    return E_NOINTERFACE;
  }
  // Reading at or past the end succeeds with zero bytes, so callers must compare `read` with what
  // they asked for. In a 10-byte block, offset 8 with count 5 copies 2 bytes.
  HRESULT ReadAt(ULONGLONG offset, void* buffer, ULONG count, ULONG* read) override {
    if (read) *read = 0;
    const SIZE_T size = GlobalSize(global_);
    if (!buffer && count) return E_POINTER;
    if (offset >= size || count == 0) return S_OK;
    // The minimum is taken in 64 bits and cannot exceed `count`, so narrowing it to ULONG loses
    // nothing.
    const ULONG n = ULONG(std::min<ULONGLONG>(count, size - offset));
    const auto* p = static_cast<const BYTE*>(GlobalLock(global_));
    if (!p) return E_FAIL;
    std::memcpy(buffer, p + offset, n);
    GlobalUnlock(global_);
    if (read) *read = n;
    return S_OK;
  }
  HRESULT GetSize(ULONGLONG* size) override {
    if (!size) return E_POINTER;
    *size = GlobalSize(global_);
    return S_OK;
  }

 private:
  // With `owned_` set the block belongs to this object, and the caller must not free it as well.
  ~LockBytesOnGlobal() override {
    if (owned_) GlobalFree(global_);
  }
  HGLOBAL global_;
  bool owned_;
};

class StorageOnBytes : public Counted<IStorage> {
 public:
  static HRESULT Open(std::vector<BYTE> bytes, IStorage** out) {
    // The bytes move into the object before the storage is opened, because the storage keeps
    // reading from that buffer and its address must not change afterwards.
    auto* s = new StorageOnBytes(std::move(bytes));
    s->storage_ = vx::ole::Storage::OpenMemory(s->bytes_.data(), s->bytes_.size(), nullptr);
    if (!s->storage_) {
      s->Release();
      return STG_E_INVALIDHEADER;
    }
    *out = s;
    return S_OK;
  }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IStorage)) return Give(object);
    return E_NOINTERFACE;
  }
  HRESULT ReadStreamBytes(const char* name, std::vector<BYTE>* bytes) override {
    if (!name || !bytes) return E_POINTER;
    std::vector<uint8_t> data;
    // Sub-storages of the same name are passed over. The listed size serves as the read limit, so
    // the whole stream is fetched, and `bytes` is changed only on success.
    for (const auto& e : storage_->Elements())
      if (e.is_stream && e.name == name) {
        if (!storage_->ReadStream(name, size_t(e.size), &data, nullptr)) return E_FAIL;
        bytes->assign(data.begin(), data.end());
        return S_OK;
      }
    return STG_E_FILENOTFOUND;
  }

 private:
  explicit StorageOnBytes(std::vector<BYTE> bytes) : bytes_(std::move(bytes)) {}
  std::vector<BYTE> bytes_;  // what the storage reads; lives as long as it
  // Declared after `bytes_` so that it is destroyed first, while the buffer it reads still exists.
  std::unique_ptr<vx::ole::Storage> storage_;
};

// An object drawn from its cached bitmap.
class CachedBitmapObject : public Counted<ICachedView> {
 public:
  explicit CachedBitmapObject(std::vector<BYTE> dib) : dib_(std::move(dib)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_CachedView)) return Give(object);
    return E_NOINTERFACE;
  }
  HRESULT DrawOn(HDC dc, const RECT& r) override {
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib_.data());
    // A negative height marks rows stored top-down; the source rectangle needs the plain row
    // count, while `info` still carries the sign.
    const int width = info->bmiHeader.biWidth, height = std::abs(info->bmiHeader.biHeight);
    const int done = StretchDIBits(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, width, height,
                                   dib_.data() + bits_at_, info, DIB_RGB_COLORS, SRCCOPY);
    return done == int(GDI_ERROR) || done == 0 ? E_FAIL : S_OK;
  }
  // Offset of the first row within `dib_`. OleLoad sets it before handing the object out; at 0 the
  // header would be drawn as pixels.
  size_t bits_at_ = 0;

 private:
  std::vector<BYTE> dib_;
};

// Reads a little-endian value: bytes 08 00 00 00 give 8. The caller must make sure that four bytes
// are there from `at`.
uint32_t U32(const std::vector<BYTE>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The cached presentation of a "\2OlePres000" stream when it is a whole bitmap: the packed DIB
// (header, colours, rows) and where its rows start. False for anything else or anything cut short.
bool CachedDib(const std::vector<BYTE>& s, std::vector<BYTE>* dib, size_t* bits_at) {
  size_t at = 0;
  auto take = [&](uint32_t* v) {
    // Testing for four bytes first keeps the unsigned subtraction from wrapping round on a very
    // short stream.
    if (s.size() < 4 || at > s.size() - 4) return false;
    *v = U32(s, at);
    at += 4;
    return true;
  };
  uint32_t marker = 0, format = 0, device_size = 0, skip = 0, size = 0;
  if (!take(&marker) || marker != 0xFFFFFFFF || !take(&format) || format != CF_DIB) return false;
  // The device block's length includes its own four bytes, so 4 means an empty block. With that,
  // the fields before the bitmap take 40 bytes: three values, six skipped ones and the size.
  if (!take(&device_size) || device_size < 4 || device_size - 4 > s.size() - at) return false;
  at += device_size - 4;
  for (int i = 0; i < 6; ++i)  // aspect, index, advise flags, reserved, width, height
    if (!take(&skip)) return false;
  // At least 40 bytes are required because the header is copied out whole just below.
  if (!take(&size) || size > s.size() - at || size < 40) return false;
  const BYTE* p = s.data() + at;
  BITMAPINFOHEADER h;
  std::memcpy(&h, p, sizeof h);
  if (h.biSize < 40 || h.biSize > size || h.biWidth <= 0 || h.biWidth > 32768 || h.biHeight == 0 ||
      std::abs(h.biHeight) > 32768 || h.biPlanes != 1 || h.biCompression != BI_RGB)
    return false;
  if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32)
    return false;
  // Up to 8 bits a pixel, a zero colour count means the full table: 256 entries at 8 bits. Deeper
  // bitmaps have a table only when the count says so.
  const uint64_t colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount) : h.biClrUsed;
  if (colours > 256) return false;
  // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, which round up to 8 words or
  // 32 bytes. The 64-bit arithmetic keeps large dimensions from overflowing.
  const uint64_t stride = ((uint64_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  const uint64_t header = uint64_t(h.biSize) + colours * 4;
  // DrawOn passes no buffer length to GDI, so this is where the rows are proved to lie inside the
  // copied bytes.
  if (header + stride * uint64_t(std::abs(h.biHeight)) > size) return false;
  dib->assign(p, p + size);
  *bits_at = size_t(header);
  return true;
}

}  // namespace

HRESULT OleInitialize(LPVOID) {
  // The first start returns S_OK and nested ones S_FALSE; both count and both need an
  // OleUninitialize.
  return g_ole_starts.fetch_add(1) == 0 ? S_OK : S_FALSE;
}

void OleUninitialize() {
  int n = g_ole_starts.load();
  // A failed exchange reloads `n`, so the test for zero is repeated on the current count and
  // surplus calls cannot make it negative.
  while (n > 0 && !g_ole_starts.compare_exchange_weak(n, n - 1)) {
  }
}

HRESULT CreateILockBytesOnHGlobal(HGLOBAL global, BOOL delete_on_release, ILockBytes** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!global) return E_INVALIDARG;
  *out = new LockBytesOnGlobal(global, delete_on_release != FALSE);
  return S_OK;
}

HRESULT StgOpenStorageOnILockBytes(ILockBytes* bytes, IStorage*, DWORD, void*, DWORD, IStorage** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!bytes) return E_INVALIDARG;
  ULONGLONG size = 0;
  // The limit of 1 GiB is checked before the buffer is allocated, and it also makes the ULONG cast
  // below exact. An empty source skips the read and is refused by the storage itself.
  if (FAILED(bytes->GetSize(&size)) || size > (1u << 30)) return STG_E_INVALIDHEADER;
  std::vector<BYTE> all(static_cast<size_t>(size));
  ULONG read = 0;
  if (size && (FAILED(bytes->ReadAt(0, all.data(), ULONG(size), &read)) || read != size)) return STG_E_INVALIDHEADER;
  return StorageOnBytes::Open(std::move(all), out);
}

HRESULT OleLoad(IStorage* storage, REFIID iid, void*, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!storage) return E_INVALIDARG;
  if (g_ole_starts.load() == 0) return CO_E_NOTINITIALIZED;
  std::vector<BYTE> presentation, dib;
  size_t bits_at = 0;
  // The name starts with the byte 2; the hex escape ends there because `O` is not a hex digit.
  if (FAILED(storage->ReadStreamBytes("\x02OlePres000", &presentation)) || !CachedDib(presentation, &dib, &bits_at))
    return REGDB_E_CLASSNOTREG;
  auto* object = new CachedBitmapObject(std::move(dib));
  object->bits_at_ = bits_at;
  // The query takes the caller's reference, and the release then drops the one from creation. For
  // an unsupported `iid` that release destroys the object.
  HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

HRESULT OleDraw(IUnknown* object, DWORD aspect, HDC dc, LPCRECT bounds) {
  if (!object || !dc || !bounds) return E_INVALIDARG;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  ICachedView* view = nullptr;
  // Only objects that know the private interface can be drawn; others fail here instead of being
  // cast blindly.
  if (FAILED(object->QueryInterface(IID_CachedView, reinterpret_cast<void**>(&view)))) return OLE_E_NOTRUNNING;
  HRESULT hr = view->DrawOn(dc, *bounds);
  view->Release();
  return hr;
}
