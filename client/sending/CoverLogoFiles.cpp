/*
 * Composes the logo for a cover, tests whether templates and logos can be read, and puts a new
 * logo path into a stock template. Paths pass through HostFilePath before a file is touched.
 * Replacing a logo works on a temporary copy that takes the template's place only after it has
 * been read back.
 */
#include "client/sending/CoverLogoFiles.h"

#include <string>

#include "client/core/DataFolders.h"
#include "client/core/VendrixMessageBox.h"
#include "client/sending/HostFilePath.h"
#include "client/sending/LogoPipeline.h"
#include "client/sending/StockTemplates.h"
#include "platform/imaging/lbitmap.h"
#include "platform/kernel/kernel.h"
#include "shared/CoverFile.h"

namespace {

constexpr UINT kCoverCaption = 57355, kTemplateUnreadable = 32971, kLogoUnreadable = 32972;

}  // namespace

CString CustomLogoPath() { return GetCoverPagesFolder() + "custom.tif"; }

bool ComposeCustomLogo(const SLogoSettings& settings, int templateIndex) {
  std::unique_ptr<LBitmap> logo = BuildLogoBitmap(settings, templateIndex);
  if (!logo) return false;
  return logo->Save(HostFilePath(CustomLogoPath()).c_str(), IMG_FILE_TIF_FAX, 1, 0) == IMG_SUCCESS;
}

bool IsWholeLogoPage(const CString& path) {
  LBitmap image;
  if (image.Load(HostFilePath(path).c_str()) != IMG_SUCCESS) return false;
  // Both sides must match exactly; an image of another size counts as a logo still to be composed.
  return image.GetWidth() == kLogoPageWidth && image.GetHeight() == kLogoPageHeight;
}

bool IsCoverTemplateReadable(const CString& path) {
  vx::shared::CoverPage page;
  // An empty or cut-short file holds no record to draw: no cover can be made of it.
  return vx::shared::ReadCoverPageFile(HostFilePath(path), &page) && !page.records.empty();
}

bool IsLogoReadable(const CString& path) {
  LBitmap image;
  return image.Load(HostFilePath(path).c_str()) == IMG_SUCCESS && image.GetWidth() > 0 && image.GetHeight() > 0;
}

// The template is tested first and the logo only if it passes, so the user sees one message at
// most. A text left empty means that nothing failed.
bool CheckCoverFiles(int templateIndex, const CString& logo) {
  CString text;
  if (!IsCoverTemplateReadable(GetStockTemplatePath(templateIndex)))
    text.Format(LoadResourceString(kTemplateUnreadable), GetStockTemplateTitle(templateIndex).GetString(),
                GetStockTemplatePath(templateIndex).GetString());
  else if (!logo.IsEmpty() && !IsLogoReadable(logo))
    text.Format(LoadResourceString(kLogoUnreadable), logo.GetString());
  if (text.IsEmpty()) return true;
  ShowMessageBoxText(kCoverCaption, text, MB_ICONEXCLAMATION, 0);
  return false;
}

bool ReplaceTemplateLogo(int templateIndex, const CString& logo) {
  if (!IsCoverTemplateReadable(GetStockTemplatePath(templateIndex))) return false;
  const std::string stock = HostFilePath(GetStockTemplatePath(templateIndex));
  const std::string temporary = HostFilePath(GetCoverPagesFolder() + "~tmpFile");
  // The read-back compares with this converted form, because it is what gets written into the
  // record.
  const std::string wanted = HostFilePath(logo);
  bool ready = vx::shared::WriteLogoRecord(stock, temporary, wanted) == vx::shared::kLogoWritten;
  if (ready) {
    // Read back: the record names the new logo, or there is none when the logo is empty and the
    // template had none.
    std::string named;
    const int found = vx::shared::ReadLogoPath(temporary, &named);
    ready = wanted.empty() ? found == vx::shared::kLogoNone || (found == vx::shared::kLogoPathSet && named.empty())
                           : found == vx::shared::kLogoPathSet && named == wanted;
  }
  // Without MOVEFILE_COPY_ALLOWED the move works only within one volume, so the cover-pages folder
  // must share the stock template's volume.
  if (ready) ready = ::MoveFileExA(temporary.c_str(), stock.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  // A failed write, read-back or rename all end here, so no temporary file is left behind.
  if (!ready) ::DeleteFileA(temporary.c_str());
  return ready;
}
