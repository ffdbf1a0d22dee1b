/*
 * Turns parsed resources into the binary layouts Windows expects, and takes BMP, ICO and CUR files
 * apart for the same purpose. Each Build function appends little-endian fields to a byte vector
 * through the small Put helpers, padding with Align4 where the format wants 4-byte boundaries.
 * Text goes through ToUtf16 when it arrives as UTF-8. For icons and cursors, ParseIconFile yields
 * the images, BuildCursorImage prefixes a cursor's hot spot, and BuildIconGroup writes the
 * directory that ties images to their resource ids. Input that does not fit a format throws Error.
 */
#include "tools/rc/rc_layouts.h"

#include "tools/rc/rc_lexer.h"

namespace vx::rc {
namespace {

void Put8(Bytes& b, uint8_t v) { b.push_back(v); }
void Put16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// Overwrites two bytes that must already exist; used to fill in a header once the size is known.
void Set16(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
uint16_t Get16(const Bytes& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
uint32_t Get32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
         (uint32_t(b[at + 3]) << 24);
}
// Pads relative to the start of this vector, so the finished block must itself be placed on a
// 4-byte boundary.
void Align4(Bytes& b) {
  while (b.size() % 4) b.push_back(0);
}
// A NUL-terminated UTF-16 text.
void PutText(Bytes& b, const std::u16string& s) {
  for (char16_t c : s) Put16(b, uint16_t(c));
  Put16(b, 0);
}
void PutText(Bytes& b, const std::string& utf8) { PutText(b, ToUtf16(utf8)); }
// A name or ordinal: 0xFFFF then the ordinal, or a NUL-terminated text.
void PutNameOrOrdinal(Bytes& b, const ResourceId& id) {
  if (id.is_id()) {
    Put16(b, 0xFFFF);
    Put16(b, id.id());
  } else {
    PutText(b, id.name());
  }
}

}  // namespace

// Decodes strictly and throws on malformed input. The bytes E2 82 AC start as 0x02, become 0x82,
// then 0x20AC, one UTF-16 unit.
std::u16string ToUtf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    size_t n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      n = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      n = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      n = 4;
    } else {
      throw Error("text is not valid UTF-8");
    }
    if (i + n > s.size()) throw Error("text is not valid UTF-8 (cut short)");
    for (size_t k = 1; k < n; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) throw Error("text is not valid UTF-8");
      cp = (cp << 6) | (d & 0x3F);
    }
    // Smallest code point allowed for each sequence length, indexed by n. It rejects overlong
    // forms: C0 80 decodes to 0, below the 0x80 required of two bytes.
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      throw Error("text is not valid UTF-8");
    // Code points beyond 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving
    // 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
    i += n;
  }
  return out;
}

// Strings are stored by length without a terminator. An empty slot still writes a zero length,
// because a string is found by its position among the sixteen.
Bytes BuildStringBlock(const std::array<std::u16string, 16>& strings) {
  Bytes b;
  for (const std::u16string& s : strings) {
    if (s.size() > 0xFFFF) throw Error("string longer than 65535 units");
    Put16(b, uint16_t(s.size()));
    for (char16_t c : s) Put16(b, uint16_t(c));
  }
  return b;
}

// Writes the header, the optional font, then the controls. The classic and extended layouts order
// style and extended style differently.
Bytes BuildDialog(const Dialog& d) {
  if (d.controls.size() > 0xFFFF) throw Error("too many controls in one dialog");
  constexpr uint32_t kSetFont = 0x40;
  Bytes b;
  if (d.extended) {
    Put16(b, 1);       // template version
    Put16(b, 0xFFFF);  // marks the extended layout
    Put32(b, d.help_id);
    Put32(b, d.ex_style);
    Put32(b, d.style);
  } else {
    Put32(b, d.style);
    Put32(b, d.ex_style);
  }
  Put16(b, uint16_t(d.controls.size()));
  for (int16_t v : {d.x, d.y, d.cx, d.cy}) Put16(b, uint16_t(v));
  if (d.has_menu) PutNameOrOrdinal(b, d.menu); else Put16(b, 0);
  if (d.has_class) PutNameOrOrdinal(b, d.cls); else Put16(b, 0);
  PutText(b, d.caption);
  // The font fields exist only when this style bit is set; a reader relies on the bit to know
  // whether to skip them.
  if (d.style & kSetFont) {
    Put16(b, d.point_size);
    if (d.extended) {
      Put16(b, d.weight);
      Put8(b, d.italic);
      Put8(b, d.charset);
    }
    PutText(b, d.face);
  }
  for (const DialogControl& c : d.controls) {
    // Each control starts on a 4-byte boundary; the padding is not counted in any length field.
    Align4(b);
    if (d.extended) {
      Put32(b, c.help_id);
      Put32(b, c.ex_style);
      Put32(b, c.style);
    } else {
      Put32(b, c.style);
      Put32(b, c.ex_style);
    }
    for (int16_t v : {c.x, c.y, c.cx, c.cy}) Put16(b, uint16_t(v));
    // The classic layout has 16 bits for the id, so 0xFFFFFFFF is stored as 0xFFFF.
    if (d.extended) Put32(b, c.id); else Put16(b, uint16_t(c.id));
    PutNameOrOrdinal(b, c.cls);
    PutNameOrOrdinal(b, c.text);
    if (c.creation_data.size() > 0xFFFF) throw Error("control data too long");
    Put16(b, uint16_t(c.creation_data.size()));
    if (!c.creation_data.empty()) {
      // Creation data starts on a 2-byte boundary, which every field above keeps.
      b.insert(b.end(), c.creation_data.begin(), c.creation_data.end());
    }
  }
  return b;
}

