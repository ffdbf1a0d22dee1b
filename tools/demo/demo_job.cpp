/*
 * Stores a fax job in a database table and later takes it out, sends it through the engine to a
 * scripted modem on a pseudo-terminal, and writes the outcome back. QueueJob and SendNextJob share
 * nothing but the table, so a job must be queued there before it can be sent. The record passes
 * from Pending to Sending to Completed or Failed. The engine reaches its log, events, pages and
 * dialling location through pointers to locals of SendNextJob, which must outlive the session.
 */
#include "tools/demo/demo_job.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <vector>

#include "engine/FaxModem.h"
#include "platform/kernel/kernel.h"
#include "server/FaxDatabase.h"
#include "shared/FaxStatus.h"
#include "tools/demo/modem_conversation.h"
#include "tools/demo/page_source.h"

namespace vx::demo {
namespace {

namespace fsr = shared::fsr;
using shared::FaxSendRecord;
using shared::FaxText;

// The engine's log as a file. The engine logs what the modem says one character at a time; those
// are gathered into one "modem:" line per reply so that the file reads as a conversation.
class FileLog : public engine::LogSink {
 public:
  // Opened for appending, so several sessions can follow one another in the same file.
  explicit FileLog(const std::string& path) : out_(path, std::ios::app) {}
  // Writes out a last reply that ended without a line break.
  ~FileLog() override { FlushReply(); }
  void Write(int category, const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (category == engine::kLogRxChars) {
      // Either line-end character finishes a reply. For "OK" followed by CR and LF the CR writes
      // "modem: OK" and the LF finds nothing gathered, so no blank entry appears. Bytes outside
      // printable ASCII become dots.
      for (char c : text)
        if (c == '\r' || c == '\n') FlushReply();
        else reply_ += c >= 0x20 && c < 0x7f ? c : '.';
      return;
    }
    // A reply still being gathered goes out first, which keeps the file in the order things
    // happened.
    FlushReply();
    std::string line = text;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (!line.empty()) out_ << line << '\n';
    // Flushed after each entry, so the file is up to date even if the run ends abruptly.
    out_.flush();
  }

 private:
  // Takes no lock itself: Write calls it with mutex_ held, and a std::mutex must not be locked
  // twice by one thread.
  void FlushReply() {
    if (!reply_.empty()) out_ << "modem: " << reply_ << '\n';
    reply_.clear();
  }
  std::mutex mutex_;
  std::ofstream out_;
  std::string reply_;
};

// No client is subscribed in the demonstration.
class NoEvents : public engine::SessionEvents {
 public:
  void PostChanged(const FaxSendRecord&) override {}
};

// Local time to the second; the milliseconds are dropped.
shared::FaxTime Now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {int16_t(t.wYear), int16_t(t.wMonth), int16_t(t.wDay), int16_t(t.wHour), int16_t(t.wMinute),
          int16_t(t.wSecond)};
}

bool OpenTable(server::FaxDatabase& db, const std::string& table) {
  int r = db.Open(table);
  if (r != server::kDbOk) fprintf(stderr, "faxdemo: the fax log %s could not be opened (%d)\n", table.c_str(), r);
  return r == server::kDbOk;
}

}  // namespace

int QueueJob(const std::string& table, const JobRequest& request) {
  server::FaxDatabase db;
  if (!OpenTable(db, table)) return 1;
  int32_t id = 0;
  if (db.NewID(&id) != server::kDbOk) return 1;
  FaxSendRecord r;
  r.Set(fsr::kID, id);
  r.Set(fsr::kLog, uint16_t(shared::kLogPending));
  r.Set(fsr::kPriority, uint16_t(50));
  r.Set(fsr::kRetries, int16_t(3));
  r.Set(fsr::kRetryDelay, int16_t(60));
  r.Set(fsr::kSendRes, int16_t(1));
  r.SetTime(fsr::kSendTime, Now());
  r.SetChars(fsr::kLocalID, "+1 212 555 0100");
  r.SetChars(fsr::kAppName, "faxdemo");
  // A text the record refuses stops the job here, before anything is stored.
  if (r.SetText(FaxText::kFileList, request.page_file) != shared::RecordError::kOk ||
      r.SetText(FaxText::kDestFax, request.dest_fax) != shared::RecordError::kOk ||
      r.SetText(FaxText::kDestName, request.dest_name) != shared::RecordError::kOk ||
      r.SetText(FaxText::kSubject, request.subject) != shared::RecordError::kOk) {
    fprintf(stderr, "faxdemo: the job's texts do not fit a record\n");
    return 1;
  }
  // Closing counts as part of storing: the job is reported as queued only when both succeed.
  if (db.Store(r) != server::kDbOk || db.Close() != server::kDbOk) {
    fprintf(stderr, "faxdemo: the job could not be stored\n");
    return 1;
  }
  printf("job %d queued (Pending) for %s\n", id, request.dest_fax.c_str());
  return 0;
}

