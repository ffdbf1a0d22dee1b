/*
 * Translates fax script text into the engine's binary script layout and back. For assembly,
 * Collect flattens the source and its includes into one list of Statements, and Asm::Run walks
 * that list to number the labels first and then to emit code words, growing the shared string
 * table on the way. The finished bytes are the header, the strings and the code, and they must
 * pass ParseScript. Disassembly starts from ParseScript and walks the length-prefixed
 * instructions. Both directions read the operand letters in OpInfo, so a change to how one encodes
 * a letter needs the matching change in the other.
 */
#include "tools/fasm/Assembler.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "engine/ScriptImage.h"
#include "engine/ScriptOpcodes.h"

namespace vx::fasm {
namespace {

using engine::FindOp;
using engine::OpInfo;

// One source line after splitting. Statements from all included sources share one list, so each
// carries its own position text for error messages.
struct Statement {
  int line = 0;
  std::string where;              // "file:line" for messages
  std::string head;               // mnemonic, directive, or label (with ':')
  std::vector<std::string> args;  // raw operand texts
};

// Text that is all whitespace moves a up to b and gives an empty string. The casts matter because
// isspace is undefined for negative char values.
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Splits a line into head and comma-separated operands, respecting quotes; drops the comment.
bool SplitLine(const std::string& raw, Statement* st, std::string* error) {
  std::string line;
  bool in_str = false, in_chr = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    // A semicolon inside quotes is part of the text, so only one outside them starts a comment.
    if (!in_str && !in_chr && c == ';') break;
    // An escape is copied as a pair, so that \" does not end the text. Unquote decodes it later.
    if ((in_str || in_chr) && c == '\\' && i + 1 < raw.size()) {
      line += c;
      line += raw[++i];
      continue;
    }
    // Each kind of quote is plain text inside the other, which lets '"' stand as a character
    // operand.
    if (!in_chr && c == '"') in_str = !in_str;
    else if (!in_str && c == '\'') in_chr = !in_chr;
    line += c;
  }
  if (in_str || in_chr) {
    *error = "unterminated quote";
    return false;
  }
  line = Trim(line);
  // A blank or comment-only line succeeds with an empty head, which Collect skips.
  if (line.empty()) return true;
  size_t sp = 0;
  while (sp < line.size() && !isspace(static_cast<unsigned char>(line[sp]))) ++sp;
  st->head = line.substr(0, sp);
  std::string rest = Trim(line.substr(sp));
  if (rest.empty()) return true;
  std::string cur;
  in_str = in_chr = false;
  // The quotes are tracked again so that commas inside texts do not split: "A,B", "C" gives two
  // operands.
  for (size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if ((in_str || in_chr) && c == '\\' && i + 1 < rest.size()) {
      cur += c;
      cur += rest[++i];
      continue;
    }
    if (!in_chr && c == '"') in_str = !in_str;
    else if (!in_str && c == '\'') in_chr = !in_chr;
    if (c == ',' && !in_str && !in_chr) {
      st->args.push_back(Trim(cur));
      cur.clear();
      continue;
    }
    cur += c;
  }
  // No comma follows the last operand, so it is added here. A trailing comma therefore leaves an
  // empty operand, and the check below rejects it.
  st->args.push_back(Trim(cur));
  for (auto& a : st->args)
    if (a.empty()) {
      *error = "empty operand";
      return false;
    }
  return true;
}

// Strips the given quote from both ends and decodes the escapes. On false, *out may already hold
// part of the text.
bool Unquote(const std::string& text, char quote, std::string* out) {
  if (text.size() < 2 || text.front() != quote || text.back() != quote) return false;
  out->clear();
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      *out += c;
      continue;
    }
    // A backslash right before the closing quote has nothing to escape; going on would take the
    // closing quote as its character.
    if (i + 2 >= text.size()) return false;
    char e = text[++i];
    switch (e) {
      case 'r': *out += '\r'; break;
      case 'n': *out += '\n'; break;
      case 't': *out += '\t'; break;
      // This puts a real NUL in the result. StringRef and .string refuse such texts, while Number
      // accepts '\0' as 0.
      case '0': *out += '\0'; break;
      case '\\': *out += '\\'; break;
      case '"': *out += '"'; break;
      case '\'': *out += '\''; break;
      case 'x': {
        // Here i is at the 'x', and both digits must come before the closing quote. In "\x41", i
        // is 2 and the size is 6, so 5 < 6 passes and the byte is 0x41.
        if (i + 3 >= text.size() + 0 || !isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !isxdigit(static_cast<unsigned char>(text[i + 2])))
          return false;
        *out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// The inverse of Unquote. Hex escapes have exactly two digits, the number Unquote reads, so a
// digit that follows in the text stays separate. Bytes outside printable ASCII are escaped: 0xE9
// becomes \xe9.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          char buf[8];
          snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += char(c);
        }
    }
  }
  return out + "\"";
}

