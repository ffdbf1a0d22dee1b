/*
 * Loads a compiled script into a ScriptImage, refusing data whose structure does not hold
 * together. ParseScript cuts the data into header, string table and code, then walks the code
 * twice: once for instruction lengths and label ids, once for operands. The second walk relies on
 * the first, both for lengths it no longer checks and for the complete label set that jumps are
 * looked up in. Failures come back as a ScriptError, with optional detail text saying where.
 */
#include "engine/ScriptImage.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "engine/ScriptOpcodes.h"

namespace vx::engine {
namespace {

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Holds a reference to the image being parsed, so it must not be used once that image has been
// moved out.
struct Checker {
  const ScriptImage& img;
  std::string* detail;
  // Label ids from the first pass; a repeated id collapses into one entry and is accepted.
  std::set<uint16_t> labels;

  // Returns the error it was given, so a check can report and return in one statement. The offset
  // counts from the start of the code: with a 10-byte string block, code offset 6 is byte 74 of
  // the data.
  ScriptError Fail(ScriptError e, size_t at, const char* what) {
    if (detail) *detail = std::string(what) + " at code offset " + std::to_string(at);
    return e;
  }
  bool StringOk(uint16_t index) const { return index < img.strings.size(); }
};

}  // namespace

// There is no default case, so a compiler can warn when a new enumerator lacks its text.
const char* ScriptErrorText(ScriptError error) {
  switch (error) {
    case ScriptError::kOk: return "ok";
    case ScriptError::kTruncatedHeader: return "the header is truncated";
    case ScriptError::kBadStringBlock: return "the string block is damaged";
    case ScriptError::kBadStringCount: return "the string count exceeds the string block";
    case ScriptError::kNoCode: return "the script has no code";
    case ScriptError::kBadLength: return "an instruction has a bad length";
    case ScriptError::kPastEnd: return "an instruction runs past the end of the code";
    case ScriptError::kBadOperands: return "an instruction has bad operands";
    case ScriptError::kBadStringIndex: return "a string index is out of range";
    case ScriptError::kBadJump: return "a jump names a missing label";
  }
  return "unknown error";
}

// Case and folders are ignored, with either slash accepted: "X\CLASS2.DAT" gives 2.
int ScriptResourceId(const std::string& name) {
  std::string n;
  for (char c : name) n += char(tolower(static_cast<unsigned char>(c)));
  size_t slash = n.find_last_of("/\\");
  if (slash != std::string::npos) n = n.substr(slash + 1);
  if (n == "class2.dat") return 2;
  if (n == "class20.dat") return 20;
  if (n == "class10.dat") return 10;
  return 1;
}

// The result is built in a local image and moved to `out` only after every check has passed, which
// keeps `out` empty on failure.
ScriptError ParseScript(const uint8_t* data, size_t size, ScriptImage* out, std::string* detail) {
  *out = ScriptImage{};
  if (!data || size < kScriptHeaderSize) {
    if (detail) *detail = "only " + std::to_string(size) + " bytes";
    return ScriptError::kTruncatedHeader;
  }
  ScriptImage img;
  img.header.assign(data, data + kScriptHeaderSize);
  uint16_t count = Le16(data + 54);
  int16_t block = int16_t(Le16(data + 56));
  if (block < 0 || kScriptHeaderSize + size_t(block) > size) {
    if (detail) *detail = "string block of " + std::to_string(block) + " bytes";
    return ScriptError::kBadStringBlock;
  }
  const uint8_t* sb = data + kScriptHeaderSize;
  // The loop below stores a string only on reaching its NUL, so an unended last one would be lost
  // silently.
  if (block > 0 && sb[block - 1] != 0) {
    if (detail) *detail = "the last string has no NUL";
    return ScriptError::kBadStringBlock;
  }
  size_t start = 0;
  for (size_t i = 0; i < size_t(block); ++i) {
    if (sb[i] == 0) {
      img.strings.emplace_back(reinterpret_cast<const char*>(sb + start), i - start);
      start = i + 1;
    }
  }
  if (count > img.strings.size()) {
    if (detail)
      *detail = std::to_string(count) + " strings counted, " + std::to_string(img.strings.size()) +
                " in the block";
    return ScriptError::kBadStringCount;
  }
  // Strings beyond the count are dropped, so an index to one of them fails later.
  img.strings.resize(count);
  size_t code_at = kScriptHeaderSize + size_t(block);
  img.code_size = size - code_at;
  img.code.assign(data + code_at, data + size);
  img.code.push_back(0);
  // The size test must come first: empty code holds just the added zero byte, and Le16 reads two.
  if (img.code_size < 2 || Le16(img.code.data()) == 0) {
    if (detail) *detail = "no instruction";
    return ScriptError::kNoCode;
  }

  Checker ck{img, detail, {}};
  // First pass: lengths and labels.
  size_t pos = 0;
  while (pos + 1 < img.code_size) {
    uint16_t len = img.Word(pos);
    // The zero word is optional; code may also stop exactly after its last instruction.
    if (len == 0) break;
    if (len < 4 || (len & 1)) return ck.Fail(ScriptError::kBadLength, pos, "bad length");
    if (pos + len > img.code_size) return ck.Fail(ScriptError::kPastEnd, pos, "instruction past the end");
    if (img.Word(pos + 2) == kOpLabel) {
      if (len < 6) return ck.Fail(ScriptError::kBadOperands, pos, "label without an id");
      ck.labels.insert(img.Word(pos + 4));
    }
    pos += len;
  }
  if (pos + 1 == img.code_size) return ck.Fail(ScriptError::kPastEnd, pos, "a trailing odd byte");
  // Second pass: operands.
  pos = 0;
  while (pos + 1 < img.code_size) {
    uint16_t len = img.Word(pos);
    if (len == 0) break;
    const OpInfo* op = FindOp(img.Word(pos + 2));
    // An opcode FindOp does not know still loads, with only its length checked.
    if (op) {
      size_t words = (len - 4) / 2;
      // Word() is bounded by the code, not by the instruction, so a short instruction would
      // otherwise read its successor's words as operands.
      if (words < size_t(MinOperandWords(*op)))
        return ck.Fail(ScriptError::kBadOperands, pos, "too few operands");
      size_t w = 0;  // operand word index
      auto word = [&](size_t i) { return img.Word(pos + 4 + 2 * i); };
      for (const char* p = op->operands; *p; ++p) {
        switch (*p) {
          case 't': {
            if (word(w) == kVarConst && !ck.StringOk(word(w + 1)))
              return ck.Fail(ScriptError::kBadStringIndex, pos, "text operand");
            w += 2;
            break;
          }
          case 'l':
            if (!ck.labels.count(word(w))) return ck.Fail(ScriptError::kBadJump, pos, "missing label");
            ++w;
            break;
          case 'd':
            w += 2;
            break;
          case 'B': {
            size_t n = word(w++);
            if (n > words - w) return ck.Fail(ScriptError::kBadOperands, pos, "block count");
            for (size_t i = 0; i < n; ++i)
              if (!ck.StringOk(word(w + i)))
                return ck.Fail(ScriptError::kBadStringIndex, pos, "block candidate");
            w += n;
            break;
          }
          // A constant source takes one extra word. With n = 2 that makes count, format,
          // kVarConst, index and two more: w reaches 4, and six operand words just suffice.
          case 'S': {
            size_t n = word(w++);
            if (!ck.StringOk(word(w++))) return ck.Fail(ScriptError::kBadStringIndex, pos, "scan format");
            if (word(w) == kVarConst) {
              if (w + 1 >= words || !ck.StringOk(word(w + 1)))
                return ck.Fail(ScriptError::kBadStringIndex, pos, "scan source");
              ++w;
            }
            ++w;
            if (n < 1 || n > 10 || n > words - w) return ck.Fail(ScriptError::kBadOperands, pos, "scan count");
            w += n;
            break;
          }
          case 'F': {
            ++w;  // destination
            if (!ck.StringOk(word(w++))) return ck.Fail(ScriptError::kBadStringIndex, pos, "format string");
            size_t n = word(w++);
            if (n > words - w) return ck.Fail(ScriptError::kBadOperands, pos, "format count");
            w += n;
            break;
          }
          default:
            ++w;
        }
      }
    }
    pos += len;
  }
  *out = std::move(img);
  return ScriptError::kOk;
}

}  // namespace vx::engine
