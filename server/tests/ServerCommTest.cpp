/*
 * Drives a ServerComm inside the test process through client connections: a Client encodes a
 * request, the message pump and ServerPoll get it served, and the client takes the decoded
 * replies. Device, setting, cancel and schedule commands end in an in-memory FakeFaxList, while
 * the record commands work on a FaxDatabase at the test table path. Broadcast pauses follow a
 * manual clock that moves only when a test advances it, but waiting for the server's writers uses
 * real time. Besides the reply shapes, the tests cover event delivery, malformed input and the
 * limit of 100 connections.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "server/FaxDatabase.h"
#include "server/ServerClient.h"
#include "server/ServerComm.h"
#include "server/tests/FaxDbTestSupport.h"
#include "shared/ByteOrder.h"
#include "shared/ChannelEndpoint.h"
#include "shared/MessageFramer.h"
#include "tools/testmain/vx_test.h"

namespace vx::server {
namespace {

namespace fsr = shared::fsr;
using testing::JobSpec;
using testing::MakeJob;

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

// The port side of the fax list, in memory.
class FakeFaxList : public FaxListServices {
 public:
  void AddDevices(int port) override { detected.push_back(port); }
  // `running_id` starts at -1, so no ordinary ID can be cancelled until a test sets it.
  bool CancelById(int32_t id) override { return id == running_id; }
  bool ConfigureDevice(const shared::DeviceRecord& d) override {
    // Ports 1 to 66 are accepted; a refusal reaches the client as result 2, as the "configure:
    // port 0" case shows.
    if (d.Port() < 1 || d.Port() > 66) return false;
    devices.push_back(d);
    return true;
  }
  // Looking up an unknown key leaves an empty entry behind. A test that finds the map empty has
  // therefore also shown that no get request reached this list.
  std::string GetSetting(const std::string& key) override { return settings[key]; }
  bool SetSetting(const std::string& key, const std::string& value) override {
    settings[key] = value;
    return true;
  }
  std::vector<shared::DeviceRecord> ListDevices() override { return devices; }
  bool RemoveDevice(int port) override {
    // True only if something was erased, so removing the same port twice succeeds once and then
    // fails.
    return std::erase_if(devices, [port](const shared::DeviceRecord& d) { return d.Port() == port; }) > 0;
  }
  int32_t ScheduleFax(const shared::FaxSendRecord& r) override {
    // The record is kept before it is judged, so a refused one is also counted and shifts later
    // IDs. The first fax gets 40 + 1 = 41 if it has a fax number, and 0 if not.
    scheduled.push_back(r);
    return r.Text(shared::FaxText::kDestFax).empty() ? 0 : 40 + int32_t(scheduled.size());
  }

  std::vector<int> detected;
  int32_t running_id = -1;
  std::vector<shared::DeviceRecord> devices;
  std::map<std::string, std::string> settings;
  std::vector<shared::FaxSendRecord> scheduled;
};

shared::DeviceRecord Device(int port) {
  shared::DeviceRecord d;
  d.SetPort(port);
  d.SetFlags(shared::kDeviceSendEnabled | shared::kDeviceClass1);
  d.SetInitText("AT&F");
  return d;
}

// A connected client whose requests are encoded by the test.
struct Client : ServerClient {
  // Connects at once, so the ServerComm must already exist. A refused connection does not throw;
  // it shows in IsConnected().
  Client() { Connect(); }
  void Send(const std::vector<uint8_t>& request) {
    Endpoint().FilteredWrite(request.data(), int32_t(request.size()));
  }
  std::vector<DecodedReply> Messages() { return TakeMessages(); }
};

class ServerCommTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manual clock goes in before the ServerComm is made and comes out after it is gone, so
    // the object never sees the clock change under it.
    kernel::SetClockForTesting(&clock_);
    ASSERT_EQ(db_.Open(testing::TablePath()), kDbOk);
    sink_.RegisterCategory("Faxlist Class", kLogCatFaxlist);
    sink_.RegisterCategory("ServerComm Class", kLogCatServerComm);
    sink_.EnableAll(true);
    // A close request only raises `closes_`, so the tests can count it and go on using the server.
    comm_ = std::make_unique<ServerComm>(Instance(), &list_, &log_, &sink_, [this] { ++closes_; });
    ASSERT_TRUE(comm_->HasWindow());
  }
  void TearDown() override {
    // Destroyed by hand because the real clock returns on the next line, and while the list, log
    // and sink it points to still exist.
    comm_.reset();
    kernel::SetClockForTesting(nullptr);
  }

  // The messages a client has got once the server's writers have nothing left for anyone (they
  // write beside the serving thread, to this thread's windows).
  std::vector<DecodedReply> Take(Client& c) {
    std::vector<DecodedReply> all;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      // Read before the messages are taken: once nothing is pending, the take that follows still
      // collects what was written last. The other order could miss a message written between the
      // two steps. After 10 seconds the loop gives up and returns what it has, which leaves the
      // failure to the caller's checks.
      const bool pending = comm_->WritesPending() && std::chrono::steady_clock::now() < deadline;
      for (DecodedReply& m : c.Messages()) all.push_back(std::move(m));
      if (!pending) return all;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the test's clock stands still
    }
  }
  // Sends one request and returns the messages that came back after one poll.
  std::vector<DecodedReply> Ask(Client& c, const std::vector<uint8_t>& request) {
    c.Send(request);
    // The server was made on this thread, so its window messages are handled only while this
    // thread pumps; without this the poll could find no request.
    vx::user::PumpPendingMessages();
    comm_->ServerPoll();
    return Take(c);
  }
  // A wrong number of replies is recorded as a failure but does not stop the test. With none, the
  // caller gets an empty reply, so its own checks can still run.
  DecodedReply AskOne(Client& c, const std::vector<uint8_t>& request) {
    auto replies = Ask(c, request);
    EXPECT_EQ(replies.size(), 1u);
    return replies.empty() ? DecodedReply{} : replies[0];
  }
  // The body is key, NUL, value, NUL, and the argument is the body's size plus 6. "RingCount" and
  // "3" make 9 + 1 + 1 + 1 = 12 bytes, so the argument is 18.
  static std::vector<uint8_t> Setting(const std::string& key, const std::string& value) {
    std::string body = key + '\0' + value + '\0';
    return EncodeRequest(kCmdSetSetting, int32_t(body.size() + 6), body.data(), body.size());
  }
  // The argument repeats the record's size; the malformed cases show that a schedule whose
  // argument differs from it is refused.
  static std::vector<uint8_t> RecordRequest(uint16_t command, const shared::FaxSendRecord& r) {
    return EncodeRequest(command, int32_t(r.Size()), r.Data(), r.Size());
  }

  kernel::ManualClock clock_;
  FaxDatabase db_;
  FaxDatabaseServices log_{&db_};
  FakeFaxList list_;
  LogTextSink sink_;
  int closes_ = 0;
  // Declared last so that it is destroyed first, before the objects whose addresses it was given.
  std::unique_ptr<ServerComm> comm_;
};

// Events come in the same form as replies: `command` then holds the state or list the event was
// posted for, and `result` the kind of event. `length` normally counts 8 bytes of header plus the
// payload.
void ExpectReply(const DecodedReply& r, int command, int result, int length, const std::string& where) {
  EXPECT_EQ(r.command, command) << where;
  EXPECT_EQ(r.result, result) << where;
  EXPECT_EQ(r.length, length) << where;
}

TEST_F(ServerCommTest, DeviceAndSettingCommandsAnswerInTheirShapes) {
  Client c;
  // An empty list still carries one zeroed record of 264 bytes, which with the 8-byte header makes
  // 272.
  ExpectReply(AskOne(c, EncodeRequest(kCmdListDevices, 0)), 5, 0, 272, "no devices");
  EXPECT_EQ(AskOne(c, EncodeRequest(kCmdListDevices, 0)).payload, std::vector<uint8_t>(264, 0));

  shared::DeviceRecord com3 = Device(3);
  ExpectReply(AskOne(c, EncodeRequest(kCmdConfigure, 0, com3.Data(), 264)), 3, 1, 8, "configure");
  list_.devices.push_back(Device(7));
  DecodedReply listed = AskOne(c, EncodeRequest(kCmdListDevices, 0));
  // The two devices are followed by a zeroed record that ends the list, so the length is 3 * 264 +
  // 8 = 800. The second record starts at 264 with its port, and the zeroed one at 528.
  ExpectReply(listed, 5, 0, 264 * 3 + 8, "two devices");
  ASSERT_EQ(listed.payload.size(), 264u * 3);
  EXPECT_EQ(0, std::memcmp(listed.payload.data(), com3.Data(), 264));
  EXPECT_EQ(shared::LoadI32(listed.payload.data() + 264), 7);
  EXPECT_EQ(std::vector<uint8_t>(listed.payload.begin() + 528, listed.payload.end()), std::vector<uint8_t>(264, 0));

  // Only the low 16 bits of the argument name the port: 0x10007 removes port 7, and 0x20003 below
  // detects port 3.
  ExpectReply(AskOne(c, EncodeRequest(kCmdRemoveDevice, 0x10007)), 8, 1, 8, "remove COM7");
  ExpectReply(AskOne(c, EncodeRequest(kCmdRemoveDevice, 7)), 8, 2, 8, "remove again");
  ExpectReply(AskOne(c, EncodeRequest(kCmdDetect, 0x20003)), 1, 0, 8, "detect");
  ExpectReply(AskOne(c, EncodeRequest(kCmdDetect, 0)), 1, 0, 8, "detect all");
  // Refused before the list is asked, since `detected` holds just 3 and 0 afterwards. Port 0
  // stands for all ports and is passed on as it is.
  ExpectReply(AskOne(c, EncodeRequest(kCmdDetect, 67)), 1, 2, 8, "no COM67");
  EXPECT_EQ(list_.detected, (std::vector<int>{3, 0}));

  ExpectReply(AskOne(c, Setting("RingCount", "3")), 10, 1, 8, "set");
  // The argument is the key's length with its NUL, 9 + 1. The reply's 10 bytes are the header, the
  // character 3 and a NUL.
  DecodedReply got = AskOne(c, EncodeRequest(kCmdGetSetting, 10, "RingCount", 10));
  ExpectReply(got, 4, 1, 10, "get");
  EXPECT_EQ(got.payload, (std::vector<uint8_t>{'3', 0}));
  // Of the 150 characters 99 are sent, then a NUL: 8 + 99 + 1 = 108 bytes.
  list_.settings["Long"] = std::string(150, 'v');
  got = AskOne(c, EncodeRequest(kCmdGetSetting, 4, "Long", 4));  // a key without its NUL
  ExpectReply(got, 4, 1, 99 + 9, "long value cut to 99");

  list_.running_id = 12;
  // Success is 0 for this command, whereas setting, configuring and removing answer 1.
  ExpectReply(AskOne(c, EncodeRequest(kCmdCancel, 12)), 2, 0, 8, "cancel");
  EXPECT_NE(sink_.Text().find("Cancel Requested by Client!\r\nFax in Process Cancelled by Client!\r\n"),
            std::string::npos);
  ExpectReply(AskOne(c, EncodeRequest(kCmdClose, 0)), 14, 1, 8, "close");
  EXPECT_EQ(closes_, 1);
}

TEST_F(ServerCommTest, RecordCommandsWorkOnTheFaxLog) {
  Client c;
  int32_t id = 0;
  ASSERT_EQ(db_.NewID(&id), kDbOk);
  shared::FaxSendRecord job = MakeJob(JobSpec{.id = id, .log = shared::kLogFailed});
  ASSERT_EQ(db_.Store(job), kDbOk);

  DecodedReply found = AskOne(c, EncodeRequest(kCmdFind, id));
  ExpectReply(found, 7, 1, int(job.Size() + 8), "find");
  shared::FaxSendRecord back;
  ASSERT_EQ(shared::FaxSendRecord::FromPacked(found.payload.data(), found.payload.size(), &back), shared::RecordError::kOk);
  EXPECT_EQ(back.Text(shared::FaxText::kDestName), "Someone");
  ExpectReply(AskOne(c, EncodeRequest(kCmdFind, 999)), 7, 0, 8, "find unknown");

  ExpectReply(AskOne(c, EncodeRequest(kCmdCount, shared::kLogFailed)), 16, 1, 8, "count");
  DecodedReply path = AskOne(c, EncodeRequest(kCmdCountAndPath, shared::kLogFailed));
  // The 9 extra bytes are the 8-byte header and the NUL that ends the path, which lets the next
  // check read the payload as a C string.
  ExpectReply(path, 17, 1, int(testing::TablePath().size() + 9), "count and path");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(path.payload.data())), testing::TablePath());

  // The record just found is sent back with one field changed, so its ID still matches the stored
  // row. Giving it ID 777 below makes the same request fail with 2.
  back.Set(fsr::kLog, uint16_t(shared::kLogCompleted));
  ExpectReply(AskOne(c, RecordRequest(kCmdLogUpdate, back)), 18, 0, 8, "update");
  ExpectReply(AskOne(c, EncodeRequest(kCmdCount, shared::kLogCompleted)), 16, 1, 8, "count after update");
  back.Set(fsr::kID, 777);
  ExpectReply(AskOne(c, RecordRequest(kCmdLogUpdate, back)), 18, 2, 8, "update of no row");

  shared::FaxSendRecord fresh = MakeJob(JobSpec{});
  fresh.SetText(shared::FaxText::kDestFax, "555 0100");
  // This reply has no payload; its length field carries the ID from the fake list, 40 + 1 for the
  // first fax. A refused fax gives 0 there.
  ExpectReply(AskOne(c, RecordRequest(kCmdSchedule, fresh)), 9, 0, 41, "schedule: length is the ID");
  ASSERT_EQ(list_.scheduled.size(), 1u);
  EXPECT_EQ(list_.scheduled[0], fresh);
  ExpectReply(AskOne(c, RecordRequest(kCmdSchedule, MakeJob(JobSpec{}))), 9, 0, 0, "schedule refused");

  // The delete body is 8 bytes with the ID in the first four; the rest stays zero.
  std::vector<uint8_t> del(8, 0);
  shared::StoreI32(del.data(), id);
  AskOne(c, EncodeRequest(kCmdSubscribe, 31));
  ExpectReply(AskOne(c, EncodeRequest(kCmdDelete, 0, del.data(), del.size())), 6, 1, 8, "delete");
  // The first delete brought only its reply, because the removal event it caused is delivered by
  // the next poll. That is why two messages arrive here, the event ahead of the reply to the
  // second delete.
  auto after = Ask(c, EncodeRequest(kCmdDelete, 0, del.data(), del.size()));
  ASSERT_EQ(after.size(), 2u);
  ExpectReply(after[0], shared::kLogCompleted, kEventRemoved, int(back.Size() + 8), "removed event");
  ExpectReply(after[1], 6, 2, 8, "delete again");
}

TEST_F(ServerCommTest, EventsGoToEverySubscriberWhateverItsMask) {
  Client never, four, quit;
  ExpectReply(AskOne(four, EncodeRequest(kCmdSubscribe, 4)), 11, 0, 8, "subscribe");
  AskOne(quit, EncodeRequest(kCmdSubscribe, 0xFF));
  // Subscribing with 0 ends the subscription, so this client must get nothing below, like the one
  // that never subscribed.
  AskOne(quit, EncodeRequest(kCmdSubscribe, 0));
  // An octal escape takes at most three digits, so \000 is the NUL and the 3 after it is the
  // value. With the closing NUL, sizeof gives 12 and the event is 20 bytes long.
  const char setting[] = "RingCount\0003";
  comm_->PostEvent(kEventListSettings, kEventSettingChanged, setting, sizeof setting);
  comm_->PostEvent(kEventListDevices, kEventDetectionFinished, nullptr, 0);
  comm_->ServerPoll();
  EXPECT_TRUE(Take(never).empty());
  EXPECT_TRUE(Take(quit).empty());
  auto events = Take(four);
  // Both events arrive although their numbers, 128 and 64, share no bit with the subscribed mask
  // 4.
  ASSERT_EQ(events.size(), 2u);
  ExpectReply(events[0], 128, 7, int(8 + sizeof setting), "setting event");
  EXPECT_EQ(std::string(events[0].payload.begin(), events[0].payload.end()), std::string(setting, sizeof setting));
  ExpectReply(events[1], 64, 8, 8, "detection event");
  // A payload of 65,536 bytes is refused with -1. The temporary vector lives until the end of the
  // statement, so the pointer is valid during the call.
  EXPECT_EQ(comm_->PostEvent(1, 0, std::vector<uint8_t>(0x10000).data(), 0x10000), -1);
}

// With the clock starting at 0, the sending event goes at once, the pending one at 3000 ms and the
// failed one at 6000 ms. A request made during the first pause is still answered immediately.
TEST_F(ServerCommTest, BroadcastPausesDelayLaterEventsWithoutBlockingRequests) {
  Client c;
  AskOne(c, EncodeRequest(kCmdSubscribe, 1));
  shared::FaxSendRecord stopped = MakeJob(JobSpec{.id = 5, .log = shared::kLogSending});
  stopped.Set(fsr::kFs, int16_t(shared::kFsBroadcastPause));
  shared::FaxSendRecord failed = MakeJob(JobSpec{.id = 5, .log = shared::kLogFailed});
  failed.Set(fsr::kFe, int16_t(shared::kFeRescheduleMarker));
  comm_->PostEvent(shared::kLogSending, kEventRecordChanged, stopped.Data(), stopped.Size());
  comm_->PostEvent(shared::kLogPending, kEventAdded, stopped.Data(), stopped.Size());
  comm_->PostEvent(shared::kLogFailed, kEventAdded, failed.Data(), failed.Size());

  auto replies = Ask(c, Setting("A", "1"));  // served at once although the broadcast now waits
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].command, 2);   // the stopped session's event
  EXPECT_EQ(replies[1].command, 10);  // then the reply

  // Stopping one millisecond short and then adding it pins the pause to exactly 3000 ms.
  clock_.Advance(2999);
  comm_->ServerPoll();
  EXPECT_TRUE(Take(c).empty());
  clock_.Advance(1);
  comm_->ServerPoll();  // the pending event goes; the failed one first waits its own pause
  auto next = Take(c);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].command, 1);
  // The second pause counts from the moment the pending event went out, not from when the failed
  // one was posted; otherwise both would have arrived together.
  clock_.Advance(2999);
  comm_->ServerPoll();
  EXPECT_TRUE(Take(c).empty());
  clock_.Advance(1);
  comm_->ServerPoll();
  next = Take(c);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].command, 8);
}

TEST_F(ServerCommTest, MalformedFramesAndBodiesLeaveTheServerServing) {
  Client c;
  std::vector<uint8_t> bad_magic(16, 0x55);
  c.SendRaw(bad_magic);
  std::vector<uint8_t> short_length(16, 0);
  shared::EncodeFrameHeader(short_length.data(), 0);
  // Only the length at offset 4 is spoiled; the rest of the header stays as EncodeFrameHeader
  // wrote it, so this frame fails for a different reason than the one above.
  shared::StoreU32(short_length.data() + 4, 3);
  c.SendRaw(short_length);
  // An unknown command whose body looks like a close request: the body goes with its frame.
  std::vector<uint8_t> close_inside = EncodeRequest(kCmdClose, 0);
  EXPECT_TRUE(Ask(c, EncodeRequest(13, 0, close_inside.data(), close_inside.size())).empty());
  EXPECT_TRUE(Ask(c, {0x04, 0x00}).empty());  // shorter than a request header
  EXPECT_EQ(closes_, 0);

  shared::FaxSendRecord job = MakeJob(JobSpec{.id = 1});
  job.SetText(shared::FaxText::kDestFax, "555");
  std::vector<uint8_t> broken(job.Data(), job.Data() + job.Size());
  // This text pointer now leads far past the end of the record, a second fault besides the missing
  // NUL.
  shared::StoreU32(broken.data() + shared::FaxTextPointerOffset(shared::FaxText::kDestName), 0xFFFFF);
  broken.back() = 'x';  // the last text loses its NUL
  shared::FaxSendRecord bad_log = job;
  // 3 is pending (1) and sending (2) together, so it is no single state.
  bad_log.Set(fsr::kLog, 3);
  shared::DeviceRecord com0 = Device(0);
  // The expected numbers stand in the order command, result, length. EncodeRequest takes the
  // argument apart from the body, which lets a case claim more or less than it sends: 400 for a
  // body of 4 bytes, for example.
  struct Case {
    const char* what;
    std::vector<uint8_t> request;
    int command, result, length;
  } cases[] = {
      {"get: huge argument", EncodeRequest(kCmdGetSetting, 1 << 30, "Key", 3), 4, 0, 8},
      {"get: negative argument", EncodeRequest(kCmdGetSetting, -5, "Key\0", 4), 4, 0, 8},
      {"set: argument below 6", EncodeRequest(kCmdSetSetting, 3, "a\0b\0", 4), 10, 2, 8},
      {"set: no NUL after the value", EncodeRequest(kCmdSetSetting, 9, "a\0bc", 4), 10, 2, 8},
      {"set: argument past the body", EncodeRequest(kCmdSetSetting, 400, "a\0b\0", 4), 10, 2, 8},
      {"set: line break in the value", Setting("Key", "a\r\nb"), 10, 2, 8},
      {"configure: short record", EncodeRequest(kCmdConfigure, 0, com0.Data(), 100), 3, 2, 8},
      {"configure: port 0", EncodeRequest(kCmdConfigure, 0, com0.Data(), 264), 3, 2, 8},
      {"schedule: unterminated text", EncodeRequest(kCmdSchedule, int32_t(broken.size()), broken.data(), broken.size()), 9, 0, 0},
      {"schedule: argument past the body", EncodeRequest(kCmdSchedule, int32_t(job.Size() + 500), job.Data(), job.Size()), 9, 0, 0},
      {"schedule: argument below the record", EncodeRequest(kCmdSchedule, 100, job.Data(), job.Size()), 9, 0, 0},
      {"update: Log not a state", RecordRequest(kCmdLogUpdate, bad_log), 18, 2, 8},
      {"delete: no ID", EncodeRequest(kCmdDelete, 0, "ab", 2), 6, 2, 8},
      {"count: negative state", EncodeRequest(kCmdCount, -4), 16, 0, 8},
      {"count: not a state", EncodeRequest(kCmdCount, 3), 16, 0, 8},
  };
  // All cases use the same connection, so one that left the stream out of step would also fail
  // those after it.
  for (const Case& k : cases) ExpectReply(AskOne(c, k.request), k.command, k.result, k.length, k.what);
  // The fake list keeps even the records it refuses, so an empty list proves that the bad schedule
  // requests were stopped before it.
  EXPECT_TRUE(list_.scheduled.empty());
  EXPECT_TRUE(list_.settings.empty());

  list_.settings["Still"] = "here";
  ExpectReply(AskOne(c, EncodeRequest(kCmdGetSetting, 6, "Still", 6)), 4, 1, 13, "served after all that");
}

TEST_F(ServerCommTest, SeveralRequestsOfOneClientAreServedInOnePoll) {
  Client c;
  for (int i = 0; i < 5; ++i) c.Send(EncodeRequest(kCmdCount, shared::kLogPending));
  vx::user::PumpPendingMessages();
  // A single poll must serve all five; the count fails if the server takes one request per client
  // and poll.
  comm_->ServerPoll();
  EXPECT_EQ(Take(c).size(), 5u);
}

TEST_F(ServerCommTest, TheHundredAndFirstConnectionIsRefused) {
  // Holding the clients here keeps their connections open; a destroyed one would not fill its
  // place.
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < 100; ++i) {
    clients.push_back(std::make_unique<Client>());
    ASSERT_TRUE(clients.back()->IsConnected()) << i;
  }
  Client extra;
  EXPECT_FALSE(extra.IsConnected());
  EXPECT_EQ(comm_->ConnectionCount(), 100u);
  clients[10]->Endpoint().Disconnect();
  // The poll after the disconnect is where the server can notice the free place, so it comes
  // before the next client connects.
  comm_->ServerPoll();
  Client again;
  EXPECT_TRUE(again.IsConnected());
  ExpectReply(AskOne(again, EncodeRequest(kCmdCount, 1)), 16, 0, 8, "new client served");
}

VX_CHILD(comm_client_killed) {
  Client c;
  if (!c.IsConnected()) return 10;
  c.Send(EncodeRequest(kCmdSubscribe, 0xFFFF));
  // SIGKILL cannot be caught, so no destructor runs and the server gets no goodbye. The exit codes
  // 10 and 11 mark a refused connection and a signal that did not end the process.
  raise(SIGKILL);
  return 11;
}

TEST_F(ServerCommTest, AKilledClientGivesItsPlaceBack) {
  std::vector<std::unique_ptr<Client>> clients;
  // 99 clients leave exactly one place for the child, so the newcomer at the end gets in only if
  // that place was freed.
  for (int i = 0; i < 99; ++i) clients.push_back(std::make_unique<Client>());
  pid_t child = vx::test::SpawnChild("comm_client_killed");
  ASSERT_GT(child, 0);
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The wait must not block, because the child's connection is served by this thread's pump. If
  // the deadline passes, `status` is still 0 and the check below fails, as it does when the child
  // exits normally.
  while (waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
    vx::user::PumpPendingMessages();  // serves the child's connect and request
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(WIFSIGNALED(status));
  comm_->ServerPoll();  // takes its subscription, or finds it gone
  comm_->PostEvent(kEventListDevices, kEventDetectionFinished, nullptr, 0);
  clock_.Advance(2000);
  comm_->ServerPoll();  // the event to the dead subscriber fails, and the walk drops it
  EXPECT_EQ(comm_->ConnectionCount(), 99u);
  Client newcomer;
  EXPECT_TRUE(newcomer.IsConnected());
  ExpectReply(AskOne(newcomer, EncodeRequest(kCmdCount, 1)), 16, 0, 8, "newcomer served");
}

}  // namespace
}  // namespace vx::server
