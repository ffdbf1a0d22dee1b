// The fake transport: devices from a list file, reports and notifications from a socket, and a
// journal of what the library did, so the monitor can be exercised without devices.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/hid/fake_control.h"
#include "platform/hid/transport.h"

namespace vx::hid {
namespace {

bool FillAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  // The path must leave room for a terminating zero. With the 108 bytes Linux gives sun_path, 107
  // characters pass and 108 fail, so a list path may have 102 before ".sock" is added.
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.data(), path.size());
  return true;
}

bool SendDatagram(const std::string& list_file, const std::string& text) {
  sockaddr_un address;
  if (!FillAddress(FakeSocketPath(list_file), &address)) return false;
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // One datagram carries one whole message. Sending fails when no reader has the socket bound,
  // which is how the Inject functions learn that no library listens.
  bool sent = sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&address),
                     sizeof address) == static_cast<ssize_t>(text.size());
  close(fd);
  return sent;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

class FakeTransport : public Transport {
 public:
  explicit FakeTransport(std::string list_file) : list_(std::move(list_file)) {}
  ~FakeTransport() override { Stop(); }

  bool Start(TransportSink* sink) override {
    sink_ = sink;
    std::ifstream in(list_);
    std::string line;
    // Read before anything is opened, so a refused start leaves fd_ at -1 and a later Stop does
    // nothing.
    while (std::getline(in, line))
      if (line == "fail-initialize") {
        Journal("initialize failed");
        return false;
      }
    sockaddr_un address;
    std::string path = FakeSocketPath(list_);
    if (!FillAddress(path, &address)) return false;
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    // A socket file left by an earlier run would make bind fail, so it is removed first.
    unlink(path.c_str());
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || pipe2(wake_, O_CLOEXEC) != 0) {
      close(fd_);
      fd_ = -1;
      return false;
    }
    reader_ = std::thread([this] { Read(); });
    Journal("initialize");
    return true;
  }

  void Stop() override {
    // The library calls Stop and then destroys the transport, whose destructor calls it again;
    // this test makes the second call do nothing and keeps "uninitialize" from being journalled
    // twice.
    if (fd_ < 0) return;
    char one = 1;
    (void)!write(wake_[1], &one, 1);
    // The descriptors are closed only after the join, so the reader never polls a closed one.
    reader_.join();
    close(fd_);
    close(wake_[0]);
    close(wake_[1]);
    fd_ = -1;
    unlink(FakeSocketPath(list_).c_str());
    Journal("uninitialize");
  }

  std::vector<DeviceInfo> List() override {
    std::vector<DeviceInfo> devices;
    std::ifstream in(list_);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      auto fields = SplitTabs(line);
      if (fields.size() < 3) continue;
      DeviceInfo device{fields[0], fields[1], fields[2]};
      device.fail_open = fields.size() > 3 && fields[3] == "failopen";
      // Counts only accepted lines: a comment or a line of fewer than three fields takes no
      // number. The library builds a newly seen port's handle from it, so number 0 gives handle
      // 100 and number 1 gives 101.
      device.number = static_cast<int>(devices.size());
      devices.push_back(device);
    }
    return devices;
  }

  bool Open(const DeviceInfo& device) override {
    Journal((device.fail_open ? "open-failed " : "open ") + device.port);
    return !device.fail_open;
  }
  void Close(const std::string& port) override { Journal("close " + port); }
  bool OpenScanner(const std::string& port) override {
    Journal("open-scanner " + port);
    return true;
  }
  void CloseScanner(const std::string& port) override { Journal("close-scanner " + port); }

  void Journal(const std::string& line) override {
    std::string text = line + "\n";
    // Opened in append mode and written with one call for a line, so lines from different threads
    // do not overwrite each other.
    int fd = open(FakeJournalPath(list_).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    (void)!write(fd, text.data(), text.size());
    close(fd);
  }

 private:
  void Read() {
    char buffer[4096];
    for (;;) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      // Tested before the socket, so Stop wins over datagrams still waiting.
      if (fds[1].revents) return;
      ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) continue;
      Dispatch(std::string(buffer, static_cast<size_t>(n)));
    }
  }

  // "report <port>\t<hex bytes>" or "notify <port>\t<code>"; the port may hold blanks.
  void Dispatch(const std::string& message) {
    // The port runs from the first blank to the last tab. "report usb 1\t0aff" has them at 6 and
    // 12, giving the port "usb 1" and the rest "0aff", which becomes the bytes 10 and 255.
    size_t blank = message.find(' ');
    size_t tab = message.rfind('\t');
    if (blank == std::string::npos || tab == std::string::npos || tab < blank) return;
    std::string verb = message.substr(0, blank);
    std::string port = message.substr(blank + 1, tab - blank - 1);
    std::string rest = message.substr(tab + 1);
    if (verb == "report") {
      std::vector<uint8_t> bytes;
      for (size_t i = 0; i + 2 <= rest.size(); i += 2) {
        char* end = nullptr;
        std::string pair = rest.substr(i, 2);
        unsigned long value = std::strtoul(pair.c_str(), &end, 16);
        // A pair such as "g0" drops the whole report, while a single digit left over at the end is
        // ignored by the loop's bound.
        if (*end) return;
        bytes.push_back(static_cast<uint8_t>(value));
      }
      sink_->Report(port, bytes.data(), bytes.size());
    } else if (verb == "notify") {
      sink_->Notify(port, std::atoi(rest.c_str()));
    }
  }

  std::string list_;
  // The sink and the descriptors are set before the reader thread starts and change again only
  // after it is joined, so they need no lock.
  TransportSink* sink_ = nullptr;
  int fd_ = -1;
  int wake_[2] = {-1, -1};
  std::thread reader_;
};

}  // namespace

std::string FakeJournalPath(const std::string& list_file) { return list_file + ".journal"; }
std::string FakeSocketPath(const std::string& list_file) { return list_file + ".sock"; }

std::vector<std::string> ReadFakeJournal(const std::string& list_file) {
  std::vector<std::string> lines;
  std::ifstream in(FakeJournalPath(list_file));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

bool InjectFakeReport(const std::string& list_file, const std::string& port,
                      const std::vector<uint8_t>& report) {
  static const char kHex[] = "0123456789abcdef";
  std::string text = "report " + port + "\t";
  for (uint8_t b : report) {
    // High half first: 0xa5 becomes "a5", as Dispatch reads it back.
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return SendDatagram(list_file, text);
}

bool InjectFakeNotification(const std::string& list_file, const std::string& port, int code) {
  return SendDatagram(list_file, "notify " + port + "\t" + std::to_string(code));
}

std::unique_ptr<Transport> MakeFakeTransport(const std::string& list_file) {
  return std::make_unique<FakeTransport>(list_file);
}

std::unique_ptr<Transport> MakeTransport() {
  const char* fake = getenv("VX_NQS_FAKE");
  // An empty variable counts as unset. DeviceWatch tests the same variable in the same way, so
  // both follow the same list file.
  if (fake && *fake) return MakeFakeTransport(fake);
  return MakeHidrawTransport();
}

}  // namespace vx::hid
