/*
 * Turns a resource script and the files it includes into one flat token list, and evaluates
 * constant expressions over such tokens. Each file is first cut into logical lines without
 * comments. Lines starting with '#' change the macro table or the stack of open conditions; other
 * lines in active blocks are tokenized, macro-expanded and appended to the output. An #include
 * runs the same steps on the named file before the next line is looked at, so a macro counts only
 * for lines read after its definition. The first error is thrown and ends the run.
 */
#include "tools/rc/rc_lexer.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vx::rc {
namespace fs = std::filesystem;
namespace {

// Marked noreturn so that callers can end a branch with it and need no return value there.
[[noreturn]] void Throw(const std::string& where, const std::string& what) {
  throw Error(where + ": " + what);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;  // callers check isxdigit first
}

// The cast matters: bytes of UTF-8 text can be negative as plain char, and the ctype functions are
// undefined for such values.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Takes a code point, not a byte: 0xE9 becomes the two bytes 0xC3 (0xC0 | 3) and 0xA9 (0x80 |
// 0x29). Escapes go through here so that token text stays UTF-8.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xc0 | (c >> 6));
    out += char(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += char(0xe0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3f));
    out += char(0x80 | (c & 0x3f));
  } else {
    out += char(0xf0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3f));
    out += char(0x80 | ((c >> 6) & 0x3f));
    out += char(0x80 | (c & 0x3f));
  }
}

// Removes comments (keeping line breaks so line numbers stay right) and joins lines ending in '\'.
std::vector<std::string> LogicalLines(const std::string& text, const std::string& file,
                                      std::vector<int>* line_numbers) {
  // First pass: strip comments into one string that has the same number of line breaks as the
  // input, so the second pass can count lines from it.
  std::string clean;
  clean.reserve(text.size());
  int line = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"' || c == '\'') {
      // Copy a literal untouched ("" inside a string is a quote).
      char q = c;
      clean += c;
      for (++i; i < text.size(); ++i) {
        clean += text[i];
        // Copy the backslash together with the character after it, so that an escaped quote does
        // not end the literal. A line break is left out of this pairing and reaches the
        // unterminated check below, so a literal cannot be continued onto the next line.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
          clean += text[++i];
        } else if (text[i] == q) {
          if (q == '"' && i + 1 < text.size() && text[i + 1] == '"') {
            clean += text[++i];
            continue;
          }
          break;
        } else if (text[i] == '\n') {
          Throw(file + ":" + std::to_string(line), "unterminated literal");
        }
      }
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
      // The index now stands on the line break, which the loop's own ++i will step over, so it has
      // to be copied and counted here.
      if (i < text.size()) {
        clean += '\n';
        ++line;
      }
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      size_t end = text.find("*/", i + 2);
      if (end == std::string::npos) Throw(file + ":" + std::to_string(line), "unterminated comment");
      for (size_t k = i; k < end; ++k) {
        if (text[k] == '\n') {
          clean += '\n';
          ++line;
        }
      }
      clean += ' ';
      // Points at the closing '/', and the loop's ++i moves past it.
      i = end + 1;
      continue;
    }
    if (c == '\n') ++line;
    if (c != '\r') clean += c;
  }
  // Second pass: join continued lines. The returned lines and line_numbers grow in step, so the
  // same index serves both.
  std::vector<std::string> lines;
  std::string current;
  int current_start = 1, number = 1;
  std::istringstream in(clean);
  std::string raw;
  while (std::getline(in, raw)) {
    // Nothing is pending, so a new logical line begins here. A joined line reports the number of
    // its first physical line.
    if (current.empty()) current_start = number;
    ++number;
    if (!raw.empty() && raw.back() == '\\') {
      raw.pop_back();
      current += raw;
      // The blank entry stands for the physical line just absorbed, and ProcessFile skips it.
      // "#define A 1 \" followed by "+ 2" yields a blank entry and then the whole definition.
      lines.push_back("");  // keep one entry per physical line
      line_numbers->push_back(number - 1);
      continue;
    }
    current += raw;
    lines.push_back(current);
    line_numbers->push_back(current_start);
    current.clear();
  }
  // The last line ended in a backslash with nothing after it; its text still counts.
  if (!current.empty()) {
    lines.push_back(current);
    line_numbers->push_back(current_start);
  }
  return lines;
}

