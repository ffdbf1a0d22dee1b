// FaxModem: one fax call, sending or receiving, on one COM port. The scheduler creates it,
// prepares it with InitFaxSend or InitFaxReceive, runs RunFaxScript on a worker thread of its own
// and destroys it when the script has ended. The script drives the protocol; this object offers it
// the port, the record, the session's values and the data path.
//
// Cross-thread calls (CancelFax, StopWaiting, AnswerNow) only set flags and fire the port's
// cancel signal; everything else runs on the session's thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/CommPort.h"
#include "engine/DialString.h"
#include "engine/FaxEngine.h"
#include "engine/FaxOptions.h"
#include "engine/ScriptSession.h"
#include "shared/FaxSendRecord.h"

namespace vx::engine {

// What a session is given: the record and the port's modem texts (each ending in CR).
struct SessionSetup {
  shared::FaxSendRecord record;
  std::string reset_text = "AT\r";
  std::string init_text = "AT&FE0V1&C1&D2S0=0\r";
};

// The imaging-filter gateway that opens and counts the page files of a send.
class PageImageSource {
 public:
  struct Info {
    bool fax_type = false;  // a fax TIFF the data path can send
    int pages = 0;
  };
  virtual ~PageImageSource() = default;
  // 0 on success, else the filter's error code.
  virtual int Open(const std::string& path, int* handle) = 0;
  virtual int GetInfo(int handle, Info* info) = 0;
  virtual void Close(int handle) = 0;
  // Page `page` (0 the first) as transmission-ready Modified Huffman lines (each EOL ending on a
  // byte boundary, first bit in the least significant bit, no RTC) and its lines per inch.
  virtual bool PageData(int handle, int page, std::vector<uint8_t>* coded, int* lines_per_inch) {
    return false;
  }
};

// Events of the record to the subscribed clients (a "changed" event with the whole record).
class SessionEvents {
 public:
  virtual ~SessionEvents() = default;
  virtual void PostChanged(const shared::FaxSendRecord& record) = 0;
};

// Renders the record's cover page file into a fax TIFF.
class CoverRenderer {
 public:
  virtual ~CoverRenderer() = default;
  virtual bool Render(const shared::FaxSendRecord& record, const std::string& out_path) = 0;
};

class FaxModem;

// The seams the server fills; tests and the driver fill them with fakes.
struct FaxModemSeams {
  LogSink* log = nullptr;
  SessionEvents* events = nullptr;
  PageImageSource* pages = nullptr;
  CoverRenderer* cover = nullptr;
  const DialingLocation* location = nullptr;
  // Whether the export filter for received pages can be loaded.
  std::function<bool()> export_filter_available;
  // The protocol steps in code (frames, pages, ECM, colour) of class 1 and 1.0 sessions; class 2
  // and 2.0 sessions use the engine's own page data path whatever is set here.
  std::function<std::unique_ptr<T30DataPath>(FaxModem&)> data_path;
  // Where the cover page is rendered; empty: the system's temporary folder.
  std::string temp_dir;
  // Where a sent job's cover page is kept as it went out, by job ID (made ready by the caller);
  // unset or empty: the rendered page is removed after the call.
  std::function<std::string(int32_t job_id)> sent_cover_path;
  std::string receive_path;
  // Error correction: offered when receiving and used when sending whenever the far end has it
  // (a port's choice; colour pages need it).
  bool ecm = true;
  // The header line drawn above each sent page: rows of 1728 pixels, 216 bytes each, ink set,
  // top row first. Empty: no header line.
  std::function<std::vector<uint8_t>(const shared::FaxSendRecord&)> banner;
  // A colour page with the record's header text above it, saved as a JPEG file at `out_path`
  // (the server's ComposeColorPage). Without it, a colour page with header text fails.
  std::function<bool(const shared::FaxSendRecord&, const std::string& image_file, bool fine,
                     const std::string& out_path)>
      compose_color_page;
};

// Script file of a fax class: 1 class1.dat, 2 class2.dat, 3 class20.dat, 4 class10.dat. A port
// of no known class sends with class1.dat but receives with class2.dat, whose modem runs the whole
// receive itself; such a receive also takes its page data bit-reversed, as class 2 does.
std::string ScriptNameForClass(int fax_class, bool receive);

class FaxModem : public CCommPort, public ScriptSession {
 public:
  static constexpr DWORD kSendOutQueue = 25096, kSendInQueue = 4096;
  static constexpr DWORD kReceiveOutQueue = 2000, kReceiveInQueue = 20000;

  explicit FaxModem(FaxModemSeams seams);
  ~FaxModem() override;

  // 0 ready; 3 the port could not be opened, the script not loaded or the number refused;
  // 19 the page files could not be read (not retried).
  int InitFaxSend(SessionSetup setup);
  // 0 ready; 3 no export filter or no script; 25 the port could not be opened.
  int InitFaxReceive(SessionSetup setup);
  int RunFaxScript();

  // Any thread.
  int CancelFax() override;
  void StopWaiting();
  void AnswerNow();

  static void SetAnswerMode(int mode);
  static void SetRingCount(int count);
  static int AnswerMode();
  static int RingCount();

  void SetFaxClass(int fax_class) override;
  std::string GetDialString() const { return dial_string_; }
  shared::FaxSendRecord& GetFaxRecord() { return setup_.record; }
  const FaxOptions& Options() const { return options_; }
  FaxEngine* Engine() { return engine_.get(); }
  bool IsReceive() const { return receive_; }
  // The rendered cover page leads the page list (its file, when it does).
  bool CoverPresent() const { return cover_present_; }
  const std::string& CoverPath() const { return cover_path_; }
  // A new empty file of this session's own in the temporary folder; empty when none can be made.
  std::string MakeTempFile(const char* prefix) const;
  void PostProgress();

  // ScriptSession
  ModemIo& Io() override { return *this; }
  T30DataPath& DataPath() override;
  LogSink* Sink() override { return seams_.log; }
  bool ReadNumber(int code, int32_t* value) override;
  bool WriteNumber(int code, int32_t value) override;
  bool ReadText(int code, std::string* value) override;
  bool WriteText(int code, const std::string& value) override;
  void SetSessionStatus(int fs, bool post) override;
  bool HasNextPage() override;
  void MarkTime() override;
  void UpdateDuration() override;

  struct PageEntry {
    int16_t pages = 0;
    std::string file;
    int image = -1;
  };
  const std::vector<PageEntry>& Pages() const { return pages_; }
  const FaxModemSeams& Seams() const { return seams_; }

 private:
  int BuildPageList();
  void KeepOrRemoveCover();
  bool RenderCover();
  void LogModem(const std::string& text) { vx::engine::Log(seams_.log, kLogFaxModem, text); }

  FaxModemSeams seams_;
  SessionSetup setup_;
  bool receive_ = false;
  std::atomic<bool> cancelled_{false};
  std::atomic<int32_t> answer_now_{0};
  std::string dial_string_;
  std::vector<PageEntry> pages_;
  bool cover_present_ = false;
  std::string cover_path_;
  int32_t ecm_in_use_ = 0;
  int32_t ecm_state_ = 0;
  FaxOptions options_;
  std::unique_ptr<T30DataPath> data_path_;
  std::unique_ptr<FaxEngine> engine_;
};

}  // namespace vx::engine
