// The bitmap header shapes that pixel buffers are described with; one definition, the drawing
// layer's (only its declarations are used here, nothing of it is linked).
#pragma once

#include "platform/gdi/gdi.h"

static_assert(sizeof(BITMAPINFOHEADER) == 40, "the bitmap header is a 40-byte layout");
