// The floating frame of bars. Holding one sizeable bar it becomes a resizable tool window whose
// size is the bar's floating size, whose system menu offers only move, size and close (close
// reading as "hide" unless closing destroys the bar), and whose caption the skin draws.
#pragma once

#include "classlib/frames/skins/WKMiniFrameSkin.h"
#include "platform/mfc/mfc.h"

class CWKSizeControlBar;

class CWKSizableMiniDockFrameWnd : public CMiniDockFrameWnd {
  DECLARE_DYNCREATE(CWKSizableMiniDockFrameWnd)

 public:
  enum { kUndecided = 0, kOrdinary = 1, kSizeBar = 2 };

  ~CWKSizableMiniDockFrameWnd() override;
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  int DecideFrameKind();
  // After a bar was floated into it: the kind is decided and the frame drawn again.
  void RefreshFrame();
  // Grows `rect` by a border on each side the bar style has one.
  static void AdjustBarRect(RECT* rect, DWORD dwBarStyle);
  // The sizeable bar it holds alone, or null.
  CWKSizeControlBar* GetSingleSizeBar() const;
  CWKMiniFrameSkin* GetMiniFrameSkin();
  // The mouse went elsewhere: the skin's caption buttons lose their hot look.
  void OnMouseLeft();

  BOOL m_bClosing = FALSE;
  int m_nFrameKind = kUndecided;
  CWKMiniFrameSkin* m_pOwnedSkin = nullptr;

 protected:
  void TrackSystemMenu(CPoint screen);
};
