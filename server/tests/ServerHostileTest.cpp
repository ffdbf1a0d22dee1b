// The server's channel under clients that misbehave: clients that stop reading, and records whose
// values the fax log cannot hold. The server runs in the test process; the clients are child
// processes, so a stopped one is stopped as a real client would be.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/system_root.h"
#include "platform/user/user.h"
#include "server/FaxDatabase.h"
#include "server/ServerClient.h"
#include "server/ServerComm.h"
#include "server/tests/FaxDbTestSupport.h"
#include "tools/testmain/vx_test.h"

namespace vx::server {
namespace {

using shared::FaxSendRecord;
using testing::JobSpec;
using testing::MakeJob;

// What a client may wait for one answer while other clients are stopped: each stopped client
// costs the server at most one bounded write, and two of them may fall into one request's wait.
constexpr int kAnswerBoundMs = 2 * int(kClientWriteTimeoutMs) + 2000;

// Schedules as the fax list does: a new ID, the job Pending, stored (0 when the log refuses it).
class StoringFaxList : public FaxListServices {
 public:
  explicit StoringFaxList(FaxDatabase* db) : db_(db) {}
  void DetectModems(int) override {}
  bool CancelSession(int32_t) override { return false; }
  bool ConfigureDevice(const shared::DeviceRecord&) override { return false; }
  std::string GetSetting(const std::string&) override { return {}; }
  bool WriteSetting(const std::string&, const std::string&) override { return false; }
  std::vector<shared::DeviceRecord> Devices() override { return {}; }
  bool RemoveDevice(int) override { return false; }
  int32_t ScheduleFax(const FaxSendRecord& job) override {
    FaxSendRecord record = job;
    int32_t id = 0;
    if (db_->NewID(&id) != kDbOk) return 0;
    record.Set(shared::fsr::kID, id);
    record.Set(shared::fsr::kLog, uint16_t(shared::kLogPending));
    if (db_->Store(record) != kDbOk) return 0;
    scheduled.push_back(id);
    return id;
  }
  std::vector<int32_t> scheduled;

 private:
  FaxDatabase* db_;
};

std::string ReadyFile(const std::string& who) { return kernel::RootDir(kernel::RootArea::Tmp) + "/" + who + ".ready"; }

FaxSendRecord Job() {
  FaxSendRecord r = MakeJob(JobSpec{});
  r.SetText(shared::FaxText::kDestFax, "555 0100");
  return r;
}

// A client that waits until the server drops it (it was stopped and missed a write), then
// connects again and is served.
int ReconnectAndAsk(ServerClient& client) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (client.IsConnected() && std::chrono::steady_clock::now() < deadline) {
    client.TakeMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (client.IsConnected()) return 20;  // never told it was dropped
  if (!client.Connect()) return 21;
  DecodedReply reply;
  if (!client.Ask(kCmdCount, shared::kLogPending, nullptr, 0, &reply, kAnswerBoundMs)) return 22;
  return reply.command == kCmdCount ? 0 : 23;
}

VX_CHILD(hostile_subscriber) {
  ServerClient client;
  if (!client.Connect()) return 10;
  DecodedReply reply;
  if (!client.Ask(kCmdSubscribe, 0xFFFF, nullptr, 0, &reply)) return 11;
  std::ofstream(ReadyFile("subscriber")) << "subscribed\n";
  // Takes events until the parent stops this process, and goes on when it is continued.
  return ReconnectAndAsk(client);
}

VX_CHILD(hostile_requester) {
  ServerClient client;
  if (!client.Connect()) return 10;
  for (int i = 0; i < 2000; ++i)
    if (!client.Send(kCmdCount, shared::kLogPending)) return 11;
  raise(SIGSTOP);  // with its replies unread
  return ReconnectAndAsk(client);
}

VX_CHILD(hostile_bystander) {
  ServerClient client;
  if (!client.Connect()) return 10;
  for (int i = 0; i < 10; ++i) {
    FaxSendRecord job = Job();
    DecodedReply reply;
    if (!client.Ask(kCmdSchedule, int32_t(job.Size()), job.Data(), job.Size(), &reply, kAnswerBoundMs)) return 11;
    const int32_t id = reply.length;
    if (id <= 0) return 12;
    if (!client.Ask(kCmdCount, shared::kLogPending, nullptr, 0, &reply, kAnswerBoundMs)) return 13;
    if (reply.result != i + 1) return 14;
    if (!client.Ask(kCmdFind, id, nullptr, 0, &reply, kAnswerBoundMs)) return 15;
    if (reply.result != 1) return 16;
  }
  return 0;
}

class ServerHostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(db_.Open(testing::TablePath()), kDbOk);
    sink_.RegisterCategory("ServerComm Class", kLogCatServerComm);
    sink_.EnableAll(true);
    comm_ = std::make_unique<ServerComm>(GetModuleHandleA(nullptr), &list_, &log_, &sink_, [] {});
    ASSERT_TRUE(comm_->HasWindow());
  }

