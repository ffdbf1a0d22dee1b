// The library loaded by name and registered with the server's own channel code, which runs on a
// thread of the test over a real fax log.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/sarvlib/tests/InProcessServer.h"
#include "platform/sarvlib/tests/SarvlibFixture.h"
#include "server/tests/FaxDbTestSupport.h"
#include "shared/ByteOrder.h"
#include "shared/DeviceRecord.h"
#include "shared/RecordTexts.h"

namespace vx::sarvlib::testing {

namespace fsr = shared::fsr;
using server::testing::JobSpec;
using server::testing::MakeJob;

inline shared::DeviceRecord Device(int port) {
  shared::DeviceRecord d;
  d.SetPort(port);
  d.SetFlags(shared::kDeviceSendEnabled | shared::kDeviceClass1);
  d.SetInitText("AT&F");
  return d;
}

// A record as a client builds it: a 214-byte global block filled by the library, its texts kept
// outside the block.
class ClientRecord {
 public:
  ClientRecord(const Exports& x, HANDLE app) {
    handle_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, shared::kFaxRecordAllocSize);
    block_ = static_cast<uint8_t*>(GlobalLock(handle_));
    x.InitSendStruct(app, block_);
  }
  ~ClientRecord() {
    shared::FreeOutOfBlockTexts(block_);
    GlobalUnlock(handle_);
    GlobalFree(handle_);
  }
  void Text(shared::FaxText which, const std::string& text) { shared::SetOutOfBlockText(block_, which, text); }
  template <class T>
  void Set(shared::RecordField<T> field, T value) {
    shared::StoreLE(block_ + field.offset, value);
  }
  LPVOID get() { return block_; }

 private:
  HGLOBAL handle_;
  uint8_t* block_;
};

class LibraryOnServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(db_.Open(server::testing::TablePath()), server::kDbOk);
    ASSERT_NE(LoadSarvlib(&x_), nullptr);
    list_.devices = {Device(1), Device(3)};
    server_ = std::make_unique<InProcessServer>(&list_, &log_);
    app_ = x_.RegisterApp("Corvane", events_.hwnd());
    ASSERT_NE(app_, nullptr);
  }
  void TearDown() override {
    if (app_) x_.UnregisterApp(app_);
    server_.reset();
  }
  void Store(const JobSpec& spec) { ASSERT_EQ(db_.Store(MakeJob(spec)), server::kDbOk); }

  EventWindow events_;
  server::FaxDatabase db_;
  RecordingFaxLog log_{&db_};
  RecordingFaxList list_;
  std::unique_ptr<InProcessServer> server_;
  Exports x_{};
  HANDLE app_ = nullptr;
};

}  // namespace vx::sarvlib::testing
