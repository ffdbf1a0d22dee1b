// The viewer's thumbnail pane: one small picture per page of the shown fax in an icon-view list,
// captioned with its page number. Clicking one tells the frame to show that page.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "client/core/VendrixDialogTest.h"
#include "platform/mfc/common_ctrls.h"
#include "platform/imaging/lbitmap.h"
#include "platform/mfc/docview.h"

class FaxPageLoader;
class LBitmapBase;

inline constexpr UINT kThumbnailListId = 1089;
inline constexpr int kThumbnailWidth = 86;
inline constexpr int kThumbnailHeight = 110;
inline constexpr int kThumbnailStep = 92;  // item i lies at x = 6 + 92 * i
inline constexpr UINT kThumbnailCaption = 32902;
inline constexpr UINT kSampleThumbnail = 191;

// The page fitted into a white thumbnail cell, centred, its proportions kept.
void MakeThumbnail(const LBitmapBase& page, LBitmapBase& cell);

class ThumbnailViewer : public CScrollView, public VendrixDialogTest {
  DECLARE_DYNCREATE(ThumbnailViewer)

 public:
  ThumbnailViewer();
  ~ThumbnailViewer() override;

  // Rebuilds every thumbnail from the loader's pages (none without a loader) and selects the
  // first. Full pages are released once their thumbnail is made.
  void Fill(FaxPageLoader* loader);
  void SelectPage(int index);
  void Clear();
  CListCtrl& List() { return m_list; }

  // The test mode's page, which its one thumbnail shows.
  static LBitmap SamplePage();

  // Called with the page index when the user selects a thumbnail.
  std::function<void(int)> pageChosen;

 protected:
  void OnDraw(CDC*) override {}
  void OnInitialUpdate() override { CView::OnInitialUpdate(); }
  int OnCreate(LPCREATESTRUCT cs);
  void OnSize(UINT type, int cx, int cy);
  void OnItemChanged(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  void DeleteBitmaps();

  CListCtrl m_list;
  CImageList m_images;
  std::vector<std::unique_ptr<CBitmap>> m_bitmaps;
};
