/*
 * Answers the client's library calls inside a test process. FakeSarvlibCall passes each
 * entry-point name with its raw argument words to the current FakeServerLibrary, whose Handle
 * records the call, runs the test's hook and then takes the answer from `answers` or from the
 * in-memory log. A log walk has to be opened by _FaxLogInit@8 or _FaxLogQuery@8 before
 * _FaxLogNext@8 can deliver a record.
 */
#include "client/core/tests/FakeServerLibrary.h"

#include <cstdlib>
#include <cstring>

#include "platform/sarvlib/sarvlib.h"
#include "shared/RecordTexts.h"

namespace vx::client::testing {
namespace {
FakeServerLibrary* g_current = nullptr;

// Handle reads just these positions as C strings; a wrong entry here would make it dereference a
// plain integer.
bool IsTextArgument(const std::string& name, int index) {
  return (name == "_FaxRegisterApp@8" && index == 0) || (name == "_FaxLogQuery@8" && index == 1) ||
         (name == "_FaxSetConfig@12" && index >= 1) || (name == "_FaxCreate@16" && (index == 1 || index == 2));
}

// A record the client passed: its block as the library would read it (texts in or out of it).
shared::FaxSendRecord ReadClientRecord(LPVOID block) {
  shared::FaxSendRecord record;
  HGLOBAL handle = GlobalHandle(block);
  // A block without a global handle has no size to ask for, so it must span the full
  // kFaxRecordAllocSize.
  const size_t size = handle ? GlobalSize(handle) : shared::kFaxRecordAllocSize;
  shared::FaxSendRecord::FromBlock(static_cast<const uint8_t*>(block), size, &record);
  return record;
}
}  // namespace

FakeServerLibrary::FakeServerLibrary(const std::string& folder) {
  setenv("VX_MODULE_PATH", folder.c_str(), 1);
  g_current = this;
}

FakeServerLibrary::~FakeServerLibrary() { g_current = nullptr; }

FakeServerLibrary* FakeServerLibrary::Current() { return g_current; }

int FakeServerLibrary::Count(const std::string& name) const {
  int n = 0;
  for (const FakeCall& c : calls_) n += c.name == name;
  return n;
}

std::vector<std::string> FakeServerLibrary::Names() const {
  std::vector<std::string> names;
  for (const FakeCall& c : calls_) names.push_back(c.name);
  return names;
}

void FakeServerLibrary::Store(const shared::FaxSendRecord& record) {
  const int32_t id = record.Get(shared::fsr::kID);
  // Replacing in place keeps the record's index, so the indexes held in walk_ stay valid during a
  // walk.
  for (auto& r : log_)
    if (r.Get(shared::fsr::kID) == id) {
      r = record;
      return;
    }
  log_.push_back(record);
}

// The pointer goes into log_, so storing a new ID may invalidate it.
const shared::FaxSendRecord* FakeServerLibrary::Find(int32_t id) const {
  for (const auto& r : log_)
    if (r.Get(shared::fsr::kID) == id) return &r;
  return nullptr;
}

int FakeServerLibrary::OutstandingRecords() const {
  int n = 0;
  for (HGLOBAL h : handedOut_) n += GlobalSize(h) != 0;
  return n;
}

LPVOID FakeServerLibrary::HandOut(const shared::FaxSendRecord& record) {
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, record.Size());
  void* block = GlobalLock(handle);
  std::memcpy(block, record.Data(), record.Size());
  // The block stays locked because the client gets a bare pointer; the handle is kept for
  // OutstandingRecords.
  handedOut_.push_back(handle);
  return block;
}

intptr_t FakeServerLibrary::Handle(const char* name, const intptr_t* args, int count) {
  FakeCall call{name, std::vector<intptr_t>(args, args + count), {}};
  for (int i = 0; i < count; ++i)
    if (IsTextArgument(call.name, i)) call.texts.emplace_back(args[i] ? reinterpret_cast<const char*>(args[i]) : "");
  calls_.push_back(call);
  const std::string n = name;
  if (onCall) onCall(calls_.back());
  // A fixed answer skips all handling below: no record is handed out and the log stays unchanged.
  if (auto it = answers.find(n); it != answers.end()) return it->second;
  if (n == "_FaxRegisterApp@8") return 0x4711;
  if (n == "_FaxLogFind@12") {
    // Running before the lookup lets the hook change what this very find returns.
    if (beforeFind) beforeFind();
    const shared::FaxSendRecord* r = Find(int32_t(args[2]));
    if (!r) return 0;
    *reinterpret_cast<LPVOID*>(args[1]) = HandOut(*r);
    return 1;
  }
  if (n == "_FaxLogInit@8" || n == "_FaxLogQuery@8") {
    walk_.clear();
    walkPos_ = 0;
    // A query's expression is ignored and selects every record; for _FaxLogInit@8, args[1] is a
    // bit mask, so 12 picks the records with Log 4 or 8.
    for (size_t i = 0; i < log_.size(); ++i)
      if (n == "_FaxLogQuery@8" || (log_[i].Get(shared::fsr::kLog) & args[1])) walk_.push_back(i);
    return walk_.empty() ? kFaxLogNoMatch : kFaxLogWalkStarted;
  }
  if (n == "_FaxLogNext@8") {
    if (walkPos_ >= walk_.size()) return kFaxLogWalkEnded;
    *reinterpret_cast<LPVOID*>(args[1]) = HandOut(log_[walk_[walkPos_++]]);
    return kFaxLogRecordDelivered;
  }
  if (n == "_FaxUpdate@8") {
    if (refuseUpdates) return 0;
    Store(ReadClientRecord(reinterpret_cast<LPVOID>(args[1])));
    return 1;
  }
  if (n == "_FaxCopy@4") return reinterpret_cast<intptr_t>(HandOut(ReadClientRecord(reinterpret_cast<LPVOID>(args[0]))));
  if (n == "_FaxInitSendStruct@8") {
    shared::FaxInitSendStruct(reinterpret_cast<uint8_t*>(args[1]), shared::kFaxRecordAllocSize);
    return 0;
  }
  return 1;
}

}  // namespace vx::client::testing

extern "C" __attribute__((visibility("default"))) intptr_t FakeSarvlibCall(const char* name, const intptr_t* args,
                                                                            int count) {
  auto* lib = vx::client::testing::FakeServerLibrary::Current();
  // Without a live instance the call goes unrecorded and answers 0.
  return lib ? lib->Handle(name, args, count) : 0;
}
