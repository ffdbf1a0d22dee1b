// Drawing: device contexts, bitmaps (1/4/8/16/24/32 bits per pixel), raster operations, pens,
// brushes, fonts, regions, palettes, mapping modes, text output and the few drawing helpers that
// controls use (DrawText, DrawEdge, DrawFrameControl...).
//
// Everything draws in software into memory bitmaps; a window's DC draws into its top-level
// window's memory surface (see window_surface.h). Plain names are the 8-bit (UTF-8) forms; the
// wide forms take UTF-16 texts. GDI objects live in a per-process handle table.
//
// Text is drawn without grey levels on every depth (as on a fax page), one glyph per character
// with the font's hinted advances; runs with combining marks or joining and right-to-left
// scripts are shaped. Colours on indexed bitmaps take the nearest colour of the table, so on a
// black and white page a colour nearer to white is white.
#pragma once

#include <string>

#include "platform/kernel/types.h"

// ---------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------

#define CLR_INVALID 0xFFFFFFFFu
// Has the same bits as CLR_INVALID and is not zero, so a failed call is found by comparing with
// this value and not by testing for zero.
#define GDI_ERROR 0xFFFFFFFFu
// The -1 goes through LONG_PTR so that it fills a whole pointer on 64-bit builds. It is not null,
// so a plain null check on a handle does not catch it.
#define HGDI_ERROR ((HGDIOBJ)(LONG_PTR)-1)
// The top byte marks the COLORREF as a palette index, and the WORD cast keeps an oversized index
// from spilling into that mark: 5 gives 0x01000005 and 0x12345 gives 0x01002345.
#define PALETTEINDEX(i) ((COLORREF)(0x01000000u | (DWORD)(WORD)(i)))
// The mark 2 in the top byte asks for a match through the palette. The colour keeps the RGB byte
// order with red lowest, so pure red is 0x020000FF.
#define PALETTERGB(r, g, b) (0x02000000u | RGB(r, g, b))

// GetDeviceCaps
#define DRIVERVERSION 0
#define TECHNOLOGY 2
// HORZSIZE and VERTSIZE are in millimetres, while HORZRES and VERTRES below are in pixels.
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
// Pixels per logical inch, the figure used to turn point sizes into font heights: 10 points at 96
// per inch is 10 * 96 / 72, about 13 pixels.
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
// The physical sizes cover the whole sheet, including margins a printer cannot reach; HORZRES and
// VERTRES cover only the printable part, which starts at the physical offsets.
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define VREFRESH 116
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
// These are answers to the TECHNOLOGY query. They share the DT_ prefix with the DrawText flags
// further down but have nothing to do with them: DT_RASDISPLAY and DT_CENTER are both 1.
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
// The RC_ values are single bits that RASTERCAPS reports combined, so test them with a bitwise
// and, not with equality.
#define RC_BITBLT 0x0001
#define RC_BITMAP64 0x0008
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000

// Ternary raster operations
#define SRCCOPY 0x00CC0020u
// Bits 16 to 23 of a code are its truth table. Take pattern as 0xF0, source as 0xCC and
// destination as 0xAA, and apply the operation to those bytes: source or destination is 0xCC |
// 0xAA = 0xEE.
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
// Inverted source or destination: ~0xCC is 0x33, and 0x33 | 0xAA is 0xBB.
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
// Uses all three operands: pattern, inverted source and destination give 0xF0 | 0x33 | 0xAA =
// 0xFB.
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
// The table byte is ~0xAA = 0x55, so the result depends on the destination alone, with neither
// source nor brush. BLACKNESS and WHITENESS, with 0x00 and 0xFF, depend on no operand at all.
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
// A flag and not an operation. It lies in the byte where MAKEROP4 keeps the background operation,
// so it must not be combined with a four-operand code.
#define NOMIRRORBITMAP 0x80000000u
// Puts the background's table byte above the foreground code and drops the rest of the background
// code. MAKEROP4(SRCCOPY, PATCOPY) is 0xF0000000 | 0x00CC0020 = 0xF0CC0020.
#define MAKEROP4(fore, back) (DWORD)((((back) << 8) & 0xFF000000u) | (fore))

