/*
 * Runs a compiled fax script against the session's modem port and T.30 data path. The constructor
 * loads the image, Start places ip_ behind an entry marker, and Run executes one instruction after
 * another until one returns a code other than 0 or the script is done. ip_ is a byte offset into
 * the code; an instruction that leaves it alone runs again. Handlers only raise timeout and trap
 * flags, which Run turns into jumps with a return address on stack_. Cancel and stop requests are
 * noted at once but acted on between instructions.
 */
#include "engine/FaxEngine.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

#include "engine/ScriptOpcodes.h"
#include "engine/ScriptText.h"
#include "engine/T30Codec.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/resources.h"

namespace vx::engine {
namespace {

// An instruction that keeps running again without progress (a port that answers nothing useful)
// ends the script after this many turns instead of spinning.
constexpr int kMaxReruns = 200;

uint64_t NowMs() { return GetTickCount64(); }

void SleepMs(unsigned ms) { Sleep(ms); }

// Both strings must have at least n characters. The casts matter because toupper is undefined for
// negative char values.
bool EqualNoCase(const std::string& a, const std::string& b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (toupper(static_cast<unsigned char>(a[i])) != toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Modems answer in words or, with verbose results off, in digits, where 0 stands for OK.
bool IsOk(const std::string& line) { return line == "OK" || line == "0"; }

std::mutex g_lookup_mutex;
ScriptResourceLookup g_lookup;

// The FAX_SCRIPT resource of the server's resource library.
std::vector<uint8_t> ScriptFromResources(int id) {
  // Loaded once, on the first call, and kept for the life of the process; a failed load is
  // remembered too.
  static HMODULE module = LoadLibraryA("sarvres");
  if (!module) return {};
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), "FAX_SCRIPT");
  if (!found) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const uint8_t* bytes = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
  DWORD size = SizeofResource(module, found);
  if (!bytes || size == 0) return {};
  return std::vector<uint8_t>(bytes, bytes + size);
}

// The size counts the closing NUL, so a size of 10 keeps at most 9 characters.
std::string Cut(const std::string& s, size_t size_with_nul) {
  return s.size() < size_with_nul ? s : s.substr(0, size_with_nul - 1);
}

}  // namespace

void SetScriptResourceLookup(ScriptResourceLookup lookup) {
  std::lock_guard<std::mutex> lock(g_lookup_mutex);
  g_lookup = std::move(lookup);
}

std::vector<uint8_t> FindScriptBytes(const std::string& name, LogSink* sink) {
  // A site's own compiled script in the current folder takes precedence over the built-in one.
  std::ifstream in("./" + name, std::ios::binary);
  if (in) {
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Log(sink, kLogScript, Format("Using the script file ./%s\r", name.c_str()));
    return bytes;
  }
  // The lookup is copied under the lock and called after its release, so a slow lookup, or one
  // that sets a new lookup, does not block on this mutex.
  ScriptResourceLookup lookup;
  {
    std::lock_guard<std::mutex> lock(g_lookup_mutex);
    lookup = g_lookup;
  }
  return lookup ? lookup(ScriptResourceId(name)) : ScriptFromResources(ScriptResourceId(name));
}

FaxEngine::FaxEngine(const std::string& script_name, ScriptSession* session, LogSink* sink)
    : session_(session), sink_(sink), name_(script_name) {
  std::vector<uint8_t> bytes = FindScriptBytes(script_name, sink);
  Load(bytes.data(), bytes.size(), script_name);
}

FaxEngine::FaxEngine(const uint8_t* data, size_t size, ScriptSession* session, LogSink* sink)
    : session_(session), sink_(sink), name_("script") {
  Load(data, size, name_);
}

// Empty input is not parsed but counts as a truncated header. A failed load is only logged here:
// Start then leaves ip_ at kNone, and Run ends with kRunNoInstruction.
void FaxEngine::Load(const uint8_t* data, size_t size, const std::string& name) {
  ResetRunState();
  std::string detail;
  ScriptError e = size ? ParseScript(data, size, &image_, &detail) : ScriptError::kTruncatedHeader;
  loaded_ = e == ScriptError::kOk;
  if (!loaded_) {
    Log(kLogScript, Format("Error initializing FaxEngine: %s\r", name.c_str()));
    if (size)
      Log(kLogScript, Format("Script %s refused: %s (%s)\r", name.c_str(), ScriptErrorText(e),
                             detail.c_str()));
  }
}

void FaxEngine::ResetRunState() {
  ip_ = kNone;
  for (auto& n : numbers_) n = 0;
  for (auto& t : texts_) t.clear();
  echo_.clear();
  line_.clear();
  stack_.clear();
  trap_target_ = kNone;
  cancel_target_ = kNone;
  timeout_target_ = kNone;
  pps_next_ = kNone;
  cancel_requested_ = 0;
  stop_ = 0;
  flags_[0] = 0;
  flags_[1] = flags_[2] = flags_[3] = 1;
  words_[0] = words_[1] = 0;
  cancelled_ = false;
  done_ = false;
}

// Returns 1 in every case. An entry that is not found shows only later, when Run meets ip_ at
// kNone.
int FaxEngine::Start(int entry) {
  ip_ = kNone;
  if (!loaded_) return 1;
  for (size_t at = 0; !AtEnd(at); at += LengthAt(at)) {
    if (OpAt(at) == kOpEntry && image_.Word(at + 4) == uint16_t(entry)) {
      // Execution begins after the marker, because running an ENTRY instruction is an error.
      size_t next = at + LengthAt(at);
      ip_ = AtEnd(next) ? kNone : next;
      break;
    }
  }
  return 1;
}

// A request made before the script has named a cancel handler is dropped. This only sets a flag,
// so the port is left to the thread in Run.
void FaxEngine::RequestCancel() {
  if (cancel_target_.load() != kNone) cancel_requested_ = 1;
}

// Run looks at this before each instruction, so an instruction already waiting on the port
// finishes first.
void FaxEngine::Stop() { stop_ = 1; }

int32_t FaxEngine::EngineValue(int code) const {
  if (code >= 100 && code <= 103) return flags_[code - 100];
  if (code == 104 || code == 105) return words_[code - 104];
  return 0;
}

void FaxEngine::SetEngineValue(int code, int32_t value) {
  if (code >= 100 && code <= 103) flags_[code - 100] = value;
  if (code == 104 || code == 105) words_[code - 104] = value;
}

// Two bytes or fewer left count as the end. So does a length of 0, since the loops that add
// LengthAt would otherwise stay on one spot for ever.
bool FaxEngine::AtEnd(size_t at) const {
  return at + 3 >= image_.code_size + 1 || LengthAt(at) == 0;
}

// Word i of the current instruction, or 0 past its length: 8 bytes hold words 0 to 3, so W(4)
// gives 0. It reads at ip_, so operands must be fetched before ip_ moves.
uint16_t FaxEngine::W(int i) const {
  size_t len = LengthAt(ip_);
  if (size_t(2 * i + 2) > len) return 0;
  return image_.Word(ip_ + size_t(2 * i));
}

// Scans from the start of the code, so the first of two equal labels wins. The offset is that of
// the label itself, which runs as a no-op.
size_t FaxEngine::FindLabel(uint16_t id) const {
  for (size_t at = 0; !AtEnd(at); at += LengthAt(at))
    if (OpAt(at) == kOpLabel && image_.Word(at + 4) == id) return at;
  return kNone;
}

// The limit ends a script that calls itself without returning, before the stack can grow without
// bound.
bool FaxEngine::Push(size_t address, char tag) {
  if (stack_.size() >= kMaxFrames) {
    Log(kLogScript, "Error: Stack depth exceeded in script\r");
    return false;
  }
  stack_.push_back({address, tag});
  return true;
}

// Leaves ip_ alone and returns 0, so Run executes the same instruction again. The 201st turn in a
// row fails; Run resets the count as soon as an instruction moves ip_.
int FaxEngine::Rerun() {
  if (++reruns_ > kMaxReruns) {
    Log(kLogScript, Format("Error: instruction %u makes no progress\r", unsigned(OpAt(ip_))));
    return kRunFailed;
  }
  return 0;
}

// A missing label is not a failure code here: ip_ becomes kNone, and Run ends with
// kRunNoInstruction on its next turn.
int FaxEngine::Jump(uint16_t label, const char* error) {
  size_t target = FindLabel(label);
  if (target == kNone) {
    Log(kLogScript, error);
    ip_ = kNone;
    return 0;
  }
  ip_ = target;
  return 0;
}

// ---- variables ----

bool FaxEngine::IsTextVar(uint16_t code) const {
  return (code >= kVarS1 && code < kVarS1 + 5) || code == kVarConst || (code >= 34 && code <= 38);
}

// The engine's own registers and values come first and the session is asked last. Text is
// converted with atoi, so text without leading digits reads as 0.
bool FaxEngine::ReadNumberVar(uint16_t code, int32_t* value) {
  if (code >= kVarN1 && code < kVarN1 + 5) {
    *value = numbers_[code - kVarN1];
    return true;
  }
  if (code >= 100 && code <= 105) {
    *value = EngineValue(code);
    return true;
  }
  if (code == kVarModulation1 || code == kVarModulation2) {
    *value = session_->DataPath().GetModulation(code == kVarModulation1 ? 1 : 2);
    return true;
  }
  if (IsTextVar(code)) {
    std::string t;
    if (!ReadTextVar(code, 0, &t)) return false;
    *value = atoi(t.c_str());
    return true;
  }
  return session_->ReadNumber(code, value);
}

// Mirrors the reading order, except that the two modulation codes have no branch of their own and
// go to the session.
bool FaxEngine::WriteNumberVar(uint16_t code, int32_t value) {
  if (code >= kVarN1 && code < kVarN1 + 5) {
    numbers_[code - kVarN1] = value;
    return true;
  }
  if (code >= 100 && code <= 105) {
    SetEngineValue(code, value);
    return true;
  }
  if (IsTextVar(code)) return WriteTextVar(code, std::to_string(value));
  return session_->WriteNumber(code, value);
}

// The index matters only for constants, where it picks a string of the image; one out of range
// fails.
bool FaxEngine::ReadTextVar(uint16_t code, uint16_t index, std::string* value) {
  if (code == kVarConst) {
    if (index >= image_.strings.size()) return false;
    *value = image_.strings[index];
    return true;
  }
  if (code >= kVarS1 && code < kVarS1 + 5) {
    *value = texts_[code - kVarS1];
    return true;
  }
  if (session_->ReadText(code, value)) return true;
  int32_t n;
  // ReadNumberVar turns to this method for text codes. Without the IsTextVar test, a text code the
  // session does not know would send the two calling each other without end.
  if (!IsTextVar(code) && ReadNumberVar(code, &n)) {
    *value = std::to_string(n);
    return true;
  }
  return false;
}

bool FaxEngine::WriteTextVar(uint16_t code, const std::string& value) {
  if (code >= kVarS1 && code < kVarS1 + 5) {
    texts_[code - kVarS1] = Cut(value, kTextRegister);
    return true;
  }
  if (code == kVarConst) return false;
  if (session_->WriteText(code, value)) return true;
  // The same guard as in ReadTextVar, here against an endless exchange with WriteNumberVar.
  if (!IsTextVar(code)) return WriteNumberVar(code, atoi(value.c_str()));
  return false;
}

// ---- line reading ----

int FaxEngine::ReadLine() {
  // Returns 1 for a complete line, 6 for a full buffer, and otherwise the port's status or
  // kPortTimeout. line_ then holds what had arrived so far.
  ModemIo& io = session_->Io();
  line_.clear();
  const uint64_t start = NowMs();
  const DWORD limit = io.ReadTimeout();
  for (;;) {
    BYTE c = io.GetBufferedChar();
    int status = io.Status();
    if (status != kPortOk) return status;
    if (c == '\r' || c == '\n') {
      // Empty lines are skipped, so the line feed left over from one CR LF does not end the next
      // line at once.
      if (!line_.empty()) {
        SleepMs(10);
        return 1;
      }
    } else if (c >= 0x20 && c < 0x7F) {
      // The character just read is dropped, and line_ keeps the first kLineBuffer - 1 characters.
      if (line_.size() >= kLineBuffer - 1) return 6;
      line_ += char(c);
    } else {
      Log(kLogFaxModem, "Binary discarded\r");
    }
    // The limit covers the whole line, so a steady trickle of characters cannot extend it. A limit
    // of 0 switches this check off.
    if (limit && NowMs() - start >= limit) return kPortTimeout;
  }
}

// ---- the loop ----

int FaxEngine::Run() {
  for (;;) {
    if (stop_) return kRunStopped;
    if (ip_ == kNone || AtEnd(ip_)) {
      Log(kLogScript, "Error - NULL pCurRec @FaxEngine\r");
      return kRunNoInstruction;
    }
    // The flags belong to a single instruction; one left over would enter a handler for something
    // already dealt with.
    raised_timeout_ = raised_trap_ = false;
    const size_t before = ip_;
    const uint16_t op = OpAt(ip_);
    int result = Execute(op);
    if (done_) {
      if (cancelled_) {
        // A cancelled call never counts as completed, even when its handler reaches DONE.
        Log(kLogScript, "Overriding the return code 0 with cancel\r");
        return kRunCancelled;
      }
      return kRunDone;
    }
    if (ip_ != before) reruns_ = 0;
    if (raised_timeout_) {
      Log(kLogScript, "Enter Timeout Handler\r");
      if (timeout_target_ != kNone) {
        // The handler returns to wherever the instruction left ip_: to the next one if it moved on
        // before raising the timeout, or to the same one, to be tried again, if it did not.
        if (!Push(ip_, ']')) result = kRunFailed;
        // Unlike the trap target, this one stays armed for later timeouts.
        ip_ = timeout_target_;
      } else {
        Log(kLogScript, "w/ !bDoTimeout Timeout Handler\r");
        result = kRunFailed;
      }
    }
    // The exchange takes each request once. A cancel overrides a timeout jump made just above and
    // drops a pending trap, and it pushes no address of the interrupted place. cancelled_ stays
    // set, so whatever the handler ends with is reported as kRunCancelled.
    if (cancel_requested_.exchange(0)) {
      Log(kLogScript, "Calling the cancel handler\r");
      ip_ = cancel_target_.load();
      cancelled_ = true;
      raised_trap_ = false;
      // The port is flushed here, on the session's own thread, not by the thread that asked.
      session_->Io().ClearCancel();
      session_->Io().Flush(0);
      session_->Io().Flush(1);
    } else if (raised_trap_) {
      Log(kLogScript, "Enter RxTrap\r");
      if (trap_target_ != kNone) {
        if (!Push(ip_, '^')) result = kRunFailed;
        ip_ = trap_target_;
        trap_target_ = kNone;  // a script arms the trap again for the next one
      } else {
        Log(kLogScript, "RxTrap Error - no Trap Proc!\r");
        result = kRunFailed;
      }
    }
    if (result != 0) {
      if (cancelled_ && result != kRunCancelled) {
        Log(kLogScript, Format("Overriding the return code %d with cancel\r", result));
        result = kRunCancelled;
      }
      Log(kLogScript, Format("Exiting Process with Error: %d in State %d\r", result,
                             ip_ == kNone ? 0 : int(op)));
      return result;
    }
  }
}

// Returns 0 to go on and anything else to end the run. A case that succeeds has to move ip_
// itself, or the same instruction runs again.
int FaxEngine::Execute(uint16_t op) {
  ModemIo& io = session_->Io();
  T30DataPath& dp = session_->DataPath();
  switch (op) {
    case kOpSend: {
      std::string text;
      if (!ReadTextVar(W(3), W(4), &text)) return kRunFailed;
      if (io.SendString(text.c_str()) != kPortOk) return kRunFailed;
      ip_ = Next();
      return 0;
    }
    case kOpCommand:
      return ExecCommand();
    case kOpRx:
      return ExecRx();
    case kOpScan:
      return ExecScan();
    case kOpFormat:
      return ExecFormat();
    // These markers are meant to be found by a search. Reaching one by running means the code
    // before it did not leave its procedure.
    case kOpEntry:
    case kOpEndScript:
    case kOpEndProc:
      Log(kLogScript, Format("Error: ran into opcode %u\r", unsigned(op)));
      return kRunFailed;
    case kOpBreak:
      return ExecBreak();
    case kOpExit: {
      // The operand is signed: 0xFFFF gives -1. A code of 0 does not end the script, which goes on
      // with the next instruction.
      const int code = int16_t(W(2));
      ip_ = Next();
      return code;
    }
    case kOpStatus:
      session_->SetSessionStatus(int16_t(W(2)), true);
      ip_ = Next();
      return 0;
    case kOpTxPage: {
      int r = dp.TxPageData();
      if (r == 0) Log(kLogFaxModem, "Recvd Data during Data TX\r");
      // A result of 0, data received while sending, is logged but counts as sent.
      if (r != 1 && r != 0) {
        Log(kLogFaxModem, Format("Page transmission failed (%d)\r", r));
        return kRunFailed;
      }
      ip_ = Next();
      return 0;
    }
    case kOpNextPage:
      Log(kLogFaxModem, "NextPage!\r");
      dp.NextPage();
      ip_ = Next();
      return 0;
    // Structure markers do nothing when run. A case without BREAK or ENDRXCASE therefore falls
    // through the next RXCASE into its body.
    case kOpLabel:
    case kOpEndRxBlock:
    case kOpRxCase:
    case kOpEndRxTrap:
    case kOpEndIf:
    case kOpDebugStop:
      ip_ = Next();
      return 0;
    case kOpGoto:
      // GOTO forgets every frame, return addresses included; LOCALGOTO is the jump that stays
      // within a subroutine.
      stack_.clear();
      return Jump(W(2), "Error: GOTO target not found\r");
    case kOpQuit:
      // QUIT does not advance: a code of 0 would run it for ever, so it ends as a failure.
      if (W(2) == 0) {
        Log(kLogScript, "Error: QUIT with code 0\r");
        return kRunFailed;
      }
      return int16_t(W(2));
    case kOpDone:
      session_->SetSessionStatus(18, false);
      // Run checks done_ before it looks at raised flags or a cancel request, so neither can start
      // a handler after DONE.
      done_ = true;
      return 0;
    case kOpRxBlock:
      return ExecBlock(false);
    case kOpGosub: {
      size_t target = FindLabel(W(2));
      if (target == kNone) {
        Log(kLogScript, "Error: GOSUB target not found\r");
        return kRunFailed;
      }
      // The frame holds the instruction after GOSUB, so RETURN does not call the subroutine again.
      if (!Push(Next(), ',')) return kRunFailed;
      ip_ = target;
      return 0;
    }
    case kOpReturn:
      return ExecReturn();
    case kOpEndRxCase: {
      if (stack_.empty()) {
        Log(kLogScript, "Error: Stack underflow in ENDRXCASE\r");
        return kRunFailed;
      }
      // RXBLOCK, RXTRAP and the HDLC block push their own address, so ENDRXCASE runs the block
      // again, while BREAK leaves it. The top frame is taken whatever its tag.
      ip_ = stack_.back().address;
      stack_.pop_back();
      return 0;
    }
    case kOpPrepPage: {
      int r = dp.PrepPage();
      if (r != 1) {
        Log(kLogFaxModem, Format("Page preparation failed (%d)\r", r));
        return kRunFailed;
      }
      ip_ = Next();
      return 0;
    }
    case kOpLastPageGoto:
      if (session_->HasNextPage()) {
        ip_ = Next();
        return 0;
      }
      return Jump(W(2), "Error: LASTPAGEGOTO target not found\r");
    case kOpRxTrap:
      return ExecBlock(true);
    case kOpSetTrap:
    case kOpSetCancel:
    case kOpSetTimeout: {
      // The label is resolved when the handler is set, so a wrong one fails here and not later,
      // when the handler is needed.
      size_t target = FindLabel(W(2));
      if (target == kNone) {
        Log(kLogScript, op == kOpSetTrap     ? "Error: SetTrap target not found\r"
                        : op == kOpSetCancel ? "Error: SetCancel target not found\r"
                                             : "Error: SetTimeout target not found\r");
        return kRunFailed;
      }
      if (op == kOpSetTrap) trap_target_ = target;
      else if (op == kOpSetCancel) cancel_target_ = target;
      else timeout_target_ = target;
      ip_ = Next();
      return 0;
    }
    case kOpRxSpeed: {
      int32_t a = 0, b = 0, c = 0;
      if (!ReadNumberVar(W(2), &a) || !ReadNumberVar(W(3), &b) || !ReadNumberVar(W(4), &c))
        return kRunFailed;
      dp.RxSpeed(a, b, c);
      ip_ = Next();
      return 0;
    }
    case kOpFlush:
      io.Flush(W(2));
      ip_ = Next();
      return 0;
    case kOpMarkTime:
      session_->MarkTime();
      ip_ = Next();
      return 0;
    case kOpDuration:
      session_->UpdateDuration();
      ip_ = Next();
      return 0;
    case kOpTimeout:
      io.SetReadTimeout(DWORD(W(2)) * 1000);
      ip_ = Next();
      return 0;
    case kOpTimeoutMs:
      io.SetReadTimeout(W(2));
      ip_ = Next();
      return 0;
    case kOpRxHdlc:
      return ExecHdlc(false);
    case kOpRxHdlcBlock:
      return ExecHdlc(true);
    case kOpTxFrame: {
      int r = dp.SendFrame(W(2), W(3));
      if (r == kRunFailed) return kRunFailed;
      if (r != 1) {
        Log(kLogScript, "Transmission aborted\r");
        // ip_ stays on this instruction, so a trap handler that returns has the frame sent again.
        raised_trap_ = true;
        return Rerun();
      }
      // Remembered for ExecHdlc, which comes back to this point when the remote answers with code
      // 55.
      if (W(2) == 253) pps_next_ = Next();
      ip_ = Next();
      return 0;
    }
    case kOpFlowControl:
      io.SetFlowControl(W(2));
      ip_ = Next();
      return 0;
    case kOpIf:
      return ExecIf();
    case kOpSet:
    case kOpAdd:
    case kOpSub: {
      int32_t v = 0;
      if (op != kOpSet && !ReadNumberVar(W(2), &v)) return kRunFailed;
      // Constants are unsigned words, 0 to 65535, so SET cannot give a negative value; SUB can.
      int32_t c = W(3);
      // The sum is formed unsigned because signed overflow is undefined; this way it wraps.
      v = op == kOpSet ? c : op == kOpAdd ? int32_t(uint32_t(v) + uint32_t(c))
                                          : int32_t(uint32_t(v) - uint32_t(c));
      if (!WriteNumberVar(W(2), v)) {
        Log(kLogScript, Format("Error: variable %u cannot be written\r", unsigned(W(2))));
        return kRunFailed;
      }
      ip_ = Next();
      return 0;
    }
    case kOpModemSpeeds: {
      std::string list;
      if (!ReadTextVar(W(2), 0, &list)) return kRunFailed;
      if (!dp.ModemSpeeds(list)) {
        raised_trap_ = true;
        return Rerun();
      }
      ip_ = Next();
      return 0;
    }
    case kOpFallBack:
      numbers_[0] = dp.FallBack();
      ip_ = Next();
      return 0;
    case kOpLineSignal1:
    case kOpLineSignal2:
    case kOpLineSignal3:
      // Gives line signals 1 to 3, which relies on the three opcodes being consecutive.
      io.LineSignal(op - kOpLineSignal1 + 1, W(2));
      ip_ = Next();
      return 0;
    case kOpDelay:
      SleepMs(W(2));
      ip_ = Next();
      return 0;
    case kOpCheckTcf: {
      int verdict = 0;
      int r = dp.CheckTCF(&verdict);
      if (r == 1) {
        numbers_[0] = verdict;
        ip_ = Next();
        return 0;
      }
      if (r == kPortTimeout) {
        // ip_ is not moved, so the check is made again once the timeout handler returns.
        raised_timeout_ = true;
        return Rerun();
      }
      if (r == kPortError) return kRunFailed;
      return Rerun();
    }
    case kOpRxPage: {
      int r = dp.ReceivePage();
      if (r == 1) {
        ip_ = Next();
        return 0;
      }
      if (r == kPortTimeout) {
        // Moved on first, so the timeout handler returns to the instruction after the page, unlike
        // in the TCF check.
        ip_ = Next();
        raised_timeout_ = true;
        return 0;
      }
      if (r == kPortCancelled) return Rerun();
      Log(kLogFaxModem, Format("Page reception failed (%d)\r", r));
      return kRunFailed;
    }
    case kOpLog: {
      std::string text;
      if (ReadTextVar(W(3), W(4), &text)) Log(kLogFaxModem, text);
      ip_ = Next();
      return 0;
    }
    case kOpCancel:
      ip_ = Next();
      session_->CancelFax();
      return 0;
    case kOpBaud19200:
      io.SetBaud(19200);
      ip_ = Next();
      return 0;
    case kOpBaud:
      // The low word comes first: words 49664 and 1 make 49664 + 65536 = 115200.
      io.SetBaud(DWORD(W(2)) | (DWORD(W(3)) << 16));
      ip_ = Next();
      return 0;
    case kOpTxColor: {
      // N1 says whether the page is ready; a page that cannot be made is the script's to end,
      // so that it can still take leave of the remote.
      int r = dp.TxColorPage();
      if (r != 1) Log(kLogFaxModem, Format("Colour page transmission failed (%d)\r", r));
      numbers_[0] = r == 1 ? 1 : 0;
      ip_ = Next();
      return 0;
    }
    case kOpLocalGoto: {
      size_t target = FindLabel(W(2));
      if (target == kNone) {
        Log(kLogScript, "Error: LOCALGOTO target not found\r");
        ip_ = kNone;
        return 0;
      }
      // Only the block frames on top are popped. The first frame of another kind stays, so a
      // RETURN after the jump still finds its subroutine's address.
      ip_ = target;
      while (!stack_.empty() && IsBlockTag(stack_.back().tag)) stack_.pop_back();
      return 0;
    }
    case kOpEcmSave: {
      int r = dp.SaveEcmPage();
      if (r != 1) {
        Log(kLogFaxModem, Format("ECM page could not be stored (%d)\r", r));
        return kRunFailed;
      }
      ip_ = Next();
      return 0;
    }
    case kOpCopy: {
      uint16_t dst = W(2), src = W(3);
      bool ok;
      // The destination decides the kind of copy; a source of the other kind is converted while it
      // is read. A failed copy is only logged, and the script goes on.
      if (IsTextVar(dst)) {
        std::string v;
        ok = ReadTextVar(src, W(4), &v) && WriteTextVar(dst, v);
      } else {
        int32_t v;
        ok = ReadNumberVar(src, &v) && WriteNumberVar(dst, v);
      }
      if (!ok) Log(kLogScript, Format("COPY %u <- %u: not both variables\r", unsigned(dst), unsigned(src)));
      ip_ = Next();
      return 0;
    }
    case kOpRxDle: {
      char pair[2] = {0, 0};
      int r = dp.RxDle(pair);
      if (r == 1) {
        // line_ gets both characters, the variable only the first. The cast to uint8_t keeps a
        // numeric result within 0 to 255.
        line_.assign(pair, 2);
        if (W(2) != kVarNone) {
          if (IsTextVar(W(2))) WriteTextVar(W(2), std::string(1, pair[0]));
          else WriteNumberVar(W(2), uint8_t(pair[0]));
        }
        ip_ = Next();
        return 0;
      }
      if (r == kPortTimeout) {
        // Read before ip_ moves, because W would then look at the next instruction's operand.
        const bool no_handler = W(2) == kVarNone;
        ip_ = Next();
        if (no_handler) Log(kLogScript, "RXDLE Timeout without a handler\r");
        else raised_timeout_ = true;
        return 0;
      }
      if (r == kPortError) return kRunFailed;
      ip_ = Next();
      return 0;
    }
    case kOpSetClass:
      session_->SetFaxClass(int16_t(W(2)));
      ip_ = Next();
      return 0;
    default:
      Log(kLogScript, "In Default Proc handler\r");
      return kRunFailed;
  }
}

// A modem on a ringing line puts RING between a command and its OK whenever a ring falls there;
// a receiving port is set up while calls come in, so a command's reply passes over RING lines
// instead of trapping on them (the ring is only lost from the count before answering).
int FaxEngine::ReadCommandReply() {
  // At most five lines are read: a fifth RING in a row is returned as the reply, and ExecCommand
  // traps on it.
  constexpr int kRingsPassedOver = 4;
  int r = ReadLine();
  for (int i = 0; i < kRingsPassedOver && r == 1 && line_ == "RING"; ++i) {
    Log(kLogFaxModem, "RING passed over while waiting for OK\r");
    r = ReadLine();
  }
  return r;
}

// Sends a command and expects OK, either at once or after the modem's echo of the command. A
// different line raises the trap, a timeout its handler, and a port error ends the script.
int FaxEngine::ExecCommand() {
  ModemIo& io = session_->Io();
  std::string text;
  if (!ReadTextVar(W(3), W(4), &text)) return kRunFailed;
  echo_ = Cut(text, kEchoBuffer);
  if (io.SendString(text.c_str()) != kPortOk) return kRunFailed;
  int r = ReadCommandReply();
  if (r == 1) {
    if (IsOk(line_)) {
      ip_ = Next();
      return 0;
    }
    // ReadLine never returns line ends, so they are taken off the command before the comparison:
    // "ATZ\r" is matched as "ATZ". A line that goes on after the echo still counts as the echo.
    std::string echo = echo_;
    while (!echo.empty() && (echo.back() == '\r' || echo.back() == '\n')) echo.pop_back();
    if (!echo.empty() && line_.size() >= echo.size() && EqualNoCase(line_, echo, echo.size())) {
      r = ReadCommandReply();
      if (r == 1) {
        if (IsOk(line_)) {
          ip_ = Next();
          return 0;
        }
        raised_trap_ = true;
        return Rerun();
      }
    } else {
      // The command stays current, so it is sent again when the trap handler returns.
      raised_trap_ = true;
      return Rerun();
    }
  }
  if (r == kPortTimeout) {
    // After a timeout the command is not repeated: the handler returns to the instruction behind
    // it.
    ip_ = Next();
    raised_timeout_ = true;
    return 0;
  }
  if (r == kPortError) return kRunFailed;  // a dead port ends the script
  return Rerun();
}

int FaxEngine::ExecRx() {
  int r = ReadLine();
  // Fetched before ip_ moves, as W depends on it.
  uint16_t var = W(2);
  // A line that filled the buffer (6) is accepted as it stands, cut short.
  if (r == 1 || r == 6) {
    if (var != kVarNone) {
      if (IsTextVar(var)) WriteTextVar(var, line_);
      else WriteNumberVar(var, atoi(line_.c_str()));
    }
    ip_ = Next();
    return 0;
  }
  if (r == kPortTimeout) {
    ip_ = Next();
    // Without a variable a timeout is only logged, and the script goes on with the next
    // instruction.
    if (var == kVarNone) Log(kLogScript, "RX Timeout without a handler\r");
    else raised_timeout_ = true;
    return 0;
  }
  if (r == kPortError) return kRunFailed;
  ip_ = Next();
  return 0;
}

int FaxEngine::ExecBlock(bool trap_block) {
  // A trap block reads nothing: it judges the line that is already in line_, normally the one that
  // raised the trap.
  if (!trap_block) {
    int r = ReadLine();
    if (r == kPortTimeout) {
      ip_ = Next();
      raised_timeout_ = true;
      return 0;
    }
    if (r == kPortCancelled) {
      // A cancelled read is matched as an empty line; only an empty (default) candidate takes it.
      line_.clear();
    } else if (r == kPortError) {
      return kRunFailed;
    } else if (r != 1) {
      return Rerun();
    }
  }
  // The fifth text register receives the line, so the cases can examine it; it is cut to the
  // register's size.
  WriteTextVar(kVarS1 + 4, line_);
  Log(kLogScript, Format(trap_block ? "Enter rxtrap: %s\r" : "Enter rxblk: %s\r", line_.c_str()));
  const uint16_t n = W(2);
  int match = -1;
  // Candidates are tried in order and compared over the shorter length, so "CONNECT 9600" and
  // "CON" both match "CONNECT". An empty candidate takes any line and hides those after it.
  for (uint16_t i = 0; i < n; ++i) {
    uint16_t index = W(3 + i);
    if (index >= image_.strings.size()) continue;
    const std::string& cand = image_.strings[index];
    if (cand.empty() ||
        (!line_.empty() && EqualNoCase(line_, cand, std::min(line_.size(), cand.size())))) {
      match = i;
      Log(kLogScript, Format(trap_block ? "    rxtrap match: %s\r" : "    rxblk match: %s\r", cand.c_str()));
      break;
    }
  }
  if (match < 0) {
    // The block stays current, so after the trap handler returns an RXBLOCK reads a fresh line.
    raised_trap_ = true;
    return Rerun();
  }
  // The match-th case marker at this block's own level.
  const uint16_t closer = trap_block ? kOpEndRxTrap : kOpEndRxBlock;
  // Inner blocks raise depth, so their cases are not counted: with match 2 the search stops at the
  // third RXCASE of this block itself.
  int depth = 0, seen = 0;
  size_t at = Next();
  size_t target = kNone;
  for (; !AtEnd(at); at += LengthAt(at)) {
    uint16_t o = OpAt(at);
    if (o == kOpEndScript) break;
    if (o == kOpRxBlock || o == kOpRxHdlcBlock || o == kOpRxTrap) ++depth;
    else if (o == kOpEndRxBlock || o == kOpEndRxTrap) {
      if (depth == 0) {
        if (o == closer) break;
      } else {
        --depth;
      }
    } else if (o == kOpRxCase && depth == 0) {
      if (seen++ == match) {
        target = at;
        break;
      }
    }
  }
  if (target == kNone) {
    Log(kLogScript, trap_block ? "Missing RXCASE\r" : "Could not find RXCASE\r");
    raised_trap_ = true;
    return Rerun();
  }
  // The block's own address is pushed, not the next one, for ENDRXCASE to return to.
  if (!Push(ip_, trap_block ? '4' : '+')) return kRunFailed;
  ip_ = target;
  return 0;
}

// Switches the modem to sending and answers with RR. It returns true once the frame is out. On
// false, raised_trap_ tells the caller whether the sending itself failed or the modem could not be
// brought that far.
bool FaxEngine::FrameRepeat() {
  ModemIo& io = session_->Io();
  line_.clear();
  // The modem's OK after the received frame was read with the frame (its verdict on the FCS).
  if (io.SendString("AT+FTS=8\r") != kPortOk) return false;
  // AT+FTS counts in steps of 10 ms, so 8 is the same 80 ms as this wait.
  SleepMs(80);
  if (ReadLine() != 1 || line_ != "OK") return false;
  if (io.SendString("AT+FTH=3\r") != kPortOk) return false;
  const uint64_t start = NowMs();
  bool connected = false;
  // Other lines and timeouts are passed over until CONNECT comes, for at most 100 reads, and no
  // new read starts after one second. Any other status ends the wait.
  for (int tries = 0; tries < 100 && NowMs() - start < 1000; ++tries) {
    int r = ReadLine();
    if (r == 1 && line_.rfind("CONNECT", 0) == 0) {
      connected = true;
      break;
    }
    if (r != 1 && r != kPortTimeout) break;
  }
  if (!connected) return false;
  // The data path builds RR like any frame, so it carries the X bit of the side that placed the call.
  if (session_->DataPath().SendFrame(t30::kRR, 1) != 1) {
    Log(kLogScript, "Transmission aborted\r");
    raised_trap_ = true;
    return false;
  }
  return true;
}

int FaxEngine::ExecHdlc(bool block) {
  int code = 0;
  int r = session_->DataPath().ReceiveFrame(&code);
  line_ = Cut(session_->DataPath().LastReceived(), kLineBuffer);
  if (r == kPortError) return kRunFailed;
  const bool no_handler = W(2) == kVarNone;
  // N1 is only ever set here, not cleared, so a script that tests it must reset it beforehand.
  if (r == 1 && code != 0) numbers_[0] = 1;
  // Without a good frame the code is 0, so RXCASE 0 is the case for failures and timeouts.
  if (r != 1) code = 0;
  if (!block) {
    ip_ = Next();
    if (r == kPortTimeout && !no_handler) raised_timeout_ = true;
    return 0;
  }
  // After code 55 and a sent RR, control goes back to just behind the TXFRAME that sent frame 253,
  // so the script waits for the answer again. If the RR could not be prepared, 55 is looked up
  // among the cases like any other code.
  if (code == 55 && pps_next_ != kNone) {
    if (FrameRepeat()) {
      ip_ = pps_next_;
      return 0;
    }
    if (raised_trap_) return 0;
  } else if (code == 55) {
    FrameRepeat();
    if (raised_trap_) return 0;
  } else {
    // Any other outcome ends the exchange, so a later 55 does not jump back to an old place.
    pps_next_ = kNone;
  }
  // Pushed before the search, so the frame is there whether or not a case matches.
  if (!Push(ip_, 'C')) return kRunFailed;
  Log(kLogScript, Format("Enter rxHDLCblk with Frame type = %x\r", unsigned(code)));
  int depth = 0;
  size_t at = Next();
  size_t end = kNone;
  for (; !AtEnd(at); at += LengthAt(at)) {
    uint16_t o = OpAt(at);
    if (o == kOpEndScript) break;
    if (o == kOpRxBlock || o == kOpRxHdlcBlock || o == kOpRxTrap) ++depth;
    else if (o == kOpEndRxBlock || o == kOpEndRxTrap) {
      if (depth == 0) {
        end = at;
        break;
      }
      // Closes an inner block; its cases were skipped because depth was above 0.
      --depth;
    } else if (o == kOpRxCase && depth == 0 && image_.Word(at + 4) == uint16_t(code)) {
      Log(kLogScript, "Found Match in rxHDLCblock\r");
      ip_ = at;
      if (r == kPortTimeout && !no_handler) raised_timeout_ = true;
      return 0;
    }
  }
  if (end == kNone) {
    Log(kLogScript, "Could not find ENDRXBLOCK\r");
    ip_ = kNone;
    return 0;
  }
  // No case for this code: the script goes on from the block's end marker.
  ip_ = end;
  if (r == kPortTimeout && !no_handler) raised_timeout_ = true;
  return 0;
}

int FaxEngine::ExecScan() {
  // word 3 count, word 4 format, word 5 source (32 and an index, or a variable), then destinations
  uint16_t count = W(3);
  std::string format;
  if (!ReadTextVar(kVarConst, W(4), &format)) return kRunFailed;
  // A constant source takes up words 5 and 6, so the destinations begin at word 7; with a variable
  // they begin at word 6.
  int dest = 6;
  std::string source;
  if (W(5) == kVarConst) {
    if (!ReadTextVar(kVarConst, W(6), &source)) return kRunFailed;
    dest = 7;
  } else if (!ReadTextVar(W(5), 0, &source)) {
    return kRunFailed;
  }
  std::vector<ScanValue> values = ScanText(source, format, count);
  // Only as many destinations are written as values came back; the others keep what they had.
  for (size_t i = 0; i < values.size(); ++i) {
    uint16_t var = W(dest + int(i));
    const ScanValue& v = values[i];
    if (IsTextVar(var)) WriteTextVar(var, v.is_text ? v.text : std::to_string(v.number));
    else WriteNumberVar(var, v.is_text ? atoi(v.text.c_str()) : v.number);
  }
  ip_ = Next();
  return 0;
}

int FaxEngine::ExecFormat() {
  uint16_t dest = W(3);
  std::string format;
  if (!ReadTextVar(kVarConst, W(4), &format)) return kRunFailed;
  std::vector<FormatArg> args;
  // Word 5 is the number of arguments and their codes follow from word 6. A variable that cannot
  // be read does not stop the formatting.
  for (uint16_t i = 0; i < W(5); ++i) {
    uint16_t var = W(6 + i);
    FormatArg a;
    if (IsTextVar(var)) {
      a.is_text = true;
      ReadTextVar(var, 0, &a.text);
    } else {
      ReadNumberVar(var, &a.number);
    }
    args.push_back(std::move(a));
  }
  // Written after all arguments were read, so the destination may also be one of them.
  if (!WriteTextVar(dest, FormatText(format, args))) {
    Log(kLogScript, Format("Error: FORMAT cannot write variable %u\r", unsigned(dest)));
    return kRunFailed;
  }
  ip_ = Next();
  return 0;
}

int FaxEngine::ExecBreak() {
  if (stack_.empty()) {
    Log(kLogScript, "Error: Stack underflow in BREAK\r");
    return kRunFailed;
  }
  // The frame on top must be a block's. Inside a subroutine called from a case, BREAK is refused,
  // since the block belongs to the caller.
  if (!IsBlockTag(stack_.back().tag)) {
    Log(kLogScript, "Error: BREAK not allowed outside a block\r");
    return kRunFailed;
  }
  stack_.pop_back();
  int depth = 0;
  // The search starts at BREAK itself and counts inner blocks, so the end marker met at depth 0
  // closes the block around it.
  for (size_t at = Next(); !AtEnd(at); at += LengthAt(at)) {
    uint16_t o = OpAt(at);
    if (o == kOpEndScript) break;
    if (o == kOpRxBlock || o == kOpRxHdlcBlock || o == kOpRxTrap) ++depth;
    else if (o == kOpEndRxBlock || o == kOpEndRxTrap) {
      if (depth == 0) {
        Log(kLogScript, "Exit rxblk\r");
        // Goes on behind the end marker; if no instruction follows, ip_ becomes kNone.
        size_t next = at + LengthAt(at);
        ip_ = AtEnd(next) ? kNone : next;
        return 0;
      }
      --depth;
    }
  }
  Log(kLogScript, "BREAK could not find the end of the block\r");
  ip_ = kNone;
  return 0;
}

int FaxEngine::ExecReturn() {
  if (stack_.empty()) {
    Log(kLogScript, "Error: Stack underflow in BREAK\r");
    return kRunFailed;
  }
  // Blocks still open inside the subroutine are passed over. With a call frame and two block
  // frames above it, keep falls from 3 to 1.
  size_t keep = stack_.size();
  while (keep > 0 && IsBlockTag(stack_[keep - 1].tag)) --keep;
  if (keep == 0) {
    Log(kLogScript, "Error: Not ready to return\r");
    return kRunFailed;
  }
  ip_ = stack_[keep - 1].address;
  // Drops the call frame together with the blocks above it; in that example the stack ends up
  // empty.
  stack_.resize(keep - 1);
  return 0;
}

int FaxEngine::ExecIf() {
  int32_t value = 0;
  if (!ReadNumberVar(W(2), &value)) {
    Log(kLogScript, Format("Error: IF on variable %u\r", unsigned(W(2))));
    return kRunFailed;
  }
  // The constant is an unsigned word, so a negative value is less than every constant.
  int32_t constant = W(4);
  bool truth;
  switch (W(3)) {
    case '=': truth = value == constant; break;
    case '>': truth = value > constant; break;
    case '<': truth = value < constant; break;
    default:
      Log(kLogScript, Format("Error: IF with operator %u\r", unsigned(W(3))));
      return kRunFailed;
  }
  if (truth) {
    ip_ = Next();
    return 0;
  }
  // When false, control moves to the ENDIF at this IF's own level, a no-op. Inner IFs are counted
  // so that their ENDIF does not end the search early.
  int depth = 0;
  for (size_t at = Next(); !AtEnd(at); at += LengthAt(at)) {
    uint16_t o = OpAt(at);
    if (o == kOpEndScript) break;
    if (o == kOpIf) ++depth;
    else if (o == kOpEndIf) {
      if (depth == 0) {
        ip_ = at;
        return 0;
      }
      --depth;
    }
  }
  Log(kLogScript, "Could not find ENDIF\r");
  ip_ = kNone;
  return 0;
}

}  // namespace vx::engine
