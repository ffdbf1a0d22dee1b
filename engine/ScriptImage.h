// A compiled fax script in memory, and the loader that checks it.
//
// Layout (little-endian): a 54-byte header area that the engine does not interpret, u16 string
// count N, i16 string block size S, S bytes of NUL-ended texts, then the code: instructions of
// 16-bit words, word 0 the length in bytes, word 1 the opcode, a length of 0 ending the code.
//
// The loader checks what the interpreter relies on, so that a damaged or hostile file fails to
// load instead of being run: the string block and count, every instruction's length against the
// code, the operand words of every known opcode, string indexes, and that every jump names a
// label that exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vx::engine {

inline constexpr size_t kScriptHeaderArea = 54;
inline constexpr size_t kScriptHeaderSize = 58;

struct ScriptImage {
  std::vector<uint8_t> header;        // the 58 header bytes
  std::vector<std::string> strings;   // the string table
  std::vector<uint8_t> code;          // the code, plus one zero byte
  size_t code_size = 0;

  // The word at a byte offset of the code; 0 beyond the code.
  uint16_t Word(size_t offset) const {
    if (offset + 1 >= code_size + 1 || offset + 1 >= code.size()) return 0;
    return uint16_t(code[offset] | (code[offset + 1] << 8));
  }
};

enum class ScriptError {
  kOk = 0,
  kTruncatedHeader,
  kBadStringBlock,   // negative size, or the block runs past the data, or does not end in NUL
  kBadStringCount,   // more strings counted than the block holds
  kNoCode,
  kBadLength,        // an instruction shorter than 4 bytes or of odd length
  kPastEnd,          // an instruction runs past the end of the code
  kBadOperands,      // too few operand words for the opcode, or a bad count
  kBadStringIndex,   // a string index beyond the table
  kBadJump,          // a jump to a label that does not exist
};
const char* ScriptErrorText(ScriptError error);

// Parses and checks script bytes. On failure `out` is left empty and `detail` (when given) says
// where.
ScriptError ParseScript(const uint8_t* data, size_t size, ScriptImage* out,
                        std::string* detail = nullptr);

// The resource id of a script name: 2 for "class2.dat", 20 for "class20.dat", 10 for
// "class10.dat", 1 for any other name.
int ScriptResourceId(const std::string& name);

}  // namespace vx::engine
