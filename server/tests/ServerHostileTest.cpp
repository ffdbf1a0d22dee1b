// The server's channel under clients that misbehave: clients that stop reading, floods of
// requests beside slow readers, and records whose values the fax log cannot hold. The server runs
// in the test process; the clients are child processes, so a stopped one is stopped as a real
// client would be.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "server/tests/LogReaders.h"
#include "server/tests/ProgramSupport.h"
#include "shared/ByteOrder.h"
#include "shared/MessageFramer.h"
#include "tools/testmain/vx_test.h"

namespace vx::server {
namespace {

using shared::FaxSendRecord;
using shared::FaxText;
using shared::FaxTime;
namespace fsr = shared::fsr;
using testing::JobSpec;
using testing::MakeJob;

// What a client may wait for one answer while other clients are stopped. A stopped client costs
// the others nothing, so the bound is the machine's noise only (a loaded CI machine, sanitizers),
// kept under the write time limit the server once waited for each stopped client in turn.
// bench/run stalled measures the delay itself.
constexpr int kAnswerBoundMs = int(kClientWriteTimeoutMs) - 500;

// Schedules as the fax list does: a new ID, the job Pending, stored (0 when the log refuses it).
class StoringFaxList : public FaxListServices {
 public:
  explicit StoringFaxList(FaxDatabase* db) : db_(db) {}
  void AddDevices(int) override {}
  bool CancelById(int32_t) override { return false; }
  bool ConfigureDevice(const shared::DeviceRecord&) override { return false; }
  std::string GetSetting(const std::string&) override { return {}; }
  bool SetSetting(const std::string&, const std::string&) override { return false; }
  std::vector<shared::DeviceRecord> ListDevices() override { return {}; }
  bool RemoveDevice(int) override { return false; }
  int32_t ScheduleFax(const FaxSendRecord& job) override {
    FaxSendRecord record = job;
    if (!FaxDatabase::ValuesFit(record)) return 0;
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

// The clients the test stops keep a process group of their own, whose parent (the test) is
// outside it. The test's group may have none outside it (the shell that started the run has
// ended, as for a run in the background), and in such a group a stopped process is sent SIGHUP
// when any other process of the group ends.
void OwnProcessGroup() { setpgid(0, 0); }

// args: the name of its ready file.
VX_CHILD(hostile_subscriber) {
  OwnProcessGroup();
  ServerClient client("hostile subscriber " + args.at(0));
  if (!client.Connect()) return 10;
  DecodedReply reply;
  if (!client.Ask(kCmdSubscribe, 0xFFFF, nullptr, 0, &reply)) return 11;
  std::ofstream(ReadyFile(args.at(0))) << "subscribed\n";
  // Takes events until the parent stops this process, and goes on when it is continued.
  return ReconnectAndAsk(client);
}

VX_CHILD(hostile_requester) {
  OwnProcessGroup();
  ServerClient client;
  if (!client.Connect()) return 10;
  for (int i = 0; i < 2000; ++i)
    if (!client.Send(kCmdCount, shared::kLogPending)) return 11;
  raise(SIGSTOP);  // with its replies unread
  return ReconnectAndAsk(client);
}

// args: how many jobs it schedules, and whether it checks the pending count (when it is the only
// client that schedules).
VX_CHILD(hostile_bystander) {
  const int jobs = std::stoi(args.at(0));
  const bool counts_alone = args.at(1) == "alone";
  ServerClient client("hostile bystander " + std::to_string(getpid()));
  if (!client.Connect()) return 10;
  for (int i = 0; i < jobs; ++i) {
    FaxSendRecord job = Job();
    DecodedReply reply;
    if (!client.Ask(kCmdSchedule, int32_t(job.Size()), job.Data(), job.Size(), &reply, kAnswerBoundMs)) return 11;
    const int32_t id = reply.length;
    if (id <= 0) return 12;
    if (!client.Ask(kCmdCount, shared::kLogPending, nullptr, 0, &reply, kAnswerBoundMs)) return 13;
    if (counts_alone && reply.result != i + 1) return 14;
    if (!client.Ask(kCmdFind, id, nullptr, 0, &reply, kAnswerBoundMs)) return 15;
    if (reply.result != 1) return 16;
  }
  return 0;
}

// Schedules in memory, as the fax list does but without its log: each job gets the next ID, and
// its Pending event goes to the subscribers. A flood of such requests costs the server no disk.
class EventingFaxList : public StoringFaxList {
 public:
  explicit EventingFaxList(ServerComm* comm) : StoringFaxList(nullptr), comm_(comm) {}
  int32_t ScheduleFax(const FaxSendRecord& job) override {
    FaxSendRecord record = job;
    record.Set(fsr::kID, ++last_id);
    record.Set(fsr::kLog, uint16_t(shared::kLogPending));
    comm_->PostEvent(shared::kLogPending, kEventAdded, record.Data(), record.Size());
    return last_id;
  }
  int32_t last_id = 0;

 private:
  ServerComm* comm_;
};

// args: how many jobs it schedules. It sends them in bursts and reads each burst's replies after
// it, as a client with many requests at once does (`tolvexctl raw`).
VX_CHILD(flood_scheduler) {
  constexpr int kBurst = 50;
  const int jobs = std::stoi(args.at(0));
  ServerClient client("flood scheduler " + std::to_string(getpid()));
  if (!client.Connect()) return 10;
  const FaxSendRecord job = Job();
  for (int sent = 0; sent < jobs; sent += kBurst) {
    const int burst = std::min(kBurst, jobs - sent);
    for (int i = 0; i < burst; ++i)
      if (!client.Send(kCmdSchedule, int32_t(job.Size()), job.Data(), job.Size())) return 11;
    for (int i = 0; i < burst; ++i) {
      DecodedReply reply;
      if (!client.Await(kCmdSchedule, &reply, 30000)) return 12;
      if (reply.length <= 0) return 13;
    }
  }
  return 0;
}

// args: how many jobs it waits for, the name of its ready file. It looks at its messages only
// every 200 ms; they must be the Pending events of jobs 1, 2, 3... in order, and the server must
// never drop it.
VX_CHILD(slow_subscriber) {
  const int32_t jobs = std::stoi(args.at(0));
  ServerClient client("slow subscriber " + std::to_string(getpid()));
  if (!client.Connect()) return 10;
  DecodedReply reply;
  if (!client.Ask(kCmdSubscribe, 0xFFFF, nullptr, 0, &reply)) return 11;
  std::ofstream(ReadyFile(args.at(1))) << "subscribed\n";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
  for (int32_t next = 1; next <= jobs;) {
    if (std::chrono::steady_clock::now() > deadline) return 12;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (const DecodedReply& m : client.TakeMessages()) {
      if (m.command != shared::kLogPending || m.result != kEventAdded || m.payload.size() < 214) return 13;
      if (shared::LoadI32(m.payload.data() + fsr::kID.offset) != next) return 14;  // lost or out of order
      ++next;
    }
    if (!client.IsConnected()) return 15;  // dropped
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

  pid_t Spawn(const char* name, const std::vector<std::string>& args = {}) {
    pid_t pid = vx::test::SpawnChild(name, args);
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
      if (mode != Mode::kOnlyTakeRequests) comm_->ServerPoll();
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
  pid_t subscriber = Spawn("hostile_subscriber", {"subscriber"});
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
  pid_t bystander = Spawn("hostile_bystander", {"10", "alone"});
  ASSERT_GT(bystander, 0);
  ChildState by;
  ASSERT_TRUE(ServeUntil([&] { return (by = Look(bystander)).ended; }, 120, Mode::kServeAndPost));
  EXPECT_EQ(by.code, 0) << "a request of the running client went unanswered within its bound";
  // Each stopped client is dropped once its own writer's time limit has passed.
  EXPECT_TRUE(ServeUntil([&] { return comm_->ConnectionCount() == 0; }, 30, Mode::kServeAndPost))
      << "the stopped clients were not disconnected";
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

// Five stopped subscribers while events flow: two clients that schedule, count and find at the
// same time get every answer within the noise bound, all five are dropped, and each joins again
// and is served once it runs.
TEST_F(ServerHostileTest, FiveStoppedSubscribersDelayNoRequest) {
  constexpr int kStopped = 5;
  std::vector<pid_t> subscribers;
  for (int i = 0; i < kStopped; ++i) {
    subscribers.push_back(Spawn("hostile_subscriber", {"subscriber" + std::to_string(i)}));
    ASSERT_GT(subscribers.back(), 0);
  }
  ASSERT_TRUE(ServeUntil(
      [&] {
        for (int i = 0; i < kStopped; ++i)
          if (!std::filesystem::exists(ReadyFile("subscriber" + std::to_string(i)))) return false;
        return true;
      },
      60, Mode::kServeAndPost));
  for (pid_t pid : subscribers) ASSERT_EQ(kill(pid, SIGSTOP), 0);
  for (pid_t pid : subscribers) {
    ChildState sub;
    ASSERT_TRUE(ServeUntil([&] { return (sub = Look(pid)).stopped || sub.ended; }, 10, Mode::kServeAndPost));
    ASSERT_TRUE(sub.stopped) << "subscriber ended early with " << sub.code;
  }

  std::vector<pid_t> bystanders = {Spawn("hostile_bystander", {"20", "shared"}),
                                    Spawn("hostile_bystander", {"20", "shared"})};
  for (pid_t pid : bystanders) {
    ASSERT_GT(pid, 0);
    ChildState by;
    ASSERT_TRUE(ServeUntil([&] { return (by = Look(pid)).ended; }, 120, Mode::kServeAndPost));
    EXPECT_EQ(by.code, 0) << "a request went unanswered within " << kAnswerBoundMs << " ms";
  }
  EXPECT_EQ(list_.scheduled.size(), 40u);
  ASSERT_TRUE(ServeUntil([&] { return comm_->ConnectionCount() == 0; }, 30, Mode::kServeAndPost))
      << "the stopped subscribers were not disconnected";

  for (pid_t pid : subscribers) kill(pid, SIGCONT);
  for (pid_t pid : subscribers) {
    ChildState sub;
    ASSERT_TRUE(ServeUntil([&] { return (sub = Look(pid)).ended; }, 60));
    EXPECT_EQ(sub.code, 0);
  }
  children_.clear();
}

// Two clients flood the server with requests that each make an event, while one subscriber looks
// at its messages only now and then and another is stopped: the slow one is never dropped and
// gets every event in order; the stopped one is dropped, and told.
TEST_F(ServerHostileTest, ASlowSubscriberRidesOutAFloodAndAStoppedOneIsDropped) {
  constexpr int kJobsEach = 3000;  // some 1.7 MB of events: more than a slow reader keeps up with
  EventingFaxList flood_list(comm_.get());
  comm_->SetServices(&flood_list, &log_);
  pid_t stopped = Spawn("hostile_subscriber", {"stopped"});
  pid_t slow = Spawn("slow_subscriber", {std::to_string(2 * kJobsEach), "slow"});
  ASSERT_GT(stopped, 0);
  ASSERT_GT(slow, 0);
  ASSERT_TRUE(ServeUntil(
      [&] { return std::filesystem::exists(ReadyFile("stopped")) && std::filesystem::exists(ReadyFile("slow")); },
      60));
  ASSERT_EQ(kill(stopped, SIGSTOP), 0);
  ChildState sub;
  ASSERT_TRUE(ServeUntil([&] { return (sub = Look(stopped)).stopped || sub.ended; }, 10));
  ASSERT_TRUE(sub.stopped) << "subscriber ended early with " << sub.code;

  const std::vector<pid_t> flooders = {Spawn("flood_scheduler", {std::to_string(kJobsEach)}),
                                       Spawn("flood_scheduler", {std::to_string(kJobsEach)})};
  for (pid_t pid : flooders) {
    ASSERT_GT(pid, 0);
    ChildState flood;
    ASSERT_TRUE(ServeUntil([&] { return (flood = Look(pid)).ended; }, 120));
    EXPECT_EQ(flood.code, 0) << "a flooding client missed a reply";
  }
  EXPECT_EQ(flood_list.last_id, 2 * kJobsEach);
  ChildState reader;
  ASSERT_TRUE(ServeUntil([&] { return (reader = Look(slow)).ended; }, 160));
  EXPECT_EQ(reader.code, 0) << "the slow subscriber was dropped (15), or lost events or got them out of order (14)";

  ASSERT_TRUE(ServeUntil([&] { return comm_->ConnectionCount() == 0; }, 30))
      << "the stopped subscriber was not disconnected";
  const std::string text = sink_.Text();
  EXPECT_EQ(text.find("Client took no data in time"), text.rfind("Client took no data in time")) << text;
  EXPECT_NE(text.find("Client took no data in time"), std::string::npos) << text;
  EXPECT_EQ(text.find("behind"), std::string::npos) << text;

  // Continued, it reads that it was dropped, connects again and is served.
  kill(stopped, SIGCONT);
  ASSERT_TRUE(ServeUntil([&] { return (sub = Look(stopped)).ended; }, 60));
  children_.clear();
  EXPECT_EQ(sub.code, 0);
}

// `tolvexctl raw` says how many of the replies it was owed came, and fails, when the server ends
// before it has answered them all (here after one poll's worth).
TEST_F(ServerHostileTest, RawFailsWhenRepliesItIsOwedNeverCome) {
  constexpr int kFrames = 40;
  const FaxSendRecord job = Job();
  std::string bytes;
  auto add = [&bytes](const std::vector<uint8_t>& request) {
    const std::vector<uint8_t> frame = shared::EncodeFrame(request.data(), uint32_t(request.size()));
    bytes.append(frame.begin(), frame.end());
  };
  add(EncodeRequest(kCmdSchedule, int32_t(job.Size()), job.Data(), job.Size()));
  for (int i = 1; i < kFrames; ++i) add(EncodeRequest(kCmdCount, shared::kLogPending, nullptr, 0));
  const std::string out = kernel::RootDir(kernel::RootArea::Tmp) + "/raw.out";
  pid_t raw = testing::StartProgram(vx::test::ProgramPath("tolvexctl"), {"raw", vx::test::Hex(bytes)}, out, true);
  ASSERT_GT(raw, 0);
  children_.push_back(raw);
  ASSERT_TRUE(ServeUntil([&] { return list_.scheduled.size() == 1; }, 60));
  comm_.reset();  // the rest stay unanswered; what was answered is written before the window goes

  EXPECT_EQ(vx::test::WaitChild(raw, 30000), 3);
  children_.clear();
  const std::string printed = testing::ReadFile(out);
  size_t replies = 0;
  for (size_t at = printed.find("{\"command\":"); at != std::string::npos; at = printed.find("{\"command\":", at + 1))
    ++replies;
  EXPECT_EQ(replies, size_t(kRequestsPerConnectionPerPoll)) << printed;
  EXPECT_NE(printed.find("tolvexctl: the server ended after " + std::to_string(kRequestsPerConnectionPerPoll) +
                         " of " + std::to_string(kFrames) + " replies"),
            std::string::npos)
      << printed;
}

// A change to a record, named for the failure message.
struct Spoil {
  std::string what;
  std::function<void(FaxSendRecord&)> apply;
};

// Records whose values no column can hold: impossible dates and times in each date group,
// numbers wider than their columns or negative where they count, texts that are not UTF-8.
std::vector<Spoil> MalformedRecords() {
  std::vector<Spoil> out;
  const std::pair<const char*, shared::TimeField> groups[] = {{"send", fsr::kSendTime}, {"sent", fsr::kSentTime}};
  const std::pair<const char*, FaxTime> times[] = {
      {"month 13", {2026, 13, 1, 8, 0, 0}},   {"day 0", {2026, 1, 0, 8, 0, 0}},
      {"February 30", {2026, 2, 30, 8, 0, 0}}, {"year 0 with a day", {0, 5, 1, 8, 0, 0}},
      {"year -32768", {-32768, 1, 1, 8, 0, 0}}, {"year 10000", {10000, 1, 1, 8, 0, 0}},
      {"hour 24", {2026, 1, 1, 24, 0, 0}},     {"minute 60", {2026, 1, 1, 8, 60, 0}},
      {"second -1", {2026, 1, 1, 8, 0, -1}},   {"unset day, hour 99", {0, 0, 0, 99, 0, 0}},
  };
  for (const auto& [group, field] : groups)
    for (const auto& [name, t] : times)
      out.push_back({std::string(group) + " date: " + name, [field, t](FaxSendRecord& r) { r.SetTime(field, t); }});

  auto i16 = [&](const char* name, shared::RecordField<int16_t> f, std::vector<int16_t> values) {
    for (int16_t v : values)
      out.push_back({std::string(name) + " " + std::to_string(v), [f, v](FaxSendRecord& r) { r.Set(f, v); }});
  };
  i16("Retries", fsr::kRetries, {-20000, -1});
  i16("RetryDelay", fsr::kRetryDelay, {-1});
  i16("TotalPages", fsr::kTotalPages, {10000, -1});
  i16("PagesSent", fsr::kPagesSent, {10000, -1});
  i16("HangCode", fsr::kHangCode, {10000, -1000});
  i16("Port", fsr::kPort, {10000, -1});
  i16("ReqPort", fsr::kReqPort, {10000, -1});
  i16("RetryCount", fsr::kRetryCount, {-1});
  i16("FaxClass", fsr::kFaxClass, {100, -10});
  i16("fe", fsr::kFe, {-10000});
  i16("Queue", fsr::kQueue, {10000, -1});
  for (int32_t v : {100000, -1})
    out.push_back({"Speed " + std::to_string(v), [v](FaxSendRecord& r) { r.Set(fsr::kSpeed, v); }});
  out.push_back({"Duration -1", [](FaxSendRecord& r) { r.Set(fsr::kDuration, -1); }});
  for (uint16_t v : {100, 65535})
    out.push_back({"Priority " + std::to_string(v), [v](FaxSendRecord& r) { r.Set(fsr::kPriority, v); }});
  out.push_back({"F_STR_REV 100", [](FaxSendRecord& r) { r.Set(fsr::kVersion, uint16_t(100)); }});

  const std::pair<const char*, std::string> bad_texts[] = {
      {"a byte that starts nothing", "Ann \xff"},   {"a cut sequence", "Ann \xc3"},
      {"an overlong slash", "a\xc0\xaf" "b"},        {"a surrogate", "x\xed\xa0\x80"},
  };
  const std::pair<const char*, FaxText> texts[] = {
      {"DestName", FaxText::kDestName}, {"Subject", FaxText::kSubject},     {"ToCompany", FaxText::kToCompany},
      {"FromPhon", FaxText::kFromPhon}, {"file list", FaxText::kFileList}, {"cover text", FaxText::kCoverText},
  };
  for (const auto& [name, text] : texts)
    for (const auto& [how, bytes] : bad_texts)
      out.push_back({std::string(name) + " with " + how, [text, bytes](FaxSendRecord& r) { r.SetText(text, bytes); }});
  for (shared::CharField field : {fsr::kLocalID, fsr::kAppName})
    out.push_back({"fixed text at " + std::to_string(field.offset) + " with a byte that starts nothing",
                   [field](FaxSendRecord& r) { r.SetChars(field, "ID \xfe"); }});
  return out;
}

// Records at the edges of what the columns hold: stored (a text past its width is cut there, at
// a character boundary).
std::vector<Spoil> EdgeRecords() {
  std::vector<Spoil> out;
  out.push_back({"widest numbers", [](FaxSendRecord& r) {
                   r.Set(fsr::kRetries, int16_t(32767));
                   r.Set(fsr::kTotalPages, int16_t(9999));
                   r.Set(fsr::kHangCode, int16_t(-999));
                   r.Set(fsr::kFaxClass, int16_t(-9));
                   r.Set(fsr::kFe, int16_t(-9999));
                   r.Set(fsr::kSpeed, 99999);
                   r.Set(fsr::kDuration, 2147483647);
                   r.Set(fsr::kPriority, uint16_t(99));
                   r.Set(fsr::kQueue, int16_t(9999));
                 }});
  out.push_back({"last and first days", [](FaxSendRecord& r) {
                   r.SetTime(fsr::kSendTime, {9999, 12, 31, 23, 59, 59});
                   r.SetTime(fsr::kSentTime, {1, 1, 1, 0, 0, 0});
                 }});
  out.push_back({"leap day, unset sent date", [](FaxSendRecord& r) {
                   r.SetTime(fsr::kSendTime, {2024, 2, 29, 12, 0, 0});
                   r.SetTime(fsr::kSentTime, {0, 0, 0, 0, 0, 0});
                 }});
  // "é" is two bytes: at the width it fits whole; one byte past, it is left out whole.
  out.push_back({"texts at their widths", [](FaxSendRecord& r) {
                   r.SetText(FaxText::kDestName, std::string(62, 'd') + "é");
                   r.SetText(FaxText::kSubject, std::string(126, 's') + "é");
                   r.SetText(FaxText::kDestFax, std::string(40, '5'));
                 }});
  out.push_back({"texts one past their widths", [](FaxSendRecord& r) {
                   r.SetText(FaxText::kDestName, std::string(63, 'd') + "é");
                   r.SetText(FaxText::kSubject, std::string(127, 's') + "é");
                   r.SetText(FaxText::kDestFax, std::string(41, '5'));
                   r.SetChars(fsr::kAppName, std::string(20, 'a') + "é");
                 }});
  // The far end's identity is stored whatever bytes it sent: what is not UTF-8 becomes U+FFFD.
  out.push_back({"far end's identity not UTF-8", [](FaxSendRecord& r) { r.SetChars(fsr::kRemoteID, "FAR \xe9"); }});
  return out;
}

class ServerMalformedRecordTest : public ServerHostileTest {
 protected:
  // The reply is written beside the serving thread, to this thread's window: the client waits
  // for it.
  DecodedReply AskOne(ServerClient& client, uint16_t command, const FaxSendRecord& r) {
    client.Send(command, int32_t(r.Size()), r.Data(), r.Size());
    vx::user::PumpPendingMessages();
    comm_->ServerPoll();
    DecodedReply reply;
    EXPECT_TRUE(client.Await(command, &reply, 10000));
    return reply;
  }
};

TEST_F(ServerMalformedRecordTest, RecordsTheLogCannotHoldAreRefusedAndNothingIsWritten) {
  ServerClient client;
  ASSERT_TRUE(client.Connect());
  const std::string base = testing::TablePath().substr(0, testing::TablePath().size() - 4);
  DecodedReply reply = AskOne(client, kCmdSchedule, Job());
  ASSERT_GT(reply.length, 0);
  FaxSendRecord stored;
  ASSERT_EQ(db_.Find(reply.length, &stored), kDbOk);

  for (const Spoil& spoil : MalformedRecords()) {
    const std::string before = testing::TableFiles(base);
    FaxSendRecord job = Job();
    spoil.apply(job);
    reply = AskOne(client, kCmdSchedule, job);
    EXPECT_EQ(reply.result, 0) << "schedule: " << spoil.what;
    EXPECT_EQ(reply.length, 0) << "schedule: " << spoil.what;
    FaxSendRecord update = stored;
    spoil.apply(update);
    reply = AskOne(client, kCmdLogUpdate, update);
    EXPECT_EQ(reply.result, 2) << "update: " << spoil.what;
    EXPECT_EQ(testing::TableFiles(base), before) << spoil.what << " changed the table";
  }

  for (const Spoil& edge : EdgeRecords()) {
    FaxSendRecord job = Job();
    edge.apply(job);
    reply = AskOne(client, kCmdSchedule, job);
    EXPECT_GT(reply.length, 0) << "schedule: " << edge.what;
    FaxSendRecord update = stored;
    edge.apply(update);
    reply = AskOne(client, kCmdLogUpdate, update);
    EXPECT_EQ(reply.result, 0) << "update: " << edge.what;
    FaxSendRecord back;
    ASSERT_EQ(db_.Find(stored.Get(fsr::kID), &back), kDbOk);
    if (edge.what == "texts one past their widths") {
      EXPECT_EQ(back.Text(FaxText::kDestName), std::string(63, 'd'));
      EXPECT_EQ(back.Text(FaxText::kDestFax), std::string(40, '5'));
    } else if (edge.what == "far end's identity not UTF-8") {
      EXPECT_EQ(back.GetChars(fsr::kRemoteID), "FAR \xef\xbf\xbd" + std::string(13, ' '));
    }
  }

  ASSERT_EQ(db_.Close(), kDbOk);
  std::vector<std::string> rows = testing::ExpectReadersAgree(base + ".dbf");
  EXPECT_EQ(rows.size(), 1 + 1 + EdgeRecords().size());  // the counter row, the first job, the edges
}

}  // namespace
}  // namespace vx::server