// Binary raster operations (SetROP2)
#define R2_BLACK 1
// Each R2_ code is one more than a four-bit truth table in which the pen is 1100 and the
// destination 1010. R2_XORPEN is 0110 = 6, plus 1 = 7; R2_COPYPEN is 1100 = 12, plus 1 = 13.
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Stretch modes
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
// The STRETCH_ names are second names for the same four values, so a switch must not list both
// forms.
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// Mapping modes
#define MM_TEXT 1
// The metric, English and twips modes have fixed scales and a y axis that grows upward, so points
// below the origin have negative y. MM_TEXT is one unit per pixel with y growing downward.
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
// Unlike the fixed-scale modes, this one and MM_ANISOTROPIC take their scale from the window and
// viewport extents; the isotropic mode keeps both axes at the same scale.
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

// Background modes, polygon fill modes, graphics modes
#define TRANSPARENT 1
#define OPAQUE 2
// The background, polygon fill and graphics modes all use 1 and 2 as plain integers, so the
// compiler cannot notice a value passed to the wrong setter.
#define ALTERNATE 1
#define WINDING 2
#define GM_COMPATIBLE 1
#define GM_ADVANCED 2

// Text alignment
#define TA_NOUPDATECP 0
// TA_NOUPDATECP, TA_LEFT and TA_TOP are all 0 and cannot be found with a bitwise and; they are
// what holds when the other bits of their group are clear.
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// Contains the TA_RIGHT bit, so mask the align value with TA_CENTER and compare the result;
// testing TA_RIGHT alone also matches centred text. TA_BASELINE contains TA_BOTTOM in the same
// way.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
// With this option the `dx` array holds an x and a y step for each character, so it needs twice as
// many entries.
#define ETO_PDY 0x2000

// Object types (GetObjectType) and stock objects
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
// Memory DCs have their own type number apart from OBJ_DC, so code that accepts any DC has to
// check for both.
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
// The DC_BRUSH and DC_PEN stock objects have no colour of their own; they take the one set on the
// DC by SetDCBrushColor and SetDCPenColor.
#define DC_BRUSH 18
#define DC_PEN 19

// Pens
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
// A pen style packs four fields, each read through its mask. PS_GEOMETRIC | PS_JOIN_MITER |
// PS_ENDCAP_FLAT | PS_DASH is 0x00012201, and this mask gives back 1, the dash. Round caps, round
// joins and cosmetic type are all 0, so they are the defaults and can only be recognised after
// masking.
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

// Brushes
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERN 5
// The two DIB pattern styles differ in what LOGBRUSH::lbHatch carries: a handle to a packed DIB
// for BS_DIBPATTERN, a pointer to one for this style.
#define BS_DIBPATTERNPT 6
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// Regions
#define ERROR 0
// Region calls return one of these kinds, not a yes or no. An empty result is 1, so a nonzero
// return means only that the call worked; compare with NULLREGION to learn whether anything is
// left.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
// Copies the first source region, and the second one plays no part.
#define RGN_COPY 5

// Bitmaps and DIBs
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
// The colour table then holds 16-bit palette indexes instead of RGBQUADs, so 256 entries take 512
// bytes and not 1024. The usage argument must agree with how the table was filled.
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04

// Fonts
#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
// Pitch uses the low bits and family the high four bits of one byte, so they are joined with a
// bitwise or: FIXED_PITCH | FF_MODERN is 0x31. Mask with 0xF0 before comparing a family.
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50
// Reads backwards from its name: by the Windows definition a set bit in tmPitchAndFamily means a
// variable-pitch font, and a clear bit a fixed-pitch one.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

// Palettes
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

// Flood fill and gradients
#define FLOODFILLBORDER 0
// Decides what the colour argument of ExtFloodFill means: the colour of the area to replace here,
// the colour of the line that stops the fill with FLOODFILLBORDER.
#define FLOODFILLSURFACE 1
#define GRADIENT_FILL_RECT_H 0x00
#define GRADIENT_FILL_RECT_V 0x01
#define GRADIENT_FILL_TRIANGLE 0x02