namespace {

constexpr uint16_t kMfPopup = 0x10;
constexpr uint16_t kMfEnd = 0x80;

// Writes the tree depth first. No counts are stored; the end flag on the last item of a level
// tells the reader to return to the parent. Popups carry no id.
void PutMenuItems(Bytes& b, const std::vector<MenuItem>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& m = items[i];
    uint16_t flags = uint16_t(m.type);
    if (i + 1 == items.size()) flags |= kMfEnd;
    if (m.popup) {
      Put16(b, flags | kMfPopup);
      PutText(b, m.text);
      PutMenuItems(b, m.children);
    } else {
      Put16(b, flags);
      Put16(b, uint16_t(m.id));
      PutText(b, m.separator ? std::string() : m.text);
    }
  }
}

void PutMenuExItems(Bytes& b, const std::vector<MenuItem>& items) {
  constexpr uint32_t kMftSeparator = 0x800;
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& m = items[i];
    // Texts vary in length, so every extended item is aligned again, as is the help id that
    // follows a popup's text.
    Align4(b);
    Put32(b, m.separator ? (m.type | kMftSeparator) : m.type);
    Put32(b, m.state);
    Put32(b, m.id);
    uint16_t info = 0;
    if (i + 1 == items.size()) info |= 0x80;
    if (m.popup) info |= 0x01;
    Put16(b, info);
    PutText(b, m.separator ? std::string() : m.text);
    if (m.popup) {
      Align4(b);
      Put32(b, m.help_id);
      PutMenuExItems(b, m.children);
    }
  }
}

}  // namespace

Bytes BuildMenu(const std::vector<MenuItem>& items) {
  Bytes b;
  Put16(b, 0);  // version
  Put16(b, 0);  // header size beyond these two words
  PutMenuItems(b, items);
  return b;
}

Bytes BuildMenuEx(const std::vector<MenuItem>& items, uint32_t help_id) {
  Bytes b;
  Put16(b, 1);  // version
  Put16(b, 4);  // offset from here to the first item
  Put32(b, help_id);
  PutMenuExItems(b, items);
  return b;
}

Bytes BuildAccelerators(const std::vector<Accelerator>& table) {
  Bytes b;
  for (size_t i = 0; i < table.size(); ++i) {
    uint16_t flags = table[i].flags;
    if (i + 1 == table.size()) flags |= 0x80;  // last entry
    Put16(b, flags);
    Put16(b, table[i].key);
    Put16(b, table[i].id);
    Put16(b, 0);
  }
  return b;
}

namespace {

// One node: u16 length, u16 value length, u16 type (1 text, 0 binary), key, padding, value,
// padding, children. The length covers the node and its children, not the padding after them.
Bytes BuildVersionNode(const std::string& key, uint16_t value_length, uint16_t type,
                       const Bytes& value, const std::vector<VersionNode>& children) {
  // Reserves the three header words, which are filled in at the end when the total size is known.
  Bytes b(6, 0);
  PutText(b, key);
  Align4(b);
  b.insert(b.end(), value.begin(), value.end());
  for (const VersionNode& child : children) {
    // A child pads relative to its own start, so it has to be inserted at an aligned offset for
    // that padding to hold in the parent.
    Align4(b);
    Bytes c;
    // Text lengths count UTF-16 units with the terminator, so "1.0" gives 4, while binary lengths
    // count bytes. A node without a value is written as text of length 0.
    if (child.is_text || !child.has_value) {
      Bytes v;
      uint16_t count = 0;
      if (child.has_value) {
        PutText(v, child.text);
        count = uint16_t(child.text.size() + 1);
      }
      c = BuildVersionNode(child.key, count, 1, v, child.children);
    } else {
      c = BuildVersionNode(child.key, uint16_t(child.binary.size()), 0, child.binary, child.children);
    }
    b.insert(b.end(), c.begin(), c.end());
  }
  if (b.size() > 0xFFFF) throw Error("version information too large");
  Set16(b, 0, uint16_t(b.size()));
  Set16(b, 2, value_length);
  Set16(b, 4, type);
  return b;
}

}  // namespace