// Binary mode keeps the bytes as stored; LogicalLines drops the carriage returns outside literals.
// An empty file gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(path + ": cannot open");
  std::ostringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  // A UTF-8 byte order mark is allowed at the start.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return text;
}

}  // namespace

// Works on one logical line, so a single position serves all its tokens and errors. No kEnd token
// is added: whoever hands the result to the expression parser has to append one.
std::vector<Token> Tokenize(const std::string& text, const std::string& file, int line) {
  std::vector<Token> out;
  const std::string where = file + ":" + std::to_string(line);
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    Token t;
    t.file = file;
    t.line = line;
    // Has to come before the identifier case, which would otherwise take the L as a name and leave
    // the string without its prefix.
    if ((c == 'L' || c == 'l') && i + 1 < text.size() && text[i + 1] == '"') {
      ++i;
      c = '"';
      t.wide = true;
    }
    if (c == '"') {
      t.kind = Token::kString;
      ++i;
      for (;;) {
        if (i >= text.size()) Throw(where, "unterminated string");
        char d = text[i++];
        if (d == '"') {
          // A doubled quote stands for one quote and the string goes on: "a""b" is a"b.
          if (i < text.size() && text[i] == '"') {
            t.text += '"';
            ++i;
            continue;
          }
          break;
        }
        if (d != '\\') {
          t.text += d;
          continue;
        }
        if (i >= text.size()) Throw(where, "unterminated string");
        char e = text[i++];
        switch (e) {
          case 'n': t.text += '\n'; break;
          case 't': t.text += '\t'; break;
          case 'r': t.text += '\r'; break;
          case 'a': t.text += '\b'; break;  // RC's \a is a right-aligning backspace
          case '\\': t.text += '\\'; break;
          case '"': t.text += '"'; break;
          case '\'': t.text += '\''; break;
          case 'x': case 'X': {
            uint32_t v = 0;
            int n = 0;
            // At most four digits are taken, so \x41BCD is the code point 0x41BC followed by the
            // letter D.
            while (i < text.size() && n < 4 && std::isxdigit(static_cast<unsigned char>(text[i]))) {
              v = v * 16 + uint32_t(HexValue(text[i]));
              ++i;
              ++n;
            }
            if (n == 0) Throw(where, "\\x without hex digits");
            AppendUtf8(t.text, v);
            break;
          }
          default:
            // Up to three octal digits counting the first: \101 is 1*64 + 0*8 + 1 = 65, the letter
            // A. \0 puts a zero byte into the text, which the string carries like any other.
            if (e >= '0' && e <= '7') {
              uint32_t v = uint32_t(e - '0');
              for (int n = 0; n < 2 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++n)
                v = v * 8 + uint32_t(text[i++] - '0');
              AppendUtf8(t.text, v);
            } else {
              // An unknown escape keeps its backslash, so "\d" stays two characters.
              t.text += '\\';
              t.text += e;
            }
        }
      }
      out.push_back(std::move(t));
      continue;
    }
    if (c == '\'') {
      // A character constant is a number.
      if (i + 2 < text.size() && text[i + 2] == '\'') {
        t.kind = Token::kNumber;
        t.number = static_cast<unsigned char>(text[i + 1]);
        i += 3;
        out.push_back(std::move(t));
        continue;
      }
      Throw(where, "bad character constant");
    }
    // A leading zero has no meaning without the x: 010 is ten. The value is built in 64 bits and
    // checked after each digit, so it is caught just past 32 bits, long before the wider type
    // could wrap.
    if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t j = i;
      uint64_t v = 0;
      if (c == '0' && j + 1 < text.size() && (text[j + 1] == 'x' || text[j + 1] == 'X')) {
        j += 2;
        size_t digits = j;
        while (j < text.size() && std::isxdigit(static_cast<unsigned char>(text[j]))) {
          v = v * 16 + uint64_t(HexValue(text[j]));
          if (v > 0xffffffffull) Throw(where, "number too large");
          ++j;
        }
        if (j == digits) Throw(where, "0x without hex digits");
      } else {
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
          v = v * 10 + uint64_t(text[j] - '0');
          if (v > 0xffffffffull) Throw(where, "number too large");
          ++j;
        }
      }
      // Suffix letters may come in any number and order, but only L is remembered; U has no effect
      // on the token.
      while (j < text.size() && (text[j] == 'L' || text[j] == 'l' || text[j] == 'U' || text[j] == 'u')) {
        if (text[j] == 'L' || text[j] == 'l') t.is_long = true;
        ++j;
      }
      // Refuses forms such as 12ab, which would otherwise split into a number and a name without
      // notice.
      if (j < text.size() && IsIdentChar(text[j])) Throw(where, "bad number '" + text.substr(i, j + 1 - i) + "'");
      t.kind = Token::kNumber;
      t.number = uint32_t(v);
      t.text = text.substr(i, j - i);
      i = j;
      out.push_back(std::move(t));
      continue;
    }
    // Since '/' counts as part of the word, NAME/2 is one identifier, while NAME / 2 is three
    // tokens.
    if (IsIdentStart(c)) {
      size_t j = i;
      // File names may be written without quotes (res\app.ico): keep path characters together.
      while (j < text.size() && (IsIdentChar(text[j]) || text[j] == '.' || text[j] == '\\' ||
                                 text[j] == '/')) {
        ++j;
      }
      t.kind = Token::kIdent;
      t.text = text.substr(i, j - i);
      i = j;
      out.push_back(std::move(t));
      continue;
    }
    static const char* const kTwo[] = {"<<", ">>", "&&", "||", "==", "!=", "<=", ">="};
    t.kind = Token::kPunct;
    // Two-character operators are tried first; otherwise "<<" would come out as two "<" tokens.
    for (const char* two : kTwo) {
      if (text.compare(i, 2, two) == 0) t.text = two;
    }
    if (t.text.empty()) {
      if (std::string("{}(),|&+-*/%~!^<>=#").find(c) == std::string::npos)
        Throw(where, std::string("unexpected character '") + c + "'");
      t.text = std::string(1, c);
    }
    // Advances by one or two characters, according to which kind of operator matched.
    i += t.text.size();
    out.push_back(std::move(t));
  }
  return out;
}

