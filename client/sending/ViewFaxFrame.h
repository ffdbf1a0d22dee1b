// The fax viewer: a frame with a tool bar (pages, rotation, zoom list, colours, printing), the
// thumbnails beside the page, and the page text in the status bar. Its owner keeps one frame and
// shows fax after fax in it; closing hides the frame and gives the owner back its input.
#pragma once

#include <memory>

#include "classlib/frames/controls/WKCoolComboBox.h"
#include "classlib/frames/toolbar/WKCoolToolBar.h"
#include "client/core/VendrixDialogTest.h"
#include "client/core/controls/VyxStatusBar.h"
#include "client/sending/FaxPageLoader.h"
#include "platform/mfc/splitter.h"

class FaxViewerWnd;
class ThumbnailViewer;

inline constexpr UINT kViewerResource = 134;
inline constexpr UINT kViewerAccelerators = 259;
inline constexpr UINT kZoomComboId = 32792;
inline constexpr UINT kZoomFirstString = 32836;
inline constexpr int kZoomEntries = 7;
inline constexpr int kZoomEntryFitPage = 5;
inline constexpr int kZoomEntryFitWidth = 6;
inline constexpr int kZoomEntry100 = 2;
inline constexpr int kZoomComboWidth = 180;
inline constexpr int kThumbnailPaneWidth = 240;
inline constexpr UINT kPageOfPagesText = 32847;
inline constexpr UINT kViewerTitle = 32882;
inline constexpr UINT kPageNotLoaded = 32843;
inline constexpr UINT kDamagedFaxText = 32974;

inline constexpr UINT ID_VIEWER_NEXT_PAGE = 45162;
inline constexpr UINT ID_VIEWER_COLOUR = 45163;
inline constexpr UINT ID_VIEWER_GRAPHICS = 45164;
inline constexpr UINT ID_VIEWER_PREVIOUS_PAGE = 45165;
inline constexpr UINT ID_VIEWER_BLACK_AND_WHITE = 45166;
inline constexpr UINT ID_VIEWER_ROTATE = 45168;
inline constexpr UINT ID_VIEWER_PRINT = 45155;
inline constexpr UINT ID_VIEWER_HELP = 45195;
inline constexpr UINT ID_VIEWER_OPEN_ZOOM = 101;

// Sent to the owner when the frame is destroyed (lParam: the frame), so no owner keeps a pointer
// to a frame that is gone.
inline constexpr UINT WM_VIEWFAXFRAME_DESTROYED = WM_APP + 0x162;

// The viewer's tool bar, carrying the zoom list in place of its sixth button.
class CComboToolBar : public CWKCoolToolBar {
 public:
  ~CComboToolBar() override = default;
  DWORD GetButtonSize() const { return DWORD(GetToolBarCtrl().SendMessage(TB_GETBUTTONSIZE)); }
  // The zoom list's notifications go to the frame, like the buttons' commands.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The bar of a tool bar resource on top of the frame, its sixth button replaced by the zoom list
  // with the zoom entries. The dropped list reaches `listReach` pixels below the button's top; by
  // default 100 pixels below the button.
  BOOL CreateWithZoomList(CFrameWnd* frame, UINT resourceId, int listReach = 0);
  // Closes the zoom list when it is dropped down; whether it was.
  bool CloseDroppedZoomList();

  CWKCoolComboBox m_zoomCombo;
  CFont m_comboFont;
};

class ViewFaxFrame : public CFrameWnd, public VendrixDialogTest {
  DECLARE_DYNAMIC(ViewFaxFrame)

 public:
  ViewFaxFrame();
  ~ViewFaxFrame() override;

  void SetOwnerWindow(CWnd* owner) { m_owner = owner; }
  BOOL CreateFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context);
  void RestoreAndShow();
  void LoadFax(LPCVOID record);
  void GoToPage(int index);

  void SetTitleText(const CString& title) { m_title = title; }
  void SetDeleteTempFilesOnClose(BOOL on) { m_deleteTempFilesOnClose = on ? 1 : 0; }
  void SetConvertColours(BOOL on) { m_convertColours = on ? 1 : 0; }

  // What is shown, for the owner and for tests.
  int GetCurrentPage() const { return m_currentPage; }
  int GetPageCount() const { return m_pageCount; }
  // The pages the fax's record counts when its files hold fewer (a file cut short), else 0.
  int GetCountedPagesWhenDamaged() const { return m_recordPages; }
  int GetRotation() const { return m_rotation; }
  int GetColourMode() const { return m_colourMode; }
  BOOL IsShowingCoverPage() const { return m_showingCoverPage; }
  int GetZoomPercent() const { return m_lastZoomPercent; }
  ThumbnailViewer* Thumbnails() const { return m_thumbnails; }
  FaxViewerWnd* PagePane() const { return m_pagePane; }
  CSplitterWnd& Splitter() { return m_splitter; }
  CComboToolBar& ToolBar() { return m_toolBar; }
  VyxStatusBar& StatusBar() { return m_statusBar; }
  FaxPageLoader* Loader() const { return m_loader.get(); }
  const LBitmap& CurrentPicture() const { return m_picture; }

  void ApplyZoom(int entry);
  void SelectZoomEntry(int entry);
  void RecalcLayout(BOOL notify = TRUE) override;
  // Test mode: one sample thumbnail; cases 20003 and 20004 open the zoom list (20004 at 200 %).
  void SetTestCase(int number) override;
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
  int OnCreate(LPCREATESTRUCT cs);
  void OnClose();
  void OnDestroy();
  void OnNextPage();
  void OnPreviousPage();
  void OnBlackAndWhite();
  void OnColour();
  void OnGraphicsSettings();
  void OnRotate();
  void OnPrint();
  void OnHelp();
  void OnOpenZoom();
  void OnZoomChanged();
  void OnUpdateNextPage(CCmdUI* ui);
  void OnUpdatePreviousPage(CCmdUI* ui);
  void OnUpdateBlackAndWhite(CCmdUI* ui);
  void OnUpdateColour(CCmdUI* ui);
  void OnUpdateGraphics(CCmdUI* ui);
  void OnUpdateNeedsPages(CCmdUI* ui);
  DECLARE_MESSAGE_MAP()

 private:
  BOOL CreateToolBar();
  void ShowCurrentPage();
  // Sending, sent and received faxes are shown as they are: their pages are final.
  bool PagesAreFinal() const;
  void DeleteTempFiles();
  void FreeRecord();

  CWnd* m_owner = nullptr;
  ThumbnailViewer* m_thumbnails = nullptr;
  FaxViewerWnd* m_pagePane = nullptr;
  LPVOID m_record = nullptr;
  std::unique_ptr<FaxPageLoader> m_loader;
  LBitmap m_picture;
  BYTE m_showingCoverPage = 0;
  int m_lastZoomPercent = 0;
  CString m_title;
  BYTE m_deleteTempFilesOnClose = 0;
  CSplitterWnd m_splitter;
  CComboToolBar m_toolBar;
  VyxStatusBar m_statusBar;
  int m_currentPage = 0;
  int m_shownBefore = -1;
  int m_colourMode = 0;
  int m_rotation = 0;
  BYTE m_convertColours = 1;
  int m_pageCount = 0;
  int m_recordPages = 0;
};
