// Serial ports on termios. See serial.h.
#include "platform/kernel/serial.h"
#include "platform/kernel/system_root.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <linux/serial.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <vector>

namespace vx::kernel {
namespace {

// Opens a serial device, sets its line up through termios and moves bytes with time limits and
// cancellation. A COM name becomes a device path, OpenPath turns that path into a locked raw port,
// and SetState maps a DCB, which BuildCommDCBA can fill from text, onto the device. Read and Write
// try the non-blocking descriptor first and sleep in WaitReady when it would block. Purge ends
// such sleeps through two abort counters and one shared event, so a call notes its counter before
// its first attempt. Settings, time-outs and line-error counts sit behind one mutex, notices
// behind another.
uint64_t SteadyMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

// The largest value serves as "no limit", so std::min against a real deadline picks the real one
// without a special case.
constexpr uint64_t kNoDeadline = ~uint64_t(0);

// A pseudo-terminal (an emulated modem) wakes a blocked writer only when its reader takes a large
// piece at once, though room comes back with every small read: a writer that waited for the
// wake-up alone sat out its whole time limit while the reader took bytes at the line rate. So a
// writer also tries again this often.
constexpr int kWriteRetryMs = 10;

// Turns a span into a fixed point in time, so retries and interrupted polls do not stretch the
// wait. A time-out of 0 gives a deadline of now: the caller still makes its first attempt, then
// gets kTimeout instead of sleeping.
uint64_t DeadlineAfter(DWORD timeout_ms) {
  return timeout_ms == INFINITE ? kNoDeadline : SteadyMs() + timeout_ms;
}

struct SpeedEntry {
  DWORD rate;
  speed_t code;
};
constexpr SpeedEntry kSpeeds[] = {
    {0, B0},         {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},     {200, B200},       {300, B300},       {600, B600},       {1200, B1200},
    {1800, B1800},   {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},
    {38400, B38400}, {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},
    {921600, B921600}};

// Only rates in the table are accepted; for another rate *code stays unset, so the result must be
// checked before the code is used.
bool SpeedCode(DWORD rate, speed_t* code) {
  for (const auto& e : kSpeeds)
    if (e.rate == rate) {
      *code = e.code;
      return true;
    }
  return false;
}

// Gives 0 both for B0 and for a speed the table does not hold.
DWORD RateOf(speed_t code) {
  for (const auto& e : kSpeeds)
    if (e.code == code) return e.rate;
  return 0;
}

}  // namespace

// ---- SerialSignal ----

SerialSignal::SerialSignal() { fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }
SerialSignal::~SerialSignal() {
  if (fd_ >= 0) close(fd_);
}
// Adds to the event's counter, which keeps the descriptor readable until Reset. Setting it twice
// is the same as once for those who poll it. Without a descriptor the call does nothing.
void SerialSignal::Set() {
  uint64_t one = 1;
  if (fd_ >= 0) (void)!write(fd_, &one, sizeof one);
}
void SerialSignal::Reset() {
  uint64_t v;
  if (fd_ >= 0)
    while (read(fd_, &v, sizeof v) > 0) {
    }
}
// Polls with no wait and does not read the counter, so asking leaves the signal set for other
// waiters.
bool SerialSignal::IsSet() const {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// ---- names ----

bool IsComPortName(const std::string& name, int* number) {
  std::string n = name;
  if (n.rfind("\\\\.\\", 0) == 0) n = n.substr(4);
  if (!n.empty() && n.back() == ':') n.pop_back();  // "COM1:" as old programs write it
  // After the prefix and colon are gone, "COM" and one to three digits remain: 4 to 6 characters.
  // This also keeps the number below from overflowing, as it is at most 999 before the range
  // check.
  if (n.size() < 4 || n.size() > 6) return false;
  if (toupper(static_cast<unsigned char>(n[0])) != 'C' ||
      toupper(static_cast<unsigned char>(n[1])) != 'O' ||
      toupper(static_cast<unsigned char>(n[2])) != 'M')
    return false;
  int v = 0;
  for (size_t i = 3; i < n.size(); ++i) {
    if (!isdigit(static_cast<unsigned char>(n[i]))) return false;
    v = v * 10 + (n[i] - '0');
  }
  if (v < 1 || v > 256) return false;
  if (number) *number = v;
  return true;
}

std::string ResolveComPort(const std::string& name) {
  int number = 0;
  if (!IsComPortName(name, &number)) return {};
  // The serial-port map lives in the machine area of the system root, with or without VENDRIX_ROOT.
  {
    std::string entry = RootPath(RootArea::Machine, "serial/COM" + std::to_string(number));
    struct stat st;
    // lstat looks at the link itself, so a map entry still gives its target when the device it
    // names is absent.
    if (lstat(entry.c_str(), &st) == 0) {
      if (S_ISLNK(st.st_mode)) {
        std::vector<char> target(4096);
        ssize_t n = readlink(entry.c_str(), target.data(), target.size() - 1);
        // readlink writes no closing zero, so the string is built from the returned length. The
        // target comes back as written in the link; a relative one is not joined to the map's
        // directory.
        if (n > 0) return std::string(target.data(), size_t(n));
      } else if (S_ISREG(st.st_mode)) {
        std::ifstream in(entry);
        std::string line;
        std::getline(in, line);
        while (!line.empty() && isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        if (!line.empty()) return line;
      }
    }
  }
  // COM numbers start at 1 and ttyS numbers at 0, so COM1 becomes /dev/ttyS0. An entry that is
  // empty or unreadable ends here too.
  return "/dev/ttyS" + std::to_string(number - 1);
}

// ---- SerialPort ----

std::unique_ptr<SerialPort> SerialPort::OpenPath(const std::string& path, int* error) {
  // O_NONBLOCK keeps the open from waiting for a carrier and makes an idle read or write fail with
  // EAGAIN, on which Read and Write rely to reach WaitReady. O_NOCTTY keeps the port from becoming
  // the process's controlling terminal.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = errno;
    return nullptr;
  }
  // TIOCEXCL keeps other programs out; the lock also holds against privileged openers and
  // against a second open inside this process.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (error) *error = EBUSY;
    close(fd);
    return nullptr;
  }
  termios t;
  // Fails for a path that is not a terminal device. The error is stored before close, which may
  // change errno.
  if (tcgetattr(fd, &t) != 0) {
    if (error) *error = errno;
    close(fd);
    return nullptr;
  }
  ioctl(fd, TIOCEXCL);
  cfmakeraw(&t);
  // CREAD turns the receiver on; CLOCAL makes the driver ignore the carrier line, so a modem
  // without a connection can still be talked to.
  t.c_cflag |= CREAD | CLOCAL;
  // With a minimum of one byte, an idle non-blocking read gives EAGAIN. A minimum of 0 could make
  // it return 0, which Read takes for end of file.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &t);
  // From here the port owns the descriptor and its destructor closes it; the earlier failure paths
  // had to close it by hand.
  std::unique_ptr<SerialPort> port(new SerialPort(fd, path));
  // The DCB starts from the device's present settings.
  port->dcb_.DCBlength = sizeof(DCB);
  port->dcb_.BaudRate = RateOf(cfgetospeed(&t));
  port->dcb_.fBinary = 1;
  port->dcb_.ByteSize = 8;
  port->dcb_.Parity = NOPARITY;
  port->dcb_.StopBits = ONESTOPBIT;
  port->dcb_.fDtrControl = DTR_CONTROL_ENABLE;
  port->dcb_.fRtsControl = RTS_CONTROL_ENABLE;
  port->dcb_.XonChar = 0x11;
  port->dcb_.XoffChar = 0x13;
  // Brings the lines to the state the DCB has just declared. No sink can be set yet, so a refusal
  // here is queued until SetNoticeSink.
  port->ModemLines(TIOCMBIS, TIOCM_DTR | TIOCM_RTS);
  return port;
}

SerialPort::SerialPort(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

// No other thread may still be inside a call on this port: the descriptor is closed at the end and
// its number may be reused.
SerialPort::~SerialPort() {
  // Dropping DTR is the hang-up; a line speed of 0 says the same to an emulator on the other
  // side of a pseudo-terminal, where the modem lines do not exist.
  ModemLines(TIOCMBIC, TIOCM_DTR);
  termios t;
  if (tcgetattr(fd_, &t) == 0) {
    cfsetospeed(&t, B0);
    cfsetispeed(&t, B0);
    tcsetattr(fd_, TCSANOW, &t);
  }
  // The exclusive mode belongs to the device, not to this descriptor: a pseudo-terminal (or a
  // port another descriptor keeps open) would refuse every later open, a restarted server's too.
  ioctl(fd_, TIOCNXCL);
  flock(fd_, LOCK_UN);
  close(fd_);
}

// Call it straight after the failed ioctl, since the text is built from errno. The kind is matched
// by its wording, so a new spelling falls into the last bit and shares its one notice. SetState
// can get here with mutex_ held, so a sink must not call back into methods that take that mutex.
void SerialPort::NoteRefusedIoctl(const char* what) {
  // A pseudo-terminal refuses the modem-control requests: say so once per kind, then carry on.
  unsigned bit = !strcmp(what, "modem lines") ? 1 : !strcmp(what, "break") ? 2 : !strcmp(what, "counters") ? 4 : 8;
  if (refused_logged_ & bit) return;
  refused_logged_ |= bit;
  std::string notice = path_ + " refuses " + what + " (" + strerror(errno) + "); ignored";
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard<std::mutex> lock(notice_mutex_);
    if (!notice_sink_) {
      pending_notices_.push_back(notice);
      return;
    }
    // The sink is copied and then called outside the lock, so it may itself call SetNoticeSink
    // without a deadlock.
    sink = notice_sink_;
  }
  sink(notice);
}

void SerialPort::SetNoticeSink(std::function<void(const std::string&)> sink) {
  std::vector<std::string> pending;
  {
    std::lock_guard<std::mutex> lock(notice_mutex_);
    notice_sink_ = sink;
    // An empty sink leaves the queue as it is, so the notices wait for the next real one.
    if (sink) pending.swap(pending_notices_);
  }
  for (const auto& n : pending) sink(n);
}

// Reports success even when the device refuses, so that a port without modem lines stays usable;
// the refusal shows only as a notice. TIOCMBIS raises the given bits and TIOCMBIC drops them,
// leaving the other lines alone.
bool SerialPort::ModemLines(int request, int bits) {
  if (ioctl(fd_, request, &bits) == 0) return true;
  NoteRefusedIoctl("modem lines");
  return true;
}

BOOL SerialPort::GetState(DCB* dcb) {
  if (!dcb) return FALSE;
  std::lock_guard<std::mutex> lock(mutex_);
  termios t;
  if (tcgetattr(fd_, &t) != 0) return FALSE;
  // Only the rate is read back from the device; the other fields are those of the last successful
  // SetState, or of the open.
  dcb_.BaudRate = RateOf(cfgetospeed(&t));
  *dcb = dcb_;
  return TRUE;
}

// Checks the rate, sizes and parity before it touches the device, and stores the DCB only after
// tcsetattr succeeds. A refused DCB thus leaves both the line and GetState's answer as they were.
BOOL SerialPort::SetState(const DCB& dcb) {
  std::lock_guard<std::mutex> lock(mutex_);
  termios t;
  // Starting from the present settings keeps the raw mode that OpenPath set up; only the fields
  // below are replaced.
  if (tcgetattr(fd_, &t) != 0) return FALSE;
  speed_t speed;
  if (!SpeedCode(dcb.BaudRate, &speed)) {
    errno = EINVAL;
    return FALSE;
  }
  if (dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > SPACEPARITY || dcb.StopBits > TWOSTOPBITS) {
    errno = EINVAL;
    return FALSE;
  }
  cfsetospeed(&t, speed);
  cfsetispeed(&t, speed);
  // The new bits are ORed in, so old ones must go first: a size left from before would mix with
  // the new one.
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR);
  static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  // The range check above keeps the index within 0 to 3; 8 data bits give index 3, CS8.
  t.c_cflag |= sizes[dcb.ByteSize - 5];
  if (dcb.Parity == ODDPARITY) t.c_cflag |= PARENB | PARODD;
  if (dcb.Parity == EVENPARITY) t.c_cflag |= PARENB;
  // CMSPAR fixes the parity bit instead of computing it: with PARODD it is constantly 1 (mark),
  // without it constantly 0 (space).
  if (dcb.Parity == MARKPARITY) t.c_cflag |= PARENB | PARODD | CMSPAR;
  if (dcb.Parity == SPACEPARITY) t.c_cflag |= PARENB | CMSPAR;
  // termios has a single flag for more than one stop bit, so 1.5 and 2 are set alike.
  if (dcb.StopBits == TWOSTOPBITS || dcb.StopBits == ONE5STOPBITS) t.c_cflag |= CSTOPB;
  // Hardware handshake: CTS watched on output, RTS driven by the driver.
  if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) t.c_cflag |= CRTSCTS;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (dcb.fOutX) t.c_iflag |= IXON;
  if (dcb.fInX) t.c_iflag |= IXOFF;
  // A zero flow character in the DCB means the usual one, the same pair OpenPath puts in.
  t.c_cc[VSTART] = dcb.XonChar ? dcb.XonChar : 0x11;
  t.c_cc[VSTOP] = dcb.XoffChar ? dcb.XoffChar : 0x13;
  if (tcsetattr(fd_, TCSANOW, &t) != 0) return FALSE;
  // DSR flow, TX-continue-on-XOFF, abort-on-error and RTS toggle have no termios form; they are
  // kept in the DCB and have no further effect.
  if (dcb.fDtrControl == DTR_CONTROL_DISABLE) ModemLines(TIOCMBIC, TIOCM_DTR);
  else ModemLines(TIOCMBIS, TIOCM_DTR);
  // With handshake the driver moves RTS, so the line is not forced here.
  if (dcb.fRtsControl == RTS_CONTROL_DISABLE) ModemLines(TIOCMBIC, TIOCM_RTS);
  else if (dcb.fRtsControl == RTS_CONTROL_ENABLE) ModemLines(TIOCMBIS, TIOCM_RTS);
  dcb_ = dcb;
  dcb_.DCBlength = sizeof(DCB);
  return TRUE;
}

