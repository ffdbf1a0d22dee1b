// CWKBitmapButton: an owner-drawn push button that shows an image (or an animation in its place)
// with its text, placed by the BS_ alignment bits. On top of a plain button it offers a flat look
// that lights up under the mouse, a transparent mode over the parent's own pixels, a drop-down
// arrow, toggle and three-state behaviour, per-state cursors, an input lock that looks and acts
// disabled while the window stays enabled (so its cursor still shows), and a tip whose text
// follows a newline in the window text. Each paint is composed off-screen and copied in one blit.
#pragma once

#include "classlib/controls/WKToolTipCtrl.h"
#include "platform/mfc/common_ctrls.h"
#include "platform/mfc/ctrls.h"

// Extended style bits.
#define WKBS_DROPDOWN 0x00001
#define WKBS_TOGGLE 0x00002
#define WKBS_RIGHTARROW 0x10000
#define WKBS_NOARROW 0x20000
#define WKBS_THREESTATE 0x40000

// Toggle state bits.
#define WKBS_CHECKED 0x1
#define WKBS_INDETERMINATE 0x2

// Notifications to the parent (WM_NOTIFY codes) and the private hover re-check.
#define WKBN_DROPDOWN 0x8066
#define WKBN_TOGGLE 0x8067
#define WM_WKBUTTON_RECHECK (WM_APP + 0x65)

// The tip's one tool.
#define WKBUTTON_TOOL_ID 1000

class CWKBitmapButton : public CButton {
  DECLARE_DYNAMIC(CWKBitmapButton)

 public:
  CWKBitmapButton();
  ~CWKBitmapButton() override;

  BOOL LoadBitmap(LPCSTR resource, BOOL resize = TRUE, COLORREF mask = RGB(255, 0, 255));
  BOOL LoadBitmap(UINT id, BOOL resize = TRUE, COLORREF mask = RGB(255, 0, 255)) {
    return LoadBitmap(MAKEINTRESOURCEA(id), resize, mask);
  }

  void SetHorizontalAlignment(DWORD alignment);
  DWORD GetHorizontalAlignment() const;
  void SetVerticalAlignment(DWORD alignment);
  DWORD GetVerticalAlignment() const;

  CString GetText() const;
  CString GetToolTipText() const;
  void SetText(LPCSTR text);
  BOOL HasToolTip() const { return m_toolTip.m_hWnd != nullptr; }
  BOOL EnableToolTip(BOOL enable = TRUE);

  CSize GetClientSize() const;
  CSize GetImageSize() const;
  CSize GetTextSize(BOOL unlimited);

  DWORD GetState() const { return m_dwToggleState; }
  void SetState(DWORD state, BOOL redraw = TRUE);
  BOOL IsChecked() const { return (m_dwToggleState & WKBS_CHECKED) != 0; }
  BOOL IsIndeterminate() const { return (m_dwToggleState & WKBS_INDETERMINATE) != 0; }
  DWORD GetExtendedStyle() const { return m_dwExtendedStyle; }
  BOOL IsDropDown() const { return (m_dwExtendedStyle & WKBS_DROPDOWN) != 0; }
  BOOL IsToggle() const { return (m_dwExtendedStyle & WKBS_TOGGLE) != 0; }
  BOOL HasDropDownArrow() const { return IsDropDown() && !(m_dwExtendedStyle & WKBS_NOARROW); }
  BOOL AcceptsInput() const { return m_bLockInput ? m_bAcceptsInput : IsWindowEnabled(); }
  BOOL RefreshBackground();
  COLORREF GetTextColor() const { return m_crText; }
  CImageList& GetImageList() { return m_images; }
  BOOL IsMouseOver() const { return m_bMouseOver; }

  // The width of the drop-down arrow glyph; needs no button (tool bars use it too).
  static int GetDropDownArrowWidth();

  // Steps of the paint, each replaceable by a derived class.
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  virtual void SizeToContent();
  virtual CSize GetButtonSize();
  virtual CSize GetArrowAreaSize() const;
  virtual void DistributeSpace(UINT state, const CRect& button, CRect& image, CRect& text);
  virtual void SelectPalette(CDC* dc);
  virtual void DrawButton(CDC* dc, UINT state, const CRect& rect);
  virtual void DrawImage(CDC* dc, UINT state, CImageList& images, const CRect& rect);
  virtual void DrawText(CDC* dc, UINT state, const CString& text, const CRect& rect);
  virtual void DrawFocusRect(CDC* dc, UINT state, const CRect& item, const CRect& image);
  virtual void RestorePalette(CDC* dc);
  virtual void DrawDropDownArrow(CDC* dc, UINT state, CRect rect);
  virtual void OnDropDown() {}
  virtual void OnToggle() {}
  virtual BOOL OnClicked();

  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  void PreSubclassWindow() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // Properties the owner sets before the button shows.
  CAnimateCtrl m_animation;
  COLORREF m_crText = RGB(0, 0, 0);
  BOOL m_bTrackLook = FALSE;
  BOOL m_bTransparent = FALSE;
  HCURSOR m_hCursorEnabled = nullptr;
  HCURSOR m_hCursorDisabled = nullptr;
  BOOL m_bLockInput = FALSE;
  BOOL m_bAcceptsInput = FALSE;
  BOOL m_bDrawSeparator = TRUE;
  CSize m_sizeImageMargin{-5, -5};
  CSize m_sizeTextMargin{-7, -6};
  CSize m_sizeDefaultFrameInflate{0, 0};
  CSize m_sizeFocusInflate{-4, -4};
  CSize m_sizeFocusMark{7, 6};
  CSize m_sizePressedOffset{2, 2};
  CSize m_sizeCheckedOffset{1, 1};
  CSize m_sizeHotOffset{-1, -1};
  CSize m_sizeArrowInflate{-2, -5};
  DWORD m_dwExtendedStyle = 0;
  int m_nArrowWidth;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void CheckHover(POINT screen);
  void CheckLeave();
  void ChangeState();
  void CaptureBackground();
  void RefreshFont();
  void RedrawNow();
  void SetToolFromText();

  BOOL m_bAnimationPlaying = FALSE;
  CImageList m_images;
  CPalette m_palette;
  CFont m_font;
  CWKToolTipCtrl m_toolTip;
  BOOL m_bMouseOver = FALSE;
  BOOL m_bLeftButtonDown = FALSE;
  CImageList m_background;
  BOOL m_bBackgroundCaptured = FALSE;
  DWORD m_dwToggleState = 0;
  HPALETTE m_hOldPalette = nullptr;
};
