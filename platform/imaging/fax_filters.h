// The calling conventions of the two fax filter modules, "px32fax.dil" (import) and
// "px32xfax.del" (export). The modules are loaded by name and their entry points bound by ordinal;
// each ordinal n is the exported symbol vx_ordinal_<n>. The filter loader of the server and the
// modules both build on these declarations.
#pragma once

#include "platform/imaging/dib.h"
#include "platform/kernel/types.h"

extern "C" {

// ---- file access the caller lends to a filter ----------------------------------------------

// Results of the open callback.
#define FAXIO_OK 1
#define FAXIO_CANNOT_OPEN 4
#define FAXIO_NO_MEMORY 6
// Status of a file object after a short read or write.
#define FAXIO_STATUS_GOOD 1
#define FAXIO_STATUS_SHORT 3

typedef INT (*FAXIO_OPEN)(LPCSTR name, UINT style, void** file);
typedef INT (*FAXIO_CLOSE)(void* file);
typedef INT (*FAXIO_READ)(void* file, void* buffer, INT count);
typedef INT (*FAXIO_WRITE)(void* file, const void* buffer, INT count);
typedef LONG (*FAXIO_SEEK)(void* file, LONG offset, INT origin);
typedef INT (*FAXIO_READBYTE)(void* file);  // 0-255, or -1 at the end or on an error
// Copies the error text (at most 63 characters and a zero) to `out`; returns the status.
typedef INT (*FAXIO_ERRORTEXT)(void* file, LPSTR out);

// The seven file functions, in the order filters expect them.
struct FAXFILEIO {
  FAXIO_OPEN open;
  FAXIO_CLOSE close;
  FAXIO_READ read;
  FAXIO_WRITE write;
  FAXIO_SEEK seek;
  FAXIO_READBYTE read_byte;
  FAXIO_ERRORTEXT error_text;
};

// ---- import filter -----------------------------------------------------------------------------

typedef struct FaxImportImage* HFAXIMAGE;

// Image types in FAXIMAGEINFO::type.
#define FAXIMAGE_TYPE_FAX 1    // a 1-bit fax TIFF the modem can send
#define FAXIMAGE_TYPE_OTHER 2  // readable, but not a fax page

struct FAXIMAGEINFO {
  INT type;
  INT pages;              // pages in the file (its directories)
  INT pages_stated;       // the page total the file states about itself (0 when it says none)
  INT use_stated_pages;   // non-zero when pages_stated is the count to use
  INT compression;        // TIFF compression code of the selected page (3 = G3, 4 = G4, 1 = none)
  INT width;              // of the selected page, in pixels
  INT height;             // rows of the selected page
  INT x_resolution;       // dots per inch across
  INT y_resolution;       // lines per inch of the page data (ordinal 97): 98 or 196 for pages
                          // of other resolutions, which go out scaled; the rows of ordinal 7
                          // keep the file's own
};

struct FAXBITMAPINFO {
  const BITMAPINFOHEADER* header;  // owned by the image; 1 bit per pixel, bottom-up
  INT rows;
};

// Ordinal 22: non-zero when the filter takes a file beginning with `header` (`size` bytes).
typedef INT (*FAXIMPORT_IDENTIFY)(const BYTE* header, INT size, void* file, const FAXFILEIO* io);
// Ordinal 3: opens an image; 1 = opened. With `file` the image reads through `io` from the
// file's current start and owns the file from then on (closed with the image); without it the
// filter opens `name` itself. `extra1`/`extra2` are unused (0).
typedef INT (*FAXIMPORT_OPENIMAGE)(LPCSTR name, HFAXIMAGE* image, void* file, const FAXFILEIO* io,
                                   INT extra1, INT extra2);
// Ordinal 4.
typedef INT (*FAXIMPORT_CLOSEIMAGE)(HFAXIMAGE image);
// Ordinal 20: zero-based page; 1 = selected, 0 = no such page.
typedef INT (*FAXIMPORT_SELECTPAGE)(HFAXIMAGE image, INT page);
// Ordinal 98: 1 = filled.
typedef INT (*FAXIMPORT_GETIMAGEINFO)(HFAXIMAGE image, FAXIMAGEINFO* info);
// Ordinal 9: 1 = filled.
typedef INT (*FAXIMPORT_GETBITMAPINFO)(HFAXIMAGE image, FAXBITMAPINFO* info);
// Ordinal 7: the next `rows` rows of the selected page in DIB order (the bottom row first, set
// bits white, rows `bytes_per_row` apart); 1 = read, 0 = no more rows or bad arguments.
typedef INT (*FAXIMPORT_READROWS)(HFAXIMAGE image, BYTE* buffer, INT rows, INT bytes_per_row,
                                  INT flags, void* status);
// Ordinal 97: the selected page as transmission-ready coded data: Modified Huffman, 1728 pixels
// a line, every EOL ending on a byte boundary, least significant bit first, no RTC. The block
// belongs to the image and stays valid until the next call or until the image is closed.
typedef const BYTE* (*FAXIMPORT_READPAGEDATA)(HFAXIMAGE image, DWORD* size);

// ---- export filter -----------------------------------------------------------------------------

// Called now and then while a page is written (the server keeps its windows alive through it).
typedef INT (*FAXSTATUSPROC)(INT done, INT total, INT reserved);

struct FAXEXPORTRECORD {
  DWORD reserved0;
  DWORD reserved1;
  DWORD image_bytes;   // bytes of pixel data the caller will write (advisory)
  DWORD reserved3;
  DWORD chunk_bytes;   // advisory
  DWORD reserved5;
  DWORD line_count;    // coded lines the caller counted (advisory; the filter counts its own)
  FAXSTATUSPROC status;
};

// Ordinal 2: begins a page of `path` (appended when the file exists). `info` describes the rows
// that WriteRows will hand in (1 bit with a palette, or 24/32 bits; height > 0 bottom-up);
// `options` points to an option block (see filter_options.h) or is null. Returns a page handle,
// 0 on failure. `io` and `path2` are accepted for the caller's convenience and unused.
typedef INT (*FAXEXPORT_BEGINWRITE)(LPCSTR path, const FAXFILEIO* io, LPCSTR path2,
                                    const BITMAPINFO* info, const void* options,
                                    FAXEXPORTRECORD* record);
// Ordinal 3: `rows` rows in the order of the bitmap header. 1 = taken.
typedef INT (*FAXEXPORT_WRITEROWS)(INT page, INT rows, INT bytes_per_row, const BYTE* bits,
                                   FAXEXPORTRECORD* record);
// Ordinal 6: received coded data (Modified Huffman, least significant bit first unless `flags`
// has FAXLINES_MSB_FIRST; FAXLINES_TWO_D for Modified READ). 1 = taken.
#define FAXLINES_MSB_FIRST 0x1
#define FAXLINES_TWO_D 0x2
typedef INT (*FAXEXPORT_WRITELINES)(INT page, const BYTE* data, INT count, INT flags);
// Ordinal 4: commits the page to the file; 1 = written. The handle is released either way.
typedef INT (*FAXEXPORT_ENDWRITE)(INT page, FAXEXPORTRECORD* record);
// Ordinal 1: drops the page unwritten; the file is left as it was. 1 = dropped.
typedef INT (*FAXEXPORT_ABORTWRITE)(INT page);

}  // extern "C"