// Holds the tables of one assembly. Run appends to them and does not reset them, so each source
// needs a new object, as Assemble provides.
class Asm {
 public:
  bool Run(const std::string& source, std::vector<uint8_t>* out, std::string* error,
           const IncludeReader& include);
  const std::string& Error() const { return error_; }

 private:
  bool Collect(const std::string& text, const std::string& file, int depth,
               const IncludeReader& include, std::vector<Statement>* statements);
  // Returns false so that callers can report and leave in one statement. The line number is used
  // only while current_where_ is empty.
  bool Fail(int line, const std::string& why) {
    error_ = (current_where_.empty() ? "line " + std::to_string(line) : current_where_) + ": " + why;
    return false;
  }
  // Run sets this before handling each statement and clears it for the checks on the whole script.
  std::string current_where_;
  // Returns the index of an equal text if there is one, otherwise appends it. The index is cut to
  // 16 bits here; Run rejects a table too large for that at the end.
  uint16_t StringIndex(const std::string& text) {
    auto it = string_index_.find(text);
    if (it != string_index_.end()) return it->second;
    uint16_t i = uint16_t(strings_.size());
    strings_.push_back(text);
    string_index_.emplace(text, i);
    return i;
  }
  std::optional<uint16_t> Number(const std::string& a);
  std::optional<uint16_t> Variable(const std::string& a);
  std::optional<uint16_t> StringRef(const std::string& a);
  bool Label(const std::string& a, uint16_t* id);
  bool Emit(const Statement& st, const OpInfo& op);

  std::string error_;
  std::string header_;
  // The position in this vector is the string index written into the code, so entries must not be
  // reordered or removed.
  std::vector<std::string> strings_;
  // Maps a text to its first index. Since emplace does not overwrite, a repeated .string leaves
  // the earlier index in place.
  std::map<std::string, uint16_t> string_index_;
  // Filled while statements are emitted, so a .equ must come before the lines that use it.
  std::map<std::string, uint16_t> equ_;
  std::map<std::string, uint16_t> labels_;
  // 16-bit words ready for output, including each instruction's length word, which counts bytes.
  std::vector<uint16_t> code_;
};

std::optional<uint16_t> Asm::Number(const std::string& a) {
  if (a.empty()) return std::nullopt;
  if (a.front() == '\'') {
    std::string s;
    if (!Unquote(a, '\'', &s) || s.size() != 1) return std::nullopt;
    // Going through uint8_t keeps high characters positive: '\xff' gives 255, not 0xFFFF.
    return uint8_t(s[0]);
  }
  if (isdigit(static_cast<unsigned char>(a[0])) || a[0] == '-') {
    try {
      size_t used = 0;
      // Base 0 accepts C prefixes, so 0x1F is 31 and 010 is 8. The exceptions stol throws for "-"
      // or a huge value end as nullopt.
      long v = std::stol(a, &used, 0);
      // The range covers signed and unsigned spellings of one word: -1 and 65535 both become
      // 0xFFFF. Comparing used with the length rejects trailing text, as in 12ab.
      if (used != a.size() || v < -32768 || v > 65535) return std::nullopt;
      return uint16_t(v);
    } catch (...) {
      return std::nullopt;
    }
  }
  auto e = equ_.find(a);
  if (e != equ_.end()) return e->second;
  return engine::ConstantByName(a);
}

