/*
 * Splits a command line into words and quotes single words for such a line. SplitCommandLine goes
 * through the text once, taking the program by its own simpler rule and then each later word with
 * a fresh quoting state. QuoteCommandLineWord doubles backslashes just where the splitter halves
 * them, before a quote, so the two must change together.
 */
#include "platform/kernel/command_line.h"

namespace vx::kernel {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i == line.size()) return words;

  // The program: quotes only group, backslashes are plain.
  std::string program;
  if (line[i] == '"') {
    ++i;
    while (i < line.size() && line[i] != '"') program.push_back(line[i++]);
    if (i < line.size()) ++i;  // the closing quote
  }
  while (i < line.size() && !IsBlank(line[i])) program.push_back(line[i++]);
  words.push_back(std::move(program));

  for (;;) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) break;
    std::string word;
    bool quoted = false;
    while (i < line.size()) {
      char c = line[i];
      if (c == '\\') {
        size_t slashes = 0;
        while (i < line.size() && line[i] == '\\') {
          ++slashes;
          ++i;
        }
        // Three backslashes and a quote give one backslash and a literal quote; two give one
        // backslash, and the quote then switches quoting below.
        if (i < line.size() && line[i] == '"') {
          word.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            word.push_back('"');
            ++i;
          }
          // an even count leaves the quote to the next round
        } else {
          word.append(slashes, '\\');
        }
        continue;
      }
      if (c == '"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          word.push_back('"');
          i += 2;
          continue;
        }
        // The quote itself adds nothing to the word, so "" standing alone still yields an empty
        // word.
        quoted = !quoted;
        ++i;
        continue;
      }
      if (!quoted && IsBlank(c)) break;
      word.push_back(c);
      ++i;
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::string QuoteCommandLineWord(std::string_view word) {
  // An empty word needs quotes, or the splitter would see only blanks and drop it.
  if (!word.empty() && word.find_first_of(" \t\"") == std::string_view::npos) return std::string(word);
  std::string out = "\"";
  size_t slashes = 0;
  for (char c : word) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    if (c == '"') {
      out.append(slashes * 2 + 1, '\\');
    } else {
      out.append(slashes, '\\');
    }
    slashes = 0;
    out.push_back(c);
  }
  // The closing quote follows, so trailing backslashes are doubled to keep it from being read as a
  // literal one.
  out.append(slashes * 2, '\\');
  out.push_back('"');
  return out;
}

}  // namespace vx::kernel
