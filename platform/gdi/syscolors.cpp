// The classic system colour table and its brushes.
#include <mutex>

#include "platform/gdi/dc.h"

namespace {

const int kCount = 31;
COLORREF g_colors[kCount] = {
    RGB(192, 192, 192),  // scroll bar
    RGB(0, 128, 128),    // desktop
    RGB(0, 0, 128),      // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(192, 192, 192),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(192, 192, 192),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(0, 0, 0),        // 3-D dark shadow
    RGB(223, 223, 223),  // 3-D light
    RGB(0, 0, 0),        // tooltip text
    RGB(255, 255, 225),  // tooltip background
    RGB(181, 181, 181),  // (unused)
    RGB(0, 0, 255),      // hot-tracked item
    RGB(16, 132, 208),   // active caption gradient
    RGB(181, 181, 181),  // inactive caption gradient
    RGB(0, 0, 128),      // menu highlight
    RGB(192, 192, 192),  // menu bar
};

std::mutex g_mu;
std::shared_ptr<vx::gdi::BrushObj> g_brushes[kCount];

}  // namespace

using namespace vx::gdi;

DWORD GetSysColor(int index) {
  if (index < 0 || index >= kCount) return 0;
  std::lock_guard<std::mutex> lock(g_mu);
  return g_colors[index];
}

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= kCount) return nullptr;
  std::lock_guard<std::mutex> lock(g_mu);
  if (!g_brushes[index]) {
    auto b = std::make_shared<BrushObj>();
    b->color = g_colors[index];
    b->stock = true;
    AddObject(b);
    g_brushes[index] = b;
  }
  return (HBRUSH)g_brushes[index]->handle;
}

BOOL SetSysColors(int count, const INT* indexes, const COLORREF* colours) {
  if (count < 0 || (count && (!indexes || !colours))) return FALSE;
  std::lock_guard<std::mutex> lock(g_mu);
  for (int i = 0; i < count; ++i) {
    int k = indexes[i];
    if (k < 0 || k >= kCount) continue;
    g_colors[k] = colours[i] & 0xFFFFFF;
    if (g_brushes[k]) g_brushes[k]->color = g_colors[k];  // system brushes follow their colour
  }
  return TRUE;
}