// Only remembers the sizes; the driver's buffers are not resized.
BOOL SerialPort::Setup(DWORD in_queue, DWORD out_queue) {
  in_queue_ = in_queue;
  out_queue_ = out_queue;
  return TRUE;
}

// Write uses the two write totals. Read takes its limit from its own argument and does not look at
// these.
BOOL SerialPort::SetTimeouts(const COMMTIMEOUTS& t) {
  std::lock_guard<std::mutex> lock(mutex_);
  timeouts_ = t;
  return TRUE;
}

BOOL SerialPort::GetTimeouts(COMMTIMEOUTS* t) {
  if (!t) return FALSE;
  std::lock_guard<std::mutex> lock(mutex_);
  *t = timeouts_;
  return TRUE;
}

BOOL SerialPort::Purge(DWORD flags) {
  // The counter must go up before the event is set. A waiter woken first would find its counter
  // unchanged, take the abort for the other direction and sleep again. Calls begun after this see
  // the new count as their start and are not aborted.
  if (flags & PURGE_TXABORT) ++tx_abort_gen_;
  if (flags & PURGE_RXABORT) ++rx_abort_gen_;
  if (flags & (PURGE_TXABORT | PURGE_RXABORT)) abort_.Set();
  bool ok = true;
  if ((flags & PURGE_TXCLEAR) && tcflush(fd_, TCOFLUSH) != 0) ok = false;
  if ((flags & PURGE_RXCLEAR) && tcflush(fd_, TCIFLUSH) != 0) ok = false;
  return ok ? TRUE : FALSE;
}

