/*
 * Holds the conversation with the fax client: connecting to it, starting it if needed, asking it
 * for a file name and telling it how a job ended. ConnectToFaxClient leaves an open stream in the
 * port, which RequestTargetFileName and SendJobDoneNotice then use and DropClientStream closes.
 * SendJobFailedNotice opens a stream of its own and drops it again. Answers come in through window
 * messages, so the waiting thread has to pump them. Connecting and asking report a failure both in
 * `why` and as the last error.
 */
#include "portmonitor/FaxClientLink.h"

#include <atomic>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"
#include "platform/spooler/tokens.h"
#include "platform/user/user.h"
#include "portmonitor/ClientAnswer.h"
#include "portmonitor/FaxPort.h"
#include "portmonitor/MonitorMessages.h"
#include "shared/ChannelEndpoint.h"

namespace peltrane {
namespace {

// The pointer is not owned: the waits a test passes must live until it sets null again, which
// brings back the defaults.
const ClientWaits* g_test_waits = nullptr;
// Null stands for LaunchClientProgram; the 8-bit build puts its own launcher here.
std::atomic<ClientLauncher> g_launcher{nullptr};

bool Fail(std::string& why, std::string text, DWORD error) {
  why = std::move(text);
  OutputDebugStringA(("PELTRANE: " + why + "\n").c_str());
  // Set last, because the debug output before it could change the last error.
  SetLastError(error);
  return false;
}

std::unique_ptr<vx::shared::ChannelEndpoint> MakeStream() {
  HINSTANCE module = GetModuleHandleA("PELTRANE.DLL");
  return std::make_unique<vx::shared::ChannelEndpoint>(module, std::string(kOwnWindowClass),
                                                       std::string(kOwnWindowTitle), true);
}

// Starts the client with `word` and waits until it sets the named event or ends. The event is
// reset first, so a signal left from an earlier start does not count, and closed after.
// WAIT_OBJECT_0 when the event came; else the reason, with `why` set.
DWORD StartAndWait(FaxPort& port, const char16_t* word, const char16_t* event_name, DWORD limit_ms,
                   std::string& why) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, event_name);
  if (!event) {
    Fail(why, "cannot make the client's event", GetLastError());
    return WAIT_FAILED;
  }
  // If an event of this name exists already, CreateEventW opens it and ignores the initial state,
  // so it has to be reset explicitly. This must come before the launch, or the new client's signal
  // could be wiped out.
  ResetEvent(event);
  const ClientLauncher launch = g_launcher.load();
  HANDLE process = (launch ? launch : LaunchClientProgram)(port.application(), word);
  if (!process) {
    // Read before CloseHandle, which could replace the launcher's error.
    const DWORD error = GetLastError();
    CloseHandle(event);
    Fail(why, "cannot start the fax client \"" + vx::kernel::Utf16ToUtf8(port.application()) + "\"",
         error ? error : static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    return WAIT_FAILED;
  }
  // The event comes first because the wait reports the lowest signalled index: a client that set
  // the event and then ended at once still counts as ready.
  HANDLE both[2] = {event, process};
  DWORD r = WaitForMultipleObjects(2, both, FALSE, limit_ms);
  CloseHandle(process);
  CloseHandle(event);
  if (r == WAIT_OBJECT_0 + 1)
    Fail(why, "the fax client ended before it was ready", ERROR_NOT_READY);
  else if (r == WAIT_TIMEOUT)
    Fail(why, "the fax client did not get ready within " + std::to_string(limit_ms) + " ms", ERROR_TIMEOUT);
  else if (r != WAIT_OBJECT_0)
    Fail(why, "waiting for the fax client failed", GetLastError());
  return r;
}

// Every message waiting for this thread, so the stream's window takes what the client sent.
void PumpThreadMessages() {
  MSG msg;
  // The null window selects messages for any window of this thread, and PeekMessageW returns at
  // once when none is left.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

const ClientWaits& CurrentClientWaits() {
  static const ClientWaits defaults;
  return g_test_waits ? *g_test_waits : defaults;
}

void SetClientWaitsForTesting(const ClientWaits* waits) { g_test_waits = waits; }

void UseClientLauncher(ClientLauncher launcher) { g_launcher.store(launcher); }

void DropClientStream(FaxPort& port) {
  // Without a stream there is nothing to do, so error paths may call this whether or not one was
  // made.
  if (!port.stream) return;
  port.stream->Disconnect();
  port.stream.reset();
}

HANDLE LaunchClientProgram(const std::u16string& application, const char16_t* command_word) {
  if (application.empty() || !command_word) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  STARTUPINFOW startup{};
  startup.cb = 68;
  std::u16string desktop = u"Winsta0\\Default";
  startup.lpDesktop = desktop.data();
  HANDLE thread_token = nullptr;
  // TRUE has the access check made against the process rather than the impersonated user. The call
  // fails if the thread is not impersonating anyone, so this launcher needs the printing user's
  // token on the thread.
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_IMPERSONATE, TRUE,
                       &thread_token))
    return nullptr;
  HANDLE primary = nullptr;
  // CreateProcessAsUserW needs a primary token, and a thread carries an impersonation token, hence
  // the duplicate.
  const BOOL duplicated =
      DuplicateTokenEx(thread_token, 0x2000F, nullptr, SecurityImpersonation, TokenPrimary, &primary);
  const DWORD duplicate_error = GetLastError();
  CloseHandle(thread_token);
  if (!duplicated) {
    SetLastError(duplicate_error);
    return nullptr;
  }
  // CreateProcessAsUserW may write into the command line, so it gets a copy and not the caller's
  // constant text.
  std::u16string command_line = command_word;
  PROCESS_INFORMATION info{};
  const BOOL started = CreateProcessAsUserW(primary, application.c_str(), command_line.data(), nullptr,
                                            nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                                            &startup, &info);
  const DWORD error = GetLastError();
  CloseHandle(primary);
  if (!started) {
    SetLastError(error);
    return nullptr;
  }
  if (info.hThread) CloseHandle(info.hThread);
  return info.hProcess;
}

