// vCard text as the contacts folder keeps it: read as 3.0 or 4.0 (folded lines, CRLF or LF,
// escapes, parameters in either case), written in the version it was read as (a new card as 4.0),
// since the tool that wrote it may read no other. Every property is kept with the text it was
// read as, so lines this system does not map are written back exactly as another tool left them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vx::wab {

struct VcardParam {
  std::string name;                 // upper case; "TYPE" for a bare 2.1-style parameter
  std::vector<std::string> values;  // comma-separated values, quotes removed
};

struct VcardLine {
  std::string group;  // "item1" of "item1.TEL"
  std::string name;   // upper case
  std::vector<VcardParam> params;
  std::string value;  // as written, escapes included
  std::string raw;    // the physical lines read (folds kept, CRLF between); empty once changed
  std::string head;   // the text before the value as read (group, name, parameters), unfolded:
                      // a changed value is written after it, so the line keeps its own form

  bool HasType(std::string_view type) const;  // TYPE values, either case
};

struct Vcard {
  std::vector<VcardLine> lines;  // between BEGIN and END, VERSION left out
  std::string version;           // VERSION's value as read; empty: 4.0

  const VcardLine* Find(std::string_view name) const;
  // The unescaped text of the first such line ("" when there is none).
  std::string Text(std::string_view name) const;
};

// Parses the first card of `data`; false with a reason when there is none or it never ends.
bool ParseVcard(std::string_view data, Vcard* card, std::string* error);
// The card in its version with CRLF line ends, new lines folded at 75 octets.
std::string WriteVcard(const Vcard& card);

std::string UnescapeText(std::string_view value);
std::string EscapeText(std::string_view text);
// A structured value's components (ORG's "company;unit"), split on unescaped separators.
std::vector<std::string> SplitComponents(std::string_view value, char separator);

}  // namespace vx::wab
