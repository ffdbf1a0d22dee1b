// Image lists: rows of equal-sized images with an optional mask, drawn normally, transparently,
// as their mask or blended with a colour; drag images; a list written to and read from bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kernel/types.h"
#include "platform/user/user.h"

#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020

#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_BLEND25 0x00000002
#define ILD_FOCUS 0x00000002
#define ILD_BLEND50 0x00000004
#define ILD_SELECTED 0x00000004
#define ILD_BLEND 0x00000004
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020
#define ILD_OVERLAYMASK 0x00000F00
#define INDEXTOOVERLAYMASK(i) ((i) << 8)

struct IMAGEINFO {
  HBITMAP hbmImage;
  HBITMAP hbmMask;
  int Unused1;
  int Unused2;
  RECT rcImage;
};

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
// Grows (new images blank, transparent) or shrinks the list to `count` images.
BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count);
// Adds the images of `image` (as many as its width holds); `mask` may be null. Index of the
// first, or -1.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// Adds the images of `image`, pixels of `mask_colour` becoming transparent (and black in the
// image, so a plain draw shows black there as the mask rule expects).
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask_colour);
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
// Replaces image `index` by the icon; an index of -1 appends. Index, or -1.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }
// Removes image `index`; -1 removes all.
BOOL ImageList_Remove(HIMAGELIST list, int index);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
// `bk` and `fg`: CLR_NONE/CLR_DEFAULT or a colour (the blend colour for ILD_BLEND*).
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy,
                      COLORREF bk, COLORREF fg, UINT style);
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour);
COLORREF ImageList_GetBkColor(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy);
// A new icon of image `index` (the caller destroys it).
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);
BOOL ImageList_GetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info);
HIMAGELIST ImageList_Duplicate(HIMAGELIST list);

// Drag images. The image is drawn over the window `lock` (the desktop when null) and what it
// covered is put back when it moves, hides or ends, so nothing is left behind.
BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int hotspot_x, int hotspot_y);
BOOL ImageList_DragEnter(HWND lock, int x, int y);
BOOL ImageList_DragMove(int x, int y);
BOOL ImageList_DragShowNolock(BOOL show);
BOOL ImageList_DragLeave(HWND lock);
void ImageList_EndDrag();
HIMAGELIST ImageList_GetDragImage(POINT* pt, POINT* hotspot);

// A list as bytes, in a versioned format of ours ("VXIL"): what an archive carries. The reader
// checks every count and size against the bytes and gives null for anything it cannot trust.
BOOL ImageList_WriteBytes(HIMAGELIST list, std::vector<uint8_t>* out);
HIMAGELIST ImageList_ReadBytes(const uint8_t* data, size_t size);