  void TearDown() override {
    // A failed test leaves no stopped child behind.
    for (pid_t pid : children_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  pid_t Spawn(const char* name) {
    pid_t pid = vx::test::SpawnChild(name);
    if (pid > 0) children_.push_back(pid);
    return pid;
  }

  enum class Mode { kServe, kServeAndPost, kOnlyTakeRequests };
  // Runs the server's side until `done` or the time is up: serves the channel (posting an event
  // every 50 ms when asked), or only takes in what clients send, answering nothing.
  bool ServeUntil(const std::function<bool()>& done, int seconds, Mode mode = Mode::kServe) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto next_event = std::chrono::steady_clock::now();
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (mode == Mode::kServeAndPost && std::chrono::steady_clock::now() >= next_event) {
        comm_->PostEvent(kEventListDevices, kEventDetectionFinished, nullptr, 0);
        next_event += std::chrono::milliseconds(50);
      }
      vx::user::PumpPendingMessages();
      if (mode != Mode::kOnlyTakeRequests) comm_->Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  std::vector<pid_t> children_;
  FaxDatabase db_;
  FaxDatabaseServices log_{&db_};
  StoringFaxList list_{&db_};
  LogTextSink sink_;
  std::unique_ptr<ServerComm> comm_;
};

// The state of a child as waitpid reports it: running, stopped, or ended with its exit code.
struct ChildState {
  bool stopped = false;
  bool ended = false;
  int code = -1;
};
ChildState Look(pid_t pid) {
  int status = 0;
  ChildState s;
  if (waitpid(pid, &status, WNOHANG | WUNTRACED) != pid) return s;
  s.stopped = WIFSTOPPED(status);
  s.ended = WIFEXITED(status) || WIFSIGNALED(status);
  s.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return s;
}

TEST_F(ServerHostileTest, StoppedClientsAreDroppedAndNeverHoldUpTheOthers) {
  pid_t subscriber = Spawn("hostile_subscriber");
  ASSERT_GT(subscriber, 0);
  ASSERT_TRUE(ServeUntil([&] { return std::filesystem::exists(ReadyFile("subscriber")); }, 30, Mode::kServeAndPost));
  ASSERT_EQ(kill(subscriber, SIGSTOP), 0);
  ChildState sub;
  ASSERT_TRUE(ServeUntil([&] { return (sub = Look(subscriber)).stopped || sub.ended; }, 10, Mode::kServeAndPost));
  ASSERT_TRUE(sub.stopped) << "subscriber ended early with " << sub.code;

  pid_t requester = Spawn("hostile_requester");
  ASSERT_GT(requester, 0);
  // Its requests are taken in but not answered before it stops: all 2000 replies are owed.
  ChildState req;
  ASSERT_TRUE(ServeUntil([&] { return (req = Look(requester)).stopped || req.ended; }, 60, Mode::kOnlyTakeRequests));
  ASSERT_TRUE(req.stopped) << "requester ended early with " << req.code;

  // Events keep flowing to the stopped subscriber and the stopped requester is owed replies,
  // while a third client schedules, counts and finds.
  pid_t bystander = Spawn("hostile_bystander");
  ASSERT_GT(bystander, 0);
  ChildState by;
  ASSERT_TRUE(ServeUntil([&] { return (by = Look(bystander)).ended; }, 120, Mode::kServeAndPost));
  EXPECT_EQ(by.code, 0) << "a request of the running client went unanswered within its bound";
  EXPECT_EQ(comm_->ConnectionCount(), 0u) << "the stopped clients were not disconnected";
  std::string text = sink_.Text();
  size_t drops = 0;
  for (size_t at = text.find("Client took no data in time"); at != std::string::npos;
       at = text.find("Client took no data in time", at + 1))
    ++drops;
  EXPECT_EQ(drops, 2u) << text;

  ASSERT_EQ(list_.scheduled.size(), 10u);
  for (int32_t id : list_.scheduled) EXPECT_EQ(db_.Find(id, nullptr), kDbOk) << id;

  // Continued, both find themselves dropped, connect again and are served.
  kill(subscriber, SIGCONT);
  kill(requester, SIGCONT);
  ASSERT_TRUE(ServeUntil([&] { return (sub = Look(subscriber)).ended; }, 60));
  ASSERT_TRUE(ServeUntil([&] { return (req = Look(requester)).ended; }, 60));
  children_.clear();
  EXPECT_EQ(sub.code, 0);
  EXPECT_EQ(req.code, 0);
}

}  // namespace
}  // namespace vx::server
