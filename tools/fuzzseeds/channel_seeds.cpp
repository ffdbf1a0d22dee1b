// Seeds of the client channel: a server of the project's own (the fax list over a fresh fax log,
// with the demonstration's three modems in its profile) in this process, and a client asking it
// what the client library asks, with the arguments and bodies the library's calls give. The
// requests as written are the handling target's seeds; the server's replies, as they arrive, the
// client library's. No session ever starts: the scheduler is never polled.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "server/FaxDatabase.h"
#include "server/FaxList.h"
#include "server/ImagingFilters.h"
#include "server/LogSink.h"
#include "server/ServerApp.h"
#include "server/ServerClient.h"
#include "server/ServerComm.h"
#include "tools/fuzzseeds/seeds.h"

namespace fuzzseeds {

namespace {

using namespace vx::server;
namespace channel = vx::shared::channel;

constexpr const char* kHandling = "server/fuzz/corpus/fuzz_request_handling";
constexpr const char* kReplies = "platform/sarvlib/fuzz/corpus/fuzz_sarvlib_replies";

class NoSessions : public FaxSessionFactory {
 public:
  std::unique_ptr<FaxSession> Create(int, vx::engine::LogSink*) override { return nullptr; }
  void SetRingCount(int) override {}
  void SetAnswerMode(int) override {}
};

// The server's side: its profile, log, fax list and channel, as the server program makes them.
class Server {
 public:
  explicit Server(const std::string& folder) {
    // The demonstration's modems (its receiving modem's AutoReceive left off: no session here).
    std::ofstream(folder + "/" + kServerProfileName) << "[FaxGeneral]\nRingCount=1\nReceiveID=VENDRIX DEMO\n"
                                                        "[Port1]\nSend=1\nClass1=1\n[Port2]\nReceive=1\nClass20=1\n"
                                                        "[Port3]\nSend=1\nClass1=1\n";
    ok_ = database_.Open(folder + "/" + kFaxLogName) == kDbOk;
    list_ = std::make_unique<FaxList>(folder + "/" + kServerProfileName, &database_, &no_filter_, &log_,
                                      [](int16_t, int16_t, const void*, size_t) {}, [] {}, &sessions_, folder);
    comm_ = std::make_unique<ServerComm>(GetModuleHandleA(nullptr), list_.get(), &log_services_, &log_, [] {});
    ok_ = ok_ && comm_->HasWindow();
  }
  ~Server() {
    comm_.reset();
    list_.reset();
    database_.Close();
  }
  bool ok() const { return ok_; }

