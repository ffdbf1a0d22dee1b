// The binary layouts that programs read from resources: string-table blocks, dialog templates
// (plain and extended), menu templates (plain and extended), accelerator tables, version
// information, device-independent bitmaps and icon/cursor images with their group directories.
// All little-endian; texts are UTF-16.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/resource_bundle.h"

namespace vx::rc {

using Bytes = std::vector<uint8_t>;
using vx::kernel::ResourceId;

// UTF-8 to UTF-16; throws Error on malformed UTF-8.
std::u16string ToUtf16(const std::string& utf8);

// One block of 16 strings (ids block*16-16 ... block*16-1): each a u16 count and its units.
Bytes BuildStringBlock(const std::array<std::u16string, 16>& strings);

struct DialogControl {
  ResourceId cls;            // a predefined class atom (0x80 button ...) or a class name
  ResourceId text;           // a text, or an ordinal (an icon id for ICON controls)
  uint32_t id = 0;
  uint32_t style = 0;
  uint32_t ex_style = 0;
  uint32_t help_id = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  Bytes creation_data;
};

struct Dialog {
  bool extended = false;
  uint32_t style = 0;
  uint32_t ex_style = 0;
  uint32_t help_id = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  bool has_menu = false;
  ResourceId menu;
  bool has_class = false;
  ResourceId cls;
  std::string caption;
  // Written when style has DS_SETFONT.
  uint16_t point_size = 8;
  uint16_t weight = 0;
  uint8_t italic = 0;
  uint8_t charset = 1;
  std::string face;
  std::vector<DialogControl> controls;
};

Bytes BuildDialog(const Dialog& dialog);

struct MenuItem {
  std::string text;
  uint32_t id = 0;
  uint32_t type = 0;   // plain menus: MF_* option bits; extended: MFT_* type
  uint32_t state = 0;  // extended menus: MFS_* state
  uint32_t help_id = 0;
  bool popup = false;
  bool separator = false;
  std::vector<MenuItem> children;
};

Bytes BuildMenu(const std::vector<MenuItem>& items);
Bytes BuildMenuEx(const std::vector<MenuItem>& items, uint32_t help_id);

struct Accelerator {
  uint16_t flags = 0;  // FVIRTKEY 1, FNOINVERT 2, FSHIFT 4, FCONTROL 8, FALT 0x10
  uint16_t key = 0;
  uint16_t id = 0;
};

Bytes BuildAccelerators(const std::vector<Accelerator>& table);

struct VersionNode {
  std::string key;
  bool is_text = true;       // a text value (or a block, when it has children)
  std::u16string text;       // for text values
  Bytes binary;              // for binary values
  bool has_value = false;
  std::vector<VersionNode> children;
};

struct FixedFileInfo {
  uint32_t file_version_ms = 0, file_version_ls = 0;
  uint32_t product_version_ms = 0, product_version_ls = 0;
  uint32_t flags_mask = 0x3F, flags = 0, os = 0x40004, type = 1, subtype = 0;
  uint32_t date_ms = 0, date_ls = 0;
};

Bytes BuildVersionInfo(const FixedFileInfo& fixed, const std::vector<VersionNode>& children);

// A .bmp file without its 14-byte file header; throws Error on a malformed file.
Bytes BitmapFromFile(const Bytes& file, const std::string& where);

struct IconImage {
  uint8_t width = 0, height = 0, colors = 0;
  uint16_t planes = 0, bit_count = 0;  // for cursors: the hot spot x and y
  Bytes data;                          // the image as stored in the file
};

// Splits an .ico (cursor=false) or .cur file into its images; throws Error when malformed.
std::vector<IconImage> ParseIconFile(const Bytes& file, bool cursor, const std::string& where);
// The data of one RT_CURSOR resource: hot spot then the image.
Bytes BuildCursorImage(const IconImage& image);
// The RT_GROUP_ICON / RT_GROUP_CURSOR directory naming each image by its resource id.
Bytes BuildIconGroup(const std::vector<IconImage>& images, const std::vector<uint16_t>& ids, bool cursor);

}  // namespace vx::rc