DWORD SerialPort::InQueue() {
  int n = 0;
  if (ioctl(fd_, FIONREAD, &n) != 0 || n < 0) return 0;
  return DWORD(n);
}

// A failed query counts as empty, so WaitEvent then reports EV_TXEMPTY.
DWORD SerialPort::OutQueue() {
  int n = 0;
  if (ioctl(fd_, TIOCOUTQ, &n) != 0 || n < 0) return 0;
  return DWORD(n);
}

BOOL SerialPort::ClearError(DWORD* errors, COMSTAT* stat) {
  DWORD e = 0;
  serial_icounter_struct ic{};
  if (ioctl(fd_, TIOCGICOUNT, &ic) == 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The driver keeps running totals, so an error is new when its total differs from the one seen
    // last. With 3 framing errors remembered and 5 now, CE_FRAME is reported once; the next call
    // at 5 stays quiet.
    if (uint32_t(ic.brk) != last_brk_) e |= CE_BREAK;
    if (uint32_t(ic.frame) != last_frame_) e |= CE_FRAME;
    if (uint32_t(ic.overrun) != last_overrun_ || uint32_t(ic.buf_overrun) != 0) e |= CE_OVERRUN;
    if (uint32_t(ic.parity) != last_parity_) e |= CE_RXPARITY;
    last_brk_ = ic.brk;
    last_frame_ = ic.frame;
    last_overrun_ = ic.overrun;
    last_parity_ = ic.parity;
  } else {
    NoteRefusedIoctl("counters");
  }
  if (errors) *errors = e;
  if (stat) {
    memset(stat, 0, sizeof *stat);
    stat->cbInQue = InQueue();
    stat->cbOutQue = OutQueue();
    int lines = 0;
    // Output counts as held only when hardware handshake is on and CTS is readable and low; a
    // device without modem lines is not shown as held.
    if ((dcb_.fOutxCtsFlow || dcb_.fRtsControl == RTS_CONTROL_HANDSHAKE) &&
        ioctl(fd_, TIOCMGET, &lines) == 0 && !(lines & TIOCM_CTS))
      stat->fCtsHold = 1;
  }
  return TRUE;
}

