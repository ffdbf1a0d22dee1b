// Test harness for the server program at work: sarvane headless in the test's system root, its
// profile written before it starts, ports linked to modem emulators, jobs queued and followed
// through tolvexctl's commands (the channel client) run in the test's process, and the fax log read
// back by python3-dbfread.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/tests/support/RealCalls.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/system_root.h"
#include "platform/user/user.h"
#include "server/ServerApp.h"
#include "server/tests/ProgramSupport.h"
#include "tools/testmain/vx_test.h"
#include "tools/tolvexctl/Commands.h"

namespace vx::server::testing {

// Log states of a job.
enum JobState : long { kPending = 1, kSending = 2, kCompleted = 4, kFailed = 8, kReceived = 16 };
// Device flags.
constexpr long kBusyFlags = 0x04 | 0x08;

// A text of a flat JSON object as tolvexctl prints it; "" when absent.
inline std::string JsonText(const std::string& json, const std::string& key) {
  size_t at = json.find("\"" + key + "\":\"");
  if (at == std::string::npos) return "";
  at += key.size() + 4;
  return json.substr(at, json.find('"', at) - at);
}
// A number of a flat JSON object as tolvexctl prints it; -1 when absent.
inline long JsonNumber(const std::string& json, const std::string& key) {
  size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return -1;
  return std::strtol(json.c_str() + at + key.size() + 3, nullptr, 10);
}

// Runs a tolvexctl command (each argument one word) in this process, as the program would: its
// output, "" when it failed. Tests look at the server several times a second while a call runs; a
// sanitized program started for each look cost more processor time than the calls themselves.
inline std::string Tolvexctl(const std::vector<std::string>& args) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  const int status = tolvexctl::Run(args, out, stderr);
  std::fclose(out);
  std::string reply(text, size);
  std::free(text);
  return status == 0 ? reply : "";
}

