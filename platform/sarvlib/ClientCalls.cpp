// The client exports: each checks its registration, asks the server and hands back what the
// server answered (0 when it was not asked or did not answer).
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/sarvlib/FaxCreate.h"
#include "platform/sarvlib/Registration.h"
#include "platform/sarvlib/ReplyPayloads.h"
#include "platform/sarvlib/sarvlib.h"
#include "shared/ByteOrder.h"
#include "shared/DeviceRecord.h"
#include "shared/FaxSendRecord.h"
#include "shared/FaxStatus.h"

using vx::sarvlib::LogWalk;
using vx::sarvlib::Registration;
using vx::sarvlib::WalkStart;
using vx::shared::channel::DecodedReply;
namespace channel = vx::shared::channel;

namespace {

// The block's size when `pointer` starts a global block, else 0.
size_t GlobalBlockSize(LPCVOID pointer) {
  // A result of 0 means "not a global block", so callers can refuse the pointer without a separate
  // check.
  if (!pointer) return 0;
  HGLOBAL handle = GlobalHandle(pointer);
  return handle ? size_t(GlobalSize(handle)) : 0;
}

// A request that only needs its reply's result; 0 when unanswered.
LONG AskResult(HANDLE app, uint16_t command, int32_t argument, const void* body = nullptr, size_t size = 0) {
  // A 0 can mean an unknown handle, no answer, or a server result of 0; the caller cannot tell
  // these apart.
  Registration* r = Registration::Find(app);
  DecodedReply reply;
  if (!r || !r->Ask(command, argument, body, size, &reply)) return 0;
  return reply.result;
}

// A request the server answers with a fixed result (nothing to pass on): 1 once answered.
BOOL AskAnswered(HANDLE app, uint16_t command, int32_t argument) {
  Registration* r = Registration::Find(app);
  DecodedReply reply;
  // Only the arrival of a reply counts; its result field is not looked at.
  return r && r->Ask(command, argument, nullptr, 0, &reply) ? 1 : 0;
}

// Packs a client's record (texts in the block or kept outside it) for the channel.
bool PackClientRecord(LPVOID record, std::vector<uint8_t>* packed) {
  // The client passes a bare pointer, so the length to copy comes from the global block itself. A
  // record on the stack or in the middle of a block therefore yields 0 and is refused.
  size_t size = GlobalBlockSize(record);
  if (!size) return false;
  return vx::shared::FaxCopy(static_cast<const uint8_t*>(record), size, packed) == vx::shared::RecordError::kOk;
}

// Command 17: the log table's path.
bool LogTablePath(Registration* r, std::string* path) {
  DecodedReply reply;
  return r->Ask(channel::kCmdCountAndPath, 0, nullptr, 0, &reply) && vx::sarvlib::LogPathOfReply(reply.payload, path);
}

LONG StartWalk(HANDLE app, const std::string& filter, uint16_t mask) {
  Registration* r = Registration::Find(app);
  if (!r) return 0;
  // The earlier walk is dropped before the server is asked, so a failed start leaves no old walk
  // for _FaxLogNext to continue.
  r->Walk().Clear();
  std::string path;
  if (!LogTablePath(r, &path)) return 0;
  // The server supplies only the table's path; _FaxLogNext then takes its records from the walk
  // without another request.
  switch (r->Walk().Start(path, filter, mask)) {
    case WalkStart::kStarted: return kFaxLogWalkStarted;
    case WalkStart::kNoMatch: return kFaxLogNoMatch;
    default: return 0;
  }
}

}  // namespace

HANDLE WINAPI _FaxRegisterApp(LPCSTR app_name, HWND event_window) { return Registration::Create(app_name, event_window); }

BOOL WINAPI _FaxUnregisterApp(HANDLE app) { return Registration::Destroy(app) ? 1 : 0; }

BOOL WINAPI _FaxCloseServer(HANDLE app) { return AskResult(app, channel::kCmdClose, 0); }

