/*
 * Builds a throwaway fax job around a stock template and hands it to a viewer window. Show makes
 * the window if none is alive, writes a new cover file that joins the template with the logo page,
 * and points a temporary record at it. The viewer loads that record, which is freed before Show
 * returns.
 */
#include "client/sending/CoverPreview.h"

#include "client/core/DataFolders.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/UserDefinedData.h"
#include "client/sending/HostFilePath.h"
#include "client/sending/LogoPipeline.h"
#include "client/sending/StockTemplates.h"
#include "client/sending/ViewFaxFrame.h"
#include "shared/CoverFile.h"
#include "shared/RecordTexts.h"

namespace {
constexpr UINT kPreviewCaption = 32880;
}

CoverPreview::~CoverPreview() {
  // Frame() gives null once the window is gone, so a frame that has already deleted itself is not
  // touched.
  if (ViewFaxFrame* frame = Frame()) frame->DestroyWindow();
}

bool CoverPreview::Show(CWnd* owner, int templateIndex, const SLogoSettings& logo, const LBitmapBase* logoImage) {
  if (!Frame()) {
    frame_ = new ViewFaxFrame;
    frame_->SetOwnerWindow(owner);
    if (!frame_->CreateFrame(kViewerResource, 0xCF0000, owner, nullptr)) {
      frame_ = nullptr;  // a frame that failed to be made deletes itself
      return false;
    }
    window_ = frame_->m_hWnd;
  }
  const CString folder = GetCoverPagesFolder();
  const CString coverFile = MakeUniqueFileName(folder, "pg");
  CString logoPage;
  if (logoImage && logoImage->IsAllocated()) {
    logoPage = MakeUniqueFileName(folder, "tif");
    // Both steps must succeed; otherwise the name is emptied and the preview goes on without this
    // logo page.
    const bool made = logoImage->Save(HostFilePath(logoPage).c_str(), IMG_FILE_TIF_FAX, 1, 0) == IMG_SUCCESS &&
                      SaveLogoPage(GetStockTemplatePath(templateIndex), logoPage);
    if (!made) logoPage.Empty();
  }
  vx::shared::WriteLogoRecord(HostFilePath(GetStockTemplatePath(templateIndex)), HostFilePath(coverFile),
                              HostFilePath(logoPage));

  UserDefinedData data;
  data.SetLogoSettings(logo);
  data.SetTrailingValue(templateIndex);
  LPVOID record = AllocFaxRecord();
  InitSendRecordWithSender(record);
  SetRecordText(record, FaxText::kCoverFile, coverFile);
  SetRecordText(record, FaxText::kOptionText, data.Format());
  frame_->LoadFax(record);
  frame_->RestoreAndShow();
  CString caption;
  caption.LoadString(kPreviewCaption);
  frame_->SetWindowText(caption);
  // The texts are freed through the record, so this comes before the record itself is freed.
  FreeSendRecordStrings(record);
  FreeFaxRecord(record);
  return true;
}
