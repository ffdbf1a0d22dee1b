/*
 * Turns vCard text into a list of property lines and back again. ParseVcard joins folded physical
 * lines, has ParseLine split the result into group, name, parameters and value, and stores the
 * original text beside the parts. WriteVcard prefers that original text; a line without it is put
 * together by Compose and folded by AppendFolded. Values stay escaped inside a card, so callers go
 * through UnescapeText and EscapeText. SplitComponents has to run before unescaping, because
 * afterwards an escaped separator looks like a real one.
 */
#include "platform/wab/vcard.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vx::wab {
namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  // std::toupper is undefined for negative values, so bytes above 0x7F are made unsigned first.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && Upper(a) == Upper(b); }

// Splits on `separator` outside double quotes.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    else if (text[i] == separator && !quoted) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // The remainder is added even when empty, so the result has at least one part; ParseLine relies
  // on this when it takes head[0]. The parts are views into `text` and still carry their quotes.
  parts.push_back(text.substr(start));
  return parts;
}

std::string Unquote(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

// One logical line into group, name, parameters and value; false when it has no ':'.
bool ParseLine(std::string_view line, VcardLine* out) {
  bool quoted = false;
  size_t colon = std::string_view::npos;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    else if (line[i] == ':' && !quoted) {
      colon = i;
      break;
    }
  }
  // The first ':' outside quotes ends the head, so a quoted parameter may contain colons. For
  // example, item1.tel;TYPE="home,fax":+1 gives group "item1", name "TEL", one TYPE parameter with
  // the values "home" and "fax", and value "+1".
  if (colon == std::string_view::npos) return false;
  out->value = std::string(line.substr(colon + 1));
  out->head = std::string(line.substr(0, colon));
  std::vector<std::string_view> head = SplitOutsideQuotes(line.substr(0, colon), ';');
  std::string_view name = head[0];
  size_t dot = name.find('.');
  if (dot != std::string_view::npos) {
    out->group = std::string(name.substr(0, dot));
    name = name.substr(dot + 1);
  }
  out->name = Upper(name);
  for (size_t i = 1; i < head.size(); ++i) {
    VcardParam param;
    std::string_view p = head[i];
    size_t eq = p.find('=');
    std::string_view values = p;
    if (eq == std::string_view::npos) {
      // A parameter without '=' is taken as a type: TEL;FAX:1 reads like TEL;TYPE=FAX:1.
      param.name = "TYPE";
    } else {
      param.name = Upper(p.substr(0, eq));
      values = p.substr(eq + 1);
    }
    // A quoted value may hold commas of its own ("home,fax" lists two types in either form).
    for (std::string_view v : SplitOutsideQuotes(values, ',')) {
      // The first split leaves "home,fax" whole because of its quotes; once they are gone, the
      // second split separates the two types. The pieces are views into `unquoted`, so they are
      // copied into the parameter before it goes out of scope.
      std::string unquoted = Unquote(v);
      for (std::string_view piece : SplitOutsideQuotes(unquoted, ','))
        if (!piece.empty()) param.values.emplace_back(piece);
    }
    out->params.push_back(std::move(param));
  }
  return true;
}

// Folds at 75 octets without cutting a UTF-8 sequence.
void AppendFolded(std::string* out, const std::string& line) {
  size_t pos = 0, width = 75;
  // The width counts the octets of `line` itself, without the line end. A line of 200 ASCII
  // characters goes out as 75, 74 and 51, the later two each behind a space.
  while (line.size() - pos > width) {
    // The cut moves back while it would fall on a UTF-8 continuation byte. It stops at pos + 1, so
    // at least one octet is written per round and the loop ends even on malformed text.
    size_t cut = pos + width;
    while (cut > pos + 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out->append(line, pos, cut - pos);
    out->append("\r\n ");
    pos = cut;
    width = 74;  // the leading space counts
  }
  out->append(line, pos, std::string::npos);
  out->append("\r\n");
}

// A damaged card can bring characters into a name or parameter value that would end it early
// when written (a quote in either; ':', ';', '=' or ',' in a name, '.' in a group); they are left
// out, so the line reads back as it was meant.
std::string Without(const std::string& text, const char* left_out) {
  // strchr also finds the terminating NUL of `left_out`, so a NUL in the text needs the extra test
  // to be kept.
  std::string out;
  for (char c : text)
    if (!std::strchr(left_out, c) || c == '\0') out += c;
  return out;
}
std::string WithoutQuotes(const std::string& text) { return Without(text, "\""); }
std::string CleanName(const std::string& text) { return Without(text, "\":;=,."); }

std::string Compose(const VcardLine& line) {
  // While `head` is set, changes to the group, name or parameters have no effect on the output;
  // they take effect once `head` is cleared as well as `raw`.
  if (!line.head.empty()) return line.head + ":" + line.value;
  std::string text;
  if (!line.group.empty()) text += CleanName(line.group) + ".";
  text += CleanName(line.name);
  for (const VcardParam& p : line.params) {
    text += ";" + CleanName(p.name) + "=";
    for (size_t i = 0; i < p.values.size(); ++i) {
      if (i) text += ",";
      std::string value = WithoutQuotes(p.values[i]);
      // A bare ':' would end the head, and ';' or ',' would start another parameter or value, so
      // such a value is quoted.
      bool quote = value.find_first_of(":;,") != std::string::npos;
      text += quote ? "\"" + value + "\"" : value;
    }
  }
  return text + ":" + line.value;
}

}  // namespace

