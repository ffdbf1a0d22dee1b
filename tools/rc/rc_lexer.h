// The resource script's preprocessor and tokenizer: #define/#undef/#include/#if(n)def/#if/#elif/
// #else/#endif, comments, object-like macro expansion, and the tokens the parser reads.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx::rc {

// A compile error: "file:line: message".
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Token {
  enum Kind { kIdent, kNumber, kString, kPunct, kEnd } kind = kEnd;
  std::string text;     // identifier, string contents (UTF-8, escapes resolved), or punctuation
  uint32_t number = 0;  // for kNumber
  bool is_long = false; // number written with an L suffix
  bool wide = false;    // string written as L"..."
  std::string file;
  int line = 0;
  std::string Where() const { return file + ":" + std::to_string(line); }
};

struct PreprocessOptions {
  std::vector<std::string> include_dirs;
  std::map<std::string, std::string> defines;
};

class Preprocessor {
 public:
  explicit Preprocessor(PreprocessOptions options);
  // Reads a script with everything it includes into one token stream (ending with kEnd).
  std::vector<Token> Run(const std::string& path);
  // Every file read (for build dependencies).
  const std::set<std::string>& FilesRead() const { return files_read_; }
  // Finds a file named by the script: beside the file naming it, then in the include dirs.
  std::string Resolve(const std::string& name, const std::string& from_file) const;

 private:
  struct Macro {
    std::vector<Token> body;
    bool function_like = false;
  };
  void ProcessFile(const std::string& path, int depth);
  void Directive(const std::string& line, const std::string& file, int line_no, int depth);
  std::vector<Token> Expand(const std::vector<Token>& in, std::set<std::string>& active) const;
  bool EvaluateCondition(const std::vector<Token>& tokens, const std::string& where) const;
  bool Active() const;

  PreprocessOptions options_;
  std::map<std::string, Macro> macros_;
  std::vector<Token> out_;
  std::set<std::string> files_read_;
  // One frame per open #if: whether this branch is taken, whether any branch was, and whether the
  // enclosing block is active.
  struct Cond {
    bool taken;
    bool any_taken;
    bool parent_active;
  };
  std::vector<Cond> conds_;
};

// Splits one logical line into tokens (used by the preprocessor; exposed for tests).
std::vector<Token> Tokenize(const std::string& text, const std::string& file, int line);

// Gives the value of a name; false when the name is unknown.
using NameLookup = std::function<bool(const std::string& name, uint32_t* value)>;

// Evaluates a constant expression at tokens[pos...] and advances pos past it: numbers, (),
// unary - ~ !, * / % + - << >> & ^ | && || and comparisons. An unknown name is an error.
// With kAbovePipe the expression stops at a '|' outside parentheses (one term of a style).
constexpr int kAbovePipe = 4;
uint32_t EvaluateExpression(const std::vector<Token>& tokens, size_t& pos, const NameLookup& lookup,
                            int min_precedence = 1);

}  // namespace vx::rc
