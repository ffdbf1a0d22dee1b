/*
 * Holds the lookup tables of the script language and the linear searches over them. Script text is
 * turned into numbers by name, and numbers are turned back into names by code; both directions
 * walk the same table, so they cannot drift apart. Names are compared without regard to case. What
 * a failed lookup returns depends on the function: a null pointer, an empty optional, the code in
 * decimal or an empty string.
 */
#include "engine/ScriptOpcodes.h"

#include <cctype>
#include <cstring>

namespace vx::engine {
namespace {

// The searches do not depend on the order of the rows, but codes and names must each stay unique
// because the first match wins. The layout string drives the operand count: IF with "von" takes
// three words, and so does SEND with "pt", since t is two words wide.
const OpInfo kOps[] = {
    {kOpSend, "SEND", "pt"},          {kOpCommand, "COMMAND", "pt"},
    {kOpRx, "RX", "v"},               {kOpScan, "SCAN", "pS"},
    {kOpFormat, "FORMAT", "pF"},      {kOpEntry, "ENTRY", "n"},
    {kOpEndScript, "ENDSCRIPT", ""},  {kOpBreak, "BREAK", ""},
    {kOpExit, "EXIT", "n"},           {kOpStatus, "STATUS", "n"},
    {kOpTxPage, "TXPAGE", ""},        {kOpNextPage, "NEXTPAGE", ""},
    {kOpLabel, "LABEL", "L"},         {kOpGoto, "GOTO", "l"},
    {kOpQuit, "QUIT", "n"},           {kOpDone, "DONE", ""},
    {kOpRxBlock, "RXBLOCK", "B"},     {kOpGosub, "GOSUB", "l"},
    {kOpReturn, "RETURN", ""},        {kOpEndRxBlock, "ENDRXBLOCK", ""},
    {kOpEndProc, "ENDPROC", ""},      {kOpRxCase, "RXCASE", "n"},
    {kOpEndRxCase, "ENDRXCASE", ""},  {kOpPrepPage, "PREPPAGE", ""},
    {kOpLastPageGoto, "LASTPAGEGOTO", "l"},
    {kOpRxTrap, "RXTRAP", "B"},       {kOpEndRxTrap, "ENDRXTRAP", ""},
    {kOpSetTrap, "SETTRAP", "l"},     {kOpSetCancel, "SETCANCEL", "l"},
    {kOpRxSpeed, "RXSPEED", "vvv"},   {kOpDebugStop, "DEBUGSTOP", ""},
    {kOpFlush, "FLUSH", "n"},         {kOpMarkTime, "MARKTIME", ""},
    {kOpDuration, "DURATION", ""},    {kOpTimeout, "TIMEOUT", "n"},
    {kOpRxHdlc, "RXHDLC", "v"},       {kOpTxFrame, "TXFRAME", "nn"},
    {kOpFlowControl, "FLOWCONTROL", "n"},
    {kOpRxHdlcBlock, "RXHDLCBLOCK", "v"},
    {kOpIf, "IF", "von"},             {kOpEndIf, "ENDIF", ""},
    {kOpSet, "SET", "vn"},            {kOpAdd, "ADD", "vn"},
    {kOpModemSpeeds, "MODEMSPEEDS", "v"},
    {kOpFallBack, "FALLBACK", ""},    {kOpSetTimeout, "SETTIMEOUT", "l"},
    {kOpLineSignal1, "LINESIGNAL1", "n"},
    {kOpLineSignal2, "LINESIGNAL2", "n"},
    {kOpLineSignal3, "LINESIGNAL3", "n"},
    {kOpDelay, "DELAY", "n"},         {kOpCheckTcf, "CHECKTCF", ""},
    {kOpRxPage, "RXPAGE", ""},        {kOpLog, "LOG", "pt"},
    {kOpCancel, "CANCEL", ""},        {kOpSub, "SUB", "vn"},
    {kOpBaud19200, "BAUD19200", ""},  {kOpBaud, "BAUD", "d"},
    {kOpTxColor, "TXCOLOR", ""},      {kOpLocalGoto, "LOCALGOTO", "l"},
    {kOpEcmSave, "ECMSAVE", ""},      {kOpCopy, "COPY", "vv"},
    {kOpTimeoutMs, "TIMEOUTMS", "n"}, {kOpRxDle, "RXDLE", "v"},
    {kOpSetClass, "SETCLASS", "n"},
};

struct Named {
  const char* name;
  uint16_t code;
};

// Code 32, the marker of a string constant, has no row, so VarName(32) gives "32" and no name
// leads to it.
const Named kVars[] = {
    {"S1", 21},         {"S2", 22},          {"S3", 23},          {"S4", 24},
    {"S5", 25},         {"N1", 26},          {"N2", 27},          {"N3", 28},
    {"N4", 29},         {"N5", 30},          {"INITSTR", 34},     {"RESETSTR", 35},
    {"LOCALID", 36},    {"DIALSTRING", 37},  {"REMOTEID", 38},    {"FAXRES", 39},
    {"SPEED", 40},      {"HANGCODE", 54},    {"SENDRES", 59},     {"MOD1", 73},
    {"MOD2", 74},       {"RINGCOUNT", 85},   {"ECMINUSE", 89},    {"ECMSTATE", 90},
    {"NONE", 95},       {"ANSWERMODE", 98},  {"ANSWERNOW", 99},   {"HOSTHDLC", 100},
    {"RXDATAEND", 101}, {"FIRSTFRAME", 102}, {"RXHDLCMODE", 103}, {"WORD104", 104},
    {"WORD105", 105},
};

// The X bit is as CanonicalCode leaves it, DCN being 223 and not 95, so a received code can be
// looked up unchanged.
const Named kFrames[] = {
    {"NOFRAME", 0}, {"DIS", 1},   {"CSI", 2},   {"NSF", 4},   {"CFR", 33},  {"FTT", 34},
    {"CTR", 35},    {"MCF", 49},  {"RTN", 50},  {"RTP", 51},  {"RNR", 55},  {"PPR", 61},
    {"FCD", 96},    {"RCP", 97},  {"RR", 118},  {"DCS", 193}, {"TSI", 194}, {"TCF", 196},
    {"CTC", 200},   {"DCN", 223}, {"EOM", 241}, {"MPS", 242}, {"EOP", 244}, {"PPS", 253},
};

// The length test comes first because the view need not end in a NUL; it also keeps "RX" from
// matching "RXPAGE". The casts matter because toupper is undefined for negative values other than
// EOF.
bool SameNoCase(std::string_view a, const char* b) {
  size_t n = strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (toupper(static_cast<unsigned char>(a[i])) != toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

// The result points into the static table, so it stays valid for the whole run and is not the
// caller's to free. An unknown code gives null.
const OpInfo* FindOp(uint16_t code) {
  for (const auto& op : kOps)
    if (op.code == code) return &op;
  return nullptr;
}

const OpInfo* FindOp(std::string_view name) {
  for (const auto& op : kOps)
    if (SameNoCase(name, op.name)) return &op;
  return nullptr;
}

// The opcode word itself is not counted. SCAN with "pS" gives 1 + 3 = 4, BAUD with "d" gives 2.
int MinOperandWords(const OpInfo& op) {
  int n = 0;
  for (const char* p = op.operands; *p; ++p) {
    switch (*p) {
      case 't':
      case 'd':
        n += 2;
        break;
      case 'B':
        n += 1;  // the count
        break;
      case 'S':
        n += 3;  // count, format, source
        break;
      case 'F':
        n += 3;  // destination, format, count
        break;
      // The letters p, n, v, l, L and o land here. A new letter of another width needs its own
      // case, or it counts as one word.
      default:
        n += 1;
    }
  }
  return n;
}

// Decimal text is not parsed, so the number VarName falls back to for a nameless code is not
// accepted here.
std::optional<uint16_t> VarByName(std::string_view name) {
  for (const auto& v : kVars)
    if (SameNoCase(name, v.name)) return v.code;
  return std::nullopt;
}

std::string VarName(uint16_t code) {
  for (const auto& v : kVars)
    if (v.code == code) return v.name;
  return std::to_string(code);
}

// TRUE and FALSE share 1 and 0 with DIS and NOFRAME, so FrameName turns a 1 back into "DIS".
std::optional<uint16_t> ConstantByName(std::string_view name) {
  for (const auto& f : kFrames)
    if (SameNoCase(name, f.name)) return f.code;
  if (SameNoCase(name, "TRUE")) return 1;
  if (SameNoCase(name, "FALSE")) return 0;
  return std::nullopt;
}

std::string FrameName(uint16_t code) {
  for (const auto& f : kFrames)
    if (f.code == code) return f.name;
  return {};
}

}  // namespace vx::engine
