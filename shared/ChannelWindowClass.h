// Window classes of channel windows, shared by every endpoint (or listener) of one class name in
// the process: registered with the first and unregistered with the last, so two endpoints of one
// class can live at once.
#pragma once

#include <string>

#include "platform/kernel/types.h"
#include "platform/user/user_types.h"

namespace vx::shared {

// Registers the class (style 0, 4 extra window bytes, arrow cursor, window colour background) on
// first use; later uses count. False when the name is taken by a class with another procedure.
bool AcquireChannelWindowClass(HINSTANCE instance, const std::string& name, WNDPROC proc);
void ReleaseChannelWindowClass(HINSTANCE instance, const std::string& name);

// Reads and writes the 32-bit identifier a channel window keeps in its extra bytes.
uint32_t ChannelWindowId(HWND window);
void SetChannelWindowId(HWND window, uint32_t id);

// Splits a connect target: "class,title" at the first comma, or a bare title (any class).
struct ChannelTarget {
  bool has_class = false;
  std::string class_name;
  std::string title;
};
ChannelTarget ParseChannelTarget(const std::string& target);

}  // namespace vx::shared
