// For a fuzz target that draws text. fontconfig loses a little of the configuration it reads the
// first time it is asked for a font (inside FcInitLoadConfigAndFonts, which FcInit calls): the
// input that first reached a font was reported for a leak that is the library's, once. That first
// lookup is made here instead, before any input, while the leak check looks away; everything after
// it is checked, so a FcPatternDestroy we miss in a later lookup is still reported.
// Matching the loader's function by name needed every allocation's stack unwound in full (the
// library has no frame pointers), which cost about half of each run of a target that draws.
// Include in the target's one source file; it is the target's LLVMFuzzerInitialize.
#pragma once

#include "platform/gdi/gdi.h"

// Memory allocated between these two calls is never reported as leaked (the sanitizer's own
// interface, in every build that holds fuzz targets).
extern "C" void __lsan_disable();
extern "C" void __lsan_enable();

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __lsan_disable();
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ previous = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, "x", 1, &size);  // the font is looked up here, found or not
  SelectObject(dc, previous);
  DeleteObject(font);
  DeleteDC(dc);
  __lsan_enable();
  return 0;
}