// The fixed part is 13 words of 32 bits, 52 bytes, and becomes the binary value of the root node.
Bytes BuildVersionInfo(const FixedFileInfo& f, const std::vector<VersionNode>& children) {
  Bytes fixed;
  Put32(fixed, 0xFEEF04BD);  // signature
  Put32(fixed, 0x00010000);  // structure version 1.0
  for (uint32_t v : {f.file_version_ms, f.file_version_ls, f.product_version_ms,
                     f.product_version_ls, f.flags_mask, f.flags, f.os, f.type, f.subtype,
                     f.date_ms, f.date_ls}) {
    Put32(fixed, v);
  }
  return BuildVersionNode("VS_VERSION_INFO", uint16_t(fixed.size()), 0, fixed, children);
}

// Drops the 14-byte file header, since a bitmap resource starts at the info header. The smallest
// accepted info header is 12 bytes.
Bytes BitmapFromFile(const Bytes& file, const std::string& where) {
  if (file.size() < 14 + 12 || file[0] != 'B' || file[1] != 'M')
    throw Error(where + ": not a BMP file");
  const uint32_t header = Get32(file, 14);
  if (header < 12 || 14 + uint64_t(header) > file.size())
    throw Error(where + ": BMP info header is cut short");
  const uint32_t bits_at = Get32(file, 10);
  if (bits_at < 14 + header || bits_at > file.size())
    throw Error(where + ": BMP pixel offset lies outside the file");
  return Bytes(file.begin() + 14, file.end());
}

// Reads the 6-byte header and 16-byte directory entries, so entry 1 starts at 22. In cursor files
// the planes and bit_count fields hold the hot spot.
std::vector<IconImage> ParseIconFile(const Bytes& file, bool cursor, const std::string& where) {
  const char* kind = cursor ? "cursor" : "icon";
  if (file.size() < 6 || Get16(file, 0) != 0 || Get16(file, 2) != (cursor ? 2 : 1))
    throw Error(where + ": not an " + std::string(cursor ? "CUR" : "ICO") + " file");
  const uint16_t count = Get16(file, 4);
  if (count == 0) throw Error(where + ": " + kind + " file holds no images");
  if (6 + size_t(count) * 16 > file.size()) throw Error(where + ": " + kind + " directory is cut short");
  std::vector<IconImage> images;
  for (uint16_t i = 0; i < count; ++i) {
    const size_t e = 6 + size_t(i) * 16;
    IconImage img;
    img.width = file[e];
    img.height = file[e + 1];
    img.colors = file[e + 2];
    img.planes = Get16(file, e + 4);
    img.bit_count = Get16(file, e + 6);
    const uint32_t size = Get32(file, e + 8), offset = Get32(file, e + 12);
    // The sum is taken in 64 bits so that a large offset plus size cannot wrap around and pass.
    if (size == 0 || uint64_t(offset) + size > file.size())
      throw Error(where + ": " + kind + " image " + std::to_string(i) + " lies outside the file");
    img.data.assign(file.begin() + offset, file.begin() + offset + size);
    images.push_back(std::move(img));
  }
  return images;
}

Bytes BuildCursorImage(const IconImage& image) {
  Bytes b;
  Put16(b, image.planes);     // hot spot x
  Put16(b, image.bit_count);  // hot spot y
  b.insert(b.end(), image.data.begin(), image.data.end());
  return b;
}

// Needs one id per image, in the same order. Entries take 14 bytes, not the file's 16, because a
// 16-bit id replaces the 32-bit offset.
Bytes BuildIconGroup(const std::vector<IconImage>& images, const std::vector<uint16_t>& ids, bool cursor) {
  Bytes b;
  Put16(b, 0);
  Put16(b, cursor ? 2 : 1);
  Put16(b, uint16_t(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    const IconImage& img = images[i];
    // The image's own header (a DIB) tells the bit depth when the directory leaves it out.
    uint16_t bits = 0;
    // Only a 40-byte info header is read, with its bit count at offset 14; other data, such as
    // PNG, leaves bits at 0.
    if (img.data.size() >= 16 && Get32(img.data, 0) == 40) bits = Get16(img.data, 14);
    if (cursor) {
      // The file's one-byte size uses 0 for 256; cursor entries have 16-bit fields and store the
      // real number.
      Put16(b, img.width ? img.width : 256);
      Put16(b, uint16_t((img.height ? img.height : 256) * 2));  // colour and mask planes
      Put16(b, 1);
      Put16(b, bits ? bits : 1);
      // The extra 4 bytes are the hot spot that BuildCursorImage puts in front.
      Put32(b, uint32_t(img.data.size() + 4));
    } else {
      Put8(b, img.width);
      Put8(b, img.height);
      Put8(b, img.colors);
      Put8(b, 0);
      Put16(b, img.planes ? img.planes : 1);
      Put16(b, img.bit_count ? img.bit_count : bits);
      Put32(b, uint32_t(img.data.size()));
    }
    Put16(b, ids[i]);
  }
  return b;
}

}  // namespace vx::rc
