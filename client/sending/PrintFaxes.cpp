/*
 * Prints any number of faxes as one print job, with pages numbered through from the first fax to
 * the last. The pages are counted first, because the printer chooser needs the total; the chosen
 * range is then turned into a flat list of loader and page pairs, which PrintPages sends to the
 * printer. The loaders have to outlive that list, since it holds plain pointers to them. The
 * chooser supplies the device context, and PrintFaxesWith deletes it once printing ends.
 */
#include "client/sending/PrintFaxes.h"

#include <algorithm>
#include <memory>

#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/VendrixMessageBox.h"
#include "client/sending/FaxPageLoader.h"
#include "platform/imaging/lbitmap.h"
#include "platform/mfc/winapp.h"

namespace {

void ShowNothingToPrint() { ShowMessageBox(kNothingToPrintCaption, kNothingToPrintText, MB_ICONERROR, 0); }

}  // namespace

void PrintFaxRecord(LPCVOID record, BOOL useDefaultPrinter) {
  PrintFaxes(std::vector<LPCVOID>{record}, useDefaultPrinter);
}

void PrintFaxes(const std::vector<LPCVOID>& records, BOOL useDefaultPrinter) {
  PrintFaxesWith(records, [useDefaultPrinter](PRINTDLGA& settings, WORD pageCount) {
    return ChoosePrinter(settings, pageCount, useDefaultPrinter);
  });
}

void PrintFaxesWith(const std::vector<LPCVOID>& records, const PrinterChooser& choose) {
  if (records.empty()) return ShowNothingToPrint();
  std::vector<std::unique_ptr<FaxPageLoader>> loaders;
  int total = 0;
  for (LPCVOID record : records) {
    auto loader = std::make_unique<FaxPageLoader>();
    loader->LoadFaxDocuments(record);
    total += loader->GetPageCount();
    loaders.push_back(std::move(loader));
  }
  // Records can exist and still have no pages, so the total is tested apart from the empty list.
  if (total == 0) return ShowNothingToPrint();

  PRINTDLGA settings = {};
  // The dialog counts pages in 16 bits; more pages than that cannot be chosen one by one.
  if (!choose(settings, WORD(std::min(total, 0xFFFF)))) return;
  if (!settings.hDC) return;

  // Two faxes of 3 and 4 pages with range 3 to 5 give from = 3 and remaining = 3. The first fax
  // adds its page index 2 and leaves 2 remaining; the second starts at 0 and adds indexes 0 and 1.
  const int from = std::max<int>(settings.nFromPage, 1);
  int remaining = std::max(0, int(settings.nToPage) - from + 1);
  std::vector<PrintPageRef> pages;
  int first = 1;
  for (size_t f = 0; f < records.size(); ++f) {
    const int count = loaders[f]->GetPageCount();
    const int firstOfFax = first;
    first += count;
    // A fax that ends before the range, or comes after it is used up, is passed over before the
    // viewed mark below.
    if (firstOfFax + count <= from || remaining <= 0) continue;
    if (RecordGet(records[f], fsr::kLog) == kLogReceived) MarkReceivedFaxViewed(records[f]);
    const int start = from > firstOfFax ? from - firstOfFax : 0;
    const int end = std::min(count, start + remaining);
    for (int i = start; i < end; ++i) pages.push_back({loaders[f].get(), i});
    remaining -= end - start;
  }
  // The list already holds just the chosen pages, and PrintPages applies the range once more. Left
  // at 3 to 5, a list of three pages would print only its last.
  settings.nFromPage = 1;
  settings.nToPage = WORD(std::min<size_t>(pages.size(), 0xFFFF));
  PrintPages(pages, settings);
  ::DeleteDC(settings.hDC);
}

