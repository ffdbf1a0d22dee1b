#include "platform/sarvlib/Registration.h"

#include <cstring>
#include <filesystem>

#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "platform/sarvlib/MonitorPeer.h"
#include "platform/sarvlib/sarvlib.h"
#include "platform/user/user.h"
#include "shared/IdTable.h"

namespace vx::sarvlib {

using shared::channel::DecodedReply;
namespace channel = shared::channel;

namespace {

constexpr char kChannelClass[] = "Sarvlib Channel Client";
constexpr char kRegistrationProp[] = "SarvlibRegistration";
// Posted to the channel window: hand the queued events on.
constexpr UINT kDrainMessage = WM_USER + 0x2A0;

shared::IdTable<Registration>& Registrations() {
  static auto* table = new shared::IdTable<Registration>;
  return *table;
}

HANDLE AsHandle(uint32_t id) { return reinterpret_cast<HANDLE>(uintptr_t(id)); }

uint32_t IdOf(HANDLE app) {
  uintptr_t value = reinterpret_cast<uintptr_t>(app);
  return value > 0xFFFFFFFFu ? 0 : uint32_t(value);
}

bool ServerWindowPresent() { return FindWindowA(channel::kServerCommClass, channel::kServerCommTitle) != nullptr; }

// Starts the server from the program's folder and waits for its window; false when there is no
// server program there, it does not start, ends, or opens no window in time.
bool StartServer() {
  char self[MAX_PATH + 1] = {};
  if (GetModuleFileNameA(nullptr, self, sizeof self) == 0) return false;
  std::string program = (std::filesystem::path(self).parent_path() / kServerProgram).string();
  if (GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  std::string command_line = std::string(kServerProgram) + " /H";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info))
    return false;
  CloseHandle(info.hThread);
  const uint64_t deadline = kernel::NowMonotonicMs() + kServerStartTimeoutMs;
  bool up = false;
  while (!(up = ServerWindowPresent())) {
    DWORD exit_code = 0;
    if (GetExitCodeProcess(info.hProcess, &exit_code) && exit_code != STILL_ACTIVE) break;
    if (kernel::NowMonotonicMs() >= deadline) break;
    // The window comes a tenth of a second after the start: a short step keeps the client from
    // waiting most of a step longer than the server needs.
    Sleep(10);
  }
  CloseHandle(info.hProcess);
  return up;
}

}  // namespace

Registration::Registration(const std::string& app_name, HWND event_window)
    : app_name_(app_name),
      event_window_(event_window),
      client_("Sarvlib " + app_name, kChannelClass, shared::ServerClient::Pump::kSentOnly) {}

Registration::~Registration() {
  Registrations().Remove(id_);
  peer_.reset();
  HWND window = client_.Endpoint().OwnWindow();
  if (window && endpoint_proc_) {
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(endpoint_proc_));
    RemovePropA(window, kRegistrationProp);
  }
}

HANDLE Registration::Create(const char* app_name, HWND event_window) {
  if (!app_name) return nullptr;
  std::unique_ptr<Registration> r(new Registration(app_name, event_window));
  if (!r->client_.Endpoint().HasWindow()) return nullptr;
  if (!ServerWindowPresent() && !StartServer()) return nullptr;
  if (!r->Connect()) return nullptr;
  r->id_ = Registrations().Add(r.get());
  HWND window = r->client_.Endpoint().OwnWindow();
  SetPropA(window, kRegistrationProp, AsHandle(r->id_));
  r->endpoint_proc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Registration::ChannelProc)));
  r->peer_ = std::make_unique<MonitorPeer>(r.get());
  return AsHandle(r.release()->id_);
}

bool Registration::Connect() { return client_.Connect(); }

Registration* Registration::Find(HANDLE app) {
  uint32_t id = IdOf(app);
  return id ? Registrations().Find(id) : nullptr;
}

bool Registration::Destroy(HANDLE app) {
  Registration* r = Find(app);
  if (!r) return false;
  if (r->client_.IsConnected()) {
    DecodedReply reply;
    r->Ask(channel::kCmdSubscribe, 0, nullptr, 0, &reply);
    r->client_.Endpoint().Disconnect();
  }
  // From here on the handle names nothing, also for a call the window makes from a drain.
  Registrations().Remove(r->id_);
  r->walk_.Clear();
  r->pending_.clear();
  if (r->dispatching_ > 0) {
    r->doomed_ = true;  // the drain on the stack deletes it when it returns
  } else {
    delete r;
  }
  return true;
}