BOOL SerialPort::Escape(DWORD function) {
  switch (function) {
    case SETXOFF:
      return tcflow(fd_, TCOOFF) == 0;
    case SETXON:
      return tcflow(fd_, TCOON) == 0;
    case SETRTS:
      return ModemLines(TIOCMBIS, TIOCM_RTS);
    case CLRRTS:
      return ModemLines(TIOCMBIC, TIOCM_RTS);
    case SETDTR:
      return ModemLines(TIOCMBIS, TIOCM_DTR);
    case CLRDTR:
      return ModemLines(TIOCMBIC, TIOCM_DTR);
    case SETBREAK:
      // The break lasts until CLRBREAK. A refusal is noted but still answers TRUE, as with the
      // modem lines.
      if (ioctl(fd_, TIOCSBRK) != 0) NoteRefusedIoctl("break");
      return TRUE;
    case CLRBREAK:
      if (ioctl(fd_, TIOCCBRK) != 0) NoteRefusedIoctl("break");
      return TRUE;
    default:
      errno = EINVAL;
      return FALSE;
  }
}

BOOL SerialPort::GetModemStatus(DWORD* status) {
  if (!status) return FALSE;
  int lines = 0;
  if (ioctl(fd_, TIOCMGET, &lines) != 0) {
    // No modem lines (a pseudo-terminal): the lines count as up.
    NoteRefusedIoctl("modem lines");
    *status = MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON;
    return TRUE;
  }
  DWORD s = 0;
  if (lines & TIOCM_CTS) s |= MS_CTS_ON;
  if (lines & TIOCM_DSR) s |= MS_DSR_ON;
  if (lines & TIOCM_RNG) s |= MS_RING_ON;
  if (lines & TIOCM_CAR) s |= MS_RLSD_ON;
  *status = s;
  return TRUE;
}

