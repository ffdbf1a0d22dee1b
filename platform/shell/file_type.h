// What kind of document a file is, for choosing how to print it: from its first bytes, then (when
// they say nothing) from its extension.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vx::shell {

enum class FileType {
  Unknown,
  Pdf,
  PostScript,
  Text,
  Image,   // PNG, JPEG, GIF, TIFF, BMP
  Office,  // word processor, spreadsheet and presentation documents, RTF, HTML
};

// How many leading bytes SniffFileType looks at; a caller reads at most this much.
constexpr size_t kSniffBytes = 512;

// From the leading bytes alone (any number of them); Unknown when they prove nothing.
FileType SniffFileType(const unsigned char* head, size_t size);
// From the name's extension, without case; Unknown for none or one we do not know.
FileType FileTypeOfExtension(const std::string& name);
// The extensions (lower case, without the dot) FileTypeOfExtension takes as `type`: what a file
// dialog offers for the documents the system can print.
std::vector<std::string> ExtensionsOf(FileType type);
// The file's first bytes, then its extension. Unknown for an unreadable file too.
FileType FileTypeOf(const std::string& path);

const char* FileTypeName(FileType type);

}  // namespace vx::shell
