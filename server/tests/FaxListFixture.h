// A fax list on a driven clock, a fresh database and profile, and scripted sessions; it records
// every event the list posts.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "server/FaxList.h"
#include "server/ImagingFilters.h"
#include "server/LogSink.h"
#include "server/ServerMessages.h"
#include "server/tests/FakeFaxSessions.h"
#include "server/tests/FaxDbTestSupport.h"

namespace vx::server::testing {

// 2026-03-10 09:00:00 UTC (tests run with TZ=UTC).
inline constexpr int64_t kTestNowUnixMs = 1773133200000;

// Fields that do not apply stay 0: a job event fills id, fe and log, a device event puts the port
// in id and fills device_flags. Equality compares all six, so a shorter initializer in a test also
// demands zeros in the rest.
struct PostedEvent {
  int16_t list = 0;
  int16_t operation = 0;
  int32_t id = 0;
  int16_t fe = 0;
  uint16_t log = 0;
  uint16_t device_flags = 0;
  friend bool operator==(const PostedEvent&, const PostedEvent&) = default;
};

class FaxListFixture : public ::testing::Test {
 protected:
  // Leaves list_ null so that a test can write its profile first; helpers that poll or read
  // devices need Start before them.
  void SetUp() override {
    kernel::SetClockForTesting(&clock_);
    ASSERT_EQ(database_.Open(TablePath()), kDbOk);
    profile_ = kernel::RootDir(kernel::RootArea::User) + "/sarvane.INI";
    filter_.Load("px32fax.dil");
    log_.RegisterCategory("General", kLogCatGeneral);
    log_.RegisterCategory("Faxlist", kLogCatFaxlist);
    log_.EnableAll(true);
  }
  // The list goes first because it holds pointers to the database, filter, log and factory. The
  // clock is unhooked last, before clock_ itself is destroyed.
  void TearDown() override {
    list_.reset();
    database_.Close();
    kernel::SetClockForTesting(nullptr);
  }

  void SetProfile(const char* section, const char* key, const char* value) {
    WritePrivateProfileStringA(section, key, value, profile_.c_str());
  }
  // A configured port: send and receive as asked, Class 1.
  void AddPort(int port, bool send = true, bool receive = false) {
    // Takes effect at the next Start. The defaults give a port with flags 0x11, send and Class 1.
    const std::string section = "Port" + std::to_string(port);
    SetProfile(section.c_str(), "Send", send ? "1" : "0");
    SetProfile(section.c_str(), "Receive", receive ? "1" : "0");
    SetProfile(section.c_str(), "Class1", "1");
  }

  // May be called again within a test; the new list is built before the old one is destroyed. Its
  // callbacks capture the fixture, so the fixture must outlive it.
  FaxList& Start() {
    list_ = std::make_unique<FaxList>(
        profile_, &database_, &filter_, &log_,
        [this](int16_t list, int16_t operation, const void* data, size_t size) { Record(list, operation, data, size); },
        [this] { ++close_requests_; }, &factory_, kernel::RootDir(kernel::RootArea::User));
    return *list_;
  }

  // Stores straight into the database, bypassing ScheduleFax: no file is checked and no "added"
  // event is posted. The job is noticed by a later scan. Any id in the spec is overwritten.
  int32_t QueueJob(JobSpec spec, int retries = 0, int retry_delay = 0) {
    int32_t id = 0;
    EXPECT_EQ(database_.NewID(&id), kDbOk);
    spec.id = id;
    shared::FaxSendRecord job = MakeJob(spec);
    job.Set(shared::fsr::kRetries, int16_t(retries));
    job.Set(shared::fsr::kRetryDelay, int16_t(retry_delay));
    EXPECT_EQ(database_.Store(job), kDbOk);
    return id;
  }
  // An absent id fails the test but does not stop it; the caller then gets a default record.
  shared::FaxSendRecord Stored(int32_t id) {
    shared::FaxSendRecord r;
    EXPECT_EQ(database_.Find(id, &r), kDbOk);
    return r;
  }

  // Polls (the clock standing still) until `done` holds; false after a generous real-time bound.
  bool PollUntil(const std::function<bool()>& done) {
    // The deadline uses the real steady clock, since clock_ does not move here and could never
    // expire. The short sleep gives session threads time to finish.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      list_->SchedulePoll();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Jumps once and polls once, so waits that follow one another need separate calls: one Advance
  // of 3 s frees a held port, and another re-arms its receive.
  void Advance(int64_t ms) {
    clock_.Advance(ms);
    list_->SchedulePoll();
  }

  // Returns a copy taken under the lock, so callers can walk it while session threads go on
  // posting.
  std::vector<PostedEvent> Events() {
    std::lock_guard lock(events_mutex_);
    return events_;
  }
  // The record events of one job, in order.
  std::vector<PostedEvent> JobEvents(int32_t id) {
    // Device events are left out because their id is a port number: port 3 would otherwise mix
    // with job 3.
    std::vector<PostedEvent> out;
    for (const PostedEvent& e : Events())
      if (e.list < kEventListDevices && e.id == id) out.push_back(e);
    return out;
  }
  bool HasEvent(int16_t list, int16_t operation, int32_t id) {
    for (const PostedEvent& e : Events())
      if (e.list == list && e.operation == operation && e.id == id) return true;
    return false;
  }
  // Includes the busy bits. A result of 0 can also mean that the port is not in the list.
  uint16_t PortFlags(int port) {
    for (const shared::DeviceRecord& d : list_->ListDevices())
      if (d.Port() == port) return d.Flags();
    return 0;
  }

  kernel::ManualClock clock_{kTestNowUnixMs};
  FaxDatabase database_;
  ImportFilter filter_;
  LogTextSink log_;
  FakeSessionFactory factory_;
  std::string profile_;
  // Declared after the objects it points to, but before the counter and event store its callbacks
  // use, so TearDown must reset it rather than leave it to member destruction.
  std::unique_ptr<FaxList> list_;
  std::atomic<int> close_requests_{0};

 private:
  // Decodes the payload by list number. One that does not parse is still recorded, with id 0, so
  // no post goes unseen. The lock covers just the append, as decoding works on local objects.
  void Record(int16_t list, int16_t operation, const void* data, size_t size) {
    PostedEvent e{list, operation};
    const auto* bytes = static_cast<const uint8_t*>(data);
    shared::FaxSendRecord record;
    shared::DeviceRecord device;
    if (list == kEventListDevices && shared::DeviceRecord::FromBytes(bytes, size, &device)) {
      e.id = device.Port();
      e.device_flags = device.Flags();
    } else if (list < kEventListDevices &&
               shared::FaxSendRecord::FromPacked(bytes, size, &record) == shared::RecordError::kOk) {
      e.id = record.Get(shared::fsr::kID);
      e.fe = record.Get(shared::fsr::kFe);
      e.log = record.Get(shared::fsr::kLog);
    }
    std::lock_guard lock(events_mutex_);
    events_.push_back(e);
  }

  // Guards events_, which worker threads fill while the test thread reads.
  std::mutex events_mutex_;
  std::vector<PostedEvent> events_;
};

}  // namespace vx::server::testing
