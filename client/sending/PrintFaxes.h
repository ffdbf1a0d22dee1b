// Printing faxes on a paper printer: the pages of every chosen fax numbered as one document, a
// printer and page range picked in the print dialog (or the default printer without asking), and
// one page per sheet. Pages are loaded, printed and released one at a time, so a long fax needs
// no more memory than a short one.
#pragma once

#include <functional>
#include <vector>

#include "platform/mfc/printing.h"

class FaxPageLoader;
class LBitmapBase;

inline constexpr UINT kPrintDocumentName = 32850;
inline constexpr UINT kNothingToPrintCaption = 57425;
inline constexpr UINT kNothingToPrintText = 57426;

// One page of a fax to print: the loader holding it and its index there.
struct PrintPageRef {
  FaxPageLoader* loader = nullptr;
  int page = 0;
};

void PrintFaxes(const std::vector<LPCVOID>& records, BOOL useDefaultPrinter);
void PrintFaxRecord(LPCVOID record, BOOL useDefaultPrinter);

// Fills `settings` with a printer (a DC the caller deletes) and the chosen range of 1..pageCount.
BOOL ChoosePrinter(PRINTDLGA& settings, WORD pageCount, BOOL useDefaultPrinter);
// The printer choice that PrintFaxes makes: by default the dialog or default printer above.
using PrinterChooser = std::function<BOOL(PRINTDLGA& settings, WORD pageCount)>;
void PrintFaxesWith(const std::vector<LPCVOID>& records, const PrinterChooser& choose);

// Prints the pages settings.nFromPage .. nToPage (1-based) of `pages` as one document; TRUE when
// every page was printed. A page that cannot be loaded prints as a blank sheet.
BOOL PrintPages(const std::vector<PrintPageRef>& pages, const PRINTDLGA& settings);
// Draws a page as large as the printable area allows, centred, keeping its proportions.
BOOL DrawPageOnPrinter(HDC dc, const LBitmapBase& page);
