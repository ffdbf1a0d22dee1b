/*
 * Sorts files into the kinds of FileType by content first and by name second. FileTypeOf reads a
 * short sample and gives it to SniffFileType, which tries signatures, then HTML, then plain text;
 * only when that ends in Unknown does the extension decide. One table serves both directions, from
 * extension to type and from type to its extensions. Nothing is kept between calls.
 */
#include "platform/shell/file_type.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace vx::shell {
namespace {

struct ExtensionType {
  const char* ext;
  FileType type;
};
// Entries must be lower case, because FileTypeOfExtension lowers the name's extension and compares
// exactly. ExtensionsOf returns them in this order.
constexpr ExtensionType kExtensions[] = {
    {"pdf", FileType::Pdf},     {"ps", FileType::PostScript}, {"eps", FileType::PostScript},
    {"txt", FileType::Text},    {"text", FileType::Text},     {"log", FileType::Text},
    {"csv", FileType::Text},    {"png", FileType::Image},     {"jpg", FileType::Image},
    {"jpeg", FileType::Image},  {"gif", FileType::Image},     {"tif", FileType::Image},
    {"tiff", FileType::Image},  {"bmp", FileType::Image},     {"odt", FileType::Office},
    {"ods", FileType::Office},  {"odp", FileType::Office},    {"odg", FileType::Office},
    {"doc", FileType::Office},  {"docx", FileType::Office},   {"xls", FileType::Office},
    {"xlsx", FileType::Office}, {"ppt", FileType::Office},    {"pptx", FileType::Office},
    {"rtf", FileType::Office},  {"htm", FileType::Office},    {"html", FileType::Office},
    {"wpd", FileType::Office},
};

bool StartsWith(const unsigned char* head, size_t size, const void* magic, size_t n) {
  // The size test comes first, so a sample shorter than the signature is never read past its end.
  return size >= n && std::memcmp(head, magic, n) == 0;
}

bool Contains(const unsigned char* head, size_t size, const char* text) {
  size_t n = std::strlen(text);
  if (n > size) return false;
  // Searches by length rather than as a C string, since an archive's bytes contain NULs.
  return std::search(head, head + size, text, text + n) != head + size;
}

// Mark-up that names itself as HTML after optional blanks; the case of the tag does not matter.
bool IsHtml(const unsigned char* head, size_t size) {
  size_t i = 0;
  while (i < size && std::isspace(head[i])) ++i;
  std::string start;
  // 14 is the length of "<!doctype html", the longer of the two prefixes; more characters could
  // not change the answer.
  for (size_t j = i; j < size && start.size() < 14; ++j) start += char(std::tolower(head[j]));
  return start.rfind("<!doctype html", 0) == 0 || start.rfind("<html", 0) == 0;
}

// UTF-8 without NUL or control characters other than tab, line ends, form feed and escape. A
// sequence cut by the end of the sample still counts.
bool IsText(const unsigned char* head, size_t size) {
  // An empty sample proves nothing, so an empty file is left to its extension.
  if (size == 0) return false;
  for (size_t i = 0; i < size;) {
    unsigned char c = head[i];
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1B) return false;
    if (c == 0x7F) return false;
    // The lead byte gives the sequence length: 0xC3 & 0xE0 is 0xC0, so 2 bytes. A continuation
    // byte in lead position (0x80 to 0xBF) fits no case and gives 0.
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, and lead bytes above 0xF4 lie beyond
    // U+10FFFF.
    if (n == 0 || (n == 2 && c < 0xC2) || (n == 4 && c > 0xF4)) return false;
    for (size_t k = 1; k < n; ++k) {
      // The sample may stop inside a character: 0xC3 as the very last byte is accepted, although
      // its second byte was not read.
      if (i + k >= size) return true;
      if ((head[i + k] & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

}  // namespace

// The order matters: "%PDF-", "%!", "{\rtf" and HTML are valid plain text too, so IsText comes
// last or it would claim them.
FileType SniffFileType(const unsigned char* head, size_t size) {
  static const unsigned char kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  static const unsigned char kJpeg[] = {0xFF, 0xD8, 0xFF};
  static const unsigned char kOle2[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  static const unsigned char kEpsBinary[] = {0xC5, 0xD0, 0xD3, 0xC6};
  if (StartsWith(head, size, "%PDF-", 5)) return FileType::Pdf;
  if (StartsWith(head, size, "%!", 2) || StartsWith(head, size, kEpsBinary, 4)) return FileType::PostScript;
  // Lengths are given explicitly because the TIFF signatures contain a NUL. "BM" alone is weak
  // evidence, hence the minimum size: a file holding just "BMW" goes on to the text test.
  if (StartsWith(head, size, kPng, 8) || StartsWith(head, size, kJpeg, 3) ||
      StartsWith(head, size, "GIF87a", 6) || StartsWith(head, size, "GIF89a", 6) ||
      StartsWith(head, size, "II*\0", 4) || StartsWith(head, size, "MM\0*", 4) ||
      (StartsWith(head, size, "BM", 2) && size >= 26))
    return FileType::Image;
  if (StartsWith(head, size, "{\\rtf", 5) || StartsWith(head, size, kOle2, 8)) return FileType::Office;
  if (StartsWith(head, size, "PK\3\4", 4)) {
    // Open documents name their type in a first, stored "mimetype" member; the other office
    // formats carry their content list or a folder of their own early in the archive.
    if (Contains(head, size, "mimetypeapplication/vnd.oasis.opendocument") ||
        Contains(head, size, "[Content_Types].xml") || Contains(head, size, "word/") ||
        Contains(head, size, "xl/") || Contains(head, size, "ppt/"))
      return FileType::Office;
    return FileType::Unknown;  // some other archive: its name may tell
  }
  if (IsHtml(head, size)) return FileType::Office;
  if (IsText(head, size)) return FileType::Text;
  return FileType::Unknown;
}

FileType FileTypeOfExtension(const std::string& name) {
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.rfind('.');
  // A dot before the last separator belongs to a folder: in "a.d/readme" the dot is at 1 and the
  // slash at 3, so there is no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return FileType::Unknown;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const ExtensionType& e : kExtensions)
    if (ext == e.ext) return e.type;
  return FileType::Unknown;
}

// Unknown gives an empty list, as no row of the table carries it.
std::vector<std::string> ExtensionsOf(FileType type) {
  std::vector<std::string> out;
  for (const ExtensionType& e : kExtensions)
    if (e.type == type) out.push_back(e.ext);
  return out;
}

FileType FileTypeOf(const std::string& path) {
  unsigned char head[kSniffBytes];
  size_t n = 0;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    // A file shorter than the buffer fills only `n` bytes; the rest of `head` is uninitialised, so
    // `n` and not the buffer size goes to the sniffer.
    n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
  } else {
    return FileType::Unknown;
  }
  FileType sniffed = SniffFileType(head, n);
  return sniffed != FileType::Unknown ? sniffed : FileTypeOfExtension(path);
}

// The switch has no default, so a compiler that checks enum switches can point out a FileType
// without a name.
const char* FileTypeName(FileType type) {
  switch (type) {
    case FileType::Pdf: return "pdf";
    case FileType::PostScript: return "postscript";
    case FileType::Text: return "text";
    case FileType::Image: return "image";
    case FileType::Office: return "office";
    case FileType::Unknown: break;
  }
  return "unknown";
}

}  // namespace vx::shell
