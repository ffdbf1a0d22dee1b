// The whole cover page in a fax viewer window, as a job would send it: a sample record with the
// user's own sender data, the stock template with the logo page of the logo shown. The cover page
// and logo dialogs share it.
#pragma once

#include "client/sending/LogoSettings.h"
#include "platform/mfc/wnd.h"

class LBitmapBase;
class ViewFaxFrame;

class CoverPreview {
 public:
  CoverPreview() = default;
  ~CoverPreview();
  CoverPreview(const CoverPreview&) = delete;
  CoverPreview& operator=(const CoverPreview&) = delete;

  // Shows the stock template of that index with `logoImage` (a composed logo, or null for none)
  // laid in its logo box; the window is made the first time and kept.
  bool Show(CWnd* owner, int templateIndex, const SLogoSettings& logo, const LBitmapBase* logoImage);
  // The viewer while its window lives (it goes with its owner and deletes itself).
  ViewFaxFrame* Frame() const { return window_ && ::IsWindow(window_) ? frame_ : nullptr; }

 private:
  ViewFaxFrame* frame_ = nullptr;
  HWND window_ = nullptr;
};