// DrawText
#define DT_TOP 0x00000000
// DT_LEFT and DT_TOP are 0, so they hold when neither the centre nor the right or bottom bits are
// set and cannot be tested for directly.
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
// In the Windows definition bits 8 to 15 then carry the tab width, the same bits that hold
// DT_NOCLIP through DT_END_ELLIPSIS. A width of 8 is 0x0800, which is also DT_NOPREFIX, so those
// flags cannot be read as usual together with this one.
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

// DrawEdge
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
// BDR_OUTER and BDR_INNER cover both choices for one line of the edge. An edge is one outer bit
// plus one inner bit: EDGE_ETCHED is 0x0002 | 0x0004 = 0x0006.
#define BDR_OUTER (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define BDR_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define BDR_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_DIAGONAL 0x0010
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
// Asks DrawEdge to shrink the caller's rectangle to the inside of the edge. ButtonFrame and
// CheckBox depend on this to know where to fill and place the symbol.
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

// DrawFrameControl
#define DFC_CAPTION 1
#define DFC_MENU 2
#define DFC_SCROLL 3
#define DFC_BUTTON 4
#define DFC_POPUPMENU 5
// The low byte of a state depends on the control type: 1 is minimise for a caption, check for a
// menu, down for a scroll bar and radio image for a button. The bits from DFCS_INACTIVE upward
// mean the same for all types.
#define DFCS_CAPTIONCLOSE 0x0000
#define DFCS_CAPTIONMIN 0x0001
#define DFCS_CAPTIONMAX 0x0002
#define DFCS_CAPTIONRESTORE 0x0003
#define DFCS_CAPTIONHELP 0x0004
#define DFCS_MENUARROW 0x0000
#define DFCS_MENUCHECK 0x0001
#define DFCS_MENUBULLET 0x0002
#define DFCS_MENUARROWRIGHT 0x0004
#define DFCS_SCROLLUP 0x0000
#define DFCS_SCROLLDOWN 0x0001
#define DFCS_SCROLLLEFT 0x0002
#define DFCS_SCROLLRIGHT 0x0003
#define DFCS_SCROLLCOMBOBOX 0x0005
#define DFCS_SCROLLSIZEGRIP 0x0008
// Shares its value with DFCS_BUTTONPUSH, which does no harm because each is looked at only under
// its own control type.
#define DFCS_SCROLLSIZEGRIPRIGHT 0x0010
#define DFCS_BUTTONCHECK 0x0000
#define DFCS_BUTTONRADIOIMAGE 0x0001
#define DFCS_BUTTONRADIOMASK 0x0002
#define DFCS_BUTTONRADIO 0x0004
#define DFCS_BUTTON3STATE 0x0008
#define DFCS_BUTTONPUSH 0x0010
#define DFCS_INACTIVE 0x0100
#define DFCS_PUSHED 0x0200
#define DFCS_CHECKED 0x0400
#define DFCS_TRANSPARENT 0x0800
#define DFCS_HOT 0x1000
#define DFCS_ADJUSTRECT 0x2000
#define DFCS_FLAT 0x4000
#define DFCS_MONO 0x8000

// System colours
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
// Number 25 is skipped, so a table indexed directly by these constants needs 31 slots for 0 to 30.
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT

// ---------------------------------------------------------------------------------------------
// Structures
// ---------------------------------------------------------------------------------------------

struct RGBQUAD {
  // The bytes run blue, green, red, while a COLORREF holds red in its lowest byte. Colours must be
  // converted channel by channel; copying the four bytes swaps red and blue.
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

// The fixed fields take 40 bytes, and biSize tells this header apart from the 12-byte
// BITMAPCOREHEADER, whose first field is also its size.
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  // A positive height means the rows are stored bottom-up and a negative one top-down, so take the
  // absolute value before using it as a row count. Rows are padded to 4 bytes: 10 pixels of 24
  // bits are 30 bytes, stored as 32.
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // Zero stands for the full table of the depth, such as 256 entries at 8 bits per pixel, and not
  // for an absent table.
  DWORD biClrUsed;
  DWORD biClrImportant;
};
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;

