// Small glyph sets of our own for the symbol faces that controls draw their arrows, caption
// buttons and check marks with.
#pragma once

#include <cstdint>

#include "platform/gdi/font.h"

namespace vx::gdi {

enum class SymbolSet { kMarlett, kWebdings };

bool SymbolSetFor(const char* face, SymbolSet& set);
bool SymbolHasGlyph(SymbolSet set, uint32_t cp);
// Draws the glyph into an em x em cell; `ascent` places the cell on the baseline.
void RenderSymbolGlyph(SymbolSet set, uint32_t cp, int em, int ascent, Glyph& g);

}  // namespace vx::gdi
