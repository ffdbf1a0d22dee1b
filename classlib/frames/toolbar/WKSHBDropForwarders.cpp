/*
 * Packs each OLE drag callback into a record on the stack and sends it to a window, which replies
 * through lResult. The send is synchronous, so the record lives just until the callback returns
 * and a handler must not keep its pointer. Source messages go to m_pOwner, target messages to the
 * window the callback names. A zero answer means unhandled, and the fallback then depends on the
 * callback: the base class for some, a refusal for others.
 */
#include "classlib/frames/toolbar/WKSHBDropForwarders.h"

namespace {
LRESULT SendAction(CWnd* wnd, UINT message, void* action) {
  // A missing window reads as unhandled, so callers take the same fallback as for a zero answer.
  if (!wnd || !wnd->m_hWnd) return 0;
  return ::SendMessageA(wnd->m_hWnd, message, 0, reinterpret_cast<LPARAM>(action));
}

SHBDropTargetAction TargetAction(CWnd* wnd, COleDataObject* data, DWORD keys, CPoint point) {
  SHBDropTargetAction a{};
  a.pWnd = wnd;
  a.pDataObject = data;
  a.dwKeyState = keys;
  a.x = point.x;
  a.y = point.y;
  return a;
}
}  // namespace

LRESULT CWKSHBDropSource::Send(UINT message, SHBDropSourceAction& action) const {
  return SendAction(m_pOwner, message, &action);
}

SCODE CWKSHBDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) {
  SHBDropSourceAction a{};
  a.dwKeyState = dwKeyState;
  a.bEscapePressed = bEscapePressed;
  // The answer and lResult are separate because S_OK is itself zero and could not signal that the
  // window handled the message.
  if (!Send(WM_SHB_QUERYCONTINUEDRAG, a)) return COleDropSource::QueryContinueDrag(bEscapePressed, dwKeyState);
  return SCODE(a.lResult);
}

SCODE CWKSHBDropSource::GiveFeedback(DROPEFFECT dropEffect) {
  SHBDropSourceAction a{};
  a.dropEffect = dropEffect;
  if (!Send(WM_SHB_GIVEFEEDBACK, a)) return COleDropSource::GiveFeedback(dropEffect);
  return SCODE(a.lResult);
}

BOOL CWKSHBDropSource::OnBeginDrag(CWnd* pWnd) {
  SHBDropSourceAction a{};
  a.pWnd = pWnd;
  if (!Send(WM_SHB_BEGINDRAG, a)) return COleDropSource::OnBeginDrag(pWnd);
  return BOOL(a.lResult);
}

DROPEFFECT CWKSHBDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  SHBDropTargetAction a = TargetAction(pWnd, pDataObject, dwKeyState, point);
  // There is no base call here: an unanswered message refuses the drop.
  return SendAction(pWnd, WM_SHB_DRAGENTER, &a) ? DROPEFFECT(a.lResult) : DROPEFFECT_NONE;
}

DROPEFFECT CWKSHBDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  SHBDropTargetAction a = TargetAction(pWnd, pDataObject, dwKeyState, point);
  return SendAction(pWnd, WM_SHB_DRAGOVER, &a) ? DROPEFFECT(a.lResult) : DROPEFFECT_NONE;
}

void CWKSHBDropTarget::OnDragLeave(CWnd* pWnd) {
  SHBDropTargetAction a{};
  a.pWnd = pWnd;
  if (!SendAction(pWnd, WM_SHB_DRAGLEAVE, &a)) COleDropTarget::OnDragLeave(pWnd);
}

BOOL CWKSHBDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) {
  // OnDrop receives no key state, so the record carries 0.
  SHBDropTargetAction a = TargetAction(pWnd, pDataObject, 0, point);
  a.dropEffect = dropEffect;
  return SendAction(pWnd, WM_SHB_DROP, &a) ? BOOL(a.lResult) : FALSE;
}

DROPEFFECT CWKSHBDropTarget::OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault,
                                      DROPEFFECT dropList, CPoint point) {
  SHBDropTargetAction a = TargetAction(pWnd, pDataObject, 0, point);
  a.dropEffect = dropDefault;
  a.dropList = dropList;
  // The MFC base returns -1, which sends the framework on to OnDrop.
  if (!SendAction(pWnd, WM_SHB_DROPEX, &a)) return COleDropTarget::OnDropEx(pWnd, pDataObject, dropDefault, dropList, point);
  return DROPEFFECT(a.lResult);
}

DROPEFFECT CWKSHBDropTarget::OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point) {
  SHBDropTargetAction a{};
  a.pWnd = pWnd;
  a.dwKeyState = dwKeyState;
  a.x = point.x;
  a.y = point.y;
  SendAction(pWnd, WM_SHB_DRAGSCROLL, &a);  // only the result counts
  // An unhandled message leaves the zeroed result, DROPEFFECT_NONE, so nothing scrolls. The test
  // is for equality: DROPEFFECT_SCROLL combined with DROPEFFECT_COPY is returned as it stands.
  if (DROPEFFECT(a.lResult) != DROPEFFECT_SCROLL) return DROPEFFECT(a.lResult);
  return COleDropTarget::OnDragScroll(pWnd, dwKeyState, point);
}