// The older 12-byte header of packed bitmaps and its 3-byte colour entries.
struct BITMAPCOREHEADER {
  // Width and height are unsigned 16-bit fields here, so this header has no way to mark a top-down
  // bitmap.
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};
#pragma pack(push, 1)
// Entries are 3 bytes apart with no reserved byte, so a table of these cannot be walked as
// RGBQUADs.
struct RGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
};
#pragma pack(pop)

// The colour table follows the header; callers allocate room for it (up to 256 entries, or three
// DWORD masks for BI_BITFIELDS).
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // One entry is declared, but the real length follows from the header. An 8-bit bitmap needs 40 +
  // 256 * 4 = 1064 bytes, so never allocate or copy by sizeof(BITMAPINFO) when the table is
  // longer.
  RGBQUAD bmiColors[1];
};
typedef BITMAPINFO* LPBITMAPINFO;

#pragma pack(push, 2)
// Two-byte packing keeps this at the 14 bytes used in BMP files. With normal alignment bfSize
// would move from offset 2 to 4 and the structure would grow to 16 bytes.
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  // Counted from the start of the file, not from the end of the headers.
  DWORD bfOffBits;
};
#pragma pack(pop)

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  // A pointer, so the size of BITMAP differs between 32-bit and 64-bit builds; pass sizeof(BITMAP)
  // to GetObject and do not store the structure in files.
  LPVOID bmBits;
};
typedef BITMAP* LPBITMAP;

struct DIBSECTION {
  // Placed first so that the start of a DIBSECTION can be read as a plain BITMAP.
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};

struct LOGPEN {
  UINT lopnStyle;
  // A POINT although a pen has one width: x carries it and y is ignored.
  POINT lopnWidth;
  COLORREF lopnColor;
};

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  // Its meaning follows lbStyle: an HS_ value for hatched brushes, a handle or pointer for pattern
  // brushes. It is pointer-sized for that reason.
  ULONG_PTR lbHatch;
};

struct EXTLOGPEN {
  DWORD elpPenStyle;
  DWORD elpWidth;
  UINT elpBrushStyle;
  COLORREF elpColor;
  ULONG_PTR elpHatch;
  DWORD elpNumEntries;
  // A variable-length tail with elpNumEntries dash lengths; the size of the structure covers only
  // the first.
  DWORD elpStyleEntry[1];
};

struct LOGFONTA {
  // Negative asks for a character height and positive for a cell height that includes internal
  // leading, so the same number gives larger letters when negative.
  LONG lfHeight;
  LONG lfWidth;
  // In tenths of a degree, so 900 turns the baseline a quarter circle counter-clockwise.
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // The 32 bytes include the closing NUL, which leaves 31 for the name, and fewer characters when
  // the UTF-8 name is not plain ASCII.
  CHAR lfFaceName[LF_FACESIZE];
};
// Matches LOGFONTA up to the face name, which has 32 UTF-16 units and so takes 64 bytes instead of
// 32. A pointer to one form must not be cast to the other.
struct LOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
// Five LONGs, eight BYTEs and the 32-byte name add up to 60. Adding, widening or reordering fields
// breaks the stored form, and this check does not notice a change of order.
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA is stored in files as 60 bytes");

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  // The four character fields are WCHAR here and BYTE in TEXTMETRICA, so all fields from this one
  // on lie at different offsets in the two structures.
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

#ifdef UNICODE
// Only these type names follow UNICODE; most plain function names below are overloads that go by
// the argument type instead.
typedef LOGFONTW LOGFONT;
typedef TEXTMETRICW TEXTMETRIC;
#else
typedef LOGFONTA LOGFONT;
typedef TEXTMETRICA TEXTMETRIC;
#endif
typedef LOGFONT* LPLOGFONT;
typedef TEXTMETRIC* LPTEXTMETRIC;