BOOL SerialPort::SetMask(DWORD mask) {
  mask_ = mask;
  return TRUE;
}

BOOL SerialPort::GetMask(DWORD* mask) {
  if (!mask) return FALSE;
  *mask = mask_;
  return TRUE;
}

// Sleeps until the device, the caller's cancel signal, an abort or the deadline ends the wait. kOk
// means only that the read or write is worth trying again, so callers must loop and be ready for
// another EAGAIN.
SerialResult SerialPort::WaitReady(WaitFor what, uint64_t deadline, const SerialSignal* cancel,
                                   unsigned abort_generation) {
  std::atomic<unsigned>& gen = what == WaitFor::kRead ? rx_abort_gen_ : tx_abort_gen_;
  for (;;) {
    if (cancel && cancel->IsSet()) return SerialResult::kCancelled;
    // Checked before each sleep, which also catches a Purge that came between the caller's first
    // attempt and this point.
    if (gen.load() != abort_generation) return SerialResult::kCancelled;
    int timeout = -1;
    if (deadline != kNoDeadline) {
      uint64_t now = SteadyMs();
      if (now >= deadline) return SerialResult::kTimeout;
      // Long waits are cut to one minute so the value fits poll's int. With 90 seconds left, a
      // reader sleeps 60, finds nothing, and goes round for the remaining 30.
      timeout = int(std::min<uint64_t>(deadline - now, 60000));
    }
    if (what == WaitFor::kWrite && (timeout < 0 || timeout > kWriteRetryMs)) timeout = kWriteRetryMs;
    pollfd p[3];
    int n = 0;
    p[n++] = {fd_, short(what == WaitFor::kRead ? POLLIN : POLLOUT), 0};
    p[n++] = {abort_.Fd(), POLLIN, 0};
    if (cancel && cancel->Valid()) p[n++] = {cancel->Fd(), POLLIN, 0};
    int r = poll(p, nfds_t(n), timeout);
    if (r < 0) {
      if (errno == EINTR) continue;
      return SerialResult::kError;
    }
    if (r == 0 && what == WaitFor::kWrite) return SerialResult::kOk;  // the caller tries again
    // Cancel is looked at before the device, so it wins when both are ready.
    if (n == 3 && (p[2].revents & POLLIN)) return SerialResult::kCancelled;
    if (p[1].revents & POLLIN) {
      // An abort wakes every waiter; the generation tells whether it was meant for this side.
      if (gen.load() != abort_generation) return SerialResult::kCancelled;
      // The event may be left from an earlier abort or belong to the other direction. If it stayed
      // set, poll would return at once on each pass.
      abort_.Reset();
      continue;
    }
    // Ready data comes before a hang-up, so bytes that arrived before the other side left are
    // still read.
    if (p[0].revents & (POLLIN | POLLOUT)) return SerialResult::kOk;
    if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return SerialResult::kError;
  }
}

