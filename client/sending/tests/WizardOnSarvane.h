// What the send wizard's and the fax information dialog's tests stand on: the real server program
// started in the test's root, the real client library loaded and registered with it, the client's
// settings and resource library, the data folders, and the modal windows answered by the case.
// Records are read back through the library's log walk and, independently, by python3-dbfread.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/core/DataFolders.h"
#include "client/core/JobRecord.h"
#include "client/core/ServerLink.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/tests/RootProgramFolder.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"
#include "platform/mfc/oledatetime.h"
#include "platform/mfc/winapp.h"
#include "server/tests/e2e/ServerOnModems.h"
#include "tools/xtest/window_artefact.h"

// A program using this links the server's code for its harness, and the client library it loads
// carries its own copy of the shared record code: two copies by design, not one global defined
// twice. Each such program says so once, with VX_TWO_COPIES_OF_THE_RECORD_CODE.
#define VX_TWO_COPIES_OF_THE_RECORD_CODE \
  extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }

namespace vx::client::testing {

struct ShownBox {
  std::string caption;
  std::string text;
};

class WizardOnSarvane : public server::testing::ServerOnModems {
 protected:
  WizardOnSarvane() : app_("Brindle") { app_.SetRegistryKey("VendrixFax"); }

  void SetUp() override {
    ServerOnModems::SetUp();
    ASSERT_TRUE(StartServer()) << Transcript();
    resources_ = LoadLibraryA("Halvyn");
    ASSERT_NE(resources_, nullptr);
    AfxSetResourceHandle(resources_);
    ASSERT_TRUE(LoadFaxServerLibrary("Corvane", nullptr));
    ASSERT_TRUE(PrepareRootDataFolders());
    AnswerModalWindows();
  }
  // Modal windows are answered by the case: message boxes with OK (and kept in boxes_), dialogs by
  // onModal. A case that has a person answer one on the screen removes this hook meanwhile.
  void AnswerModalWindows() {
    vx::user::SetModalTestHook([this](const vx::user::ModalRequest& r) -> std::optional<int> {
      if (r.kind != vx::user::ModalRequest::Kind::Dialog) return std::nullopt;
      HWND dlg = vx::user::CurrentModalDialog();
      if (IsMessageBox(dlg)) {
        char caption[256] = {}, text[1024] = {};
        GetWindowTextA(dlg, caption, sizeof caption);
        GetDlgItemTextA(dlg, kMessageBoxText, text, sizeof text);
        boxes_.push_back({caption, text});
        return IDOK;
      }
      return onModal ? onModal(dlg) : IDCANCEL;
    });
  }
  void TearDown() override {
    vx::user::SetModalTestHook(nullptr);
    UnloadFaxServerLibrary();
    AfxSetResourceHandle(nullptr);
    if (resources_) FreeLibrary(resources_);
    ServerOnModems::TearDown();
  }

  // The client's message box: its first button is a control no dialog of these cases has.
  static bool IsMessageBox(HWND dlg) { return GetDlgItem(dlg, kMessageBoxButtons[0]) != nullptr; }

  static std::string Resource(UINT id) {
    char text[1024] = {};
    LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
    return text;
  }

  // The stored record of a job as the library's log walk hands it out: its fixed part, then its
  // 13 texts each with its NUL; empty when not found.
  static std::string Stored(LONG id) {
    ServerRecord record;
    if (!(CallFaxLogFind(record.out(), id) & 0xFFFF) || !record) return {};
    std::string bytes(static_cast<const char*>(record.get()), vx::shared::kFaxRecordFixedSize);
    for (size_t i = 0; i < vx::shared::kFaxRecordTextCount; ++i) {
      bytes += RecordText(record.get(), FaxText(i)).GetString();
      bytes += '\0';
    }
    return bytes;
  }
  static std::string StoredText(LONG id, FaxText which) {
    ServerRecord record;
    if (!(CallFaxLogFind(record.out(), id) & 0xFFFF) || !record) return "(not found)";
    return RecordText(record.get(), which).GetString();
  }

  // The log's row of a job as python3-dbfread reads it.
  std::map<std::string, std::string> Row(LONG id) {
    bool ok = false;
    for (auto& row : LogRows(&ok))
      if (row["ID"] == std::to_string(id)) return row;
    EXPECT_TRUE(ok) << "python3-dbfread refused the fax log";
    ADD_FAILURE() << "the fax log has no row with ID " << id;
    return {};
  }

  // A job queued through the library with the given texts; its ID.
  // Its send time far in the future unless given: no port takes it meanwhile.
  LONG Queue(const std::map<FaxText, std::string>& texts, int log = 1, const std::string& remoteId = "",
             const COleDateTime& when = COleDateTime(2099, 1, 1, 12, 0, 0)) {
    LPVOID record = AllocFaxRecord();
    CallFaxInitSendStruct(record);
    for (const auto& [which, text] : texts) SetRecordText(record, which, text.c_str());
    SetRecordText(record, FaxText::kDestFax, texts.count(FaxText::kDestFax) ? texts.at(FaxText::kDestFax).c_str() : "555 0100");
    SetSendTime(record, when.GetYear(), when.GetMonth(), when.GetDay(), when.GetHour(), when.GetMinute(), when.GetSecond());
    const LONG id = CallFaxSchedule(record);
    EXPECT_GT(id, 0);
    if (log != 1 || !remoteId.empty()) {
      RecordSet(record, fsr::kID, id);
      RecordSet(record, fsr::kLog, uint16_t(log));
      char* chars = static_cast<char*>(record) + fsr::kRemoteID.offset;
      std::memset(chars, 0, fsr::kRemoteID.width);
      std::memcpy(chars, remoteId.data(), std::min<size_t>(remoteId.size(), fsr::kRemoteID.width - 1));
      EXPECT_TRUE(CallFaxUpdate(record));
    }
    FreeFaxRecord(record);
    return id;
  }
  static void SetSendTime(LPVOID record, int y, int mo, int d, int h, int mi, int s) {
    const int16_t parts[6] = {int16_t(y), int16_t(mo), int16_t(d), int16_t(h), int16_t(mi), int16_t(s)};
    for (int i = 0; i < 6; ++i) vx::shared::StoreLE(static_cast<uint8_t*>(record) + fsr::kSendTime.offset + 2 * i, parts[i]);
  }

  static void SaveArtefact(HWND window, const std::string& name) { vx::xtest::SaveArtefact(window, name); }

  CWinApp app_;
  HMODULE resources_ = nullptr;
  std::vector<ShownBox> boxes_;
  std::function<int(HWND)> onModal;
};

}  // namespace vx::client::testing