bool Registration::Ask(uint16_t command, int32_t argument, const void* body, size_t body_size, DecodedReply* reply) {
  // The server drops a client that leaves an event untaken for a few seconds (this thread was
  // busy: a long conversion, a modem's probe) and goes on running. A request the dropped
  // connection cannot carry goes again, once, on a new one: it never reached the server, so it
  // cannot be done twice.
  if (!client_.Send(command, argument, body, body_size) &&
      !(Rejoin() && client_.Send(command, argument, body, body_size)))
    return false;
  return AwaitReply(command, reply);
}

bool Registration::AwaitReply(uint16_t command, DecodedReply* reply) {
  std::vector<DecodedReply> others;
  const bool answered = client_.Await(command, reply, kReplyTimeoutMs, &others, &IsServerEvent);
  QueueEvents(others);
  return answered;
}

bool Registration::Rejoin() {
  if (!ServerWindowPresent()) return false;
  if (client_.IsConnected()) client_.Endpoint().Disconnect();
  if (!client_.Connect()) return false;
  if (mask_ == 0) return true;
  // The events the client had asked for, as before the drop. Those sent meanwhile never came: the
  // window is told to reload, after the events that did come.
  DecodedReply reply;
  if (!client_.Send(channel::kCmdSubscribe, int32_t(mask_)) || !AwaitReply(channel::kCmdSubscribe, &reply))
    return false;
  pending_.push_back(ClientEvent{0, int16_t(kFaxEventRejoined), false, {}});
  PostDrain();
  return true;
}

void Registration::QueueEvents(std::vector<DecodedReply>& messages) {
  bool queued = false;
  for (const DecodedReply& m : messages) {
    if (!IsServerEvent(m)) continue;  // a reply nobody waits for any more
    if (auto event = TranslateEvent(m, mask_)) {
      pending_.push_back(std::move(*event));
      queued = true;
    }
  }
  if (queued) PostDrain();
}

void Registration::PostDrain() {
  if (drain_posted_) return;
  HWND window = client_.Endpoint().OwnWindow();
  if (window && PostMessageA(window, kDrainMessage, 0, 0)) drain_posted_ = true;
}

LRESULT Registration::Notify(WPARAM operation, const void* data, size_t size, void* read_back) {
  if (!event_window_) return 0;
  if (!data) return SendMessageA(event_window_, kFaxEventMessage, operation, 0);
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size ? size : 1);
  if (!handle) return 0;
  void* copy = GlobalLock(handle);
  if (size) std::memcpy(copy, data, size);
  LRESULT result = SendMessageA(event_window_, kFaxEventMessage, operation, reinterpret_cast<LPARAM>(copy));
  if (read_back && size) std::memcpy(read_back, copy, size);
  GlobalUnlock(handle);
  GlobalFree(handle);
  return result;
}

void Registration::Drain() {
  drain_posted_ = false;
  std::vector<DecodedReply> arrived = client_.TakeMessages();
  QueueEvents(arrived);
  // The server dropped a subscriber that left its messages untaken (this thread was busy or
  // stopped) and told it so; it joins again at once rather than at its next call, so that it
  // misses no more than it has to.
  if (!client_.IsConnected() && mask_ != 0) Rejoin();
  ++dispatching_;
  while (!pending_.empty() && !doomed_) {
    ClientEvent event = std::move(pending_.front());
    pending_.pop_front();
    Notify(WPARAM(event.operation), event.has_data ? event.data.data() : nullptr, event.data.size());
  }
  if (--dispatching_ == 0 && doomed_) delete this;
}

LRESULT CALLBACK Registration::ChannelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Registration* self = Registrations().Find(IdOf(GetPropA(hwnd, kRegistrationProp)));
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
  if (msg == kDrainMessage) {
    self->Drain();
    return 0;
  }
  LRESULT result = CallWindowProcA(self->endpoint_proc_, hwnd, msg, wParam, lParam);
  // Whatever arrived is looked at from the drain, after the server's send has returned.
  if (msg == WM_COPYDATA) self->PostDrain();
  return result;
}

}  // namespace vx::sarvlib
