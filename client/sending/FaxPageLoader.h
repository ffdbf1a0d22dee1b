// The pages of one fax record as images: the rendered cover page first, then every page of the
// fax's image files. Pages are loaded when first asked for and stay cached until released, and
// come back as full white 24-bit fax pages with square pixels, whatever the file held.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/imaging/lbitmap.h"
#include "platform/mfc/cstring.h"
#include "shared/FaxSendRecord.h"

// The separator of file lists in a record.
inline constexpr char kFileListSeparator[] = "+";

// A page shorter or narrower than this is padded with white.
inline constexpr int kFullPageWidth = 1728;
inline constexpr int kFullPageHeight = 2156;

// A client record as a packed value, so a cover page's fields can be filled from it whether its
// texts live inside the block or were set by the client.
vx::shared::FaxSendRecord PackedCopy(LPCVOID record);

class FaxPageLoader {
 public:
  FaxPageLoader() = default;
  ~FaxPageLoader();
  FaxPageLoader(const FaxPageLoader&) = delete;
  FaxPageLoader& operator=(const FaxPageLoader&) = delete;

  // Replaces the loader's pages by those of `record` (a fax job record block); FALSE only for null.
  BOOL LoadFaxDocuments(LPCVOID record);
  int GetPageCount() const { return pageCount; }
  // The page, owned by the loader; null outside the pages or when it cannot be read.
  LBitmap* LoadPage(int page);
  // Frees a cached page; a rendered cover page stays, since it has no file to come back from.
  void ReleasePage(int page);
  // Whether a page loaded so far has more than two colours.
  BOOL IsColourFax() const { return colourSeen; }
  BOOL HasCoverPage() const { return hasCoverPage; }
  // The file behind a page ("" for none).
  CString GetPageFile(int page) const;

 private:
  struct PageSource {
    CString file;
    int filePage = 1;  // 1-based within its file
  };

  void Clear();
  void AddCoverPage(LPCVOID record);
  void AddFile(const CString& name);

  std::vector<std::unique_ptr<LBitmap>> pageCache;
  LBitmap spare;  // the buffer of the page released last, which the next page loads into
  std::map<int, PageSource> pageMap;
  int pageCount = 0;
  BYTE hasCoverPage = 0;
  BOOL colourSeen = FALSE;
};

// Square pixels: the lower resolution is scaled up to the higher one when they differ by more
// than a tenth; a standard fax page (204 x 98 dpi) thus doubles its height.
void SquarePixels(LBitmapBase& page);
// The page on a white 24-bit canvas at least a full fax page in size, top-left aligned.
std::unique_ptr<LBitmap> PadToFullPage(LBitmap page);