  // The request as `client` writes it, and the server's reply frame as it arrives (empty for none).
  std::vector<uint8_t> Ask(ServerClient& client, const std::vector<uint8_t>& request) {
    client.Endpoint().FilteredWrite(request.data(), int32_t(request.size()));
    vx::user::PumpPendingMessages();
    comm_->ServerPoll();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      for (const auto& m : client.TakeMessages()) {
        std::vector<uint8_t> frame = ChannelReply{m.command, m.result, m.length}.Encode();
        frame.insert(frame.end(), m.payload.begin(), m.payload.end());
        return frame;
      }
      if (std::chrono::steady_clock::now() > deadline) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  FaxDatabase database_;
  FaxDatabaseServices log_services_{&database_};
  ImportFilter no_filter_;  // not loaded: no page file is opened
  LogTextSink log_;
  NoSessions sessions_;
  std::unique_ptr<FaxList> list_;
  std::unique_ptr<ServerComm> comm_;
  bool ok_ = false;
};

std::vector<uint8_t> Prefixed(uint8_t first, const std::vector<uint8_t>& frame) {
  std::vector<uint8_t> out{first};
  out.insert(out.end(), frame.begin(), frame.end());
  return out;
}

std::vector<uint8_t> SetSetting(const std::string& key, const std::string& value) {
  const std::string body = key + '\0' + value + '\0';
  return channel::EncodeRequest(kCmdSetSetting, int32_t(channel::kRequestHeaderSize + body.size()), body.data(),
                                body.size());
}

std::vector<uint8_t> GetSetting(const std::string& key) {
  return channel::EncodeRequest(kCmdGetSetting, int32_t(key.size() + 1), key.c_str(), key.size() + 1);
}

std::vector<uint8_t> RecordRequest(uint16_t command, const vx::shared::FaxSendRecord& record) {
  return channel::EncodeRequest(command, int32_t(record.Size()), record.Data(), record.Size());
}

int32_t NewId(const std::vector<uint8_t>& reply) {
  channel::DecodedReply r;
  return channel::DecodeReply(reply.data(), reply.size(), &r) ? r.length : 0;
}

}  // namespace

void ChannelSeeds(SeedWriter& out) {
  const std::string folder = ServerDataFolder();
  Server server(folder);
  ServerClient client;
  if (folder.empty() || !server.ok() || !client.Connect()) {
    std::fprintf(stderr, "fuzzseeds: the server for the channel seeds did not start; no channel seeds\n");
    return;
  }
  // The handling target's first byte: 1 points a log update at the row it stored at its start.
  // A job of pages (the server counts them in its page files; neither here nor in the target are
  // there any, so it is refused), and a cover page with a note, which the server takes.
  const std::vector<uint8_t> paged = RecordRequest(kCmdSchedule, JobRecord());
  server.Ask(client, paged);
  out.Put(kHandling, "schedule-pages", Prefixed(0, paged));
  vx::shared::FaxSendRecord cover = JobRecord();
  cover.SetText(vx::shared::FaxText::kFileList, "");
  cover.SetText(vx::shared::FaxText::kCoverFile, "/home/ann/.local/share/Halvyn/coverpgs/Standard.pg");
  cover.SetText(vx::shared::FaxText::kCoverText, "The price list you asked for follows by post.");
  cover.SetText(vx::shared::FaxText::kSubject, "Price list");
  const std::vector<uint8_t> schedule = RecordRequest(kCmdSchedule, cover);
  out.Put(kHandling, "schedule-cover", Prefixed(0, schedule));
  const int32_t id = NewId(server.Ask(client, schedule));
  const std::vector<uint8_t> find = server.Ask(client, channel::EncodeRequest(kCmdFind, id));
  // The replies target's first byte sizes the caller's setting buffer (its value modulo 64, plus 1).
  out.Put(kReplies, "found", Prefixed(0, find));
  channel::DecodedReply found;
  vx::shared::FaxSendRecord stored;
  if (channel::DecodeReply(find.data(), find.size(), &found) &&
      vx::shared::FaxSendRecord::FromBlock(found.payload.data(), found.payload.size(), &stored) ==
          vx::shared::RecordError::kOk) {
    // The client's update of a row it read: the far station's fax number corrected.
    stored.SetText(vx::shared::FaxText::kDestFax, "+1 (212) 555-0142");
    const std::vector<uint8_t> update = RecordRequest(kCmdLogUpdate, stored);
    server.Ask(client, update);
    out.Put(kHandling, "update-stored", Prefixed(1, update));
  }
  out.Put(kReplies, "log-path", Prefixed(63, server.Ask(client, channel::EncodeRequest(kCmdCountAndPath, 0))));
  out.Put(kReplies, "devices", Prefixed(0, server.Ask(client, channel::EncodeRequest(kCmdListDevices, 0))));
  const std::vector<uint8_t> set = SetSetting("ReceiveID", "VENDRIX FRONT DESK");
  server.Ask(client, set);
  out.Put(kHandling, "set-setting", Prefixed(0, set));
  const std::vector<uint8_t> get = GetSetting("ReceiveID");
  out.Put(kHandling, "get-setting", Prefixed(0, get));
  const std::vector<uint8_t> setting = server.Ask(client, get);
  out.Put(kReplies, "setting", Prefixed(63, setting));
  out.Put(kReplies, "setting-cut", Prefixed(7, setting));
}

}  // namespace fuzzseeds