bool ConnectToFaxClient(FaxPort& port, bool bring_to_front, std::string& why) {
  // A stream left from an earlier job is closed first, so the port holds one at most.
  DropClientStream(port);
  port.stream = MakeStream();
  if (!port.stream->HasWindow()) {
    port.stream.reset();
    return Fail(why, "cannot make the monitor's channel window", ERROR_NOT_ENOUGH_MEMORY);
  }
  const ClientWaits& waits = CurrentClientWaits();
  // A successful connection here means the client runs already and need not be started.
  if (port.stream->Connect(kClientAddress)) {
    if (bring_to_front) {
      // The client runs: it is asked to come to the front. Whether it does is its own affair,
      // but the job waits for it no longer than the limit.
      std::string front_why;
      // The result and `front_why` are dropped on purpose: the stream is connected, so a client
      // that stays in the background does not fail the job.
      StartAndWait(port, kInvokeForeGround, kForeGroundEvent, waits.foreground_ms, front_why);
    }
    return true;
  }
  if (StartAndWait(port, kInvokeFromMonitor, kIdleEvent, waits.start_ms, why) == WAIT_OBJECT_0 &&
      port.stream->Connect(kClientAddress))
    return true;
  DropClientStream(port);
  // An empty `why` here means that the start went well and the second Connect failed. The caller
  // must therefore pass `why` in empty, or an old text would hide this reason.
  if (why.empty()) return Fail(why, "the fax client started but offers no window", ERROR_NOT_CONNECTED);
  return false;
}

