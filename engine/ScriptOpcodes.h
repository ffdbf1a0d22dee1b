// The instruction set of the fax scripts: opcode numbers, mnemonics and operand layouts, and the
// operand codes that name variables. One table serves the interpreter, the loader's checks, the
// assembler and the disassembler.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx::engine {

enum Op : uint16_t {
  kOpSend = 1,
  kOpCommand = 2,
  kOpRx = 3,
  kOpScan = 4,
  kOpFormat = 5,
  kOpEntry = 6,
  kOpEndScript = 7,
  kOpBreak = 11,
  kOpExit = 12,
  kOpStatus = 13,
  kOpTxPage = 15,
  kOpNextPage = 16,
  kOpLabel = 19,
  kOpGoto = 20,
  kOpQuit = 33,
  kOpDone = 42,
  kOpRxBlock = 43,
  kOpGosub = 44,
  kOpReturn = 45,
  kOpEndRxBlock = 46,
  kOpEndProc = 47,
  kOpRxCase = 48,
  kOpEndRxCase = 49,
  kOpPrepPage = 50,
  kOpLastPageGoto = 51,
  kOpRxTrap = 52,
  kOpEndRxTrap = 53,
  kOpSetTrap = 55,
  kOpSetCancel = 56,
  kOpRxSpeed = 57,
  kOpDebugStop = 58,
  kOpFlush = 60,
  kOpMarkTime = 61,
  kOpDuration = 62,
  kOpTimeout = 63,
  kOpRxHdlc = 64,
  kOpTxFrame = 65,
  kOpFlowControl = 66,
  kOpRxHdlcBlock = 67,
  kOpIf = 68,
  kOpEndIf = 69,
  kOpSet = 70,
  kOpAdd = 71,
  kOpModemSpeeds = 72,
  kOpFallBack = 75,
  kOpSetTimeout = 76,
  kOpLineSignal1 = 77,
  kOpLineSignal2 = 78,
  kOpLineSignal3 = 79,
  kOpDelay = 80,
  kOpCheckTcf = 81,
  kOpRxPage = 82,
  kOpLog = 83,
  kOpCancel = 84,
  kOpSub = 86,
  kOpBaud19200 = 87,
  kOpBaud = 88,
  kOpTxColor = 91,
  kOpLocalGoto = 92,
  kOpEcmSave = 96,
  kOpCopy = 97,
  kOpTimeoutMs = 106,
  kOpRxDle = 107,
  kOpSetClass = 108,
};

// Operand codes.
enum Var : uint16_t {
  kVarS1 = 21,  // S1-S5: 21-25
  kVarN1 = 26,  // N1-N5: 26-30
  kVarConst = 32,  // string constant; the next word is its index
  kVarInit = 34,
  kVarReset = 35,
  kVarLocalId = 36,
  kVarDialString = 37,
  kVarRemoteId = 38,
  kVarFaxRes = 39,
  kVarSpeed = 40,
  kVarHangCode = 54,
  kVarSendRes = 59,
  kVarModulation1 = 73,
  kVarModulation2 = 74,
  kVarRingCount = 85,
  kVarEcmInUse = 89,
  kVarEcmState = 90,
  kVarNone = 95,
  kVarAnswerMode = 98,
  kVarAnswerNow = 99,
  kVarFlag100 = 100,  // 100-103 engine flags
  kVarWord104 = 104,
  kVarWord105 = 105,
};

// Operand layout letters, one per word after the opcode unless noted:
//   p  unused word (0)
//   n  number (a constant, a character or a named constant such as a frame code)
//   v  variable code (a variable name or NONE)
//   t  text operand: two words, variable code and string index (a literal gives 32 and its index)
//   l  label reference          L  label definition
//   o  comparison: '=', '>' or '<'
//   d  32-bit number: two words, low word first
//   B  receive block: a count and that many string indexes
//   S  scan: count, format string, source (a variable, or 32 and a string index), destinations
//   F  format: destination, format string, count, arguments
struct OpInfo {
  uint16_t code;
  const char* name;
  const char* operands;
};

const OpInfo* FindOp(uint16_t code);
const OpInfo* FindOp(std::string_view name);  // any case

// Fixed number of operand words for a layout without B, S or F; for those, the minimum.
int MinOperandWords(const OpInfo& op);

// Variable names for the assembler and disassembler ("S1", "LOCALID", "NONE", ...).
std::optional<uint16_t> VarByName(std::string_view name);
std::string VarName(uint16_t code);  // a number when the code has no name

// Named constants usable where a number is expected (frame codes, "TRUE", ...).
std::optional<uint16_t> ConstantByName(std::string_view name);
// The frame name of a frame code, empty when it has none.
std::string FrameName(uint16_t code);

}  // namespace vx::engine
