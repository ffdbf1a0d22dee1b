/*
 * Maps a stock template's index to its path and title, and opens, localizes and closes each
 * template file in turn.
 */
#include "client/sending/StockTemplates.h"

#include "client/core/DataFolders.h"
#include "client/sending/CoverPageFile.h"

CString GetStockTemplatePath(int index) {
  CString path = GetCoverPagesFolder();
  // The name is appended as is, so the folder path must already end in a separator.
  if (index >= 0 && index < kStockTemplateCount) path += kStockTemplates[index].file;
  return path;
}

CString GetStockTemplateTitle(int index) {
  CString title;
  if (index >= 0 && index < kStockTemplateCount) title.LoadString(kStockTemplates[index].titleId);
  return title;
}

void LocalizeCoverPageFile(const CString& path) {
  TXCoverPageFile file;
  if (!file.OpenForUpdate(path)) return;
  file.LocalizeTemplate();
  file.Close();
}

void LocalizeStockTemplates() {
  for (int index = 0; index < kStockTemplateCount; ++index) LocalizeCoverPageFile(GetStockTemplatePath(index));
}