SerialResult SerialPort::Read(void* buffer, DWORD wanted, DWORD* got, DWORD timeout_ms,
                              const SerialSignal* cancel) {
  if (got) *got = 0;
  if (wanted == 0) return SerialResult::kOk;
  unsigned gen = rx_abort_gen_.load();
  uint64_t deadline = DeadlineAfter(timeout_ms);
  for (;;) {
    // Reads before waiting, so buffered bytes are returned even with a time-out of 0 or a cancel
    // signal already set. One successful read ends the call: with 100 wanted and 3 there, *got is
    // 3.
    ssize_t n = read(fd_, buffer, wanted);
    if (n > 0) {
      if (got) *got = DWORD(n);
      return SerialResult::kOk;
    }
    if (n == 0) return SerialResult::kError;  // end of file: the other side is gone
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return SerialResult::kError;
    SerialResult w = WaitReady(WaitFor::kRead, deadline, cancel, gen);
    if (w != SerialResult::kOk) return w;
  }
}

SerialResult SerialPort::Write(const void* data, DWORD length, DWORD* written, DWORD timeout_ms,
                               const SerialSignal* cancel) {
  if (written) *written = 0;
  unsigned gen = tx_abort_gen_.load();
  uint64_t deadline = DeadlineAfter(timeout_ms);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (timeouts_.WriteTotalTimeoutConstant || timeouts_.WriteTotalTimeoutMultiplier) {
      // A constant of 1000 and a multiplier of 2 give 1200 ms for 100 bytes. The sum is made in 64
      // bits because the product can exceed a DWORD. When both are 0 they set no limit.
      uint64_t total = uint64_t(timeouts_.WriteTotalTimeoutConstant) +
                       uint64_t(timeouts_.WriteTotalTimeoutMultiplier) * length;
      deadline = std::min(deadline, SteadyMs() + total);
    }
  }
  const char* p = static_cast<const char*>(data);
  DWORD done = 0;
  while (done < length) {
    // The driver may take just part of the data, so the count is updated after each piece and is
    // right when the call ends early. kOk means the driver accepted the bytes; OutQueue tells what
    // is still unsent.
    ssize_t n = write(fd_, p + done, length - done);
    if (n > 0) {
      done += DWORD(n);
      if (written) *written = done;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return SerialResult::kError;
    SerialResult w = WaitReady(WaitFor::kWrite, deadline, cancel, gen);
    if (w != SerialResult::kOk) return w;
  }
  return SerialResult::kOk;
}

