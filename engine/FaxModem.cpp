/*
 * Carries one fax call, outgoing or incoming, over a serial port. InitFaxSend or InitFaxReceive
 * comes first: it takes over the job record, opens the port and loads the script for the modem
 * class. RunFaxScript then runs that script to its end and shuts the port down, and the destructor
 * closes the page images and settles the cover file. The engine gets this object as its session;
 * numbers and texts are exchanged by code, and page work goes through DataPath(). Nearly all steps
 * meet in setup_.record, which is also what PostProgress hands to the clients.
 */
#include "engine/FaxModem.h"

#include <cstdio>
#include <cstdint>
#include <mutex>

#include "engine/Class2DataPath.h"
#include "platform/kernel/kernel.h"

namespace vx::engine {
namespace {

namespace fsr = shared::fsr;

// Shared by all sessions of the process: a write through code 98 or 85 in one session is seen by
// the others.
std::atomic<int> g_answer_mode{0};
std::atomic<int> g_ring_count{0};

// Without a data path every protocol step in code fails, and the script ends with a failure.
class UnavailableDataPath : public T30DataPath {
 public:
  explicit UnavailableDataPath(LogSink* log) : log_(log) {}
  int SendFrame(int, int) override { return Missing(); }
  int ReceiveFrame(int* code) override {
    *code = 0;
    // Missing() returns 18, never 0, so the result here is kPortError; the call is made for its
    // log line.
    return Missing() == 0 ? 1 : kPortError;
  }
  std::string LastReceived() const override { return {}; }
  int TxPageData() override { return Missing(); }
  int NextPage() override { return 1; }
  int PrepPage() override { return Missing(); }
  int TxColorPage() override { return Missing(); }
  int RxSpeed(int, int, int) override { return 1; }
  bool ModemSpeeds(const std::string&) override { return true; }
  int FallBack() override { return 0; }
  int CheckTCF(int*) override { return kPortError; }
  int ReceivePage() override { return kPortError; }
  int SaveEcmPage() override { return Missing(); }
  int RxDle(char*) override { return kPortError; }
  int GetModulation(int) override { return 0; }

 private:
  int Missing() {
    Log(log_, kLogFaxModem, "No data path for this session\r");
    return kRunFailed;
  }
  LogSink* log_;
};

shared::FaxTime LocalNow() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  shared::FaxTime ft;
  ft.year = int16_t(st.wYear);
  ft.month = int16_t(st.wMonth);
  ft.day = int16_t(st.wDay);
  ft.hour = int16_t(st.wHour);
  ft.minute = int16_t(st.wMinute);
  ft.second = int16_t(st.wSecond);
  return ft;
}

// Seconds since 1601 of a local date and time; false for a date that does not exist.
bool Seconds(const shared::FaxTime& t, int64_t* seconds) {
  SYSTEMTIME st{};
  st.wYear = WORD(t.year);
  st.wMonth = WORD(t.month);
  st.wDay = WORD(t.day);
  st.wHour = WORD(t.hour);
  st.wMinute = WORD(t.minute);
  st.wSecond = WORD(t.second);
  FILETIME ft;
  // The conversion refuses a date such as 30 February. A FILETIME counts units of 100 ns, hence
  // the division by 10,000,000. Local time is converted as it stands, so a result is meant for
  // subtracting from another one, not as an absolute time.
  if (!SystemTimeToFileTime(&st, &ft)) return false;
  *seconds = int64_t((uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) / 10000000ull);
  return true;
}

}  // namespace

// The class number is a code, not the modem class itself: 3 selects the class 2.0 script and 4 the
// class 1.0 one. An unknown number falls back by direction, to class 2 for receiving and class 1
// for sending.
std::string ScriptNameForClass(int fax_class, bool receive) {
  switch (fax_class) {
    case 1: return "class1.dat";
    case 2: return "class2.dat";
    case 3: return "class20.dat";
    case 4: return "class10.dat";
    default: return receive ? "class2.dat" : "class1.dat";
  }
}

// The sink is read from seams_, not from the parameter, which has been moved from by then.
FaxModem::FaxModem(FaxModemSeams seams) : seams_(std::move(seams)) { SetLogSink(seams_.log); }

