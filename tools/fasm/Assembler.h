// The fax script assembler and disassembler.
//
// Source syntax, one statement per line, ';' starts a comment:
//   .header "text"          the header area (at most 54 bytes)
//   .string "text"          declares the next string-table entry (the disassembler writes these
//                           so that a round trip keeps every index)
//   .equ NAME value         a named constant
//   name:                   a label (LABEL with the label's id; "L<n>" names take id n)
//   MNEMONIC a, b, ...      an instruction; operands are numbers (12, 0x1F, 'c', -1), named
//                           constants (frame names such as DCS, TRUE, .equ names), variables
//                           (S1-S5, N1-N5, LOCALID, ..., NONE), "texts" with C escapes, $n for a
//                           string index, and label names
//   .op CODE, w, w, ...     a raw instruction (any opcode, words as given)
//   .include "file"         the statements of another source (read through the include reader)
// Receive blocks list their candidates: RXBLOCK "OK", "ERROR". SCAN "format", source, dest...;
// FORMAT dest, "format", arg...; IF var, =, value (or IF var = value).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vx::fasm {

// Reads an included source by name; false when there is none.
using IncludeReader = std::function<bool(const std::string& name, std::string* text)>;

// Assembles a source text. On failure returns false with "file:line: reason" in *error.
bool Assemble(const std::string& source, std::vector<uint8_t>* out, std::string* error,
              const IncludeReader& include = {});

// An include reader for the files of one folder.
IncludeReader FolderReader(const std::string& folder);

// Disassembles script bytes into source that assembles back to the same bytes.
bool Disassemble(const uint8_t* data, size_t size, std::string* out, std::string* error);

}  // namespace vx::fasm