// Red comes first here, the reverse of RGBQUAD, so palette entries and DIB colour tables cannot be
// copied into each other as raw bytes.
struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  // Variable-length tail of palNumEntries entries. A 256-colour palette needs 4 + 256 * 4 = 1028
  // bytes.
  PALETTEENTRY palPalEntry[1];
};

typedef USHORT COLOR16;
struct TRIVERTEX {
  LONG x;
  LONG y;
  // Channels are 16 bits wide with the usual 8-bit value in the high byte, so full red is 0xFF00
  // and a plain 255 would be almost black.
  COLOR16 Red;
  COLOR16 Green;
  COLOR16 Blue;
  COLOR16 Alpha;
};
struct GRADIENT_RECT {
  // The mesh structures hold indexes into the vertex array given to GradientFill, not coordinates.
  ULONG UpperLeft;
  ULONG LowerRight;
};
struct GRADIENT_TRIANGLE {
  ULONG Vertex1;
  ULONG Vertex2;
  ULONG Vertex3;
};

// ---------------------------------------------------------------------------------------------
// Device contexts
// ---------------------------------------------------------------------------------------------

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init_data);
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* init_data);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Returns a level to hand to RestoreDC, which by GDI convention also takes a negative count, so
// that -1 undoes the latest save.
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);
// Returns the object it replaces. Callers keep that value and select it back before deleting their
// own object, so that the DC is not left holding a deleted one.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
int GetDeviceCaps(HDC dc, int index);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
DWORD GetObjectType(HGDIOBJ object);
int GetObjectA(HGDIOBJ object, int size, LPVOID out);
int GetObjectW(HGDIOBJ object, int size, LPVOID out);

COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int rop2);
int GetROP2(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetTextCharacterExtra(HDC dc, int extra);
int GetTextCharacterExtra(HDC dc);
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetBrushOrgEx(HDC dc, LPPOINT org);
COLORREF SetDCBrushColor(HDC dc, COLORREF colour);
COLORREF SetDCPenColor(HDC dc, COLORREF colour);
BOOL GetCurrentPositionEx(HDC dc, LPPOINT pos);
int SetGraphicsMode(HDC dc, int mode);
int GetGraphicsMode(HDC dc);

// ---------------------------------------------------------------------------------------------
// Coordinates
// ---------------------------------------------------------------------------------------------

int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
// A point maps as (logical - window origin) * viewport extent / window extent + viewport origin.
// With extents 1000 and 500 and a viewport origin of 20, logical 200 becomes 200 * 500 / 1000 + 20
// = 120.
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetWindowOrgEx(HDC dc, LPPOINT org);
BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE previous);
BOOL GetWindowExtEx(HDC dc, LPSIZE ext);
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetViewportOrgEx(HDC dc, LPPOINT org);
BOOL SetViewportExtEx(HDC dc, int x, int y, LPSIZE previous);
BOOL GetViewportExtEx(HDC dc, LPSIZE ext);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, LPPOINT previous);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous);
// Converts the array in place, so keep a copy if the device points are needed again.
BOOL DPtoLP(HDC dc, LPPOINT points, int count);
BOOL LPtoDP(HDC dc, LPPOINT points, int count);
// The DC's origin in its surface (a window DC's client origin); (0,0) for memory DCs.
BOOL GetDCOrgEx(HDC dc, LPPOINT org);

// ---------------------------------------------------------------------------------------------
// Bitmaps
// ---------------------------------------------------------------------------------------------

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bm);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
              UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage);
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int src_x, int src_y,
                      UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC dc, int x, int y, int width, int height, int src_x, int src_y, int src_width,
                  int src_height, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits);
BOOL GetBitmapDimensionEx(HBITMAP bitmap, LPSIZE size);
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours);
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours);

// ---------------------------------------------------------------------------------------------
// Raster operations
// ---------------------------------------------------------------------------------------------

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y,
                int src_width, int src_height, DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// Foreground ROP where the mask bit is 1, background ROP (the high byte of MAKEROP4) where it is 0.
BOOL MaskBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y,
             HBITMAP mask, int mask_x, int mask_y, DWORD rop4);