int SendNextJob(const std::string& table, int port, const std::string& session_log) {
  server::FaxDatabase db;
  if (!OpenTable(db, table)) return 1;
  FaxSendRecord job;
  bool found = false;
  // A database error and an empty queue both end here, since found is false when no job is due.
  if (db.NextSendable(&job, &found, 0, port) != server::kDbOk || !found) {
    fprintf(stderr, "faxdemo: no job is due for COM%d\n", port);
    return 1;
  }
  // Written to the table before the session begins, so the log shows the job and its port as taken
  // while it is being sent.
  job.Set(fsr::kLog, uint16_t(shared::kLogSending));
  job.Set(fsr::kPort, int16_t(port));
  job.Set(fsr::kFaxClass, int16_t(1));
  if (db.Update(job) != server::kDbOk) return 1;
  printf("job %d taken for COM%d, now Sending\n", job.Get(fsr::kID), port);

  FileLog log(session_log);
  NoEvents events;
  FilterPages pages;
  if (!pages.Loaded()) {
    fprintf(stderr, "faxdemo: the fax import filter px32fax.dil is not on the module path\n");
    return 1;
  }
  engine::SimpleDialingLocation location("1", "212", "1", "011");
  engine::FaxModemSeams seams;
  seams.log = &log;
  seams.events = &events;
  seams.pages = &pages;
  seams.location = &location;
  seams.export_filter_available = [] { return true; };
  // A borrowed pointer to the path the factory hands over as a unique_ptr. It is valid only while
  // its owner keeps the path alive, and stays null if the factory is never called.
  PageDataPath* data_path = nullptr;
  seams.data_path = [&](engine::FaxModem& m) {
    auto path = std::make_unique<PageDataPath>(m, pages);
    data_path = path.get();
    return path;
  };

  // The scripted modem is started before the session exists, so the script is in place when the
  // engine first speaks on the port.
  engine::testing::PtyModem modem(port);
  const std::string dialled(job.Text(FaxText::kDestFax));
  modem.Start(OnePageSendConversation(dialled));
  // Stays -1 when the session cannot start, which is then recorded as Failed like any other
  // nonzero result.
  int result = -1;
  FaxSendRecord done;
  std::vector<PageDataPath::SentPage> sent;
  {
    // The session lives only in this block. Its record and the sent pages are copied out before it
    // ends, as data_path must not be used afterwards.
    engine::FaxModem session(seams);
    engine::SessionSetup setup;
    setup.record = job;
    int init = session.InitFaxSend(std::move(setup));
    if (init != 0) {
      fprintf(stderr, "faxdemo: the session could not start (%d); see %s\n", init, session_log.c_str());
    } else {
      result = session.RunFaxScript();
    }
    done = session.GetFaxRecord();
    if (data_path) sent = data_path->Sent();
  }
  // Gives the script up to five seconds to finish before its transcript is read.
  modem.WaitDone(5000);

  printf("\nThe conversation on the serial line (COM%d, a pseudo-terminal):\n%s\n", port,
         ExplainTranscript(modem.Transcript()).c_str());
  if (!modem.Error().empty()) printf("The scripted modem stopped: %s\n", modem.Error().c_str());

  // The stored state follows the engine's result alone. The return value at the end also asks that
  // the modem's script met no error, so a Completed job can still give 1.
  done.Set(fsr::kLog, uint16_t(result == 0 ? shared::kLogCompleted : shared::kLogFailed));
  if (db.Update(done) != server::kDbOk || db.Close() != server::kDbOk) {
    fprintf(stderr, "faxdemo: the result could not be written to the fax log\n");
    return 1;
  }
  size_t page_bytes = 0;
  for (size_t i = 0; i < sent.size(); ++i) {
    page_bytes += sent[i].coded.size();
    std::string error, name = "sent-page" + std::to_string(i + 1) + ".tif";
    if (!WriteSentPage(name, sent[i], &error)) fprintf(stderr, "faxdemo: %s\n", error.c_str());
    else printf("The coded lines sent for page %zu are kept in %s.\n", i + 1, name.c_str());
  }
  std::string remote = done.GetChars(fsr::kRemoteID);
  // Strips leading blanks. If the ID is all blanks, the search gives npos and the erase empties
  // the string.
  remote.erase(0, remote.find_first_not_of(' '));
  printf("Session result %d (%s): %d of %d page(s) sent to the station \"%s\", %zu bytes of coded page data.\n",
         result, result == 0 ? "sent" : "failed", done.Get(fsr::kPagesSent), done.Get(fsr::kTotalPages),
         remote.c_str(), page_bytes);
  printf("job %d is now %s in the fax log\n", done.Get(fsr::kID), result == 0 ? "Completed" : "Failed");
  return result == 0 && modem.Error().empty() ? 0 : 1;
}

}  // namespace vx::demo