bool RequestTargetFileName(FaxPort& port, std::string& path, std::string& why) {
  path.clear();
  if (!port.stream) return Fail(why, "no stream to the fax client", ERROR_NOT_CONNECTED);
  MonitorMessageHeader header;
  const std::vector<uint8_t> body = FileNameRequestBody();
  header.type = kFileNameRequest;
  // The total counts the header as well as the body.
  header.total = static_cast<uint32_t>(kMonitorHeaderSize + body.size());
  const std::vector<uint8_t> head = EncodeHeader(header);
  if (port.stream->Write(head.data(), int32_t(head.size())) != int32_t(head.size()) ||
      port.stream->Write(body.data(), int32_t(body.size())) != int32_t(body.size()))
    return Fail(why, "the fax client did not take the file-name request", ERROR_NOT_CONNECTED);

  const ClientWaits& waits = CurrentClientWaits();
  const DWORD start = GetTickCount();
  AnswerReader answer;
  for (;;) {
    // Pumping comes before reading, since the client's bytes reach the stream through its window.
    PumpThreadMessages();
    // Read with no buffer gives the number of waiting bytes, which sizes the next read. The loop
    // stops once the answer is complete or refused.
    for (int32_t pending; answer.status() == AnswerReader::kPending && (pending = port.stream->Read(nullptr, 0)) > 0;) {
      std::vector<uint8_t> bytes(static_cast<size_t>(pending));
      const int32_t got = port.stream->Read(bytes.data(), pending);
      answer.Take(bytes.data(), static_cast<size_t>(got > 0 ? got : 0));
    }
    if (answer.status() == AnswerReader::kComplete) {
      path = answer.path();
      return true;
    }
    if (answer.status() == AnswerReader::kRefused) return Fail(why, answer.error(), ERROR_INVALID_DATA);
    // Looked at after the reading, so an answer sent just before the client closed is still
    // accepted.
    if (!FindWindowA(kClientWindowClass, kClientWindowTitle))
      return Fail(why, "the fax client went away before it answered", ERROR_NOT_CONNECTED);
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (GetTickCount() - start >= waits.answer_ms)
      return Fail(why, "the fax client did not answer within " + std::to_string(waits.answer_ms) + " ms",
                  ERROR_TIMEOUT);
    // Wakes on new input or after poll_ms, so the tests for a vanished client and for the time
    // limit run even when no message comes.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, waits.poll_ms, QS_ALLINPUT);
  }
}

bool SendJobDoneNotice(FaxPort& port, const JobDoneRecord& record) {
  std::vector<uint8_t> body;
  if (!port.stream || !EncodeJobDoneRecord(record, body)) return false;
  MonitorMessageHeader header;
  header.type = kJobDone;
  header.total = static_cast<uint32_t>(kMonitorHeaderSize + body.size());
  const std::vector<uint8_t> head = EncodeHeader(header);
  // A short write counts as failure, and the body is not sent after a failed header.
  return port.stream->Write(head.data(), int32_t(head.size())) == int32_t(head.size()) &&
         port.stream->Write(body.data(), int32_t(body.size())) == int32_t(body.size());
}

void CurrentClient(HWND& window, DWORD& process) {
  window = FindWindowA(kClientWindowClass, kClientWindowTitle);
  process = 0;
  if (window) GetWindowThreadProcessId(window, &process);
}

bool SendJobFailedNotice(FaxPort& port, DWORD error) {
  HWND window = nullptr;
  DWORD process = 0;
  CurrentClient(window, process);
  // Window handles can be reused, so the process must match too. The notice goes to the same
  // client that named the file, not to one started since.
  if (!window || window != port.naming_client || process != port.naming_client_process) return false;
  DropClientStream(port);
  port.stream = MakeStream();
  if (!port.stream->HasWindow() || !port.stream->Connect(kClientAddress)) {
    DropClientStream(port);
    return false;
  }
  JobDoneRecord record;
  record.path = port.target_path;
  record.flags = kJobDoneFailed;
  // In a failed notice the page field carries the error code, capped to 16 bits: 1460 stays 1460,
  // while 70000 becomes 0xFFFF.
  record.pages = static_cast<uint16_t>(error > 0xFFFF ? 0xFFFF : error);
  const bool told = SendJobDoneNotice(port, record);
  DropClientStream(port);
  return told;
}

}  // namespace peltrane
