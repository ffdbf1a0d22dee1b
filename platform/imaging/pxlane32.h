// PXLANE32: the page image writer the port monitor links against. Its entry points by ordinal:
//   102 PxCreateOptionList, 103 PxSetOption, 105 PxFreeOptionList,
//   106 PxOpenWriter, 107 PxWriteRows, 108 PxCloseWriter.
//
// A writer takes one bitmap: a BITMAPINFOHEADER (1 bit with set bits white, or 24/32 bits in
// blue-green-red order; a positive height means bottom-up rows), rows DWORD-aligned as in a DIB.
// Options (keys and values without regard to case):
//   EXTENSION       PNG or TIF (else taken from the path's extension)
//   OVERWRITE       ON: replace an existing file; OFF: keep it (a PNG then fails)
//   APPEND          ON: a TIFF page is added after the pages already in the file
//   COMPRESS        ON/OFF: Group 4 TIFF or uncompressed; PNG deflate or stored
//   PNG_FILTER      NONE, SUB, UP, AVERAGE, PAETH, ALL
//   PNG_COMPRESS    NONE, FAST, NORMAL, MAXIMUM (or a level 0-9)
//   TIFF_COMPRESS   GROUP3, GROUP3_2D, GROUP4, NONE (wins over COMPRESS)
//   TIFF_FILLORDER  1 or 2 (default 1)
//   TIFF_XRES, TIFF_YRES   dots per inch (default: from the header's pixels per metre)
//   TIFF_ROWSPERSTRIP      rows per strip (default: the whole page)
// A TIFF page is always 1 bit per pixel (24-bit rows: dark pixels become ink) and is written so
// that a failure never damages the pages already in the file.
#pragma once

#include "platform/imaging/dib.h"
#include "platform/kernel/types.h"

typedef struct PxOptionList* HPXOPTIONS;
typedef struct PxWriter* HPXWRITER;

// The status record the caller passes: 32 bytes, first field set by the caller; the writer puts
// its result code in the second (0 = good).
struct PXSTATUS {
  INT code;
  INT result;
  BYTE reserved[24];
};
#define PXSTATUS_OK 0
#define PXSTATUS_OPEN_FAILED 1
#define PXSTATUS_WRITE_FAILED 2

HPXOPTIONS PxCreateOptionList();
BOOL PxSetOption(HPXOPTIONS list, LPCSTR key, LPCSTR value);
void PxFreeOptionList(HPXOPTIONS list);
// Null when the header or options are not usable or the file may not be written.
HPXWRITER PxOpenWriter(LPCSTR path, const BITMAPINFOHEADER* header, HPXOPTIONS options, void* status);
// Writes `rows` rows (the whole bitmap, rows = height); 1 = written.
INT PxWriteRows(HPXWRITER writer, INT rows, const BYTE* pixels, void* status);
INT PxCloseWriter(HPXWRITER writer, void* status);

// Reading images (ordinals 18 open, 9 image information, 39 pixel reference, 2 close, and the
// decoding of a rectangle). An image is held by a 32-bit handle from the library's own table,
// never an address. A one-bit page is handed out as a one-bit DIB (colour 0 black, 1 white),
// anything else as 24 bits; rows bottom-up, DWORD-aligned.
typedef DWORD HPXIMAGE;
// 0 when the file cannot be read as an image (TIFF, JPEG, PNG, BMP; the first page).
HPXIMAGE PxOpenImage(LPCSTR path, INT flags);
// An image already in memory (a scanned page), held in the table like an opened file.
class LBitmapBase;
HPXIMAGE PxImageFromBitmap(const LBitmapBase& page);
// 1 when the handle was open.
INT PxCloseImage(HPXIMAGE image);
// The image's header followed by its colour table; null for an unknown handle.
const BITMAPINFO* PxGetImageInfo(HPXIMAGE image);
// The reference of the image's pixels: nonzero once the image is open. PxGetImageBits gives the
// pixels it stands for, after PxDecodeRect.
DWORD PxGetPixelReference(HPXIMAGE image);
const BYTE* PxGetImageBits(HPXIMAGE image);
// Makes the pixels of the rectangle (inclusive corners) available; 1 when the rectangle lies
// inside the image.
INT PxDecodeRect(HPXIMAGE image, INT left, INT top, INT right, INT bottom);
