// Records in the recording stand-in library's log, and the data folders under the test's root.
#pragma once

#include <cstring>
#include <string>

#include "client/core/DataFolders.h"
#include "client/core/JobRecord.h"
#include "client/core/ServerLink.h"
#include "client/core/tests/ClientFixture.h"
#include "client/core/tests/FakeServerLibrary.h"
#include "client/core/tests/RootProgramFolder.h"
#include "platform/kernel/kernel.h"

namespace vx::client::testing {

// What a test wants in one log record. The default option text begins "1,0,", whose second field
// is the one StoredDeleted reads, so a job made with it counts as not deleted.
struct JobSpec {
  int32_t id = 1;
  int log = 1;
  std::string userData = "1,0,0,0,,0,0,,,1,1,0,,1899,12,30,0,0,0,,,-1,";
  std::string fileList;
  std::string cover;
  int fs = 0;
  int fe = 0;
  int retries = 0;
};

inline shared::FaxSendRecord MakeJob(const JobSpec& s) {
  shared::FaxSendRecord r;
  r.Set(fsr::kID, s.id);
  r.Set(fsr::kLog, uint16_t(s.log));
  r.Set(fsr::kFs, int16_t(s.fs));
  r.Set(fsr::kFe, int16_t(s.fe));
  r.Set(fsr::kRetryCount, int16_t(s.retries));
  r.SetText(FaxText::kOptionText, s.userData);
  r.SetText(FaxText::kFileList, s.fileList);
  r.SetText(FaxText::kCoverFile, s.cover);
  return r;
}

// A record as the server link hands it out: a global block holding the packed record.
class HeldRecord {
 public:
  // The block is movable, so its address holds only while it is locked. The lock is therefore kept
  // for the object's whole life, and a pointer from get() must not outlive it.
  explicit HeldRecord(const shared::FaxSendRecord& r) {
    handle_ = GlobalAlloc(GMEM_MOVEABLE, r.Size());
    block_ = GlobalLock(handle_);
    std::memcpy(block_, r.Data(), r.Size());
  }
  ~HeldRecord() {
    GlobalUnlock(handle_);
    GlobalFree(handle_);
  }
  LPVOID get() const { return block_; }

 private:
  HGLOBAL handle_;
  LPVOID block_;
};

class RecordFixture : public ClientFixture {
 protected:
  // A null window is passed, so tests hand notifications over themselves. A failed assertion here
  // makes gtest skip the test body, yet TearDown still runs.
  void SetUp() override {
    ASSERT_TRUE(LoadFaxServerLibrary("Corvane", nullptr));
    ASSERT_TRUE(PrepareRootDataFolders());
  }
  // Runs before fake_ is destroyed, so the library is unloaded while the fake still exists.
  void TearDown() override { UnloadFaxServerLibrary(); }

  // Replaces a file already there and closes it before returning the path, so the code under test
  // can open it at once.
  static std::string Touch(const std::string& path, const std::string& bytes = "x") {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD wrote = 0;
    WriteFile(f, bytes.data(), DWORD(bytes.size()), &wrote, nullptr);
    CloseHandle(f);
    return path;
  }
  static bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  // Tests the prefix only: "1,1,0" is true, "1,0,0" false. An id absent from the log is false too.
  bool StoredDeleted(int32_t id) {
    const shared::FaxSendRecord* r = fake_.Find(id);
    return r && std::string(r->Text(FaxText::kOptionText)).rfind("1,1,", 0) == 0;
  }

  FakeServerLibrary fake_;
};

}  // namespace vx::client::testing