LONG WINAPI _FaxSchedule(HANDLE app, LPVOID record) {
  Registration* r = Registration::Find(app);
  std::vector<uint8_t> packed;
  if (!r || !PackClientRecord(record, &packed)) return 0;
  DecodedReply reply;
  // The argument repeats the packed size, and the job's ID comes back in the reply's length field,
  // not in result as for most requests here.
  if (!r->Ask(channel::kCmdSchedule, int32_t(packed.size()), packed.data(), packed.size(), &reply)) return 0;
  return reply.length;  // the new job's ID, 0 when refused
}

BOOL WINAPI _FaxUpdate(HANDLE app, LPVOID record) {
  Registration* r = Registration::Find(app);
  std::vector<uint8_t> packed;
  if (!r || !PackClientRecord(record, &packed)) return 0;
  DecodedReply reply;
  // Any answer counts as 1; an unknown handle, a record that cannot be packed and a missing answer
  // all give 0.
  return r->Ask(channel::kCmdLogUpdate, int32_t(packed.size()), packed.data(), packed.size(), &reply) ? 1 : 0;
}

BOOL WINAPI _FaxCancel(HANDLE app, LONG id) { return AskAnswered(app, channel::kCmdCancel, id); }

BOOL WINAPI _FaxEnumDevices(HANDLE app) {
  Registration* r = Registration::Find(app);
  DecodedReply reply;
  if (!r || !r->Ask(channel::kCmdListDevices, 0, nullptr, 0, &reply)) return 0;
  // Devices are not returned to the caller: each one reaches the client as a device-changed event,
  // before this call returns.
  for (const std::vector<uint8_t>& device : vx::sarvlib::DevicesOfReply(reply.payload)) {
    r->Notify(channel::kEventDeviceChanged, device.data(), device.size());
    // The client's code may destroy the registration during Notify, so r must not be used again
    // until the handle has been looked up afresh. This also holds after the last device, where the
    // call then returns 0.
    if (!Registration::Find(app)) return 0;  // the window unregistered meanwhile
  }
  return 1;
}

BOOL WINAPI _FaxAddDevice(HANDLE app, LPVOID device) {
  int32_t port = 0;
  // A null device keeps port 0 and so asks for detection everywhere, while a given record must
  // name a positive port.
  if (device) {
    vx::shared::DeviceRecord record;
    if (!vx::shared::DeviceRecord::FromBytes(static_cast<const uint8_t*>(device), vx::shared::kDeviceRecordSize,
                                             &record))
      return 0;
    port = record.Port();
    if (port <= 0) return 0;  // port 0 would start detection on every port
  }
  return AskAnswered(app, channel::kCmdDetect, port);
}

LONG WINAPI _FaxRemoveDevice(HANDLE app, LONG port) { return AskResult(app, channel::kCmdRemoveDevice, port); }

LONG WINAPI _FaxConfigureDevice(HANDLE app, LPVOID device) {
  if (!device) return 0;
  // A fixed kDeviceRecordSize bytes are sent from device, so the client must supply a whole
  // record.
  return AskResult(app, channel::kCmdConfigure, 0, device, vx::shared::kDeviceRecordSize);
}

LONG WINAPI _FaxLogFind(HANDLE app, LPVOID* record, LONG id) {
  Registration* r = Registration::Find(app);
  // These checks come before the output is cleared, so an unknown handle leaves the client's
  // variable as it was.
  if (!r || !record) return 0;
  *record = nullptr;
  DecodedReply reply;
  if (!r->Ask(channel::kCmdFind, id, nullptr, 0, &reply) || reply.result == 0) return 0;
  *record = vx::sarvlib::RecordOfReply(reply.payload);
  // A nonzero return guarantees a non-null record, even if the server found one but no copy could
  // be made.
  return *record ? reply.result : 0;
}

// Only the low 16 bits of the mask count: 0x10001 selects the same states as 0x0001.
LONG WINAPI _FaxLogInit(HANDLE app, DWORD mask) { return StartWalk(app, "", uint16_t(mask)); }

LONG WINAPI _FaxLogQuery(HANDLE app, LPCSTR filter) {
  // Refused before StartWalk, so a null filter leaves a walk in progress untouched.
  if (!filter) return 0;
  return StartWalk(app, filter, vx::shared::kLogAllStates);
}

