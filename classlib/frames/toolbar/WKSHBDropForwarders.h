// Drag and drop handled in a window's own message handlers: each callback of the drop source and
// drop target goes to the window as a private message whose lParam points to a zeroed record; the
// handler fills in the result and answers non-zero to have it used.
#pragma once

#include "platform/mfc/mfc.h"
#include "platform/ole/afxole.h"

#define WM_SHB_DRAGENTER 0x80AD
#define WM_SHB_DRAGLEAVE 0x80AE
#define WM_SHB_DRAGOVER 0x80AF
#define WM_SHB_DRAGSCROLL 0x80B0
#define WM_SHB_DROP 0x80B1
#define WM_SHB_DROPEX 0x80B2
#define WM_SHB_GIVEFEEDBACK 0x80B3
#define WM_SHB_BEGINDRAG 0x80B4
#define WM_SHB_QUERYCONTINUEDRAG 0x80B5

struct SHBDropSourceAction {
  CWnd* pWnd;  // for the begin-drag message
  DWORD dwKeyState;
  BOOL bEscapePressed;
  DROPEFFECT dropEffect;
  LRESULT lResult;
};

struct SHBDropTargetAction {
  CWnd* pWnd;
  COleDataObject* pDataObject;
  DWORD dwKeyState;
  LONG x;
  LONG y;
  DROPEFFECT dropEffect;  // the effect for a drop, the default effect for drop-ex
  DROPEFFECT dropList;    // drop-ex only
  LRESULT lResult;
};

class CWKSHBDropSource : public COleDropSource {
 public:
  CWnd* m_pOwner = nullptr;  // receives the source messages; set before a drag starts

  SCODE QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) override;
  SCODE GiveFeedback(DROPEFFECT dropEffect) override;
  BOOL OnBeginDrag(CWnd* pWnd) override;

 private:
  LRESULT Send(UINT message, SHBDropSourceAction& action) const;
};

class CWKSHBDropTarget : public COleDropTarget {
 public:
  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  void OnDragLeave(CWnd* pWnd) override;
  BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
  DROPEFFECT OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault, DROPEFFECT dropList,
                      CPoint point) override;
  // The window's result, unless it asks for DROPEFFECT_SCROLL: then the standard auto-scroll.
  DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point) override;
};
