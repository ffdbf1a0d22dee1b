/*
 * Builds an icon-view list of page thumbnails and reports the user's choice. Fill takes one page
 * at a time, has MakeThumbnail scale it into a cell of fixed size, turns the cell into a screen
 * bitmap for the image list and adds an item that carries the page index. A new selection, whether
 * clicked or made by SelectPage, reaches OnItemChanged, which passes that index to pageChosen.
 * OnCreate makes both the list and the image list, so it must have run before Fill.
 */
#include "client/sending/ThumbnailViewer.h"

#include "classlib/controls/WKDIB.h"
#include "client/core/VendrixMessageBox.h"
#include "client/sending/FaxPageLoader.h"
#include "platform/comctl/listview.h"
#include "platform/imaging/lbitmap.h"

IMPLEMENT_DYNCREATE(ThumbnailViewer, CScrollView)

BEGIN_MESSAGE_MAP(ThumbnailViewer, CScrollView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_NOTIFY(LVN_ITEMCHANGED, kThumbnailListId, OnItemChanged)
END_MESSAGE_MAP()

void MakeThumbnail(const LBitmapBase& page, LBitmapBase& cell) {
  cell.Create(kThumbnailWidth, kThumbnailHeight, 24, IMG_ORDER_BGR);
  cell.Fill(0xFFFFFF);
  // A page without a bitmap leaves the cell plain white.
  if (!page.IsAllocated()) return;
  const int w = page.GetWidth(), h = page.GetHeight();
  int tw, th;
  // Compares the proportions by cross-multiplying, so no fraction is lost. A 1700 x 2200 page
  // gives 187000 <= 189200 and is limited by height: 110 high and 110 * 1700 / 2200 = 85 wide. The
  // lower bound of 1 keeps an extremely narrow or flat page from rounding to no size at all.
  if (w * kThumbnailHeight <= h * kThumbnailWidth) {
    th = kThumbnailHeight;
    tw = std::max(1, kThumbnailHeight * w / h);
  } else {
    tw = kThumbnailWidth;
    th = std::max(1, kThumbnailWidth * h / w);
  }
  LBitmap small;
  small.SizeFrom(page, tw, th, IMG_SIZE_RESAMPLE);
  cell.CombineExt(small, tw, th, (kThumbnailWidth - tw) / 2, (kThumbnailHeight - th) / 2, 0, 0, 0x30);
}

// The test mode's page: the sample bitmap of the resource library, or lines of text where it
// has none.
LBitmap ThumbnailViewer::SamplePage() {
  LBitmap page;
  CWKDIB sample;
  if (sample.LoadResource(MAKEINTRESOURCE(kSampleThumbnail))) {
    const auto* info = static_cast<const BITMAPINFO*>(::GlobalLock(sample.GetHandle()));
    page.FromDib(info, sample.FindBits(const_cast<LPBITMAPINFOHEADER>(&info->bmiHeader)));
    ::GlobalUnlock(sample.GetHandle());
  }
  if (!page.IsAllocated()) {
    page.Create(kFullPageWidth, kFullPageHeight, 24);
    page.Fill(0xFFFFFF);
    for (int line = 0; line < 30; ++line)
      for (int y = 200 + line * 60; y < 220 + line * 60; ++y)
        for (int x = 150; x < 1500 - (line % 3) * 300; ++x) page.PutPixelColor(y, x, 0);
  }
  return page;
}

ThumbnailViewer::ThumbnailViewer() : VendrixDialogTest(0) {}

ThumbnailViewer::~ThumbnailViewer() { DeleteBitmaps(); }

int ThumbnailViewer::OnCreate(LPCREATESTRUCT cs) {
  if (CScrollView::OnCreate(cs) == -1) return -1;
  if (!m_images.Create(kThumbnailWidth, kThumbnailHeight, ILC_COLOR24, 0, 1)) return -1;
  const CRect r(0, 0, kThumbnailWidth, kThumbnailHeight);
  if (!m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_ICON | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_AUTOARRANGE,
                     r, this, kThumbnailListId))
    return -1;
  m_list.SetImageList(&m_images, LVSIL_NORMAL);
  m_list.SetBkColor(RGB(128, 128, 128));
  return 0;
}

