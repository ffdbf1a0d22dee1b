// The recording stand-in for the server's client library: the module in fake_sarvlib hands every
// call to the one FakeServerLibrary of the test, which records it and answers from a small fax
// log of its own (records kept packed, handed out as global copies, replaced by updates).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "shared/FaxSendRecord.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {

struct FakeCall {
  std::string name;
  std::vector<intptr_t> args;
  std::vector<std::string> texts;  // the string arguments, copied during the call
};

class FakeServerLibrary {
 public:
  // Points the module search at the folder that holds the fake "sarvlib" (or `folder`).
  explicit FakeServerLibrary(const std::string& folder = Folder());
  ~FakeServerLibrary();

  static FakeServerLibrary* Current();
  // The folders the build puts the stand-in in: whole, without _FaxCopy, and one without any.
  static std::string Folder() { return vx::test::BuildPath("client/core/fake-sarvlib"); }
  static std::string FolderWithoutCopy() { return vx::test::BuildPath("client/core/fake-sarvlib-nocopy"); }
  static std::string FolderWithoutLibrary() { return vx::test::BuildPath("client/core/no-modules"); }
  intptr_t Handle(const char* name, const intptr_t* args, int count);

  int Count(const std::string& name) const;
  std::vector<std::string> Names() const;
  const std::vector<FakeCall>& Calls() const { return calls_; }

  // The log: records by job ID, in insertion order for walks.
  void Store(const shared::FaxSendRecord& record);
  const shared::FaxSendRecord* Find(int32_t id) const;
  // Answers for calls the log does not decide; an update answers FALSE while refuseUpdates holds.
  bool refuseUpdates = false;
  std::map<std::string, intptr_t> answers;
  // Runs inside every call once it is recorded (a test sends the server's events there).
  std::function<void(const FakeCall&)> onCall;
  // Runs inside an update before it is stored (a test changes the stored record there).
  std::function<void()> beforeFind;
  // Global blocks handed out and not yet freed.
  int OutstandingRecords() const;

 private:
  LPVOID HandOut(const shared::FaxSendRecord& record);

  std::vector<FakeCall> calls_;
  std::vector<shared::FaxSendRecord> log_;
  std::vector<size_t> walk_;
  size_t walkPos_ = 0;
  std::vector<HGLOBAL> handedOut_;
};

}  // namespace vx::client::testing