SerialResult SerialPort::WaitEvent(DWORD* events, DWORD timeout_ms, const SerialSignal* cancel) {
  if (events) *events = 0;
  uint64_t deadline = DeadlineAfter(timeout_ms);
  // The wait follows the receive counter, so PURGE_RXABORT ends it and PURGE_TXABORT does not.
  unsigned gen = rx_abort_gen_.load();
  for (;;) {
    DWORD seen = 0;
    // Looks at the queues without taking bytes, so a Read afterwards still gets them. These are
    // states, not changes: EV_TXEMPTY is reported at once when nothing is queued.
    if ((mask_ & EV_RXCHAR) && InQueue() > 0) seen |= EV_RXCHAR;
    if ((mask_ & EV_TXEMPTY) && OutQueue() == 0) seen |= EV_TXEMPTY;
    if (seen) {
      if (events) *events = seen;
      return SerialResult::kOk;
    }
    if (!(mask_ & EV_RXCHAR)) {
      // Nothing else is observable: wait for the deadline or cancel alone.
      pollfd p[2] = {{abort_.Fd(), POLLIN, 0}, {cancel ? cancel->Fd() : -1, POLLIN, 0}};
      uint64_t now = SteadyMs();
      if (deadline != kNoDeadline && now >= deadline) return SerialResult::kTimeout;
      // The output queue is looked at again at least every 50 ms, since no descriptor polled here
      // signals that it has drained.
      int t = deadline == kNoDeadline ? 50 : int(std::min<uint64_t>(deadline - now, 50));
      poll(p, 2, t);
      if (cancel && cancel->IsSet()) return SerialResult::kCancelled;
      if (rx_abort_gen_.load() != gen) return SerialResult::kCancelled;
      continue;
    }
    SerialResult w = WaitReady(WaitFor::kRead, deadline, cancel, gen);
    if (w != SerialResult::kOk) return w;
  }
}

}  // namespace vx::kernel

// ---- BuildCommDCB ----