// The jobs of the fax log as python3-dbfread reads them, by column name; `ok` false when the
// reader refused the table.
inline std::vector<std::map<std::string, std::string>> DbfreadRows(const std::string& table, bool* ok) {
  int status = 0;
  std::string out = vx::test::RunCommand(
      "/usr/bin/python3 " + vx::test::SourcePath("platform/rqsdb/tests/read_dbf.py") + " '" + table + "'", status);
  *ok = status == 0;
  std::vector<std::map<std::string, std::string>> rows;
  std::istringstream lines(out);
  std::string line;
  std::getline(lines, line);  // the columns
  rows.emplace_back();
  while (std::getline(lines, line)) {
    if (line.empty()) {
      rows.emplace_back();
    } else if (size_t eq = line.find('='); eq != std::string::npos) {
      rows.back()[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  // The row with ID 0 is the table's own counter of IDs, not a job.
  std::erase_if(rows, [](const auto& row) { return !row.count("ID") || row.at("ID") == "0"; });
  return rows;
}

class ServerOnModems : public ::testing::Test {
 protected:
  using Clock = std::chrono::steady_clock;

  void SetUp() override {
    data_ = ServerDataFolder();
    profile_ = data_ + "/" + kServerProfileName;
    Profile("FaxGeneral", "AutoReceive", "OFF");
  }
  void TearDown() override {
    StopServer(SIGKILL);
    if (watch_ > 0) {
      kill(watch_, SIGTERM);
      waitpid(watch_, nullptr, 0);
    }
    sims_.clear();
  }

  void Profile(const char* section, const char* key, const std::string& value) {
    ASSERT_TRUE(WritePrivateProfileStringA(section, key, value.c_str(), profile_.c_str()));
  }
  // A class 1 port that sends.
  void SendPort(int port) {
    const std::string section = "Port" + std::to_string(port);
    Profile(section.c_str(), "Send", "1");
    Profile(section.c_str(), "Class1", "1");
  }
  // modemsim on COM<port>, its far end receiving into <root>/received<port>.tif.
  engine::testing::ModemSim& Modem(int port, std::vector<std::string> args) {
    // Long enough for every call of the longest test; the destructor ends it anyway.
    std::vector<std::string> all = {"--receive", Received(port), "--result", Result(port), "--timeout", "600"};
    all.insert(all.end(), args.begin(), args.end());
    sims_.push_back(std::make_unique<engine::testing::ModemSim>(vx::test::ProgramPath("modemsim"), port, all));
    EXPECT_TRUE(sims_.back()->WaitReady());
    return *sims_.back();
  }
  std::string Received(int port) const { return vx::test::Root() + "/received" + std::to_string(port) + ".tif"; }
  std::string Result(int port) const { return vx::test::Root() + "/result" + std::to_string(port) + ".json"; }

  // A one-page fax file; its page in *page.
  std::string PageFile(const std::string& name, int rows, int seed, imaging::BilevelPage* page = nullptr) {
    auto p = engine::testing::MakeFaxPage(rows, seed);
    const std::string path = vx::test::Root() + "/" + name;
    std::string error;
    EXPECT_TRUE(engine::testing::WriteFaxTiff(path, {p}, false, &error)) << error;
    if (page) *page = std::move(p);
    return path;
  }

  // Starts sarvane; false when its window does not appear.
  bool StartServer() {
    ++starts_;
    const std::string tag = std::to_string(starts_);
    server_ = StartProgram(vx::test::ProgramPath("sarvane"), {"/D", "/L", Path("sarvane" + tag + ".log"), "/H"},
                           Path("sarvane" + tag + ".err"), false);
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!FindWindowA(nullptr, kServerWindowTitle)) {
      if (Clock::now() > deadline || waitpid(server_, nullptr, WNOHANG) == server_) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  // A client that prints every event of the running server into events.json.
  bool WatchEvents() {
    events_ = Path("events" + std::to_string(starts_) + ".json");
    watch_ = StartProgram(vx::test::ProgramPath("tolvexctl"), {"watch", "600"}, events_, true);
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (ReadFile(events_).find("\"subscribed\":true") == std::string::npos) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  // Waits for an event line for which `accept` holds; "" after `seconds`.
  std::string WaitEvent(int seconds, const std::function<bool(const std::string&)>& accept) {
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      std::istringstream lines(ReadFile(events_));
      for (std::string line; std::getline(lines, line);)
        if (accept(line)) return line;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
  }

  // Ends the server with a signal (SIGKILL: as a crash would).
  void StopServer(int signal) {
    if (server_ <= 0) return;
    kill(server_, signal);
    waitpid(server_, nullptr, 0);
    server_ = -1;
  }
  // Asks the server to close; its exit code (-1 when it does not end).
  int CloseServer() {
    Tolvexctl({"close"});
    int code = vx::test::WaitChild(server_, 30000);
    server_ = -1;
    return code;
  }
  std::string Transcript() const {
    std::string out;
    for (int i = 1; i <= starts_; ++i)
      out += ReadFile(Path("sarvane" + std::to_string(i) + ".log")) + ReadFile(Path("sarvane" + std::to_string(i) + ".err"));
    return out;
  }

  // Queues a job through the channel; its ID (0 when refused).
  long Schedule(const std::string& file, std::vector<std::string> fields = {}) {
    std::vector<std::string> args = {"schedule", "555-1234", file, "Far Machine"};
    args.insert(args.end(), fields.begin(), fields.end());
    std::string reply = Tolvexctl(args);
    const long id = JsonNumber(reply, "length");  // the reply's length field carries the new ID
    if (id <= 0) ADD_FAILURE() << "not queued: " << reply;
    return id;
  }
  std::string Find(long id) { return Tolvexctl({"find", std::to_string(id)}); }
  // Follows the job until `done` holds for its record (or `seconds` pass); its last record.
  std::string WaitJob(long id, int seconds, const std::function<bool(const std::string&)>& done) {
    std::string found;
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      found = Find(id);
      if (!found.empty() && done(found)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return found;
  }
  std::string WaitJobEnds(long id, int seconds) {
    return WaitJob(id, seconds, [](const std::string& r) {
      long log = JsonNumber(r, "log");
      return log == kCompleted || log == kFailed;
    });
  }
  // The device flags of a port; -1 without a device. Both ports of one moment come from one list.
  long PortFlags(int port) { return PortFlags(Tolvexctl({"devices"}), port); }
  static long PortFlags(const std::string& devices, int port) {
    const std::string tag = "{\"port\":" + std::to_string(port) + ",";
    size_t at = devices.find(tag);
    return at == std::string::npos ? -1 : JsonNumber(devices.substr(at), "flags");
  }

  std::vector<std::map<std::string, std::string>> LogRows(bool* ok) {
    return DbfreadRows(data_ + "/" + kFaxLogName, ok);
  }

  std::string Path(const std::string& name) const { return vx::test::Root() + "/tmp/" + name; }

  std::string data_, profile_, events_;
  pid_t server_ = -1, watch_ = -1;
  int starts_ = 0;
  std::vector<std::unique_ptr<engine::testing::ModemSim>> sims_;
};

}  // namespace vx::server::testing