BOOL ChoosePrinter(PRINTDLGA& settings, WORD pageCount, BOOL useDefaultPrinter) {
  CPrintDialog dialog(FALSE, PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE | PD_RETURNDC, nullptr);
  dialog.m_pd.nFromPage = dialog.m_pd.nMinPage = 1;
  dialog.m_pd.nToPage = dialog.m_pd.nMaxPage = pageCount;
  if (useDefaultPrinter) {
    if (!dialog.GetDefaults()) return FALSE;
  } else if (dialog.DoModal() != IDOK) {
    // The dialog can leave a device context behind even when it is not confirmed, and the caller
    // receives none in that case.
    if (dialog.m_pd.hDC) ::DeleteDC(dialog.m_pd.hDC);
    return FALSE;
  }
  settings = dialog.m_pd;
  settings.nFromPage = WORD(dialog.GetFromPage());
  settings.nToPage = WORD(dialog.GetToPage());
  return TRUE;
}

BOOL DrawPageOnPrinter(HDC dc, const LBitmapBase& page) {
  if (!page.IsAllocated()) return FALSE;
  const int width = ::GetDeviceCaps(dc, HORZRES), height = ::GetDeviceCaps(dc, VERTRES);
  if (width <= 0 || height <= 0) return FALSE;
  // The smaller ratio keeps the page whole and in proportion. A 1728 x 2156 page on 3456 x 5000
  // printer pixels is scaled by 2 to 3456 x 4312, leaving 344 above and below.
  const double scale = std::min(double(width) / page.GetWidth(), double(height) / page.GetHeight());
  const int w = int(page.GetWidth() * scale), h = int(page.GetHeight() * scale);
  // The page's own rows when they already are a DIB's (a fax page's width is a multiple of 4):
  // a copy of a page is tens of megabytes.
  BITMAPINFO direct = {};
  // Declared out here because `info` and `bits` may point into it until the StretchDIBits call is
  // done.
  std::vector<BYTE> copy;
  const BITMAPINFO* info = &direct;
  const BYTE* bits = page.pixels().data();
  if (!page.PixelsAsDib(direct.bmiHeader)) {
    copy = page.ToDib();
    info = reinterpret_cast<const BITMAPINFO*>(copy.data());
    bits = copy.data() + info->bmiHeader.biSize;
  }
  return ::StretchDIBits(dc, (width - w) / 2, (height - h) / 2, w, h, 0, 0, page.GetWidth(), page.GetHeight(), bits,
                         info, DIB_RGB_COLORS, SRCCOPY) > 0;
}

BOOL PrintPages(const std::vector<PrintPageRef>& pages, const PRINTDLGA& settings) {
  if (pages.empty()) return TRUE;
  CWaitCursor wait;
  const CString name = LoadResourceString(kPrintDocumentName);
  DOCINFOA doc = {sizeof doc, name.GetString(), nullptr, nullptr, 0};
  if (::StartDocA(settings.hDC, &doc) <= 0) return FALSE;
  BOOL ok = TRUE;
  // Page numbers are one-based and capped by the list, so a range beyond its end cannot index past
  // it.
  const int last = std::min<int>(settings.nToPage, int(pages.size()));
  for (int n = std::max<int>(settings.nFromPage, 1); n <= last && ok; ++n) {
    const PrintPageRef& ref = pages[size_t(n - 1)];
    if (::StartPage(settings.hDC) <= 0) {
      ok = FALSE;
      break;
    }
    // A page that fails to load or draw leaves a blank sheet and the job goes on; only a failing
    // StartPage or EndPage ends it.
    if (const LBitmap* page = ref.loader->LoadPage(ref.page)) DrawPageOnPrinter(settings.hDC, *page);
    // Released right after drawing, so a long job need not hold all its decoded pages at once.
    ref.loader->ReleasePage(ref.page);
    if (::EndPage(settings.hDC) <= 0) ok = FALSE;
  }
  // After a failure the document is aborted rather than ended, so the spooler does not take it for
  // complete.
  if (ok)
    ::EndDoc(settings.hDC);
  else
    ::AbortDoc(settings.hDC);
  return ok;
}