namespace {

// Precedence-climbing parser over a borrowed token list. pos refers to the caller's variable, so
// the caller sees how far the expression reached. The list must end with kEnd: Peek does no bounds
// check, and parsing halts there because that token neither starts an operand nor is an operator.
struct ExprParser {
  const std::vector<Token>& t;
  size_t& pos;
  const NameLookup& lookup;

  const Token& Peek() const { return t[pos]; }
  bool IsPunct(const char* p) const { return Peek().kind == Token::kPunct && Peek().text == p; }
  [[noreturn]] void Fail(const std::string& what) const { Throw(Peek().Where(), what); }

  // Reads one operand with its unary signs. The signs call Primary again and not Binary, so they
  // bind tighter than any binary operator: -1 + 2 is 1. Arithmetic is unsigned and wraps, so -1 is
  // held as 0xFFFFFFFF.
  uint32_t Primary() {
    const Token& tok = Peek();
    if (tok.kind == Token::kNumber) {
      ++pos;
      return tok.number;
    }
    if (tok.kind == Token::kIdent) {
      uint32_t v = 0;
      if (!lookup(tok.text, &v)) Fail("unknown name '" + tok.text + "'");
      ++pos;
      return v;
    }
    if (IsPunct("(")) {
      ++pos;
      // Inside parentheses every operator is allowed again, whatever limit the caller set. That is
      // why a style term may hold a '|' only when it is parenthesized.
      uint32_t v = Binary(0);
      if (!IsPunct(")")) Fail("')' expected");
      ++pos;
      return v;
    }
    if (IsPunct("-")) { ++pos; return 0u - Primary(); }
    if (IsPunct("+")) { ++pos; return Primary(); }
    if (IsPunct("~")) { ++pos; return ~Primary(); }
    if (IsPunct("!")) { ++pos; return Primary() == 0 ? 1u : 0u; }
    Fail(tok.kind == Token::kEnd ? "expression expected at end of input"
                                 : "expression expected, found '" + tok.text + "'");
  }

