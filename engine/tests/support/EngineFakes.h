// Fakes for the engine's seams: a modem that answers commands from a table, a data path that
// records calls, a session holding its variables, and a log that collects lines.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/FaxEngine.h"
#include "engine/LogSink.h"
#include "engine/ModemIo.h"
#include "engine/ScriptSession.h"
#include "engine/T30DataPath.h"

namespace vx::engine::testing {

class CollectingLog : public LogSink {
 public:
  void Write(int category, const std::string& text) override;
  bool Contains(const std::string& text) const;
  std::vector<std::string> Lines() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A modem port whose answers come from a table: each text sent that starts with a rule's prefix
// queues that rule's reply bytes. Bytes can also be fed directly. With `dead`, every read ends
// with status 5.
class ScriptedIo : public ModemIo {
 public:
  void AddRule(const std::string& prefix, const std::string& reply);
  void Feed(const std::string& bytes);
  void SetDead(bool dead);
  std::vector<std::string> Sent() const;
  void Cancel();

  int Status() const override { return status_; }
  int SendString(const char* text) override;
  int TransmitLow(const BYTE* data, DWORD length) override;
  BYTE GetBufferedChar() override;
  int Flush(int side) override;
  DWORD SetReadTimeout(DWORD ms) override;
  DWORD ReadTimeout() const override { return timeout_; }
  int SetFlowControl(DWORD flags) override { return 1; }
  BOOL SetBaud(DWORD rate) override { return TRUE; }
  void ClearCancel() override;
  int LineSignal(int, int) override { return 1; }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::pair<std::string, std::string>> rules_;
  std::deque<char> pending_;
  std::vector<std::string> sent_;
  bool dead_ = false;
  bool cancel_ = false;
  int status_ = kPortOk;
  DWORD timeout_ = 0;
};

// A data path that answers from settable results and counts its calls.
class FakeDataPath : public T30DataPath {
 public:
  int send_frame_result = 1;
  std::deque<std::pair<int, int>> frames;  // (result, code) returned in turn by ReceiveFrame
  int tx_page_result = 1;
  int prep_page_result = 1;
  int rx_page_result = 1;
  int check_tcf_result = 1;
  int ecm_save_result = 1;
  std::vector<int> sent_frames;
  int tx_pages = 0;
  // A modem behind the frames: a non-final frame is answered with CONNECT, a final one (and a
  // page) with OK, as a class 1 modem does. RCP frames inside a burst get no answer.
  ScriptedIo* modem = nullptr;
  std::string page_reply = "\r\nOK\r\n";  // what the modem says after a page
  // ECM bookkeeping for scripts: the session's ECM state, and FCD frames per block.
  int32_t* ecm_state = nullptr;
  int fcd_per_block = 0;
  int fcd_in_block = 0;

  int SendFrame(int code, int final_frame) override;
  int ReceiveFrame(int* code) override;
  std::string LastReceived() const override { return {}; }
  int TxPageData() override;
  int NextPage() override { return 1; }
  int PrepPage() override;
  int TxColorPage() override { return 1; }
  int RxSpeed(int, int, int) override { return 1; }
  bool ModemSpeeds(const std::string& list) override;
  int FallBack() override { return 0; }
  int CheckTCF(int* verdict) override;
  int ReceivePage() override { return rx_page_result; }
  int SaveEcmPage() override { return ecm_save_result; }
  int RxDle(char pair[2]) override;
  int GetModulation(int column) override { return column == 1 ? 96 : 96; }
};

// A session over a ScriptedIo and a FakeDataPath; record values are kept in maps.
class FakeSession : public ScriptSession {
 public:
  ScriptedIo io;
  FakeDataPath data;
  CollectingLog log;
  std::map<int, int32_t> numbers{{39, 0}, {40, 0}, {54, -1}, {59, 1}, {85, 2}, {89, 0},
                                 {90, 0}, {98, 1}, {99, 0}};
  std::map<int, std::string> texts{{34, "ATZ\r"}, {35, "AT\r"}, {36, "12345"}, {37, "T5551234"}, {38, ""}};
  std::vector<int> statuses;  // every fs set, in order
  int total_pages = 1;
  int current_page = 1;
  int fax_class = 0;
  int cancels = 0;
  FaxEngine* engine = nullptr;

  ModemIo& Io() override { return io; }
  T30DataPath& DataPath() override { return data; }
  LogSink* Sink() override { return &log; }
  bool ReadNumber(int code, int32_t* value) override;
  bool WriteNumber(int code, int32_t value) override;
  bool ReadText(int code, std::string* value) override;
  bool WriteText(int code, const std::string& value) override;
  void SetSessionStatus(int fs, bool post) override { statuses.push_back(fs); }
  bool HasNextPage() override { return total_pages > current_page; }
  void MarkTime() override {}
  void UpdateDuration() override {}
  void SetFaxClass(int c) override { fax_class = c; }
  int CancelFax() override;
};

// Assembles a source text; fails the current test on an error.
std::vector<uint8_t> AssembleOrDie(const std::string& source);

}  // namespace vx::engine::testing