FaxModem::~FaxModem() {
  Flush(0);
  Flush(1);
  // A last "changed" event tells the clients the session is over.
  int16_t fs = setup_.record.Get(fsr::kFs);
  // Status 16 is set just for this event; the real status is put back afterwards, so the cover
  // step below and the record see the true one.
  setup_.record.Set(fsr::kFs, 16);
  PostProgress();
  setup_.record.Set(fsr::kFs, fs);
  // Uses the pointer rather than DataPath(), which would create a data path here just to save
  // nothing.
  if (receive_ && data_path_) data_path_->SavePartialPage();
  if (seams_.pages)
    for (auto& p : pages_)
      if (p.image >= 0) seams_.pages->Close(p.image);
  // Runs after the images are closed, because Windows can refuse to move or delete a file that is
  // still open.
  if (!cover_path_.empty()) KeepOrRemoveCover();
  engine_.reset();
  data_path_.reset();
}

void FaxModem::SetAnswerMode(int mode) { g_answer_mode = mode; }
void FaxModem::SetRingCount(int count) { g_ring_count = count; }
int FaxModem::AnswerMode() { return g_answer_mode; }
int FaxModem::RingCount() { return g_ring_count; }

// Created at the first call and then kept, so the fax class and direction must be settled before
// that. The reference returned is valid for any setup, since the last fallback is a data path
// whose steps fail.
T30DataPath& FaxModem::DataPath() {
  if (!data_path_) {
    // A class 2 or 2.0 modem runs T.30 itself: the session only moves page data, the same way
    // whoever fills the seam.
    const std::string script = ScriptNameForClass(setup_.record.Get(fsr::kFaxClass), receive_);
    if (script == "class2.dat" || script == "class20.dat") data_path_ = std::make_unique<Class2DataPath>(*this);
    else if (seams_.data_path) data_path_ = seams_.data_path(*this);
    // Also reached when the seam is set but returns null.
    if (!data_path_) data_path_ = std::make_unique<UnavailableDataPath>(seams_.log);
  }
  return *data_path_;
}

void FaxModem::PostProgress() {
  if (seams_.events) seams_.events->PostChanged(setup_.record);
}

// Turns the '+'-separated file list into pages_ and sets the page counts; 0 means there is at
// least one page to send. On failure the images already in pages_ stay open until the destructor
// closes them.
int FaxModem::BuildPageList() {
  auto& rec = setup_.record;
  rec.Set(fsr::kTotalPages, 0);
  std::string list(rec.Text(shared::FaxText::kFileList));
  int total = 0;
  size_t start = 0;
  // For "a+b" (size 3) start goes 0, 2, 4 and the loop ends. Empty parts, as in "a++b" or "a+",
  // are skipped.
  while (start <= list.size()) {
    size_t plus = list.find('+', start);
    std::string name = list.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    start = plus == std::string::npos ? list.size() + 1 : plus + 1;
    if (name.empty()) continue;
    if (!seams_.pages) return 2;
    PageEntry e;
    e.file = name.substr(0, 259);
    int r = seams_.pages->Open(e.file, &e.image);
    if (r != 0) return r;
    PageImageSource::Info info;
    r = seams_.pages->GetInfo(e.image, &info);
    // This image is not in pages_ yet, so the destructor would not find it: it has to be closed
    // here. A file that opens but holds no fax pages gives 2.
    if (r != 0 || !info.fax_type || info.pages <= 0) {
      seams_.pages->Close(e.image);
      return r != 0 ? r : 2;
    }
    e.pages = int16_t(info.pages);
    total += info.pages;
    pages_.push_back(e);
  }
  // Must be stored before the cover is drawn, because RenderCover adds its own page to it: files
  // of 2 and 3 pages give 5, then 6 with a cover.
  rec.Set(fsr::kTotalPages, int16_t(total));
  const std::string cover(rec.Text(shared::FaxText::kCoverFile));
  if (!cover.empty() && !RenderCover()) {
    // Sent without the cover page it asks for, the fax would reach its recipient incomplete and
    // be logged as sent: the job fails instead, with the cause in the log.
    vx::engine::Log(seams_.log, kLogGeneral, Format("Error - Cover Page %s cannot be drawn!\r", cover.c_str()));
    return 2;
  }
  rec.Set(fsr::kCurrentPage, 1);
  rec.Set(fsr::kPageInFile, 1);
  vx::engine::Log(seams_.log, kLogGeneral, Format("%d Pages\r", int(rec.Get(fsr::kTotalPages))));
  // A cover page alone is enough to send; the job fails here when there is neither a file nor a
  // cover.
  if (pages_.empty()) {
    vx::engine::Log(seams_.log, kLogGeneral, "Error - No szFileList or Cover Page!\r");
    return 2;
  }
  return 0;
}