  static int Precedence(const std::string& op) {
    static const std::map<std::string, int> table = {
        {"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4}, {"&", 5}, {"==", 6}, {"!=", 6},
        {"<", 7},  {">", 7},  {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9}, {"-", 9},
        {"*", 10}, {"/", 10}, {"%", 10}};
    auto it = table.find(op);
    // Punctuation that is no operator, such as ',' or ')', gets -1, which lies below the limits
    // used here and so ends the expression.
    return it == table.end() ? -1 : it->second;
  }

  uint32_t Binary(int min_prec) {
    uint32_t left = Primary();
    for (;;) {
      if (Peek().kind != Token::kPunct) return left;
      const std::string op = Peek().text;
      int prec = Precedence(op);
      if (prec < min_prec) return left;
      ++pos;
      // Asking for prec + 1 makes operators of equal rank group to the left. In 10 - 4 - 3 the
      // right side stops at the second '-', giving 6, and the loop then subtracts 3 to get 3.
      uint32_t right = Binary(prec + 1);
      if (op == "||") left = (left || right);
      else if (op == "&&") left = (left && right);
      else if (op == "|") left |= right;
      else if (op == "^") left ^= right;
      else if (op == "&") left &= right;
      else if (op == "==") left = left == right;
      else if (op == "!=") left = left != right;
      else if (op == "<") left = int32_t(left) < int32_t(right);
      else if (op == ">") left = int32_t(left) > int32_t(right);
      else if (op == "<=") left = int32_t(left) <= int32_t(right);
      else if (op == ">=") left = int32_t(left) >= int32_t(right);
      else if (op == "<<") left = right >= 32 ? 0 : left << right;
      else if (op == ">>") left = right >= 32 ? 0 : left >> right;
      else if (op == "+") left += right;
      else if (op == "-") left -= right;
      else if (op == "*") left *= right;
      else if (op == "/" || op == "%") {
        if (right == 0) Fail("division by zero");
        left = op == "/" ? left / right : left % right;
      }
    }
  }
};

}  // namespace

uint32_t EvaluateExpression(const std::vector<Token>& tokens, size_t& pos, const NameLookup& lookup,
                            int min_precedence) {
  // The parser holds references only, so pos is already moved on when this returns. Tokens left
  // after the expression are for the caller to judge.
  ExprParser p{tokens, pos, lookup};
  return p.Binary(min_precedence);
}

// Command-line defines are stored like #define bodies, so they are expanded and tested by the same
// code. An empty value defines a name that expands to nothing.
Preprocessor::Preprocessor(PreprocessOptions options) : options_(std::move(options)) {
  for (const auto& [name, value] : options_.defines) {
    macros_[name].body = Tokenize(value, "<command line>", 0);
  }
}

std::string Preprocessor::Resolve(const std::string& name, const std::string& from_file) const {
  std::string n = name;
  for (char& c : n) {
    if (c == '\\') c = '/';
  }
  // An absolute name is tried as it stands, with no search. An empty result means "not found" in
  // both branches.
  if (fs::path(n).is_absolute()) return fs::is_regular_file(n) ? n : std::string();
  std::vector<fs::path> dirs;
  // The directory of the naming file comes first, so it wins over the include dirs, which are then
  // tried in the order given.
  if (!from_file.empty()) dirs.push_back(fs::path(from_file).parent_path());
  for (const std::string& d : options_.include_dirs) dirs.push_back(d);
  for (const fs::path& d : dirs) {
    fs::path p = d / n;
    // Returned absolute and normalized, so that one file reached by different relative paths gets
    // a single entry in files_read_.
    if (fs::is_regular_file(p)) return fs::absolute(p).lexically_normal().string();
  }
  return std::string();
}

std::vector<Token> Preprocessor::Run(const std::string& path) {
  // Only the output and the condition stack are reset. The macro table must stay, since the
  // constructor has put the command-line defines there.
  out_.clear();
  conds_.clear();
  ProcessFile(fs::absolute(path).lexically_normal().string(), 0);
  if (!conds_.empty()) throw Error(path + ": #if without #endif");
  // The closing token takes the last token's line, so "expected at end of input" errors point near
  // the end of the text.
  Token end;
  end.kind = Token::kEnd;
  end.file = path;
  end.line = out_.empty() ? 1 : out_.back().line;
  out_.push_back(end);
  return std::move(out_);
}

bool Preprocessor::Active() const {
  // One frame is enough to decide: parent_active was itself taken from Active() when the #if was
  // opened, so it already covers the enclosing levels.
  return conds_.empty() || (conds_.back().taken && conds_.back().parent_active);
}

void Preprocessor::ProcessFile(const std::string& path, int depth) {
  // The script itself is at depth 0. The limit is what stops a file that includes itself without a
  // guard.
  if (depth > 32) throw Error(path + ": #include nested too deeply");
  files_read_.insert(path);
  const std::string text = ReadFile(path);
  std::vector<int> numbers;
  const std::vector<std::string> lines = LogicalLines(text, path, &numbers);
  const size_t conds_at_start = conds_.size();
  // From C and C++ headers only the directives count (ids shared with code are #defines; the
  // declarations beside them are not resources).
  const std::string ext = fs::path(path).extension().string();
  // Depth 0 is exempt, so a script passed to Run yields tokens whatever its extension.
  const bool directives_only = depth > 0 && (ext == ".h" || ext == ".hpp" || ext == ".hh" || ext == ".c" || ext == ".cpp");
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    if (line[first] == '#') {
      Directive(line.substr(first + 1), path, numbers[i], depth);
      continue;
    }
    // The test comes before tokenizing, because skipped text need not be valid here: a C++
    // declaration ending in ';' would be refused as an unexpected character.
    if (!Active() || directives_only) continue;
    std::set<std::string> active;
    for (Token& t : Expand(Tokenize(line, path, numbers[i]), active)) out_.push_back(std::move(t));
  }
  // The stack must be as deep on leaving a file as on entering it, so an #if cannot be opened in a
  // header and closed by the file that includes it.
  if (conds_.size() != conds_at_start) throw Error(path + ": #if without #endif");
}

