// The four stock cover-page templates in the cover-pages folder, by index (what "Wizard"
// "CoverTmpl" stores).
#pragma once

#include "platform/mfc/cstring.h"

struct StockTemplate {
  const char* file;
  UINT titleId;  // display name in the resource library
};
inline constexpr int kStockTemplateCount = 4;
inline constexpr StockTemplate kStockTemplates[kStockTemplateCount] = {
    {"Cnfdentl.pg", 32811}, {"Simple.pg", 32810}, {"Standard.pg", 32813}, {"Urgent.pg", 32812}};

// The cover-pages folder followed by the stock file name; the folder alone outside 0..3.
CString GetStockTemplatePath(int index);
// The display name; empty outside 0..3.
CString GetStockTemplateTitle(int index);
// One cover page adjusted in place for the system language; a file that cannot be opened is
// passed over. What the client's start-up calls for each stock template it copies.
void LocalizeCoverPageFile(const CString& path);
// The client's first start: the four stock templates in the cover-pages folder adjusted in place
// for the system language (a template that is not there is passed over). Running it again
// changes nothing.
void LocalizeStockTemplates();