void ThumbnailViewer::OnSize(UINT type, int cx, int cy) {
  CScrollView::OnSize(type, cx, cy);
  // The list covers the whole pane; a size message that comes before the list window exists is
  // ignored.
  if (m_list.m_hWnd) m_list.MoveWindow(0, 0, cx, cy);
}

void ThumbnailViewer::DeleteBitmaps() { m_bitmaps.clear(); }

void ThumbnailViewer::Clear() {
  if (m_list.m_hWnd) m_list.DeleteAllItems();
}

void ThumbnailViewer::Fill(FaxPageLoader* loader) {
  m_list.SetRedraw(FALSE);
  while (m_images.GetImageCount() > 0) m_images.Remove(0);
  if (m_list.GetItemCount() > 0) m_list.DeleteAllItems();
  DeleteBitmaps();
  // Test mode shows one sample page and never touches the loader; otherwise a null loader counts
  // as no pages and leaves the list empty.
  const int count = IsTestMode() ? 1 : loader ? loader->GetPageCount() : 0;
  if (count > 0) {
    // Reserves a slot for each page so that Replace can write by item number; the count is cut
    // back below to the slots really filled.
    m_images.SetImageCount(UINT(count));
    CClientDC dc(this);
    const CString format = LoadResourceString(kThumbnailCaption);
    int item = 0;
    for (int i = 0; i < count; ++i) {
      LBitmap cell;
      if (IsTestMode()) {
        MakeThumbnail(SamplePage(), cell);
      } else {
        LBitmap* page = loader->LoadPage(i);
        // A page that cannot be read gets no thumbnail; the others keep their own numbers.
        if (!page) continue;
        MakeThumbnail(*page, cell);
        loader->ReleasePage(i);
      }
      const std::vector<BYTE> dib = cell.ToDib();
      // The cell has 24 bits per pixel and so no colour table: its pixels start right after the
      // header.
      const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
      auto bitmap = std::make_unique<CBitmap>();
      bitmap->CreateCompatibleBitmap(dc.m_hDC, kThumbnailWidth, kThumbnailHeight);
      ::SetDIBits(dc.m_hDC, HBITMAP(*bitmap), 0, kThumbnailHeight, dib.data() + info->bmiHeader.biSize, info,
                  DIB_RGB_COLORS);
      m_images.Replace(item, bitmap.get(), nullptr);
      m_bitmaps.push_back(std::move(bitmap));
      CString caption;
      caption.Format(format, i + 1);
      LVITEMA lv = {};
      lv.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
      lv.iItem = item;
      lv.pszText = const_cast<LPSTR>(caption.GetString());
      lv.iImage = item;
      // The page index, not the item number: if page 1 of 0..2 cannot be read, item 1 carries page
      // 2.
      lv.lParam = i;
      m_list.InsertItem(&lv);
      ++item;
    }
    m_images.SetImageCount(UINT(item));
    // Placed once every item is in, so no insertion moves an item placed before.
    for (int i = 0; i < item; ++i) {
      CPoint at;
      m_list.GetItemPosition(i, &at);
      m_list.SetItemPosition(i, CPoint(6 + kThumbnailStep * i, at.y));
    }
    SelectPage(0);
  }
  // Drawing was off during the rebuild, so the whole list has to be painted now.
  m_list.SetRedraw(TRUE);
  m_list.Invalidate();
}

void ThumbnailViewer::SelectPage(int index) {
  if (!m_list.m_hWnd || index < 0 || index >= m_list.GetItemCount()) return;
  for (int i = m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED))
    m_list.SetItemState(i, 0, LVIS_SELECTED);
  m_list.SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_list.EnsureVisible(index, FALSE);
}

void ThumbnailViewer::OnItemChanged(NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  *result = 0;
  // Passes on only the change from unselected to selected. Deselection and focus changes arrive
  // here too and would otherwise report a page nobody chose.
  if (!(change->uChanged & LVIF_STATE) || !(change->uNewState & LVIS_SELECTED) || (change->uOldState & LVIS_SELECTED))
    return;
  if (pageChosen) pageChosen(int(change->lParam));
}