std::vector<Token> Preprocessor::Expand(const std::vector<Token>& in,
                                        std::set<std::string>& active) const {
  std::vector<Token> out;
  for (const Token& t : in) {
    auto it = t.kind == Token::kIdent ? macros_.find(t.text) : macros_.end();
    // Three kinds of token pass through unchanged: those that are no macro name, names already
    // being expanded (so #define A A gives A once and ends), and function-like macros, whose calls
    // are not expanded.
    if (it == macros_.end() || active.count(t.text) || it->second.function_like) {
      out.push_back(t);
      continue;
    }
    active.insert(t.text);
    // A copy, since the positions are rewritten for this use while the stored body must stay as
    // defined.
    std::vector<Token> body = it->second.body;
    for (Token& b : body) {  // report positions where the name was used
      b.file = t.file;
      b.line = t.line;
    }
    for (Token& e : Expand(body, active)) out.push_back(std::move(e));
    // Released once its body is done, so the same macro can be used again later on the line.
    active.erase(t.text);
  }
  return out;
}

bool Preprocessor::EvaluateCondition(const std::vector<Token>& tokens, const std::string& where) const {
  // Resolve defined(X) / defined X first, then expand macros; unknown names count as 0.
  std::vector<Token> resolved;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == Token::kIdent && tokens[i].text == "defined") {
      size_t j = i + 1;
      bool paren = j < tokens.size() && tokens[j].kind == Token::kPunct && tokens[j].text == "(";
      if (paren) ++j;
      if (j >= tokens.size() || tokens[j].kind != Token::kIdent) Throw(where, "defined needs a name");
      Token n = tokens[j];
      n.kind = Token::kNumber;
      // This runs before expansion because Expand would replace the name by its body, and there
      // would be nothing left to look up. As a number token it is left alone by Expand.
      n.number = macros_.count(tokens[j].text) ? 1 : 0;
      resolved.push_back(n);
      i = j;
      if (paren) {
        if (i + 1 >= tokens.size() || tokens[i + 1].text != ")") Throw(where, "')' expected");
        ++i;
      }
      continue;
    }
    resolved.push_back(tokens[i]);
  }
  std::set<std::string> active;
  std::vector<Token> expanded = Expand(resolved, active);
  Token end;
  end.kind = Token::kEnd;
  expanded.push_back(end);
  size_t pos = 0;
  // The lookup succeeds for every name, so one left after expansion counts as 0 instead of raising
  // the parser's "unknown name" error.
  uint32_t v = EvaluateExpression(expanded, pos, [](const std::string&, uint32_t* value) {
    *value = 0;
    return true;
  });
  // The expression must use up the whole line; "#if 1 2" is refused.
  if (expanded[pos].kind != Token::kEnd) Throw(where, "junk after #if expression");
  return v != 0;
}

