/*
 * Plays the modem's side of a call on a pseudo-terminal that the engine can open like a serial
 * port. The constructor makes the terminal and its COM link, which must exist before the engine
 * opens the port; Start then runs the steps in order on a thread of its own, each checking what
 * the host does and writing the reply. The test's thread follows through atomics, while the mutex
 * guards the error and transcript texts. A finished run may have failed, so read the error after
 * the wait.
 */
#include "engine/tests/support/PtyModem.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "engine/tests/support/Class1DataPath.h"
#include "tools/testmain/vx_test.h"

namespace vx::engine::testing {

ModemStep Cmd(const std::string& prefix, const std::string& reply) {
  return {ModemStep::kCommand, prefix, 0, reply};
}
ModemStep FrameStep(int code, const std::string& reply) { return {ModemStep::kFrame, "", code, reply}; }
ModemStep DataStep(const std::string& reply) { return {ModemStep::kData, "", 0, reply}; }
ModemStep Say(const std::string& text) { return {ModemStep::kSay, "", 0, text}; }

std::string ModemFrame(int code, bool final_frame, const std::string& fif) {
  std::string raw;
  raw += char(0xFF);
  raw += char(final_frame ? 0x13 : 0x03);
  // Codes travel with their bits reversed: 49 (0x31) goes out as 0x8C.
  raw += char(Class1DataPath::Reverse(uint8_t(code)));
  raw += fif;
  raw += "\x5a\xa5";  // check bytes as the modem passes them on
  // Stuffing comes last so that a 0x10 in the code or FIF is not taken for the start of DLE ETX.
  return Class1DataPath::Stuff(raw) + "\r\nOK\r\n";
}

PtyModem::PtyModem(int port) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) abort();
  termios t;
  tcgetattr(master_, &t);
  // Raw mode turns off echo and line editing; with echo on, the modem's own replies would come
  // back to it as host input.
  cfmakeraw(&t);
  tcsetattr(master_, TCSANOW, &t);
  const char* slave = ptsname(master_);
  std::string dir = vx::test::Root() + "/machine/serial";
  mkdir(dir.c_str(), 0755);
  link_ = dir + "/COM" + std::to_string(port);
  // A link left from an earlier run would make symlink fail.
  unlink(link_.c_str());
  if (symlink(slave, link_.c_str()) != 0) abort();
  // Keep the slave open once so the master does not report a hang-up before the engine opens.
  int keep = open(slave, O_RDWR | O_NOCTTY);
  if (keep >= 0) close(keep);
}

PtyModem::~PtyModem() {
  // ReadByte looks at this flag between polls of 50 ms, so a step waiting for input gives up soon;
  // the descriptor is closed only after the thread has ended.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (master_ >= 0) close(master_);
  unlink(link_.c_str());
}

void PtyModem::Start(std::vector<ModemStep> steps) {
  // The steps must be in place before the thread starts, as Loop reads them without the lock.
  // Start once per object: assigning over a joinable std::thread ends the program.
  steps_ = std::move(steps);
  thread_ = std::thread([this] { Loop(); });
}

bool PtyModem::ReadByte(unsigned char* c, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!stop_) {
    pollfd p{master_, POLLIN, 0};
    int r = poll(&p, 1, 50);
    if (r > 0 && (p.revents & POLLIN)) {
      ssize_t n = read(master_, c, 1);
      if (n == 1) return true;
      if (n < 0 && errno == EIO) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // no slave open yet
      }
    } else if (r > 0) {
      // A hang-up makes poll return at once, so this pause keeps the loop from spinning until a
      // slave opens.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
  }
  return false;
}

void PtyModem::Write(const std::string& bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    transcript_ += "< " + bytes + "\n";
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += size_t(n);
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void PtyModem::Loop() {
  auto fail = [&](const std::string& why) {
    std::lock_guard<std::mutex> lock(mutex_);
    // done_ counts finished steps, so "step 2" names the third one.
    error_ = "step " + std::to_string(done_) + ": " + why;
    // Set after the error text, so a test that sees the run finished also finds the reason.
    finished_ = true;
  };
  for (const ModemStep& step : steps_) {
    if (step.kind == ModemStep::kSay) {
      // The host must stay quiet until the modem speaks (an answer before the ring count).
      unsigned char c;
      if (ReadByte(&c, 300)) return fail(std::string("the host spoke first: '") + char(c) + "'");
    } else if (step.kind == ModemStep::kCommand) {
      std::string line;
      unsigned char c;
      for (;;) {
        if (!ReadByte(&c, 20000)) return fail("no command (expected " + step.command + ")");
        if (c == '\r') {
          if (!line.empty()) break;
          continue;
        }
        if (c < 0x20) continue;  // LF and stray control bytes (a DLE ETX before ATH0)
        line += char(c);
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        transcript_ += "> " + line + "\n";
      }
      // A prefix test: "ATD" accepts "atdt5551234", and a line shorter than the prefix fails.
      bool match = line.size() >= step.command.size();
      for (size_t i = 0; match && i < step.command.size(); ++i)
        match = toupper(static_cast<unsigned char>(line[i])) == toupper(static_cast<unsigned char>(step.command[i]));
      if (!match) return fail("got '" + line + "', expected '" + step.command + "'");
    } else {
      std::string data;
      unsigned char c;
      for (;;) {
        if (!ReadByte(&c, 20000)) return fail("no data");
        // Undoes the stuffing: 10 10 gives one 10, and 10 03 ends the block.
        if (c == 0x10) {
          unsigned char d;
          if (!ReadByte(&d, 20000)) return fail("no data after DLE");
          if (d == 0x03) break;
          data += char(d);
          continue;
        }
        data += char(c);
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        transcript_ += "> [" + std::to_string(data.size()) + " bytes]\n";
      }
      if (step.kind == ModemStep::kFrame) {
        // FF, control and code are the least a frame can hold; the control byte is not compared.
        if (data.size() < 3 || uint8_t(data[0]) != 0xFF)
          return fail("not a frame");
        int code = Class1DataPath::Reverse(uint8_t(data[2]));
        if (code != step.frame_code)
          return fail("frame " + std::to_string(code) + ", expected " + std::to_string(step.frame_code));
      }
    }
    if (!step.reply.empty()) Write(step.reply);
    ++done_;
  }
  finished_ = true;
}

bool PtyModem::WaitDone(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!finished_) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Call it after the steps are done, as it reads the same descriptor as Loop and discards what it
// gets.
bool PtyModem::WaitHangUp(int timeout_ms) {
  // The engine's close drops the line speed to 0, and then its side closes: the master reads EIO.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 20) > 0 && (p.revents & POLLHUP)) return true;
    if (p.revents & POLLIN) {
      unsigned char c;
      if (read(master_, &c, 1) < 0 && errno == EIO) return true;
    }
  }
  return false;
}

std::string PtyModem::Error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

std::string PtyModem::Transcript() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return transcript_;
}

}  // namespace vx::engine::testing
