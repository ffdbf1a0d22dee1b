// The library loaded by name against the server's own channel code on a thread of the test: the
// exports' results, the requests as the server decodes them, events and the device list.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/sarvlib/tests/LibraryOnServer.h"
#include "tools/testmain/vx_test.h"

namespace vx::sarvlib::testing {
namespace {

TEST_F(LibraryOnServer, EveryNameResolvesByItsDecoratedNameAndNoOtherDoes) {
  HMODULE module = GetModuleHandleA("sarvlib.dll");
  ASSERT_NE(module, nullptr);
  for (const char* name : kExportNames) EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  for (const char* wrong : {"_FaxCopy@8", "_FaxCopy", "FaxCopy@4", "_faxcopy@4", "_FaxCopy@4 ", "vx_export_table@0"})
    EXPECT_EQ(GetProcAddress(module, wrong), nullptr) << wrong;
}

// Each export with a live registration and with handle 0 (and a handle no longer registered):
// what the server answered, or 0 without asking. _FaxCreate needs no server and works for any.
TEST_F(LibraryOnServer, ExportsReturnTheServersResultsAndFailSoftlyWithoutARegistration) {
  Store({.id = 1, .log = 1});
  Store({.id = 2, .log = 4});
  const std::string text = vx::test::Root() + "/note.txt";
  std::ofstream(text) << "A short note.\n";
  shared::DeviceRecord com3 = Device(3);

  struct Row {
    const char* name;
    std::function<LONG(HANDLE)> call;
    LONG registered;
    LONG unregistered;
  };
  auto walk_once = [this](HANDLE app) {
    LPVOID record = nullptr;
    LONG r = x_.LogNext(app, &record);
    if (record) {
      HGLOBAL h = GlobalHandle(record);
      GlobalUnlock(h);
      GlobalFree(h);
    }
    return r;
  };
  const std::vector<Row> rows = {
      {"Subscribe", [&](HANDLE a) { return LONG(x_.Subscribe(a, 31)); }, 1, 0},
      {"SetConfig", [&](HANDLE a) { return x_.SetConfig(a, "RingCount", "3"); }, 1, 0},
      {"SetConfig refused", [&](HANDLE a) { return x_.SetConfig(a, "Refused", "x"); }, 2, 0},
      {"GetConfig", [&](HANDLE a) {
         char buffer[16] = "unchanged";
         return x_.GetConfig(a, "RingCount", buffer, sizeof buffer) * (std::string(buffer) == "3" ? 1 : -1);
       }, 1, 0},
      {"Schedule", [&](HANDLE a) {
         ClientRecord r(x_, a);
         r.Text(shared::FaxText::kDestFax, "555 0100");
         return x_.Schedule(a, r.get());
       }, 701, 0},
      {"Schedule refused", [&](HANDLE a) { ClientRecord r(x_, a); return x_.Schedule(a, r.get()); }, 0, 0},
      {"Update", [&](HANDLE a) {
         ClientRecord r(x_, a);
         r.Set(fsr::kID, int32_t(1));
         r.Set(fsr::kLog, uint16_t(1));
         return LONG(x_.Update(a, r.get()));
       }, 1, 0},
      {"Cancel", [&](HANDLE a) { return LONG(x_.Cancel(a, 5)); }, 1, 0},
      {"EnumDevices", [&](HANDLE a) { return LONG(x_.EnumDevices(a)); }, 1, 0},
      {"AddDevice", [&](HANDLE a) { return LONG(x_.AddDevice(a, nullptr)); }, 1, 0},
      {"ConfigureDevice", [&](HANDLE a) { return x_.ConfigureDevice(a, const_cast<uint8_t*>(com3.Data())); }, 1, 0},
      {"RemoveDevice", [&](HANDLE a) { return x_.RemoveDevice(a, 3); }, 1, 0},
      {"RemoveDevice absent", [&](HANDLE a) { return x_.RemoveDevice(a, 9); }, 2, 0},
      {"LogFind", [&](HANDLE a) {
         LPVOID record = nullptr;
         LONG r = x_.LogFind(a, &record, 1);
         if (record) {
           HGLOBAL h = GlobalHandle(record);
           GlobalUnlock(h);
           GlobalFree(h);
         }
         return r;
       }, 1, 0},
      {"LogFind absent", [&](HANDLE a) { LPVOID record = nullptr; return x_.LogFind(a, &record, 99); }, 0, 0},
      {"LogGetCount", [&](HANDLE a) { return x_.LogGetCount(a, 31); }, 2, 0},
      {"LogInit", [&](HANDLE a) { return x_.LogInit(a, 31); }, 1, 0},
      {"LogNext", walk_once, 103, 0},
      {"LogQuery", [&](HANDLE a) { return x_.LogQuery(a, "Log = 4"); }, 1, 0},
      {"LogQuery no match", [&](HANDLE a) { return x_.LogQuery(a, "Log = 8"); }, 105, 0},
      {"LogQuery bad filter", [&](HANDLE a) { return x_.LogQuery(a, "Log = = 8"); }, 0, 0},
      {"LogNextBlock", [&](HANDLE a) { return x_.LogNextBlock(a, nullptr, nullptr); }, 0, 0},
      {"LogDelete", [&](HANDLE a) { return x_.LogDelete(a, 2, 4); }, 1, 0},
      {"LogDelete absent", [&](HANDLE a) { return x_.LogDelete(a, 2, 4); }, 2, 0},
      {"Create", [&](HANDLE a) {
         return x_.Create(a, text.c_str(), (vx::test::Root() + "/note" + std::to_string(uintptr_t(a)) + ".tif").c_str(), 0);
       }, 0, 0},
      {"CloseServer", [&](HANDLE a) { return LONG(x_.CloseServer(a)); }, 1, 0},
  };
  for (const Row& row : rows) EXPECT_EQ(row.call(app_), row.registered) << row.name << " registered";
  HANDLE stale = app_;
  EXPECT_EQ(x_.UnregisterApp(app_), 1);
  app_ = nullptr;
  EXPECT_EQ(x_.UnregisterApp(stale), 0);
  const size_t asked = list_.settings.size() + list_.scheduled.size() + log_.counted.size();
  for (HANDLE handle : {HANDLE(nullptr), stale}) {
    for (const Row& row : rows) EXPECT_EQ(row.call(handle), row.unregistered) << row.name << " unregistered";
  }
  EXPECT_EQ(list_.settings.size() + list_.scheduled.size() + log_.counted.size(), asked) << "nothing reached the server";
}

TEST_F(LibraryOnServer, RequestsCarryWhatTheServerDecodes) {
  // The key reaches the server as the client wrote it.
  EXPECT_EQ(x_.SetConfig(app_, "AutoShutdown", "off"), 1);
  EXPECT_EQ(list_.settings["AutoShutdown"], "off");

  // A client record whose texts live outside its block arrives packed, every text in place.
  ClientRecord r(x_, app_);
  r.Text(shared::FaxText::kDestName, "Ada Example");
  r.Text(shared::FaxText::kDestFax, "555 0199");
  r.Text(shared::FaxText::kFileList, "/data/a.txf+/data/b.txf");
  r.Text(shared::FaxText::kSubject, std::string(300, 's'));
  r.Set(fsr::kRetries, int16_t(3));
  ASSERT_EQ(x_.Schedule(app_, r.get()), 701);
  ASSERT_EQ(list_.scheduled.size(), 1u);
  const shared::FaxSendRecord& got = list_.scheduled[0];
  EXPECT_EQ(got.Text(shared::FaxText::kDestName), "Ada Example");
  EXPECT_EQ(got.Text(shared::FaxText::kDestFax), "555 0199");
  EXPECT_EQ(got.Text(shared::FaxText::kFileList), "/data/a.txf+/data/b.txf");
  EXPECT_EQ(got.Text(shared::FaxText::kSubject), std::string(300, 's'));
  EXPECT_EQ(got.Text(shared::FaxText::kCoverText), "");
  EXPECT_EQ(got.Get(fsr::kRetries), 3);
  EXPECT_EQ(got.Get(fsr::kReserved78), 0);

  // Delete names the job in its body.
  Store({.id = 7, .log = 8});
  EXPECT_EQ(x_.LogDelete(app_, 7, 8), 1);
  EXPECT_EQ(log_.deleted, std::vector<int32_t>{7});

  // A count over two states is two requests, summed.
  Store({.id = 8, .log = 1});
  Store({.id = 9, .log = 4});
  Store({.id = 10, .log = 4});
  Store({.id = 11, .log = 2});
  EXPECT_EQ(x_.LogGetCount(app_, 5), 3);
  EXPECT_EQ(log_.counted, (std::vector<int>{1, 4}));
}

TEST_F(LibraryOnServer, DeviceListArrivesBeforeEnumDevicesReturnsWithoutAnEnd) {
  ASSERT_EQ(x_.EnumDevices(app_), 1);
  ASSERT_EQ(events_.got().size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(events_.got()[i].operation, 6u);
    EXPECT_EQ(events_.got()[i].data, std::vector<uint8_t>(list_.devices[i].Data(), list_.devices[i].Data() + 264));
  }
  events_.PumpUntil([] { return false; }, 300);
  EXPECT_EQ(events_.got().size(), 2u) << "no wParam 8 follows";

  EXPECT_EQ(x_.AddDevice(app_, nullptr), 1);
  shared::DeviceRecord com3 = Device(3);
  EXPECT_EQ(x_.AddDevice(app_, const_cast<uint8_t*>(com3.Data())), 1);
  EXPECT_EQ(list_.detected, (std::vector<int>{0, 3}));
}

// Events reach the window from the drain, never inside the server's send; record states outside
// the subscription are dropped, device and setting events always come, each on a copy.
TEST_F(LibraryOnServer, EventsAreQueuedFilteredAndHandedOnOutsideTheServersSend) {
  ASSERT_EQ(x_.Subscribe(app_, 4), 1);
  shared::FaxSendRecord completed = MakeJob({.id = 12, .log = 4});
  shared::FaxSendRecord failed = MakeJob({.id = 13, .log = 8});
  shared::DeviceRecord com1 = Device(1);
  const char setting[] = "AutoReceive\0on";
  server_->PostEvent(4, 3, completed.Data(), completed.Size());
  server_->PostEvent(8, 3, failed.Data(), failed.Size());
  server_->PostEvent(64, 6, com1.Data(), com1.Size());
  server_->PostEvent(64, 8, nullptr, 0);
  server_->PostEvent(128, 7, setting, sizeof setting);
  ASSERT_TRUE(events_.PumpUntil([&] { return events_.got().size() >= 4; }));
  events_.PumpUntil([] { return false; }, 300);
  const auto& got = events_.got();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].operation, 3u);
  EXPECT_EQ(got[0].data, completed.Bytes());
  EXPECT_EQ(got[1].operation, 6u);
  EXPECT_EQ(got[2].operation, 8u);
  EXPECT_TRUE(got[2].null_data);
  EXPECT_EQ(got[3].operation, 7u);
  EXPECT_EQ(got[3].data, std::vector<uint8_t>(setting, setting + sizeof setting));
  for (const auto& n : got) EXPECT_FALSE(n.inside_send);
}