std::string FaxModem::MakeTempFile(const char* prefix) const {
  std::string dir = seams_.temp_dir;
  if (dir.empty()) {
    char buf[MAX_PATH];
    DWORD n = GetTempPathA(sizeof buf, buf);
    // When the buffer is too small, GetTempPathA returns the size it needs instead of failing, so
    // a large n is an error too.
    if (n == 0 || n >= sizeof buf) return {};
    dir.assign(buf, n);
  }
  char name[MAX_PATH];
  // With 0 as the number, Windows picks a unique name and creates an empty file under it. The
  // caller owns that file; an empty string means failure.
  if (GetTempFileNameA(dir.c_str(), prefix, 0, name) == 0) return {};
  return name;
}

// The rendered cover page is the job's record of what was sent: the viewer shows it rather than
// drawing the page again with other field values (the time of viewing for the time sent).
void FaxModem::KeepOrRemoveCover() {
  const std::string kept =
      seams_.sent_cover_path ? seams_.sent_cover_path(setup_.record.Get(fsr::kID)) : std::string();
  // Replaces a cover kept earlier under the same path, and copies when the target is on another
  // volume, where a plain move would fail.
  if (!kept.empty() && MoveFileExA(cover_path_.c_str(), kept.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
    return;
  if (!kept.empty()) LogModem(Format("Cannot keep the cover page as sent in %s\r", kept.c_str()));
  DeleteFileA(cover_path_.c_str());
}

// Draws the cover to a temporary file and makes it the first entry of pages_. On failure the file
// is removed and the page count restored, so the record is as before.
bool FaxModem::RenderCover() {
  if (!seams_.cover || !seams_.pages) return false;
  // A unique name, made free again for the renderer to create.
  std::string path = MakeTempFile("TXC");
  if (path.empty()) return false;
  DeleteFileA(path.c_str());
  auto& rec = setup_.record;
  // Raised before drawing, so that the record given to the renderer already counts the cover
  // itself.
  rec.Set(fsr::kTotalPages, int16_t(rec.Get(fsr::kTotalPages) + 1));
  PageEntry e;
  e.file = path;
  e.pages = 1;
  if (seams_.cover->Render(rec, path) && seams_.pages->Open(path, &e.image) == 0) {
    cover_path_ = path;
    cover_present_ = true;
    // In front of the files, so that pages_.front() is the cover when there is one.
    pages_.insert(pages_.begin(), e);
    return true;
  }
  DeleteFileA(path.c_str());
  rec.Set(fsr::kTotalPages, int16_t(rec.Get(fsr::kTotalPages) - 1));
  return false;
}

// Returns 0 when the script is ready to run, 3 for a refused number or a port or script failure,
// and 19 for unusable pages. The number and the pages are checked before the port is opened, so a
// bad job never touches the modem.
int FaxModem::InitFaxSend(SessionSetup setup) {
  vx::engine::Log(seams_.log, kLogTrace, "FaxModem::InitFaxSend\r");
  setup_ = std::move(setup);
  auto& rec = setup_.record;
  options_.Parse(std::string(rec.Text(shared::FaxText::kOptionText)), 5);
  if (!options_.Notes().empty()) LogModem(Format("Option text read leniently: %s\r", options_.Notes().c_str()));
  options_.SetEcmEnabled(seams_.ecm);

  std::string why;
  if (!BuildDialString(std::string(rec.Text(shared::FaxText::kDestFax)), seams_.location,
                       &dial_string_, &why)) {
    // Never dialled, never retried: the number itself is wrong.
    LogModem(Format("Refused the number to dial: %s\r", why.c_str()));
    rec.Set(fsr::kRetries, 0);
    rec.Set(fsr::kFe, 25);
    return 3;
  }

  rec.SetChars(fsr::kRemoteID, "");
  rec.Set(fsr::kSpeed, 0);
  rec.Set(fsr::kHangCode, -1);
  rec.Set(fsr::kPagesSent, 0);
  // A zero year tells UpdateDuration that no time has been marked yet.
  rec.SetTime(fsr::kSentTime, shared::FaxTime{});
  rec.Set(fsr::kFaxRes, rec.Get(fsr::kSendRes));
  receive_ = false;
  cover_present_ = false;
  cancelled_ = false;

  if (BuildPageList() != 0) {
    LogModem("Error in Fax File\r");
    rec.Set(fsr::kRetries, 0);
    return 19;
  }
  rec.Set(fsr::kCurrentPage, 1);
  // front() is valid because BuildPageList fails when pages_ is empty.
  rec.Set(fsr::kPagesInFile, pages_.front().pages);
  rec.Set(fsr::kPageInFile, 1);

  const int fax_class = rec.Get(fsr::kFaxClass);
  std::string mode = "\\\\.\\COM" + std::to_string(rec.Get(fsr::kPort)) + ":2400,n,8,1";
  Open(mode.c_str(), kSendOutQueue, kSendInQueue, fax_class != 4);
  Flush(0);
  Flush(1);
  rec.Set(fsr::kFs, 2);
  rec.Set(fsr::kFe, 0);
  engine_ = std::make_unique<FaxEngine>(ScriptNameForClass(fax_class, false), this, seams_.log);
  // The port result is checked only here, together with the script, so both failures share one log
  // line and return 3.
  if (Status() == kPortOk && engine_->IsLoaded()) {
    engine_->Start(0);
    return 0;
  }
  LogModem(Format("Error On FaxModem init, commstat: %d\r", Status()));
  rec.Set(fsr::kFe, 25);
  return 3;
}

// Returns 0 when ready, 3 when the export filter or the script is missing, and 25 when the port
// does not open. Unlike sending, the port is checked before the engine is built, so after a 25 on
// a new object RunFaxScript finds no engine.
int FaxModem::InitFaxReceive(SessionSetup setup) {
  setup_ = std::move(setup);
  auto& rec = setup_.record;
  receive_ = true;
  rec.SetChars(fsr::kRemoteID, "");
  rec.Set(fsr::kSpeed, 0);
  rec.Set(fsr::kHangCode, -1);
  rec.Set(fsr::kLog, 16);
  rec.Set(fsr::kPagesSent, 0);
  // An unset callback counts as no filter. Tested before the port is opened, so a call that could
  // not be exported is not answered.
  if (!seams_.export_filter_available || !seams_.export_filter_available()) {
    LogModem("Unable to load fax px32xfax.del!\r");
    return 3;
  }
  const int fax_class = rec.Get(fsr::kFaxClass);
  std::string mode = "\\\\.\\COM" + std::to_string(rec.Get(fsr::kPort)) + ":2400,n,8,1";
  Open(mode.c_str(), kReceiveOutQueue, kReceiveInQueue, fax_class != 4);
  Flush(0);
  Flush(1);
  if (Status() != kPortOk) {
    LogModem(Format("Error On FaxModem init, commstat: %d\r", Status()));
    return 25;
  }
  engine_ = std::make_unique<FaxEngine>(ScriptNameForClass(fax_class, true), this, seams_.log);
  if (!engine_->IsLoaded()) {
    LogModem("FaxEngine Initialization Failed\r");
    return 3;
  }
  engine_->Start(1);
  return 0;
}

int FaxModem::RunFaxScript() {
  if (!engine_) return kRunNoInstruction;
  // Sending cannot pause without underrunning the modem; receiving can wait a little longer.
  SetThreadPriority(GetCurrentThread(),
                    receive_ ? THREAD_PRIORITY_ABOVE_NORMAL : THREAD_PRIORITY_TIME_CRITICAL);
  int result = engine_->Run();
  LogModem("Exiting Fax Script\r");
  auto& rec = setup_.record;
  // A send that ends with DONE adds one page here; with any other result the count stays as the
  // run left it.
  if (!receive_ && result == kRunDone) rec.Set(fsr::kPagesSent, int16_t(rec.Get(fsr::kPagesSent) + 1));
  if (receive_ && result == kRunDone && rec.Get(fsr::kPagesSent) == 0) {
    // The sender hung up without a page we confirmed (it never heard our answer to its
    // training, say): the call failed, whatever the script's ending.
    LogModem("No page was received\r");
    // The caller and the record must agree: 27 replaces the 0 in both the return value and the
    // hang code.
    result = kRunProtocolFailure;
    rec.Set(fsr::kHangCode, int16_t(kRunProtocolFailure));
  }
  // Whatever ended the script, the line is dropped and the port released now.
  Shutdown();
  return result;
}

// The engine is told before Cancel(), so that a wait ended by Cancel() finds the request already
// in place. The script then ends in its own way, through its cancel target if it has set one.
int FaxModem::CancelFax() {
  if (engine_) engine_->RequestCancel();
  cancelled_ = true;
  Cancel();
  return 0;
}

// Unlike CancelFax, this does not go through the script's cancel target or set cancelled_: the run
// ends with 26 before its next instruction.
void FaxModem::StopWaiting() {
  if (engine_) engine_->Stop();
  Cancel();
}

void FaxModem::AnswerNow() {
  LogModem("Attempting to answer manually\r");
  // Set before Cancel(), so that a script whose wait ends can already read it as code 99. The
  // engine itself is not stopped.
  answer_now_ = 1;
  Cancel();
}

// Changes the record alone. A script already loaded and a data path already created stay as they
// are.
void FaxModem::SetFaxClass(int fax_class) { setup_.record.Set(fsr::kFaxClass, int16_t(fax_class)); }

// False means the code is not one of these, and *value is left untouched. WriteNumber handles the
// same nine codes; keep the two lists in step.
bool FaxModem::ReadNumber(int code, int32_t* value) {
  auto& rec = setup_.record;
  switch (code) {
    case 39: *value = rec.Get(fsr::kFaxRes); return true;
    case 40: *value = rec.Get(fsr::kSpeed); return true;
    case 54: *value = rec.Get(fsr::kHangCode); return true;
    case 59: *value = rec.Get(fsr::kSendRes); return true;
    case 85: *value = g_ring_count; return true;
    case 89: *value = ecm_in_use_; return true;
    case 90: *value = ecm_state_; return true;
    case 98: *value = g_answer_mode; return true;
    case 99: *value = answer_now_; return true;
    default: return false;
  }
}

// Codes 39, 54 and 59 are stored in 16 bits, so a value read back can differ from one written
// outside that range.
bool FaxModem::WriteNumber(int code, int32_t value) {
  auto& rec = setup_.record;
  switch (code) {
    case 39: rec.Set(fsr::kFaxRes, int16_t(value)); return true;
    case 40: rec.Set(fsr::kSpeed, value); return true;
    case 54: rec.Set(fsr::kHangCode, int16_t(value)); return true;
    case 59: rec.Set(fsr::kSendRes, int16_t(value)); return true;
    case 85: g_ring_count = value; return true;
    case 89: ecm_in_use_ = value; return true;
    case 90: ecm_state_ = value; return true;
    case 98: g_answer_mode = value; return true;
    case 99: answer_now_ = value; return true;
    default: return false;
  }
}

bool FaxModem::ReadText(int code, std::string* value) {
  auto& rec = setup_.record;
  switch (code) {
    case 34: *value = setup_.init_text; return true;
    case 35: *value = setup_.reset_text; return true;
    case 36: *value = rec.GetChars(fsr::kLocalID); return true;
    // The string BuildDialString made from the job's number, not the number as typed.
    case 37: *value = dial_string_; return true;
    case 38: *value = rec.GetChars(fsr::kRemoteID); return true;
    default: return false;
  }
}

bool FaxModem::WriteText(int code, const std::string& value) {
  auto& rec = setup_.record;
  switch (code) {
    case 36: rec.SetChars(fsr::kLocalID, value); return true;
    case 38: {
      // The remote's identity goes into the log and the database: no control characters.
      std::string clean = value;
      // The cast matters where char is signed: a letter such as 0xE9 would be -23, below 0x20, and
      // would be blanked too.
      for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
      rec.SetChars(fsr::kRemoteID, clean);
      return true;
    }
    default: return false;  // the modem texts and the dial string are read-only
  }
}

void FaxModem::SetSessionStatus(int fs, bool post) {
  setup_.record.Set(fsr::kFs, int16_t(fs));
  if (post) PostProgress();
}

// Current pages count from 1: of 3 pages, this is true at 1 and 2 and false at 3.
bool FaxModem::HasNextPage() {
  auto& rec = setup_.record;
  return rec.Get(fsr::kTotalPages) > rec.Get(fsr::kCurrentPage);
}

void FaxModem::MarkTime() { setup_.record.SetTime(fsr::kSentTime, LocalNow()); }

// Stores the seconds since MarkTime, 120 for 10:00:05 to 10:02:05. Without a marked time, or with
// an invalid one, the old duration stays.
void FaxModem::UpdateDuration() {
  auto& rec = setup_.record;
  shared::FaxTime sent = rec.GetTime(fsr::kSentTime);
  if (sent.year == 0) return;
  int64_t from, to;
  if (!Seconds(sent, &from) || !Seconds(LocalNow(), &to)) return;
  int64_t seconds = to - from;
  // A clock set back during the call would give a negative length; it is stored as 0, and the
  // upper limit keeps the cast to 32 bits from wrapping.
  rec.Set(fsr::kDuration, int32_t(seconds < 0 ? 0 : seconds > INT32_MAX ? INT32_MAX : seconds));
}

}  // namespace vx::engine