BOOL BuildCommDCBA(LPCSTR mode, LPDCB dcb) {
  if (!mode || !dcb) return FALSE;
  std::string text(mode);
  for (auto& c : text) c = char(tolower(static_cast<unsigned char>(c)));
  // Work goes on in a copy, so a text that fails halfway leaves the caller's DCB untouched. Both
  // notations fill the same slots: rate, parity, data bits, stop bits and, with commas only, flow
  // control.
  DCB out = *dcb;
  std::vector<std::string> parts;
  if (text.find('=') != std::string::npos) {
    // "baud=2400 parity=n data=8 stop=1"
    size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && isspace(static_cast<unsigned char>(text[i]))) ++i;
      size_t j = i;
      while (j < text.size() && !isspace(static_cast<unsigned char>(text[j]))) ++j;
      if (j > i) {
        std::string kv = text.substr(i, j - i);
        size_t eq = kv.find('=');
        if (eq == std::string::npos) return FALSE;
        std::string k = kv.substr(0, eq), v = kv.substr(eq + 1);
        if (v.empty()) return FALSE;
        // Growing but never shrinking the list lets keys come in any order: "data=8 baud=2400"
        // gives "2400", an empty parity and "8". An empty slot later means "keep the old value",
        // and a repeated key takes its last value.
        if (k == "baud") parts.resize(std::max<size_t>(parts.size(), 1)), parts[0] = v;
        else if (k == "parity") parts.resize(std::max<size_t>(parts.size(), 2)), parts[1] = v;
        else if (k == "data") parts.resize(std::max<size_t>(parts.size(), 3)), parts[2] = v;
        else if (k == "stop") parts.resize(std::max<size_t>(parts.size(), 4)), parts[3] = v;
        else if (k == "xon" || k == "dtr" || k == "rts" || k == "octs" || k == "odsr" ||
                 k == "idsr" || k == "to") {
        } else {
          return FALSE;
        }
      }
      i = j;
    }
  } else {
    size_t start = 0;
    for (;;) {
      size_t comma = text.find(',', start);
      std::string p = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      while (!p.empty() && isspace(static_cast<unsigned char>(p.front()))) p.erase(p.begin());
      while (!p.empty() && isspace(static_cast<unsigned char>(p.back()))) p.pop_back();
      // Empty fields are kept to hold the positions: "2400,,8" leaves parity alone and sets 8 data
      // bits.
      parts.push_back(p);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (parts.size() > 5) return FALSE;
  }
  if (parts.empty() || parts[0].empty()) return FALSE;
  auto number = [](const std::string& s, DWORD* v) {
    // Nine digits are at most 999999999, which fits a DWORD, so the sum cannot overflow.
    if (s.empty() || s.size() > 9) return false;
    DWORD r = 0;
    for (char c : s) {
      if (!isdigit(static_cast<unsigned char>(c))) return false;
      r = r * 10 + DWORD(c - '0');
    }
    *v = r;
    return true;
  };
  DWORD baud;
  if (!number(parts[0], &baud) || baud == 0) return FALSE;
  // Old two-digit abbreviations of the common rates.
  static const std::pair<DWORD, DWORD> shortRates[] = {{11, 110}, {15, 150}, {30, 300}, {60, 600},
                                                        {12, 1200}, {24, 2400}, {48, 4800},
                                                        {96, 9600}, {19, 19200}};
  // No expanded rate is itself an abbreviation, so a value changes at most once: 24 becomes 2400,
  // while 2400 passes through. A rate SetState does not know is still accepted here and refused
  // there.
  for (auto& [s, r] : shortRates)
    if (baud == s) baud = r;
  out.BaudRate = baud;
  if (parts.size() > 1 && !parts[1].empty()) {
    static const char kParity[] = "noems";
    const char* f = parts[1].size() == 1 ? strchr(kParity, parts[1][0]) : nullptr;
    if (!f || !*f) return FALSE;
    // The letters stand in the order of the parity constants, so the position is the value: 'e' is
    // at 2, EVENPARITY.
    out.Parity = BYTE(f - kParity);
    out.fParity = out.Parity != NOPARITY;
  }
  if (parts.size() > 2 && !parts[2].empty()) {
    DWORD bits;
    if (!number(parts[2], &bits) || bits < 5 || bits > 8) return FALSE;
    out.ByteSize = BYTE(bits);
  }
  if (parts.size() > 3 && !parts[3].empty()) {
    if (parts[3] == "1") out.StopBits = ONESTOPBIT;
    else if (parts[3] == "1.5") out.StopBits = ONE5STOPBITS;
    else if (parts[3] == "2") out.StopBits = TWOSTOPBITS;
    else return FALSE;
  }
  // Each choice also switches the other kind of flow control off. Without this field the caller's
  // flow settings stay.
  if (parts.size() > 4 && !parts[4].empty()) {
    // "x" xon/xoff, "p" hardware handshake
    if (parts[4] == "x") {
      out.fOutX = out.fInX = 1;
      out.fOutxCtsFlow = 0;
      out.fRtsControl = RTS_CONTROL_ENABLE;
    } else if (parts[4] == "p") {
      out.fOutX = out.fInX = 0;
      out.fOutxCtsFlow = 1;
      out.fRtsControl = RTS_CONTROL_HANDSHAKE;
    } else {
      return FALSE;
    }
  }
  out.DCBlength = sizeof(DCB);
  out.fBinary = 1;
  *dcb = out;
  return TRUE;
}
