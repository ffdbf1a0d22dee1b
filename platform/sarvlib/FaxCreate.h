// _FaxCreate's conversion, on the client's machine: one plain-text file, or a "+"-joined list of
// page files, into one fax file (TIFF, Group 3, 1728 pixels across, fine resolution: what the
// server's import filter reads and sends).
#pragma once

#include <string>

namespace vx::sarvlib {

// Fax pages are 1728 pixels across; text pages are US letter at fine resolution.
inline constexpr int kFaxPageWidth = 1728;
inline constexpr int kTextPageHeight = 2156;

// 0 when `target` holds every page of every document of `source`; otherwise the 1-based number of
// the first document that could not be read (nothing is left at `target` then). A source without
// "+" is one document: a TIFF is taken as page files are, anything else is read as plain text.
int CreateFaxFile(const std::string& source, const std::string& target);

}  // namespace vx::sarvlib