bool VcardLine::HasType(std::string_view type) const {
  for (const VcardParam& p : params)
    if (p.name == "TYPE")
      for (const std::string& v : p.values)
        if (EqualNoCase(v, type)) return true;
  return false;
}

// The comparison is exact and parsed names are in upper case, so `name` must be too. The pointer
// refers into `lines` and is invalid once that vector grows or is replaced.
const VcardLine* Vcard::Find(std::string_view name) const {
  for (const VcardLine& line : lines)
    if (line.name == name) return &line;
  return nullptr;
}

std::string Vcard::Text(std::string_view name) const {
  const VcardLine* line = Find(name);
  return line ? UnescapeText(line->value) : std::string();
}

bool ParseVcard(std::string_view data, Vcard* card, std::string* error) {
  // A reused card starts empty. On failure it keeps the lines read up to that point, so the result
  // counts and not the card's content.
  card->lines.clear();
  card->version.clear();
  // Physical lines, CRLF or LF.
  std::vector<std::string_view> physical;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string_view::npos) end = data.size();
    std::string_view l = data.substr(start, end - start);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    physical.push_back(l);
    // For a last line without a line end, this moves past data.size() and ends the loop; a final
    // line end adds no empty line.
    start = end + 1;
  }
  bool begun = false;
  int depth = 0;  // cards nested in a property (2.1 AGENT) stay in their line's text
  for (size_t i = 0; i < physical.size();) {
    // A logical line and the physical lines it was folded into.
    std::string logical(physical[i]);
    std::string raw(physical[i]);
    size_t next = i + 1;
    // An empty line ends the folding. One leading space or tab is dropped and further ones belong
    // to the text: "NOTE:ab" followed by "  cd" reads as "ab cd".
    while (next < physical.size() && !physical[next].empty() && (physical[next][0] == ' ' || physical[next][0] == '\t')) {
      logical.append(physical[next].substr(1));
      raw.append("\r\n").append(physical[next]);
      ++next;
    }
    i = next;
    if (logical.empty()) continue;
    VcardLine line;
    if (!ParseLine(logical, &line)) {
      // Whatever comes before BEGIN:VCARD is skipped, so leading text does not spoil the card.
      if (!begun) continue;
      // Text that is no property is kept as it stands.
      line.raw = raw;
      card->lines.push_back(std::move(line));
      continue;
    }
    if (!begun) {
      if (line.name == "BEGIN" && EqualNoCase(line.value, "VCARD")) begun = true;
      continue;
    }
    if (line.name == "BEGIN" && EqualNoCase(line.value, "VCARD")) ++depth;
    if (line.name == "END" && EqualNoCase(line.value, "VCARD")) {
      // A nested BEGIN raises the depth to 1 and its END lowers it to 0; both are stored as lines.
      // The END met at depth 0 closes the card, and later data is not read.
      if (depth == 0) return true;
      --depth;
    }
    // WriteVcard writes a VERSION line itself, so storing this one would double it. The VERSION of
    // a nested card stays among the lines.
    if (line.name == "VERSION" && depth == 0) {
      card->version = UnescapeText(line.value);
      continue;
    }
    line.raw = raw;
    card->lines.push_back(std::move(line));
  }
  *error = begun ? "the card does not end" : "no BEGIN:VCARD";
  return false;
}

std::string WriteVcard(const Vcard& card) {
  // Only a version of plain characters is written back: a damaged one must not end the line.
  const bool plain = !card.version.empty() && card.version.size() <= 8 &&
                     card.version.find_first_not_of("0123456789.") == std::string::npos;
  std::string out = "BEGIN:VCARD\r\nVERSION:" + (plain ? card.version : std::string("4.0")) + "\r\n";
  for (const VcardLine& line : card.lines) {
    // The original text wins over the parts, so whoever changes a line must clear `raw` or the
    // change is not written.
    if (!line.raw.empty()) out += line.raw + "\r\n";
    else AppendFolded(&out, Compose(line));
  }
  return out + "END:VCARD\r\n";
}

std::string UnescapeText(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as text.
    if (value[i] == '\\' && i + 1 < value.size()) {
      char c = value[++i];
      out += (c == 'n' || c == 'N') ? '\n' : c;
    } else {
      out += value[i];
    }
  }
  return out;
}

std::string EscapeText(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Line feeds become the two characters \n and carriage returns are dropped, so the result
    // holds no line break that could end the property early.
    if (c == '\\' || c == ',' || c == ';') out += '\\', out += c;
    else if (c == '\n') out += "\\n";
    else if (c != '\r') out += c;
  }
  return out;
}

std::vector<std::string> SplitComponents(std::string_view value, char separator) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      // Escapes are copied unchanged, so each component still needs UnescapeText: a\;b;c gives
      // a\;b and c. An empty value gives one empty component.
      parts.back() += value[i];
      parts.back() += value[++i];
    } else if (value[i] == separator) {
      parts.emplace_back();
    } else {
      parts.back() += value[i];
    }
  }
  return parts;
}

}  // namespace vx::wab
