#include "client/sending/FaxPageLoader.h"

#include <algorithm>

#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/UserDefinedData.h"
#include "client/sending/CoverPageFile.h"
#include "client/sending/JpegDnlRepair.h"
#include "platform/imaging/lfile.h"

namespace {

// Cover pages are stored as ".pg" files, and ".qvc" by older clients; either case.
bool IsCoverPageFile(const CString& name) {
  const int dot = name.ReverseFind('.');
  if (dot < 0) return false;
  CString extension = name.Mid(dot + 1);
  extension.MakeLower();
  return extension == "pg" || extension == "qvc";
}

bool ReadInfo(const CString& file, FILEINFO& info) {
  LFile reader;
  reader.SetFileName(file);
  return reader.GetInfo(info, IMG_FILEINFO_TOTALPAGES) == IMG_SUCCESS;
}

}  // namespace

void SquarePixels(LBitmapBase& page) {
  const int x = page.GetXResolution(), y = page.GetYResolution();
  if (x <= 0 || y <= 0 || x == y) return;
  const double ratio = x > y ? double(x) / y : double(y) / x;
  if (ratio <= 1.1) return;
  const int width = x > y ? page.GetWidth() : int(page.GetWidth() * ratio);
  const int height = x > y ? int(page.GetHeight() * ratio) : page.GetHeight();
  const int resolution = x > y ? x : y;
  page.SetXResolution(resolution);
  page.SetYResolution(resolution);
  page.Size(width, height, IMG_SIZE_RESAMPLE);
}

std::unique_ptr<LBitmap> PadToFullPage(LBitmap page) {
  const int width = std::max(page.GetWidth(), kFullPageWidth);
  const int height = std::max(page.GetHeight(), kFullPageHeight);
  // Grown where it lies: a fresh white canvas and a copy onto it cost more than the page's load.
  if (page.Extend(width, height, 0xFFFFFF) != IMG_SUCCESS || page.ColorRes(24, 0) != IMG_SUCCESS) return nullptr;
  return std::make_unique<LBitmap>(std::move(page));
}

FaxPageLoader::~FaxPageLoader() { Clear(); }

void FaxPageLoader::Clear() {
  pageCache.clear();
  pageMap.clear();
  pageCount = 0;
  hasCoverPage = 0;
  colourSeen = FALSE;
}

BOOL FaxPageLoader::LoadFaxDocuments(LPCVOID record) {
  Clear();
  if (!record) return FALSE;
  AddCoverPage(record);

  UserDefinedData data;
  data.Parse(RecordText(record, FaxText::kOptionText), kLastUserDataField);
  const CString fileList = RecordText(record, FaxText::kFileList);
  const int log = RecordGet(record, fsr::kLog);
  if (log == kLogReceived) {
    std::vector<CString> files;
    ExpandPageFileNames(fileList, files);
    for (const CString& file : files) AddFile(file);
  } else if ((log == kLogPending || log == kLogSending || log == kLogCompleted || log == kLogFailed) &&
             !data.IsColorFax()) {
    // The fax file made for sending holds every page of the job.
    if (!fileList.IsEmpty()) AddFile(fileList);
  } else {
    const AttachDocList documents = data.GetAttachDocList();
    for (int i = 0; i < documents.GetCount(); ++i)
      for (const CString& file : documents.GetAt(i).pageFiles) AddFile(file);
  }
  return TRUE;
}

vx::shared::FaxSendRecord PackedCopy(LPCVOID record) {
  vx::shared::FaxSendRecord::Texts texts;
  for (size_t i = 0; i < texts.size(); ++i) texts[i] = RecordText(record, FaxText(int(i))).GetString();
  vx::shared::FaxSendRecord packed;
  vx::shared::FaxSendRecord::Pack(static_cast<const uint8_t*>(record), vx::shared::kFaxRecordFixedSize, texts, &packed);
  return packed;
}

void FaxPageLoader::AddCoverPage(LPCVOID record) {
  const CString cover = RecordText(record, FaxText::kCoverFile);
  if (cover.IsEmpty() || !IsCoverPageFile(cover)) return;
  const vx::shared::FaxSendRecord fields = PackedCopy(record);
  TXCoverPageFile file;
  file.SetSendRecord(&fields);
  if (!file.Open(cover) || !file.Render()) return;
  auto page = std::make_unique<LBitmap>();
  file.CopyPageTo(page.get());
  if (!page->IsAllocated()) return;
  pageMap[pageCount] = {cover, 1};
  pageCache.push_back(std::move(page));
  hasCoverPage = 1;
  ++pageCount;
}

void FaxPageLoader::AddFile(const CString& name) {
  FILEINFO info;
  if (name.IsEmpty() || !ReadInfo(name, info)) return;
  // Each page knows its own number in its file, so a file listed twice gives its pages twice.
  for (int i = 0; i < info.TotalPageNumber; ++i) {
    pageMap[pageCount + i] = {name, i + 1};
    pageCache.emplace_back();
  }
  pageCount += info.TotalPageNumber;
}

CString FaxPageLoader::GetPageFile(int page) const {
  auto found = pageMap.find(page);
  return found == pageMap.end() ? CString() : found->second.file;
}

LBitmap* FaxPageLoader::LoadPage(int page) {
  if (page < 0 || page >= pageCount) return nullptr;
  if (pageCache.at(size_t(page))) return pageCache[size_t(page)].get();
  auto found = pageMap.find(page);
  if (found == pageMap.end() || found->second.file.IsEmpty()) return nullptr;
  const PageSource& source = found->second;

  // Stored and received files are only read: a colour JPEG page loads as it stands. A page that
  // does not load is read again only after repairing a JPEG whose height follows the scan in a
  // DNL segment; nothing else is repaired.
  LBitmap loaded = std::move(spare);
  auto load = [&] {
    return loaded.Load(source.file, 0, IMG_ORDER_BGR, source.filePage) == IMG_SUCCESS && loaded.GetHeight() > 0;
  };
  if (!load() && (!RepairJpegDnlHeight(source.file) || !load())) return nullptr;
  SquarePixels(loaded);
  if (loaded.GetColorCount() > 2) colourSeen = TRUE;
  std::unique_ptr<LBitmap> padded = PadToFullPage(std::move(loaded));
  if (!padded) return nullptr;
  pageCache.at(size_t(page)) = std::move(padded);
  return pageCache[size_t(page)].get();
}

void FaxPageLoader::ReleasePage(int page) {
  if (page < 0 || size_t(page) >= pageCache.size()) return;
  if (page == 0 && hasCoverPage) return;
  if (!pageCache[size_t(page)]) return;
  // Pages are mostly read one after another: the next one fills this one's memory.
  spare = std::move(*pageCache[size_t(page)]);
  spare.Empty();
  pageCache[size_t(page)].reset();
}