// A numeral is taken as the raw variable code. Only text starting with a digit reaches Number, so
// .equ names are not accepted as variables.
std::optional<uint16_t> Asm::Variable(const std::string& a) {
  if (auto v = engine::VarByName(a)) return v;
  if (!a.empty() && isdigit(static_cast<unsigned char>(a[0]))) return Number(a);
  return std::nullopt;
}

// A quoted text is looked up or added to the table, while $n only refers to an entry already
// there: $3 needs four strings before this point.
std::optional<uint16_t> Asm::StringRef(const std::string& a) {
  if (!a.empty() && a[0] == '"') {
    std::string s;
    if (!Unquote(a, '"', &s)) return std::nullopt;
    // Table entries end with a NUL, so one inside the text would split it in two.
    if (s.find('\0') != std::string::npos) return std::nullopt;
    return StringIndex(s);
  }
  if (a.size() > 1 && a[0] == '$') {
    try {
      size_t used = 0;
      unsigned long v = std::stoul(a.substr(1), &used, 10);
      // The added 1 accounts for the '$' that substr dropped.
      if (used + 1 != a.size() || v >= strings_.size()) return std::nullopt;
      return uint16_t(v);
    } catch (...) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

bool Asm::Label(const std::string& a, uint16_t* id) {
  auto it = labels_.find(a);
  if (it == labels_.end()) return false;
  *id = it->second;
  return true;
}

// Encodes one instruction by following the operand letters of its OpInfo. Words collect in w and
// reach code_ only after every operand has been accepted, because the length word comes first.
bool Asm::Emit(const Statement& st, const OpInfo& op) {
  std::vector<uint16_t> w;
  // Index of the next unread operand. The cases advance it as they read, which is why their
  // messages name args[ai - 1].
  size_t ai = 0;
  auto need = [&](size_t n) { return st.args.size() >= ai + n; };
  // A text operand always takes two words: kVarConst and a string index, or a variable code and 0.
  // Disassemble relies on that zero.
  auto text_operand = [&](const std::string& a) -> bool {
    if (auto s = StringRef(a)) {
      w.push_back(engine::kVarConst);
      w.push_back(*s);
      return true;
    }
    if (auto v = Variable(a)) {
      w.push_back(*v);
      w.push_back(0);
      return true;
    }
    return false;
  };
  std::vector<std::string> args = st.args;
  // "IF N1 = 5" written in one operand.
  if (op.code == engine::kOpIf && args.size() == 1) {
    std::string a = args[0];
    size_t p = a.find_first_of("=<>");
    if (p == std::string::npos) return Fail(st.line, "IF needs var, op, value");
    // "N1 = 5" splits at position 3 into N1, = and 5, the same three operands as the comma form.
    args = {Trim(a.substr(0, p)), a.substr(p, 1), Trim(a.substr(p + 1))};
  }
  // The IF rewrite may have changed the operands, so everything below reads this copy rather than
  // st.
  const Statement s2{st.line, st.where, st.head, args};
  const Statement& S = s2;
  auto needs = [&](size_t n) { return S.args.size() >= ai + n; };
  (void)need;
  for (const char* p = op.operands; *p; ++p) {
    switch (*p) {
      // A fixed zero word that uses no source operand. Disassemble falls back to .op if it finds
      // another value there.
      case 'p':
        w.push_back(0);
        break;
      case 'n': {
        if (!needs(1)) {
          if (op.code == engine::kOpRxCase) {  // a case marker without a code
            w.push_back(0);
            break;
          }
          return Fail(S.line, "missing operand");
        }
        auto v = Number(S.args[ai++]);
        if (!v) return Fail(S.line, "bad number '" + S.args[ai - 1] + "'");
        w.push_back(*v);
        break;
      }
      case 'v': {
        if (!needs(1)) return Fail(S.line, "missing variable");
        auto v = Variable(S.args[ai++]);
        if (!v) return Fail(S.line, "bad variable '" + S.args[ai - 1] + "'");
        w.push_back(*v);
        break;
      }
      case 't':
        if (!needs(1)) return Fail(S.line, "missing text");
        if (!text_operand(S.args[ai++])) return Fail(S.line, "bad text operand '" + S.args[ai - 1] + "'");
        break;
      case 'l':
      case 'L': {
        if (!needs(1)) return Fail(S.line, "missing label");
        uint16_t id;
        if (!Label(S.args[ai++], &id)) return Fail(S.line, "unknown label '" + S.args[ai - 1] + "'");
        w.push_back(id);
        break;
      }
      case 'o': {
        if (!needs(1)) return Fail(S.line, "missing comparison");
        const std::string& a = S.args[ai++];
        // The comparison is stored as its character code, so = becomes 61. Other codes can be
        // given as numbers, which is how Disassemble prints them.
        if (a == "=" || a == ">" || a == "<") w.push_back(uint16_t(a[0]));
        else if (auto v = Number(a)) w.push_back(*v);
        else return Fail(S.line, "bad comparison '" + a + "'");
        break;
      }
      case 'd': {
        if (!needs(1)) return Fail(S.line, "missing number");
        const std::string& a = S.args[ai++];
        try {
          size_t used = 0;
          unsigned long long v = std::stoull(a, &used, 0);
          if (used != a.size() || v > 0xFFFFFFFFull) return Fail(S.line, "bad 32-bit number");
          // The low word goes first: 0x12345678 is stored as 0x5678, 0x1234.
          w.push_back(uint16_t(v & 0xFFFF));
          w.push_back(uint16_t(v >> 16));
        } catch (...) {
          return Fail(S.line, "bad 32-bit number");
        }
        break;
      }
      case 'B': {
        // The count precedes the string indexes, and the block takes all remaining operands: "OK",
        // "ERROR" gives 2 and then two indexes.
        w.push_back(uint16_t(S.args.size() - ai));
        while (ai < S.args.size()) {
          auto s = StringRef(S.args[ai++]);
          if (!s) return Fail(S.line, "block candidates must be texts");
          w.push_back(*s);
        }
        break;
      }
      case 'S': {
        if (!needs(3)) return Fail(S.line, "SCAN needs a format, a source and destinations");
        auto fmt = StringRef(S.args[ai++]);
        if (!fmt) return Fail(S.line, "SCAN format must be a text");
        // Unlike a 't' operand, a variable source takes a single word here; only a constant text
        // takes two.
        std::vector<uint16_t> src;
        if (auto s = StringRef(S.args[ai])) src = {engine::kVarConst, *s};
        else if (auto v = Variable(S.args[ai])) src = {*v};
        else return Fail(S.line, "bad SCAN source");
        ++ai;
        size_t n = S.args.size() - ai;
        if (n < 1 || n > 10) return Fail(S.line, "SCAN takes 1 to 10 destinations");
        // The words are not in source order: the count of destinations comes first, then the
        // format, the source and the destinations.
        w.push_back(uint16_t(n));
        w.push_back(*fmt);
        w.insert(w.end(), src.begin(), src.end());
        while (ai < S.args.size()) {
          auto v = Variable(S.args[ai++]);
          if (!v) return Fail(S.line, "bad SCAN destination");
          w.push_back(*v);
        }
        break;
      }
      case 'F': {
        if (!needs(2)) return Fail(S.line, "FORMAT needs a destination and a format");
        auto dst = Variable(S.args[ai++]);
        if (!dst) return Fail(S.line, "bad FORMAT destination");
        auto fmt = StringRef(S.args[ai++]);
        if (!fmt) return Fail(S.line, "FORMAT format must be a text");
        w.push_back(*dst);
        w.push_back(*fmt);
        // Counts only the arguments after the format, and may be 0 for a format without any.
        w.push_back(uint16_t(S.args.size() - ai));
        while (ai < S.args.size()) {
          auto v = Variable(S.args[ai++]);
          if (!v) return Fail(S.line, "bad FORMAT argument");
          w.push_back(*v);
        }
        break;
      }
    }
  }
  if (ai != S.args.size()) return Fail(S.line, "too many operands");
  // The length is in bytes and includes itself and the opcode, hence the 4: two operand words give
  // 8.
  code_.push_back(uint16_t(4 + 2 * w.size()));
  code_.push_back(op.code);
  code_.insert(code_.end(), w.begin(), w.end());
  return true;
}

// Puts the statements of an included source exactly where its .include stood, so labels, constants
// and strings are shared across files. Errors go straight to error_ because current_where_ is not
// set yet.
bool Asm::Collect(const std::string& text, const std::string& file, int depth,
                  const IncludeReader& include, std::vector<Statement>* statements) {
  std::istringstream in(text);
  std::string raw;
  int line_no = 0;
  while (std::getline(in, raw)) {
    ++line_no;
    Statement st;
    st.line = line_no;
    st.where = file + ":" + std::to_string(line_no);
    std::string e;
    if (!SplitLine(raw, &st, &e)) {
      error_ = st.where + ": " + e;
      return false;
    }
    if (st.head.empty()) continue;
    if (st.head == ".include") {
      std::string name, body;
      if (st.args.size() != 1 || !Unquote(st.args[0], '"', &name)) {
        error_ = st.where + ": .include takes one file name";
        return false;
      }
      // The main source is at depth 0, so includes nest up to eight deep, which also stops a
      // source that includes itself. The reader is tested first because calling an empty
      // std::function throws.
      if (depth >= 8 || !include || !include(name, &body)) {
        error_ = st.where + ": cannot include " + name;
        return false;
      }
      if (!Collect(body, name, depth + 1, include, statements)) return false;
      continue;
    }
    if (st.head.back() == ':' && st.head.size() > 1) {
      if (!st.args.empty()) {
        error_ = st.where + ": put the instruction after a label on its own line";
        return false;
      }
      Statement label{line_no, st.where, st.head, {}};
      statements->push_back(label);
      continue;
    }
    statements->push_back(st);
  }
  return true;
}

// The order matters: all label ids are settled before any code is emitted, and the string table is
// complete only after the last instruction, so the header and strings are written after that.
bool Asm::Run(const std::string& source, std::vector<uint8_t>* out, std::string* error,
              const IncludeReader& include) {
  std::vector<Statement> statements;
  if (!Collect(source, "source", 0, include, &statements)) {
    *error = error_;
    return false;
  }
  // Errors about the script as a whole are reported at the line of the last statement.
  int line_no = statements.empty() ? 0 : statements.back().line;
  // Labels first, so that jumps may go forward. "L<n>" keeps its number.
  std::set<uint16_t> used;
  std::set<std::string> names;
  for (const auto& st : statements) {
    if (st.head.back() != ':') continue;
    current_where_ = st.where;
    std::string name = st.head.substr(0, st.head.size() - 1);
    if (!names.insert(name).second) return Fail(st.line, "label '" + name + "' defined twice");
    // At most five digits get through, so stoul cannot overflow and the range check handles the
    // rest. The id counts, not the spelling: L7 and L07 together fail as taken.
    if (name.size() > 1 && name[0] == 'L' &&
        name.find_first_not_of("0123456789", 1) == std::string::npos && name.size() < 7) {
      unsigned long id = std::stoul(name.substr(1));
      if (id > 65535 || used.count(uint16_t(id))) return Fail(st.line, "label id taken");
      labels_[name] = uint16_t(id);
      used.insert(uint16_t(id));
    }
  }
  // Other labels take free ids from 1 up, after every "L<n>" has claimed its number. With L1 and
  // L3 present, the next two names get 2 and 4.
  uint16_t next_id = 1;
  for (const auto& st : statements) {
    if (st.head.back() != ':') continue;
    std::string name = st.head.substr(0, st.head.size() - 1);
    if (labels_.count(name)) continue;
    while (used.count(next_id)) ++next_id;
    labels_[name] = next_id;
    used.insert(next_id);
  }
  for (const auto& st : statements) {
    current_where_ = st.where;
    if (st.head.back() == ':') {
      // A label is an instruction of three words, so its length is 6 bytes.
      code_.push_back(6);
      code_.push_back(engine::kOpLabel);
      code_.push_back(labels_[st.head.substr(0, st.head.size() - 1)]);
      continue;
    }
    if (st.head[0] == '.') {
      if (st.head == ".header") {
        if (st.args.size() != 1 || !Unquote(st.args[0], '"', &header_) ||
            header_.size() > engine::kScriptHeaderArea)
          return Fail(st.line, ".header takes one text of at most 54 bytes");
      } else if (st.head == ".string") {
        std::string s;
        if (st.args.size() != 1 || !Unquote(st.args[0], '"', &s) || s.find('\0') != std::string::npos)
          return Fail(st.line, ".string takes one text");
        // Always appends, even a repeated text, because each .string must take the next index for
        // $n to stay right. StringIndex would merge duplicates.
        strings_.push_back(s);
        string_index_.emplace(s, uint16_t(strings_.size() - 1));
      } else if (st.head == ".equ") {
        if (st.args.size() != 1) return Fail(st.line, ".equ NAME value");
        // SplitLine separates operands only at commas, so the name and value arrive as one operand
        // and are split at whitespace here.
        std::istringstream parts(st.args[0]);
        std::string name, value;
        parts >> name >> value;
        auto v = Number(value);
        if (name.empty() || !v) return Fail(st.line, ".equ NAME value");
        // A later .equ replaces the value for the statements after it; code already emitted keeps
        // the old one.
        equ_[name] = *v;
      } else if (st.head == ".op") {
        // Nothing is checked against the opcode's operand letters. A word may also be a text or
        // $n, which stands for its string index.
        std::vector<uint16_t> w;
        for (const auto& a : st.args) {
          auto v = Number(a);
          if (!v) {
            if (auto s = StringRef(a)) v = s;
            else return Fail(st.line, "bad .op word '" + a + "'");
          }
          w.push_back(*v);
        }
        if (w.empty()) return Fail(st.line, ".op needs an opcode");
        // The opcode is already in w, so only the length word's own 2 bytes are added: an opcode
        // and one word give 6.
        code_.push_back(uint16_t(2 + 2 * w.size()));
        code_.insert(code_.end(), w.begin(), w.end());
      } else {
        return Fail(st.line, "unknown directive " + st.head);
      }
      continue;
    }
    const OpInfo* op = FindOp(st.head);
    if (!op) return Fail(st.line, "unknown instruction '" + st.head + "'");
    if (op->code == engine::kOpLabel) {
      // LABEL name written out: the same as "name:".
      if (st.args.size() != 1 || !labels_.count(st.args[0])) {
        if (st.args.size() == 1 && !labels_.count(st.args[0]))
          return Fail(st.line, "use 'name:' to define labels");
      }
    }
    if (!Emit(st, *op)) return false;
  }
  current_where_.clear();
  code_.push_back(0);  // the end of the code
  size_t block = 0;
  // Each string counts its ending NUL: "OK" and "ERROR" make 3 + 6 = 9 bytes.
  for (const auto& s : strings_) block += s.size() + 1;
  if (strings_.size() > 0xFFFF || block > 0x7FFF) return Fail(line_no, "too many strings");
  // The zero fill pads the header text. Bytes 54 and 55 then hold the string count and 56 and 57
  // the size of the string block, low byte first.
  out->assign(engine::kScriptHeaderSize, 0);
  for (size_t i = 0; i < header_.size(); ++i) (*out)[i] = uint8_t(header_[i]);
  (*out)[54] = uint8_t(strings_.size() & 0xFF);
  (*out)[55] = uint8_t(strings_.size() >> 8);
  (*out)[56] = uint8_t(block & 0xFF);
  (*out)[57] = uint8_t(block >> 8);
  for (const auto& s : strings_) {
    out->insert(out->end(), s.begin(), s.end());
    out->push_back(0);
  }
  for (uint16_t w : code_) {
    out->push_back(uint8_t(w & 0xFF));
    out->push_back(uint8_t(w >> 8));
  }
  // Loading the result with the engine's own parser catches what the checks on single statements
  // cannot, such as odd words given through .op.
  engine::ScriptImage check;
  std::string detail;
  engine::ScriptError e = engine::ParseScript(out->data(), out->size(), &check, &detail);
  if (e != engine::ScriptError::kOk)
    return Fail(line_no, std::string("the result does not load: ") + engine::ScriptErrorText(e) +
                             " (" + detail + ")");
  return true;
}

}  // namespace

IncludeReader FolderReader(const std::string& folder) {
  // The folder is captured by value, so the reader may outlive the caller's string.
  return [folder](const std::string& name, std::string* text) {
    // Only plain names inside the folder are accepted; a refused name is reported like a missing
    // file.
    if (name.find("..") != std::string::npos || name.find('/') != std::string::npos) return false;
    std::ifstream in(folder + "/" + name, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
  };
}

bool Assemble(const std::string& source, std::vector<uint8_t>* out, std::string* error,
              const IncludeReader& include) {
  Asm a;
  out->clear();
  std::string e;
  bool ok = a.Run(source, out, &e, include);
  if (!ok) {
    // Run may have filled the buffer before its load check failed, so it is emptied to leave no
    // partial script.
    out->clear();
    // Fail records its message only in the object, so the text comes from a.Error() rather than e.
    if (error) *error = a.Error();
  }
  return ok;
}

// Writes the mnemonic form where it would assemble back to the same words and .op otherwise. *out
// is set only on success.
bool Disassemble(const uint8_t* data, size_t size, std::string* out, std::string* error) {
  engine::ScriptImage img;
  std::string detail;
  engine::ScriptError e = engine::ParseScript(data, size, &img, &detail);
  if (e != engine::ScriptError::kOk) {
    if (error) *error = std::string(engine::ScriptErrorText(e)) + " (" + detail + ")";
    return false;
  }
  std::ostringstream o;
  std::string header(reinterpret_cast<const char*>(img.header.data()), engine::kScriptHeaderArea);
  // The area may be full and have no NUL. If there is one, only zeros may follow, since .header
  // text is zero-padded and other bytes would be lost.
  size_t nul = header.find('\0');
  bool header_clean = true;
  if (nul != std::string::npos) {
    for (size_t i = nul; i < header.size(); ++i)
      if (header[i]) header_clean = false;
    header.resize(nul);
  }
  if (!header_clean) {
    if (error) *error = "the header area holds bytes after its text";
    return false;
  }
  if (!header.empty()) o << ".header " << Quote(header) << "\n";
  // All strings are declared before the code and in order, duplicates included, so that reassembly
  // gives each its old index.
  std::map<std::string, size_t> first;
  for (size_t i = 0; i < img.strings.size(); ++i) {
    o << ".string " << Quote(img.strings[i]) << "\n";
    first.emplace(img.strings[i], i);
  }
  auto str = [&](uint16_t idx) {
    // A quoted text assembles to its first index, so a later duplicate must be written as $n: with
    // "OK" at 0 and 1, index 1 prints as $1.
    if (idx < img.strings.size() && first[img.strings[idx]] == idx) return Quote(img.strings[idx]);
    return "$" + std::to_string(idx);
  };
  auto text_operand = [&](uint16_t code, uint16_t idx, bool* ok) -> std::string {
    if (code == engine::kVarConst) return str(idx);
    if (idx != 0) *ok = false;
    return engine::VarName(code);
  };
  size_t pos = 0;
  while (pos + 1 < img.code_size) {
    uint16_t len = img.Word(pos);
    if (len == 0) break;
    std::vector<uint16_t> w;
    // The length counts its own 2 bytes, so reading starts after them: a length of 8 gives the
    // opcode and two operand words.
    for (size_t i = 2; i < len; i += 2) w.push_back(img.Word(pos + i));
    uint16_t code = w[0];
    std::vector<uint16_t> ops(w.begin() + 1, w.end());
    const OpInfo* op = FindOp(code);
    std::string line;
    // Once this turns false the mnemonic form is given up and the instruction is written raw.
    bool ok = op != nullptr;
    if (ok && code == engine::kOpLabel && ops.size() == 1) {
      line = "L" + std::to_string(ops[0]) + ":";
    } else if (ok) {
      std::vector<std::string> parts;
      size_t i = 0;
      // Running out of words yields 0 and clears ok, which also ends the loops that read counted
      // lists.
      auto take = [&]() -> uint16_t { return i < ops.size() ? ops[i++] : (ok = false, 0); };
      for (const char* p = op->operands; *p && ok; ++p) {
        switch (*p) {
          case 'p':
            if (take() != 0) ok = false;
            break;
          case 'n': {
            uint16_t v = take();
            // take() has already moved i, so i == 1 means the first operand word. Other numbers
            // stay numeric even if they match a frame code.
            std::string f = (code == engine::kOpTxFrame && i == 1) || code == engine::kOpRxCase
                                ? engine::FrameName(v) : "";
            parts.push_back(f.empty() ? std::to_string(v) : f);
            break;
          }
          case 'v':
            parts.push_back(engine::VarName(take()));
            break;
          case 't': {
            uint16_t c = take(), x = take();
            parts.push_back(text_operand(c, x, &ok));
            break;
          }
          case 'l':
            parts.push_back("L" + std::to_string(take()));
            break;
          case 'o': {
            uint16_t v = take();
            if (v == '=' || v == '<' || v == '>') parts.push_back(std::string(1, char(v)));
            else parts.push_back(std::to_string(v));
            break;
          }
          case 'd': {
            // Declarators are evaluated left to right, so the low word is read first, as Emit
            // wrote it.
            uint32_t lo = take(), hi = take();
            parts.push_back(std::to_string(lo | (hi << 16)));
            break;
          }
          case 'B': {
            uint16_t n = take();
            for (uint16_t k = 0; k < n && ok; ++k) parts.push_back(str(take()));
            if (n == 0) ok = false;
            break;
          }
          case 'S': {
            uint16_t n = take();
            parts.push_back(str(take()));
            uint16_t src = take();
            if (src == engine::kVarConst) parts.push_back(str(take()));
            else parts.push_back(engine::VarName(src));
            for (uint16_t k = 0; k < n && ok; ++k) parts.push_back(engine::VarName(take()));
            // Emit refuses a SCAN without destinations, so such an instruction has to be written
            // raw.
            if (n == 0) ok = false;
            break;
          }
          case 'F': {
            parts.push_back(engine::VarName(take()));
            parts.push_back(str(take()));
            uint16_t n = take();
            for (uint16_t k = 0; k < n && ok; ++k) parts.push_back(engine::VarName(take()));
            break;
          }
        }
      }
      // Words left over would vanish from the mnemonic form, so they force the raw one.
      if (i != ops.size()) ok = false;
      // Every name must read back as the same code.
      for (const auto& part : parts)
        if (!part.empty() && isdigit(static_cast<unsigned char>(part[0])) == 0 && part[0] != '"' &&
            part[0] != '$' && part[0] != 'L' && part != "=" && part != "<" && part != ">" &&
            !engine::VarByName(part) && !engine::ConstantByName(part))
          ok = false;
      if (ok) {
        line = op->name;
        for (size_t k = 0; k < parts.size(); ++k) line += (k ? ", " : " ") + parts[k];
      }
    }
    if (!ok) {
      // Plain decimal words pass through Number unchanged, and the .op directive recomputes the
      // same length.
      line = ".op " + std::to_string(code);
      for (uint16_t v : ops) line += ", " + std::to_string(v);
    }
    o << (line.back() == ':' ? "" : "    ") << line << "\n";
    pos += len;
  }
  *out = o.str();
  return true;
}

}  // namespace vx::fasm
