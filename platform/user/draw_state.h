// Drawing an image, a text or a caller's drawing in a state: normal, or disabled (embossed: the
// shape in the highlight colour one pixel down and right, then in the shadow colour), and text
// greyed through a brush. The shape of a picture is every pixel that is not white.
#pragma once

#include "platform/user/user.h"

typedef BOOL(CALLBACK* DRAWSTATEPROC)(HDC dc, LPARAM data, WPARAM wdata, int cx, int cy);
typedef BOOL(CALLBACK* GRAYSTRINGPROC)(HDC dc, LPARAM data, int length);

#define DST_COMPLEX 0x0000
#define DST_TEXT 0x0001
#define DST_PREFIXTEXT 0x0002
#define DST_ICON 0x0003
#define DST_BITMAP 0x0004
#define DSS_NORMAL 0x0000
#define DSS_UNION 0x0010
#define DSS_DISABLED 0x0020
#define DSS_MONO 0x0080
#define DSS_RIGHT 0x8000

// `data` is the text (DST_TEXT), the icon or bitmap handle, or the callback's value; a size of 0
// takes the content's own. DSS_MONO paints the shape with `brush`.
BOOL DrawStateA(HDC dc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM data, WPARAM wdata, int x, int y, int cx, int cy,
                UINT flags);
// The text (or the callback's drawing) in the brush's colour wherever it has ink.
BOOL GrayStringA(HDC dc, HBRUSH brush, GRAYSTRINGPROC proc, LPARAM data, int length, int x, int y, int cx, int cy);
#ifndef UNICODE
#define DrawState DrawStateA
#define GrayString GrayStringA
#endif