BOOL TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y,
                    int src_width, int src_height, UINT transparent);
// `mode` tells how the untyped mesh is read: GRADIENT_RECT for the two rectangle modes,
// GRADIENT_TRIANGLE for the triangle mode. `nmesh` counts elements and not bytes.
BOOL GradientFill(HDC dc, TRIVERTEX* vertices, ULONG nvertices, void* mesh, ULONG nmesh, ULONG mode);

// ---------------------------------------------------------------------------------------------
// Pens, brushes, palettes
// ---------------------------------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF colour);
HPEN CreatePenIndirect(const LOGPEN* pen);
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD nstyle, const DWORD* styles);
HBRUSH CreateSolidBrush(COLORREF colour);
HBRUSH CreateHatchBrush(int hatch, COLORREF colour);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HBRUSH CreateDIBPatternBrushPt(const void* packed_dib, UINT usage);

HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE CreateHalftonePalette(HDC dc);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
UINT RealizePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF colour);
COLORREF GetNearestColor(HDC dc, COLORREF colour);
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries);

// ---------------------------------------------------------------------------------------------
// Regions and clipping
// ---------------------------------------------------------------------------------------------

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
HRGN CreatePolygonRgn(const POINT* points, int count, int fill_mode);
HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int npolygons, int fill_mode);
// The result goes into `dst`, which must already be a valid region; the call does not create one.
// The return value is a region kind as listed above.
int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
int OffsetRgn(HRGN rgn, int dx, int dy);
int GetRgnBox(HRGN rgn, LPRECT box);
BOOL EqualRgn(HRGN a, HRGN b);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const RECT* rect);
BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush);
BOOL FrameRgn(HDC dc, HRGN rgn, HBRUSH brush, int width, int height);
BOOL PaintRgn(HDC dc, HRGN rgn);
BOOL InvertRgn(HDC dc, HRGN rgn);
int SelectClipRgn(HDC dc, HRGN rgn);
int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);
int GetClipBox(HDC dc, LPRECT box);
// 1 with a copy of the DC's own clip region in `rgn`, 0 when it has none, -1 on error.
int GetClipRgn(HDC dc, HRGN rgn);
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const RECT* rect);

// ---------------------------------------------------------------------------------------------
// Lines and shapes
// ---------------------------------------------------------------------------------------------

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
// By GDI convention the end point itself is not drawn but becomes the current position, so that
// joined segments do not paint the shared pixel twice.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL PolylineTo(HDC dc, const POINT* points, DWORD count);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int npolygons);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// The two end points only give directions from the centre of the ellipse and need not lie on the
// curve.
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
BOOL SetPixelV(HDC dc, int x, int y, COLORREF colour);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL FloodFill(HDC dc, int x, int y, COLORREF colour);
BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF colour, UINT type);

// ---------------------------------------------------------------------------------------------
// Fonts and text
// ---------------------------------------------------------------------------------------------

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision,
                  DWORD clip_precision, DWORD quality, DWORD pitch_and_family, LPCSTR face);
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision,
                  DWORD clip_precision, DWORD quality, DWORD pitch_and_family, LPCWSTR face);
HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontIndirectW(const LOGFONTW* font);
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const INT* dx);
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const INT* dx);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size);
// The older name: measures exactly as GetTextExtentPoint32.
BOOL GetTextExtentPointA(HDC dc, LPCSTR text, int count, LPSIZE size);
BOOL GetTextExtentPointW(HDC dc, LPCWSTR text, int count, LPSIZE size);
// `fit` receives how many characters stay within max_extent, and `dx` the running widths from the
// start of the text, not the width of each character.
BOOL GetTextExtentExPointA(HDC dc, LPCSTR text, int count, int max_extent, LPINT fit, LPINT dx,
                           LPSIZE size);
BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int max_extent, LPINT fit, LPINT dx,
                           LPSIZE size);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* tm);
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* tm);
BOOL GetCharWidth32A(HDC dc, UINT first, UINT last, LPINT widths);
BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, LPINT widths);
BOOL GetCharWidthA(HDC dc, UINT first, UINT last, LPINT widths);
BOOL GetCharWidthW(HDC dc, UINT first, UINT last, LPINT widths);
int GetTextFaceA(HDC dc, int size, LPSTR face);
int GetTextFaceW(HDC dc, int size, LPWSTR face);

// ---------------------------------------------------------------------------------------------
// Drawing helpers of the window system (rectangles, edges, frame controls, text boxes)
// ---------------------------------------------------------------------------------------------

int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
BOOL DrawFocusRect(HDC dc, const RECT* rect);
// `rect` is an in and out argument: with BF_ADJUST it comes back as the inside of the edge, so
// pass a copy when the outer rectangle is still needed.
BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);
BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state);
int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
BOOL SetSysColors(int count, const INT* indexes, const COLORREF* colours);

// ---------------------------------------------------------------------------------------------
// Plain names: the 8-bit forms, with wide overloads where the argument types tell them apart.
// ---------------------------------------------------------------------------------------------

inline HDC CreateDC(LPCSTR a, LPCSTR b, LPCSTR c, const void* d) { return CreateDCA(a, b, c, d); }
// The string arguments choose the overload. At least one must be typed, since nullptr for all of
// them fits both forms equally and does not compile.
inline HDC CreateDC(LPCWSTR a, LPCWSTR b, LPCWSTR c, const void* d) { return CreateDCW(a, b, c, d); }
// The output is untyped, so there is nothing to overload on and this is the 8-bit form in both
// builds. Fill a LOGFONTW through GetObjectW.
inline int GetObject(HGDIOBJ o, int n, LPVOID p) { return GetObjectA(o, n, p); }
inline HFONT CreateFont(int h, int w, int e, int o, int wt, DWORD i, DWORD u, DWORD s, DWORD cs,
                        DWORD op, DWORD cp, DWORD q, DWORD pf, LPCSTR face) {
  return CreateFontA(h, w, e, o, wt, i, u, s, cs, op, cp, q, pf, face);
}
// Only the last argument tells the two forms apart, so a nullptr face is ambiguous; call
// CreateFontA or CreateFontW by name for that.
inline HFONT CreateFont(int h, int w, int e, int o, int wt, DWORD i, DWORD u, DWORD s, DWORD cs,
                        DWORD op, DWORD cp, DWORD q, DWORD pf, LPCWSTR face) {
  return CreateFontW(h, w, e, o, wt, i, u, s, cs, op, cp, q, pf, face);
}
inline HFONT CreateFontIndirect(const LOGFONTA* f) { return CreateFontIndirectA(f); }
inline HFONT CreateFontIndirect(const LOGFONTW* f) { return CreateFontIndirectW(f); }
inline BOOL TextOut(HDC dc, int x, int y, LPCSTR t, int n) { return TextOutA(dc, x, y, t, n); }
inline BOOL TextOut(HDC dc, int x, int y, LPCWSTR t, int n) { return TextOutW(dc, x, y, t, n); }
inline BOOL ExtTextOut(HDC dc, int x, int y, UINT o, const RECT* r, LPCSTR t, UINT n, const INT* dx) {
  return ExtTextOutA(dc, x, y, o, r, t, n, dx);
}
inline BOOL ExtTextOut(HDC dc, int x, int y, UINT o, const RECT* r, LPCWSTR t, UINT n, const INT* dx) {
  return ExtTextOutW(dc, x, y, o, r, t, n, dx);
}
inline BOOL GetTextExtentPoint32(HDC dc, LPCSTR t, int n, LPSIZE s) { return GetTextExtentPoint32A(dc, t, n, s); }
inline BOOL GetTextExtentPoint32(HDC dc, LPCWSTR t, int n, LPSIZE s) { return GetTextExtentPoint32W(dc, t, n, s); }
inline BOOL GetTextExtentPoint(HDC dc, LPCSTR t, int n, LPSIZE s) { return GetTextExtentPointA(dc, t, n, s); }
inline BOOL GetTextExtentPoint(HDC dc, LPCWSTR t, int n, LPSIZE s) { return GetTextExtentPointW(dc, t, n, s); }
inline BOOL GetTextExtentExPoint(HDC dc, LPCSTR t, int n, int m, LPINT f, LPINT dx, LPSIZE s) {
  return GetTextExtentExPointA(dc, t, n, m, f, dx, s);
}
inline BOOL GetTextExtentExPoint(HDC dc, LPCWSTR t, int n, int m, LPINT f, LPINT dx, LPSIZE s) {
  return GetTextExtentExPointW(dc, t, n, m, f, dx, s);
}
inline BOOL GetTextMetrics(HDC dc, TEXTMETRICA* tm) { return GetTextMetricsA(dc, tm); }
inline BOOL GetTextMetrics(HDC dc, TEXTMETRICW* tm) { return GetTextMetricsW(dc, tm); }
#ifdef UNICODE
// No argument here depends on the character type, so UNICODE chooses the form instead of
// overloading. As these are inline functions, all sources linked into one program must be built
// with the same setting.
inline BOOL GetCharWidth32(HDC dc, UINT a, UINT b, LPINT w) { return GetCharWidth32W(dc, a, b, w); }
inline BOOL GetCharWidth(HDC dc, UINT a, UINT b, LPINT w) { return GetCharWidthW(dc, a, b, w); }
#else
inline BOOL GetCharWidth32(HDC dc, UINT a, UINT b, LPINT w) { return GetCharWidth32A(dc, a, b, w); }
inline BOOL GetCharWidth(HDC dc, UINT a, UINT b, LPINT w) { return GetCharWidthA(dc, a, b, w); }
#endif
inline int GetTextFace(HDC dc, int n, LPSTR f) { return GetTextFaceA(dc, n, f); }
inline int GetTextFace(HDC dc, int n, LPWSTR f) { return GetTextFaceW(dc, n, f); }
inline int DrawText(HDC dc, LPCSTR t, int n, LPRECT r, UINT f) { return DrawTextA(dc, t, n, r, f); }
inline int DrawText(HDC dc, LPCWSTR t, int n, LPRECT r, UINT f) { return DrawTextW(dc, t, n, r, f); }

