// Copies of records, the sender of a new job, and the viewed and deleted flags.
#include <cstring>

#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/ServerLink.h"
#include "client/core/UserDefinedData.h"
#include "client/core/VendrixMessageBox.h"
#include "platform/mfc/winapp.h"
#include "shared/RecordTexts.h"

namespace {

UserDefinedData ReadUserData(LPCVOID record) {
  UserDefinedData data;
  data.Parse(RecordText(record, FaxText::kOptionText), kLastUserDataField);
  return data;
}

// Writes a changed copy of `record` with `data` as its user-data text; the library's answer.
template <class Change>
BOOL WriteBack(LPCVOID record, const UserDefinedData& data, Change change) {
  LPVOID copy = CopyFaxRecord(record);
  if (!copy) return FALSE;
  SetRecordText(copy, FaxText::kOptionText, data.Format());
  change(copy);
  const BOOL stored = CallFaxUpdate(copy);
  FreeFaxRecordCopy(copy);
  return stored;
}

bool IsBeingSent(LONG id) {
  ServerRecord now;
  return (CallFaxLogFind(now.out(), id) & 0xFFFF) && now && RecordGet(now.get(), fsr::kLog) == kLogSending;
}

}  // namespace

BOOL IsFaxRecordDeleted(LPCVOID record) {
  if (!record) return FALSE;
  UserDefinedDataBase base;
  base.Parse(RecordText(record, FaxText::kOptionText), 3);
  return base.IsDeleted();
}

// Every text is copied, the file list too: a copy written back must not lose the job's files.
LPVOID CopyFaxRecord(LPCVOID record) {
  if (!record) return nullptr;
  LPVOID copy = AllocFaxRecord();
  if (!copy) return nullptr;
  std::memcpy(copy, record, vx::shared::kFaxRecordFixedSize);
  for (size_t i = 0; i < vx::shared::kFaxRecordTextCount; ++i)
    SetRecordText(copy, FaxText(i), RecordText(record, FaxText(i)));
  return copy;
}

void FreeFaxRecordCopy(LPVOID record) { FreeFaxRecord(record); }

void FreeSendRecordStrings(LPVOID record) {
  if (!record) return;
  vx::shared::FreeOutOfBlockTexts(static_cast<const uint8_t*>(record));
  // Back to the one empty text that a new record's texts all point at.
  for (size_t i = 0; i < vx::shared::kFaxRecordTextCount; ++i)
    vx::shared::StoreLE(static_cast<uint8_t*>(record) + vx::shared::FaxTextPointerOffset(FaxText(i)),
                        uint32_t(vx::shared::kFaxRecordFixedSize));
}

void InitSendRecordWithSender(LPVOID record) {
  CallFaxInitSendStruct(record);
  CWinApp* app = AfxGetApp();
  if (!app) return;
  const struct {
    LPCSTR key;
    FaxText text;
  } kSender[] = {{"Name", FaxText::kFromLine},
                 {"Company", FaxText::kFromComp},
                 {"FaxNumber", FaxText::kFromFax},
                 {"PhoneNumber", FaxText::kFromPhon},
                 {"Address", FaxText::kSubject}};
  for (const auto& s : kSender) SetRecordText(record, s.text, app->GetProfileString("UserInformation", s.key, ""));
}

BOOL MarkReceivedFaxViewed(LPCVOID record) {
  if (!record || RecordGet(record, fsr::kLog) != kLogReceived) return FALSE;
  UserDefinedData data = ReadUserData(record);
  if (data.IsViewed()) return TRUE;
  data.SetViewed(true);
  return WriteBack(record, data, [](LPVOID) {});
}

BOOL DeleteFaxRecordById(LONG jobId) {
  ServerRecord record;
  if (!(CallFaxLogFind(record.out(), jobId) & 0xFFFF) || !record) return FALSE;
  return MarkFaxRecordDeleted(record.get());
}

BOOL MarkFaxRecordDeleted(LPCVOID record) {
  if (!record) return FALSE;
  const LONG id = RecordGet(record, fsr::kID);
  ServerRecord stored;
  if (!(CallFaxLogFind(stored.out(), id) & 0xFFFF) || !stored) return FALSE;
  if (RecordGet(stored.get(), fsr::kLog) == kLogSending) {
    ShowMessageBox(kDeleteCaption, kDeleteWhileSending, MB_ICONEXCLAMATION, 0);
    return FALSE;
  }
  UserDefinedData data = ReadUserData(stored.get());
  if (data.IsDeleted()) return FALSE;
  data.SetDeleted(true);
  // The flag is stored first: files go only once the server holds the record as deleted, so a
  // refused write never leaves a live job without its files.
  const BOOL stored_flag = WriteBack(stored.get(), data, [](LPVOID copy) {
    if (RecordGet(copy, fsr::kLog) == kLogPending) RecordSet(copy, fsr::kLog, uint16_t(kLogFailed));
  });
  if (!stored_flag) return FALSE;
  // The scheduler may have started the job since it was looked up: its files stay while it is sent.
  if (IsBeingSent(id)) return TRUE;
  DeleteFaxJobFiles(data, stored.get());
  return TRUE;
}

long GetReceivedFaxSize(LPCVOID record) {
  if (!record || RecordGet(record, fsr::kLog) != kLogReceived) return 0;
  return GetFaxRecordSize(record);
}

long GetFaxRecordSize(LPCVOID record) {
  if (!record) return 0;
  const UserDefinedData data = ReadUserData(record);
  if (data.GetFaxSize() > 0) return data.GetFaxSize();
  // A job that another program queued (or a fax received before its size was stored) carries no
  // size of its own: its files tell it.
  long total = 0;
  for (const CString& file : SplitPlus(RecordText(record, FaxText::kFileList)))
    if (!file.IsEmpty()) total += static_cast<long>(GetFileLength(file));
  const CString cover = RecordText(record, FaxText::kCoverFile);
  if (!cover.IsEmpty()) total += static_cast<long>(GetFileLength(cover));
  return total;
}