// A window that calls the library while it handles an event gets its answer: the server's
// thread is not left blocked in the send that brought the event.
TEST_F(LibraryOnServer, AWindowMayCallTheLibraryFromInsideAnEvent) {
  Store({.id = 20, .log = 4});
  ASSERT_EQ(x_.Subscribe(app_, 31), 1);
  LONG count = -1;
  int64_t elapsed_ms = -1;
  events_.on_event = [&](WPARAM op, LPARAM record) {
    if (op != 3) return;
    auto start = std::chrono::steady_clock::now();
    count = x_.LogGetCount(app_, 4);
    // The window changes its copy: the library's drain owns it and frees it afterwards.
    std::memset(reinterpret_cast<uint8_t*>(record) + 56, 'x', 20);
    elapsed_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  shared::FaxSendRecord job = MakeJob({.id = 20, .log = 4});
  server_->PostEvent(4, 3, job.Data(), job.Size());
  ASSERT_TRUE(events_.PumpUntil([&] { return count >= 0; }));
  EXPECT_EQ(count, 1);
  EXPECT_LT(elapsed_ms, 2000);
}

// The server drops a client that does not take an event in time (its thread was busy); the
// client's next call connects again, with its subscription, and is answered.
TEST_F(LibraryOnServer, AClientDroppedWhileBusyJoinsAgainOnItsNextCall) {
  ASSERT_EQ(x_.Subscribe(app_, 4), 1);
  ASSERT_EQ(server_->Connections(), 1u);
  shared::FaxSendRecord missed = MakeJob({.id = 12, .log = 4});
  server_->PostEvent(4, 3, missed.Data(), missed.Size());
  // Busy, taking no messages, until the server has given up on this client.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (server_->Connections() != 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(server_->Connections(), 0u) << "the server kept a client that took no event";

  ClientRecord job(x_, app_);
  job.Text(shared::FaxText::kDestFax, "555 0100");
  EXPECT_EQ(x_.Schedule(app_, job.get()), 701);
  EXPECT_EQ(list_.scheduled.size(), 1u) << "the request went once";
  EXPECT_EQ(server_->Connections(), 1u);
  // Subscribed as before: the next event reaches the window.
  shared::FaxSendRecord next = MakeJob({.id = 13, .log = 4});
  server_->PostEvent(4, 3, next.Data(), next.Size());
  EXPECT_TRUE(events_.PumpUntil([&] {
    for (const auto& e : events_.got())
      if (e.data == next.Bytes()) return true;
    return false;
  }));
}

// A subscriber the server drops while its thread is busy joins again and is told to reload: the
// list it keeps from the log walk and the events holds every job, also those whose events it
// never got. (In one process the server's notice of the drop cannot wait for the busy thread, so
// the client finds out at its next call; a client process told it, as the hostile tests show,
// joins again by itself.)
TEST_F(LibraryOnServer, ADroppedSubscriberJoinsAgainAndReloadsWhatItMissed) {
  Store({.id = 10, .log = 4});
  ASSERT_EQ(x_.Subscribe(app_, 4), 1);
  std::set<int32_t> shown;  // the completed jobs, as a client's list keeps them
  auto reload = [&] {
    shown.clear();
    ASSERT_EQ(x_.LogInit(app_, 4), 1);
    for (int32_t id : WalkIds(x_, app_)) shown.insert(id);
  };
  reload();
  int reloads = 0;
  events_.on_event = [&](WPARAM op, LPARAM data) {
    if (op == 3 && data) shown.insert(shared::LoadI32(reinterpret_cast<const uint8_t*>(data) + fsr::kID.offset));
    if (op == 9) {
      ++reloads;
      reload();
    }
  };
  // Busy while three jobs complete: the write that carries the first event outlasts its time
  // limit, and nothing is sent after it.
  for (int32_t id : {11, 12, 13}) {
    Store({.id = id, .log = 4});
    shared::FaxSendRecord job = MakeJob({.id = id, .log = 4});
    server_->PostEvent(4, 3, job.Data(), job.Size());
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (server_->Connections() != 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(server_->Connections(), 0u) << "the server kept a client that took no event";

  EXPECT_EQ(x_.LogGetCount(app_, 4), 4);
  ASSERT_TRUE(events_.PumpUntil([&] { return reloads > 0; }, 10000)) << "the window was not told to reload";
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(shown, (std::set<int32_t>{10, 11, 12, 13}));
  // Subscribed as before.
  Store({.id = 14, .log = 4});
  shared::FaxSendRecord next = MakeJob({.id = 14, .log = 4});
  server_->PostEvent(4, 3, next.Data(), next.Size());
  EXPECT_TRUE(events_.PumpUntil([&] { return shown.count(14) == 1; }));
}

}  // namespace
}  // namespace vx::sarvlib::testing
