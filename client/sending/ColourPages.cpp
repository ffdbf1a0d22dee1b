/*
 * Turns the pages of a document's files into 24-bit PNG files fitted to the fax page.
 * RunColourPagePass picks a name for each listed file and hands it to ConvertToColourPages, which
 * loads, tests, fits, whitens and saves one page at a time. Both add to the same AttachDoc and
 * list of generated files, and what was added before a cancel stays there.
 */
#include "client/sending/ColourPages.h"

#include <algorithm>

#include "client/core/DataFolders.h"
#include "client/core/FaxRecordServices.h"
#include "client/sending/FaxPageGeometry.h"
#include "platform/imaging/lbitmap.h"
#include "platform/imaging/lfile.h"

namespace {

// Scanners and JPEG leave grey pixels a few levels apart per channel; that is not colour.
constexpr int kColourSpread = 16;

// Near-white left by earlier conversions becomes paper white, so the page compresses and prints clean.
void WhitenNearWhite(LBitmapBase& page) {
  for (int row = 0; row < page.GetHeight(); ++row)
    for (int col = 0; col < page.GetWidth(); ++col) {
      const COLORREF c = page.GetPixelColor(row, col);
      if (c == 0xFFFEFE || c == 0xFFFFF7 || c == 0xFFFFF8) page.PutPixelColor(row, col, 0xFFFFFF);
    }
}

}  // namespace

bool HasColour(const LBitmapBase& page) {
  const std::vector<BYTE>& px = page.pixels();
  for (size_t i = 0; i + 2 < px.size(); i += 3) {
    // Only the spread counts, so channel order does not matter: 200, 200, 210 differ by 10 and
    // stay grey, while 200, 200, 217 differ by 17 and make the page colour.
    const auto [low, high] = std::minmax({px[i], px[i + 1], px[i + 2]});
    if (high - low > kColourSpread) return true;
  }
  return false;
}

CString MakeColourBaseName() {
  const CString name = MakeUniqueFileName(GetColorFolder(), "000");
  return name.IsEmpty() ? name : name.Left(name.GetLength() - 3);
}

bool ConvertToColourPages(const CString& file, const CString& givenName, AttachDoc& doc,
                          std::vector<CString>& generated, const std::function<bool()>& cancelled) {
  const CString base = givenName.IsEmpty() ? MakeColourBaseName() : CString();
  LFile info;
  info.SetFileName(file);
  FILEINFO fileInfo;
  const int pages = info.GetInfo(fileInfo, IMG_FILEINFO_TOTALPAGES) == IMG_SUCCESS ? fileInfo.TotalPageNumber : 0;
  for (int page = 1; page <= pages; ++page) {
    // A cancel also returns true, so the result alone does not say that every page was converted.
    if (cancelled && cancelled()) return true;
    LBitmap bitmap;
    if (bitmap.Load(file, 24, IMG_ORDER_BGR, page) != IMG_SUCCESS) return false;
    const bool colour = HasColour(bitmap);
    const CString name = givenName.IsEmpty() ? ColourPageFileName(base, static_cast<unsigned>(page - 1)) : givenName;
    FitToFaxPage(bitmap);
    WhitenNearWhite(bitmap);
    // Lossless, so the page loader and the server see exactly these pixels.
    bitmap.Save(name, IMG_FILE_PNG, 24, 2);
    doc.pageFiles.push_back(name);
    ++doc.colourPageCount;
    generated.push_back(name);
    // The flag is only ever set here, so one colour page marks the document whatever pages follow.
    if (colour) doc.isColour = 1;
  }
  return true;
}

void RunColourPagePass(AttachDoc& doc, const std::vector<CString>& files, const CString& colourBase,
                       std::vector<CString>& generated, const std::function<bool()>& cancelled) {
  for (size_t i = 0; i < files.size(); ++i) {
    if (cancelled && cancelled()) return;
    // The index starts at zero, so the third file gets base plus 2.
    const CString name = colourBase.IsEmpty() ? CString() : ColourPageFileName(colourBase, static_cast<unsigned>(i));
    ConvertToColourPages(files[i], name, doc, generated, cancelled);
    if (doc.kind == kDocPrinted && files[i] != doc.workPath) DeleteIfInDataFolder(files[i]);
  }
}
