// The fax script interpreter: runs one loaded script over one session until the script ends
// with a result code.
//
// Result codes of Run: 0 only through DONE; 3 no current instruction; 14 cancelled; 18 a script
// error or a failed step; 26 stopped; any other value the script's own (EXIT, QUIT).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/ScriptImage.h"
#include "engine/ScriptSession.h"

namespace vx::engine {

enum RunResult : int {
  kRunDone = 0,
  kRunNoInstruction = 3,
  kRunCancelled = 14,
  kRunFailed = 18,
  kRunStopped = 26,
  kRunProtocolFailure = 27,  // the scripts' result for a call that broke down in T.30
};

// The compiled script of a name: "./<name>" in the current folder when there is one, else the
// FAX_SCRIPT resource of the name's id from the server's resources. Empty when neither exists.
// The resource look-up can be replaced (tests, the server).
using ScriptResourceLookup = std::function<std::vector<uint8_t>(int id)>;
void SetScriptResourceLookup(ScriptResourceLookup lookup);
std::vector<uint8_t> FindScriptBytes(const std::string& name, LogSink* sink);

class FaxEngine {
 public:
  static constexpr size_t kTextRegister = 50;   // bytes, NUL included
  static constexpr size_t kLineBuffer = 1024;
  static constexpr size_t kEchoBuffer = 200;
  static constexpr size_t kMaxFrames = 10;

  // Loads the script of a name (see FindScriptBytes) for a session.
  FaxEngine(const std::string& script_name, ScriptSession* session, LogSink* sink);
  // Loads script bytes (tests, the driver).
  FaxEngine(const uint8_t* data, size_t size, ScriptSession* session, LogSink* sink);

  bool IsLoaded() const { return loaded_; }
  const ScriptImage& Image() const { return image_; }

  // Points at the instruction after the entry of this id (0 send, 1 receive). Returns 1.
  int Start(int entry);
  int Run();
  // From any thread: cancel requested := 1 when a cancel target is set.
  void RequestCancel();
  // From any thread: the run ends with 26 before its next instruction.
  void Stop();

  // Engine flags (100-103) and words (104, 105), which the data path reads and writes.
  int32_t EngineValue(int code) const;
  void SetEngineValue(int code, int32_t value);

  // Registers, for tests and the driver.
  int32_t NumberRegister(int i) const { return numbers_[i]; }
  const std::string& TextRegister(int i) const { return texts_[i]; }
  const std::string& Line() const { return line_; }

 private:
  static constexpr size_t kNone = ~size_t(0);
  struct Frame {
    size_t address;
    char tag;
  };

  void Load(const uint8_t* data, size_t size, const std::string& name);
  void ResetRunState();
  void Log(int category, const std::string& text) { vx::engine::Log(sink_, category, text); }
  uint16_t W(int i) const;  // word i of the current instruction, 0 past its length
  uint16_t OpAt(size_t at) const { return image_.Word(at + 2); }
  size_t LengthAt(size_t at) const { return image_.Word(at); }
  size_t Next() const { return ip_ + LengthAt(ip_); }
  bool AtEnd(size_t at) const;
  size_t FindLabel(uint16_t id) const;
  bool Push(size_t address, char tag);
  static bool IsBlockTag(char tag) { return tag == '+' || tag == 'C' || tag == '4'; }

  int Execute(uint16_t op);
  int ReadLine();
  int ReadCommandReply();
  int ExecCommand();
  int ExecRx();
  int ExecBlock(bool trap_block);
  int ExecHdlc(bool block);
  int ExecScan();
  int ExecFormat();
  int ExecBreak();
  int ExecReturn();
  int ExecIf();
  bool FrameRepeat();
  int Rerun();
  int Jump(uint16_t label, const char* error);

  bool ReadNumberVar(uint16_t code, int32_t* value);
  bool WriteNumberVar(uint16_t code, int32_t value);
  bool ReadTextVar(uint16_t code, uint16_t index, std::string* value);
  bool WriteTextVar(uint16_t code, const std::string& value);
  bool IsTextVar(uint16_t code) const;

  ScriptSession* session_;
  LogSink* sink_;
  std::string name_;
  bool loaded_ = false;
  ScriptImage image_;

  size_t ip_ = kNone;
  int32_t numbers_[5] = {};
  std::string texts_[5];
  std::string echo_;
  std::string line_;
  std::vector<Frame> stack_;
  size_t trap_target_ = kNone;
  std::atomic<size_t> cancel_target_{kNone};
  size_t timeout_target_ = kNone;
  size_t pps_next_ = kNone;
  std::atomic<int> cancel_requested_{0};
  std::atomic<int> stop_{0};
  int32_t flags_[4] = {};
  int32_t words_[2] = {};
  bool cancelled_ = false;
  bool raised_timeout_ = false;
  bool raised_trap_ = false;
  bool done_ = false;
  int reruns_ = 0;
};

}  // namespace vx::engine
