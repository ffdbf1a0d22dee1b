// The fax engine behind the scheduler's session seam: each session is one engine FaxModem on one
// port, and the factory holds what all of them share (the page source over the import filter, the
// cover page renderer, the banner line, the data path for the port's class, the folder received
// faxes go to, the events to the clients and the dialing location).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "engine/DialString.h"
#include "engine/FaxModem.h"
#include "server/EngineCoverRenderer.h"
#include "server/FaxSession.h"
#include "server/FilterPageSource.h"

namespace vx::server {

class ServerComm;

// The engine's answer word as its scripts read it: 0 waits for AnswerNow, any other value answers
// after the ring count. The factory translates the client's modes (SessionAnswerMode) into it.
inline constexpr int kEngineAnswerManual = 0;
inline constexpr int kEngineAnswerAuto = 1;
int EngineAnswerMode(int session_answer_mode);

// What the factory is given; everything named here outlives the factory and its sessions.
struct EngineSessionSettings {
  ImportFilter* import_filter = nullptr;  // the loaded px32fax.dil: page files and cover graphics
  ServerComm* comm = nullptr;             // "changed" events to the clients; null posts none
  engine::LogSink* log = nullptr;         // the server's own log (answer settings)
  std::string data_folder;                // holds "Received" unless ReceivePath names a folder
  std::string profile_path;               // [FaxGeneral] ReceivePath, BannerSize, BannerFont
  std::string temp_folder;                // cover pages; empty: the system's temporary folder
  // The dialing location of one call, made as the call is set up so that a change of the
  // current location reaches the next call. Null: the engine's default (tone dialling, canonical
  // numbers refused).
  std::function<std::unique_ptr<engine::DialingLocation>()> location;
};

// The folder received faxes are written to, ending in '/': [FaxGeneral] ReceivePath when it names
// a folder that exists or can be made, else "Received" in the data folder (made when missing).
// "" when neither can be made.
std::string ReceiveFolder(const EngineSessionSettings& settings, engine::LogSink* log);

// The engine's data path for a session's fax class: class 1 and 1.0 run T.30 on the host. Null
// for the classes whose modem runs T.30 itself; the engine then uses its own choice.
std::unique_ptr<engine::T30DataPath> DataPathForClass(engine::FaxModem& modem);

// The banner line drawn above each page of the record: its BannerText with the fields filled,
// drawn in the profile's banner font at the record's resolution. Empty when the record has no
// banner text or drawing fails.
std::vector<uint8_t> BannerRows(const shared::FaxSendRecord& record, const std::string& profile_path,
                                engine::LogSink* log);

class EngineFaxSession : public FaxSession {
 public:
  // `seams.cover` is replaced by a renderer of the session's own that logs to `seams.log`;
  // `seams.location` by `location` when one is given (the session keeps it for its call).
  EngineFaxSession(engine::FaxModemSeams seams, ImportFilter* import_filter,
                   std::unique_ptr<engine::DialingLocation> location = nullptr);
  ~EngineFaxSession() override;

  int InitSend(engine::SessionSetup setup) override;
  int InitReceive(engine::SessionSetup setup) override;
  int Run() override { return modem_->RunFaxScript(); }
  shared::FaxSendRecord& Record() override { return modem_->GetFaxRecord(); }
  int Status() const override { return status_; }
  void Cancel() override { modem_->CancelFax(); }
  void StopWaiting() override { modem_->StopWaiting(); }
  void AnswerNow() override { modem_->AnswerNow(); }

  engine::FaxModem& Modem() { return *modem_; }

 private:
  // The engine's session, keeping the status the script sets where other threads may read it.
  class StatusModem : public engine::FaxModem {
   public:
    StatusModem(engine::FaxModemSeams seams, std::atomic<int>* status)
        : FaxModem(std::move(seams)), status_(status) {}
    void SetSessionStatus(int fs, bool post) override {
      FaxModem::SetSessionStatus(fs, post);
      *status_ = fs;
    }

   private:
    std::atomic<int>* status_;
  };

  EngineCoverRenderer cover_;
  std::unique_ptr<engine::DialingLocation> location_;
  std::atomic<int> status_{0};
  std::unique_ptr<StatusModem> modem_;
};

class EngineFaxSessionFactory : public FaxSessionFactory {
 public:
  // Sessions answer calls by themselves until told otherwise: a server that waits for calls but
  // never picks up is not what anyone who turned on auto-receive wants.
  explicit EngineFaxSessionFactory(EngineSessionSettings settings);
  ~EngineFaxSessionFactory() override;

  std::unique_ptr<FaxSession> Create(int port, engine::LogSink* log) override;
  void SetRingCount(int count) override;
  void SetAnswerMode(int mode) override;

  // The seams a session on `log` is given (the tests look at them).
  engine::FaxModemSeams Seams(engine::LogSink* log);

 private:
  class CommEvents;
  EngineSessionSettings settings_;
  FilterPageSource pages_;
  std::unique_ptr<CommEvents> events_;
};

}  // namespace vx::server