// ---------------------------------------------------------------------------------------------
// Our own additions for tests and tools
// ---------------------------------------------------------------------------------------------

namespace vx::gdi {

// The display's colour depth for new display-compatible bitmaps and GetDeviceCaps (32 by
// default; 8 gives a palette device for tests of palette handling).
void SetDisplayBitsPerPixel(int bits_per_pixel);
// Read when new display-compatible bitmaps are made, so a test that changes the depth should save
// this value first and set it back afterwards.
int DisplayBitsPerPixel();

// PNG output of a bitmap or of the bitmap selected in a memory DC.
bool SaveBitmapPng(HBITMAP bitmap, const char* path);
bool SaveDCPng(HDC dc, const char* path);

// BMP files: a validated reader (headers are never trusted) and a writer.
HBITMAP LoadBmpFile(const char* path);
// Takes the bytes of a whole BMP file already in memory, with `size` as their length.
HBITMAP LoadBmpBytes(const void* data, size_t size);
bool SaveBmpFile(HBITMAP bitmap, const char* path);

// A recording DC: a memory DC (32 bpp, `width` x `height`) that also logs every drawing call as
// a line of text, such as "Rectangle 10 20 30 40" or "DrawText 0 0 100 20 0x10 \"Hello\"";
// DrawText adds one "  line <x> <y> \"<text>\"" entry per line it draws (surface pixels);
// selecting a font, pen or brush logs it ("SelectObject font \"Arial\" -240 700", "SelectObject
// pen 1 3 0x000000", "SelectObject brush 0 0xFFFFFF").
HDC CreateRecordingDC(int width, int height);
// Turns logging on or off for any DC (a page DC made by the code under test, for example).
void SetRecording(HDC dc, bool on);
// The calls logged so far, one a line ("" for a DC that does not record).
std::string GetRecording(HDC dc);
void ClearRecording(HDC dc);

}  // namespace vx::gdi