void Preprocessor::Directive(const std::string& rest, const std::string& file, int line_no, int depth) {
  const std::string where = file + ":" + std::to_string(line_no);
  size_t k = rest.find_first_not_of(" \t");
  if (k == std::string::npos) return;  // a lone '#'
  size_t e = k;
  while (e < rest.size() && IsIdentChar(rest[e])) ++e;
  const std::string name = rest.substr(k, e - k);
  const std::string arg = rest.substr(e);

  if (name == "if" || name == "ifdef" || name == "ifndef") {
    const bool parent = Active();
    bool value = false;
    // In a skipped block the condition is not evaluated, so it may use things that would fail
    // here. The frame is still pushed, to pair the coming #endif with the right #if.
    if (parent) {
      std::vector<Token> toks = Tokenize(arg, file, line_no);
      if (name == "if") {
        value = EvaluateCondition(toks, where);
      } else {
        if (toks.size() != 1 || toks[0].kind != Token::kIdent) Throw(where, "#" + name + " needs one name");
        value = macros_.count(toks[0].text) != 0;
        if (name == "ifndef") value = !value;
      }
    }
    conds_.push_back({value, value, parent});
    return;
  }
  if (name == "elif" || name == "else" || name == "endif") {
    if (conds_.empty()) Throw(where, "#" + name + " without #if");
    Cond& c = conds_.back();
    if (name == "endif") {
      conds_.pop_back();
    } else if (name == "else") {
      // In a skipped block this can set taken, but Active() also demands parent_active, so the
      // branch stays off. Setting any_taken turns off whatever branch might follow.
      c.taken = !c.any_taken;
      c.any_taken = true;
    } else {
      // The order of the tests matters: once a branch was taken, or when the enclosing block is
      // off, the condition is not evaluated and cannot raise an error.
      c.taken = !c.any_taken && c.parent_active && EvaluateCondition(Tokenize(arg, file, line_no), where);
      c.any_taken = c.any_taken || c.taken;
    }
    return;
  }
  // The conditionals above are tracked even in skipped blocks; everything below, unknown
  // directives included, is ignored there.
  if (!Active()) return;
  if (name == "define") {
    size_t s = arg.find_first_not_of(" \t");
    if (s == std::string::npos || !IsIdentStart(arg[s])) Throw(where, "#define needs a name");
    size_t n = s;
    while (n < arg.size() && IsIdentChar(arg[n])) ++n;
    Macro m;
    // Only a '(' directly after the name makes a macro function-like. "F(x) x" is one, while "NEXT
    // (BASE + 1)" is a plain macro whose body starts with a parenthesis.
    m.function_like = n < arg.size() && arg[n] == '(';
    // The body of a function-like macro is not tokenized, so it may hold characters that Tokenize
    // refuses. The name is still recorded, so defined and #ifdef see it.
    if (!m.function_like) m.body = Tokenize(arg.substr(n), file, line_no);
    macros_[arg.substr(s, n - s)] = std::move(m);
  } else if (name == "undef") {
    std::vector<Token> toks = Tokenize(arg, file, line_no);
    if (toks.size() != 1 || toks[0].kind != Token::kIdent) Throw(where, "#undef needs one name");
    macros_.erase(toks[0].text);
  } else if (name == "include") {
    size_t a = arg.find_first_of("\"<");
    if (a == std::string::npos) Throw(where, "#include needs \"file\" or <file>");
    size_t b = arg.find(arg[a] == '"' ? '"' : '>', a + 1);
    if (b == std::string::npos) Throw(where, "#include: unterminated file name");
    const std::string target = arg.substr(a + 1, b - a - 1);
    // The platform's resource headers hold only the names the compiler already knows.
    static const char* const kBuiltIn[] = {"windows.h", "winres.h", "winresrc.h", "afxres.h",
                                           "winuser.h", "winver.h", "commctrl.h", "dlgs.h"};
    std::string lower;
    for (char c : target) lower += char(std::tolower(static_cast<unsigned char>(c)));
    bool built_in = false;
    for (const char* h : kBuiltIn) built_in = built_in || lower == h;
    // A real file of that name takes precedence; the built-in name is skipped only when the search
    // finds nothing.
    if (built_in && Resolve(target, file).empty()) return;
    const std::string found = Resolve(target, file);
    if (found.empty()) Throw(where, "cannot find included file '" + target + "'");
    ProcessFile(found, depth + 1);
  } else if (name == "pragma" || name == "line") {
    // Nothing to do: code pages and line markers do not change our output.
  } else if (name == "error") {
    Throw(where, "#error" + arg);
  } else {
    Throw(where, "unknown directive #" + name);
  }
}

}  // namespace vx::rc