LONG WINAPI _FaxLogNext(HANDLE app, LPVOID* record) {
  Registration* r = Registration::Find(app);
  if (!r || !record) return 0;
  *record = nullptr;
  // The span does not own its bytes, so they are copied for the client before the walk is touched
  // again.
  const std::span<const uint8_t> next = r->Walk().Next();
  if (next.empty()) return kFaxLogWalkEnded;
  *record = vx::sarvlib::LockedCopy(next.data(), next.size());
  if (!*record) {
    // Ending the walk keeps the client from carrying on past a record it never received.
    r->Walk().Clear();
    return 0;
  }
  return kFaxLogRecordDelivered;
}

LONG WINAPI _FaxLogGetCount(HANDLE app, DWORD mask) {
  Registration* r = Registration::Find(app);
  if (!r) return 0;
  // The server counts one state per request.
  LONG total = 0;
  // A mask of 0x5 sends two requests, with arguments 1 and 4, and adds their counts. Bits above 15
  // are ignored, and a mask without lower bits returns 0 without asking.
  for (int bit = 0; bit < 16; ++bit) {
    if (!(mask & (1u << bit))) continue;
    DecodedReply reply;
    // One unanswered request discards the sum, so a partial total is never returned.
    if (!r->Ask(channel::kCmdCount, int32_t(1 << bit), nullptr, 0, &reply)) return 0;
    // The cast reads the count as unsigned 16 bits, so a result of -1 adds 65535 and does not
    // lower the total.
    total += uint16_t(reply.result);
  }
  return total;
}

LONG WINAPI _FaxLogNextBlock(HANDLE app, LPVOID a, LPVOID b) { return 0; }

LONG WINAPI _FaxLogDelete(HANDLE app, LONG id, LONG state) {
  uint8_t body[8];
  // The id travels twice, as the argument and in the body's first four bytes, with the state in
  // the next four.
  vx::shared::StoreI32(body, id);
  vx::shared::StoreI32(body + 4, state);
  return AskResult(app, channel::kCmdDelete, id, body, sizeof body);
}

LONG WINAPI _FaxSetConfig(HANDLE app, LPCSTR key, LPCSTR value) {
  if (!key || !value) return 0;
  // Both terminators are part of the body: key "a" with value "bc" makes 5 bytes. The argument is
  // that size plus the request header's, unlike in _FaxGetConfig, which passes the body size
  // alone.
  std::string body = std::string(key) + '\0' + value + '\0';
  return AskResult(app, channel::kCmdSetSetting, int32_t(channel::kRequestHeaderSize + body.size()), body.data(),
                   body.size());
}

LONG WINAPI _FaxGetConfig(HANDLE app, LPCSTR key, LPSTR buffer, DWORD size) {
  Registration* r = Registration::Find(app);
  if (!r || !key || !*key || !buffer || size == 0) return 0;
  // The terminator is sent too, so key "ab" goes out as 3 bytes.
  size_t key_size = std::strlen(key) + 1;
  DecodedReply reply;
  if (!r->Ask(channel::kCmdGetSetting, int32_t(key_size), key, key_size, &reply)) return 0;
  vx::sarvlib::SettingOfReply(reply.payload, buffer, size);
  return reply.result;
}

BOOL WINAPI _FaxSubscribe(HANDLE app, DWORD mask) {
  Registration* r = Registration::Find(app);
  DecodedReply reply;
  if (!r || !r->Ask(channel::kCmdSubscribe, int32_t(mask & 0xFFFF), nullptr, 0, &reply)) return 0;
  // The local mask changes only once the server has answered, so a failed request leaves the
  // previous subscription mask in place.
  r->SetMask(uint16_t(mask));
  return 1;
}

LONG WINAPI _FaxCreate(HANDLE app, LPCSTR source, LPCSTR target, DWORD reserved) {
  // A conversion on this machine: it needs no server, so it runs for any handle.
  if (!source || !target) return 1;
  // Here 0 means success, unlike in the other calls. For "a.tif+b.tif" a return of 2 means the
  // second file could not be read or the target could not be written.
  return vx::sarvlib::CreateFaxFile(source, target);
}
