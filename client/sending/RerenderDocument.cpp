/*
 * Loads the pages of a document as bitmaps, adjusts each for fax, and writes them as one
 * multi-page fax TIFF under the temporary name that BuildFileBeside passes in. The document's kind
 * decides the source: separate page files, or the numbered pages of the working fax file. The
 * bitmaps are held in memory together until the save, so memory use grows with the page count.
 */
#include "client/sending/RerenderDocument.h"

#include <string>
#include <vector>

#include "client/sending/AdjustForFax.h"
#include "client/sending/HostFilePath.h"
#include "platform/imaging/file_beside.h"
#include "platform/imaging/lbitmap.h"
#include "platform/imaging/lfile.h"

namespace {

struct SourcePage {
  CString file;
  int page;
  int bits;  // 0: as stored
};

std::vector<SourcePage> PagesToRender(const AttachDoc& doc) {
  std::vector<SourcePage> pages;
  if (doc.kind == kDocConverted || doc.kind == kDocPrinted) {
    for (const CString& file : doc.pageFiles) pages.push_back({file, 1, 0});
    return pages;
  }
  LFile file;
  file.SetFileName(doc.workPath);
  FILEINFO info;
  // When the file information cannot be read, one page is still listed, and the later load decides
  // whether it is usable.
  const int count = file.GetInfo(info, IMG_FILEINFO_TOTALPAGES) == IMG_SUCCESS ? info.TotalPageNumber : 1;
  for (int page = 1; page <= count; ++page) pages.push_back({doc.workPath, page, 24});
  return pages;
}

}  // namespace

bool RerenderDocument(const AttachDoc& doc, const std::function<bool()>& cancelled) {
  if (doc.path.IsEmpty() || doc.workPath.IsEmpty()) return false;
  const std::vector<SourcePage> pages = PagesToRender(doc);
  if (pages.empty()) return false;
  // Every page is read before the file is replaced: the fax file may be its own source.
  std::vector<LBitmap> rendered;
  for (const SourcePage& source : pages) {
    if (cancelled && cancelled()) return false;
    LBitmap bitmap;
    if (bitmap.Load(source.file, source.bits, IMG_ORDER_BGR, source.page) != IMG_SUCCESS) continue;
    AdjustForFax(&bitmap);
    rendered.push_back(std::move(bitmap));
  }
  if (rendered.empty()) return false;
  return vx::imaging::BuildFileBeside(
      HostFilePath(doc.workPath), {},
      [&](const std::string& temp, std::string*) {
        // The first save starts the file and later ones append: three bitmaps get the flags 0,
        // append, append.
        for (size_t i = 0; i < rendered.size(); ++i)
          if (rendered[i].Save(temp.c_str(), IMG_FILE_TIF_FAX, 1, 2, i ? IMG_SAVE_APPEND : 0) != IMG_SUCCESS)
            return false;
        return true;
      },
      nullptr);
}
