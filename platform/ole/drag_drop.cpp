/*
 * Runs a drag and drop within the program, from the offered memory blocks to the target that may
 * copy them. DoDragDrop builds a DragLoop on the source's data and has RunMouseLoop feed it
 * messages; Step asks the drop source whether to go on, then hands movement to Over or the release
 * to Drop. Over looks up the target in the map that Register fills, and keeps the current target
 * and effect between messages. A target's visit starts with OnDragEnter and ends with either
 * OnDragLeave or a drop, not both.
 */
#include <cstring>
#include <map>
#include <mutex>

#include "platform/kernel/clock.h"
#include "platform/mfc/mouse_loop.h"
#include "platform/ole/afxole.h"

UINT RegisterClipboardFormatA(LPCSTR name) {
  // Registered formats and registered messages share the desktop's table of names, as they
  // share the numbers from 0xC000 on.
  return ::RegisterWindowMessageA(name);
}

// ---- Data --------------------------------------------------------------------------------------

COleDataSource::~COleDataSource() { Empty(); }

// A format has at most one entry: caching it again frees the old block and puts the new one in its
// place. The blocks must come from GlobalAlloc, since they are released with GlobalFree.
void COleDataSource::CacheGlobalData(CLIPFORMAT format, HGLOBAL data) {
  for (Entry& e : entries_) {
    if (e.format == format) {
      ::GlobalFree(e.data);
      e.data = data;
      return;
    }
  }
  entries_.push_back({format, data});
}

void COleDataSource::Empty() {
  for (Entry& e : entries_) ::GlobalFree(e.data);
  entries_.clear();
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format) const {
  if (!source_) return FALSE;
  for (const auto& e : source_->entries_)
    if (e.format == format) return TRUE;
  return FALSE;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format) const {
  if (!source_) return nullptr;
  for (const auto& e : source_->entries_) {
    if (e.format != format) continue;
    // GlobalSize may report more than was asked for at allocation, so a reader cannot take the
    // size of the copy as the exact length of the data.
    SIZE_T size = ::GlobalSize(e.data);
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy) return nullptr;
    void* to = ::GlobalLock(copy);
    const void* from = ::GlobalLock(e.data);
    // An empty block may lock to a null pointer, so nothing is copied for size zero.
    if (size) memcpy(to, from, size);
    ::GlobalUnlock(e.data);
    ::GlobalUnlock(copy);
    return copy;
  }
  return nullptr;
}

std::vector<CLIPFORMAT> COleDataObject::GetFormats() const {
  std::vector<CLIPFORMAT> out;
  if (source_)
    for (const auto& e : source_->entries_) out.push_back(e.format);
  return out;
}

// ---- The source ---------------------------------------------------------------------------------

SCODE COleDropSource::QueryContinueDrag(BOOL escape_pressed, DWORD key_state) {
  // Escape is tested first, so it cancels even if the button is up by then.
  if (escape_pressed) return DRAGDROP_S_CANCEL;
  if (!(key_state & MK_LBUTTON)) return DRAGDROP_S_DROP;
  return S_OK;
}

// This answer makes DragLoop::Over set the cursor; a source that shows its own returns something
// else.
SCODE COleDropSource::GiveFeedback(DROPEFFECT) { return DRAGDROP_S_USEDEFAULTCURSORS; }

// ---- Targets ------------------------------------------------------------------------------------

namespace {
// The mutex and the map below are never freed, so a drop target destroyed while the program exits
// can still call Revoke. The mutex guards every use of the map and is not recursive: code holding
// it must not call Register, Revoke or FromHandle.
std::mutex& Lock() {
  static auto* mu = new std::mutex;
  return *mu;
}
std::map<HWND, COleDropTarget*>& Targets() {
  static auto* m = new std::map<HWND, COleDropTarget*>;
  return *m;
}
}  // namespace

COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd* wnd) {
  if (!wnd || !wnd->m_hWnd) return FALSE;
  std::lock_guard<std::mutex> g(Lock());
  if (Targets().count(wnd->m_hWnd)) return FALSE;  // one target a window
  Targets()[wnd->m_hWnd] = this;
  m_pWnd = wnd;
  return TRUE;
}

void COleDropTarget::Revoke() {
  std::lock_guard<std::mutex> g(Lock());
  // Removes every entry that points to this target, going on from the iterator erase returns, as
  // the erased one is no longer valid.
  for (auto it = Targets().begin(); it != Targets().end();) it = it->second == this ? Targets().erase(it) : std::next(it);
  m_pWnd = nullptr;
}

COleDropTarget* COleDropTarget::FromHandle(HWND hwnd) {
  std::lock_guard<std::mutex> g(Lock());
  auto it = Targets().find(hwnd);
  if (it == Targets().end()) return nullptr;
  // A window destroyed since it was registered (its object gone or holding no window, its handle
  // perhaps another window's now) has no target any more.
  if (CWnd::FromHandlePermanent(hwnd) != it->second->m_pWnd) {
    it->second->m_pWnd = nullptr;
    Targets().erase(it);
    return nullptr;
  }
  return it->second;
}

// The base class refuses data: OnDragEnter and OnDragOver offer no effect. In a scroll zone
// OnDragScroll can still supply one, but then OnDropEx passes the drop on and OnDrop declines it.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
void COleDropTarget::OnDragLeave(CWnd*) {}
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) { return DROPEFFECT(-1); }

DROPEFFECT COleDropTarget::OnDragScroll(CWnd* wnd, DWORD key_state, CPoint p) {
  DWORD style = wnd->GetStyle();
  bool vert = (style & WS_VSCROLL) != 0, horz = (style & WS_HSCROLL) != 0;
  CRect client;
  wnd->GetClientRect(&client);
  CRect inner = client;
  inner.DeflateRect(nScrollInset, nScrollInset);
  // The zone is the band of nScrollInset pixels inside the client edge. With the inset at 11 and a
  // client height of 200, y from 0 to 10 scrolls up and from 189 to 199 scrolls down.
  bool in_zone = (vert || horz) && client.PtInRect(p) && !inner.PtInRect(p);
  if (!in_zone) {
    in_scroll_zone_ = false;
    return DROPEFFECT_NONE;
  }
  uint64_t now = vx::kernel::NowMonotonicMs();
  if (!in_scroll_zone_) {
    in_scroll_zone_ = true;
    scroll_since_ = now;
    // Zero means that nothing has scrolled yet since the cursor entered the zone, so the first
    // scroll waits for the delay alone.
    scroll_last_ = 0;
  }
  // With both times at 50 ms, a cursor that enters the zone at 1000 scrolls from 1050 on, and
  // again no sooner than 1100, provided calls keep coming.
  if (now - scroll_since_ >= nScrollDelay && (scroll_last_ == 0 || now - scroll_last_ >= nScrollInterval)) {
    scroll_last_ = now;
    if (vert && p.y < inner.top) wnd->SendMessage(WM_VSCROLL, SB_LINEUP);
    if (vert && p.y >= inner.bottom) wnd->SendMessage(WM_VSCROLL, SB_LINEDOWN);
    if (horz && p.x < inner.left) wnd->SendMessage(WM_HSCROLL, SB_LINEUP);
    if (horz && p.x >= inner.right) wnd->SendMessage(WM_HSCROLL, SB_LINEDOWN);
  }
  // DROPEFFECT_SCROLL is returned during the delay too, so the effect does not change when
  // scrolling begins.
  return DROPEFFECT_SCROLL | ((key_state & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE);
}

// ---- The drag loop ------------------------------------------------------------------------------

namespace {

class DragLoop {
 public:
  DragLoop(COleDataSource* data, COleDropSource* source, DWORD allowed) : source_(source), allowed_(allowed) {
    data_.Attach(data);
  }

  // The cursor is at `screen` with `keys`: the target under it is told, and the source shows
  // what would happen.
  void Over(POINT screen, DWORD keys) {
    last_ = screen;
    keys_ = keys;
    COleDropTarget* t = nullptr;
    // The window under the cursor often has no target of its own, so the nearest registered one up
    // the parent chain is used.
    for (HWND h = ::WindowFromPoint(screen); h && !t; h = ::GetParent(h)) t = COleDropTarget::FromHandle(h);
    if (t != target_) {
      Leave();
      target_ = t;
      if (t) {
        effect_ = t->OnDragEnter(t->m_pWnd, &data_, keys, ClientPoint(t, screen));
        // A scroll effect replaces the answer of OnDragEnter; in the branch below it also keeps
        // OnDragOver from being called.
        if (DROPEFFECT s = t->OnDragScroll(t->m_pWnd, keys, ClientPoint(t, screen))) effect_ = s;
      }
    } else if (t) {
      DROPEFFECT s = t->OnDragScroll(t->m_pWnd, keys, ClientPoint(t, screen));
      effect_ = s ? s : t->OnDragOver(t->m_pWnd, &data_, keys, ClientPoint(t, screen));
    }
    if (!target_) effect_ = DROPEFFECT_NONE;
    // Limits the target's answer to what the source allows but keeps the scroll flag. If only a
    // copy is allowed, scroll with move becomes scroll alone, and the cursor below is IDC_NO.
    effect_ &= allowed_ | DROPEFFECT_SCROLL;
    if (source_->GiveFeedback(effect_) == DRAGDROP_S_USEDEFAULTCURSORS) {
      ::SetCursor(::LoadCursorA(nullptr, (effect_ & ~DROPEFFECT_SCROLL) ? IDC_ARROW : IDC_NO));
    }
  }

  void Leave() {
    if (target_) target_->OnDragLeave(target_->m_pWnd);
    // Clearing the target makes a second Leave do nothing, so OnDragLeave is sent once a visit.
    target_ = nullptr;
  }

  // The button went up at `screen`: the target takes the data (or not).
  DROPEFFECT Drop(POINT screen, DWORD keys) {
    // A last Over brings target and effect up to date for the release point, and may enter a new
    // target. The left button is put back because the target should see the keys as they were
    // during the drag.
    Over(screen, keys | MK_LBUTTON);
    DROPEFFECT effect = effect_ & ~DROPEFFECT_SCROLL;
    if (!target_) return DROPEFFECT_NONE;
    if (effect == DROPEFFECT_NONE) {
      Leave();
      return DROPEFFECT_NONE;
    }
    COleDropTarget* t = target_;
    target_ = nullptr;  // a drop ends the visit without a leave
    CPoint p = ClientPoint(t, screen);
    DROPEFFECT done = t->OnDropEx(t->m_pWnd, &data_, effect, allowed_, p);
    // The value -1 has all bits set, so it must be recognised before the mask below. OnDrop
    // reports only success, and the effect agreed beforehand is then the result.
    if (done == DROPEFFECT(-1)) done = t->OnDrop(t->m_pWnd, &data_, effect, p) ? effect : DROPEFFECT_NONE;
    return done & allowed_;
  }

  vx::mfc::LoopStep Step(const MSG& msg, DROPEFFECT* result) {
    bool mouse = msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST;
    // Only mouse messages carry button and key flags in wParam. For others the buttons are those
    // last passed to Over and Ctrl and Shift are read directly, so a key press does not look like
    // a release of the button.
    DWORD keys = mouse ? DWORD(msg.wParam) & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL)
                       : (keys_ & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) | (::GetKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0) |
                             (::GetKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0);
    if (msg.message == WM_LBUTTONUP) keys &= ~DWORD(MK_LBUTTON);
    bool escape = msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE;
    POINT screen = last_;
    if (mouse) {
      screen = {GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
      ::ClientToScreen(msg.hwnd, &screen);
    }
    // The source is asked on each message, before any target hears of it, so an overriding source
    // can end the drag at any point.
    SCODE sc = source_->QueryContinueDrag(escape, keys);
    if (sc == DRAGDROP_S_CANCEL) {
      Leave();
      return vx::mfc::LoopStep::Cancel;
    }
    if (sc == DRAGDROP_S_DROP) {
      *result = Drop(screen, keys);
      return vx::mfc::LoopStep::Done;
    }
    // Ctrl and Shift count as movement, because a target may choose another effect for them while
    // the mouse rests.
    if (msg.message == WM_MOUSEMOVE || ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) &&
                                        (msg.wParam == VK_CONTROL || msg.wParam == VK_SHIFT))) {
      Over(screen, keys);
    }
    return vx::mfc::LoopStep::Continue;
  }

  // Drag scrolling goes on while the cursor rests in a target's scroll zone.
  vx::mfc::LoopStep Idle() {
    // Scroll times are checked only when OnDragScroll is called, so the last position is replayed
    // to keep them running.
    if (target_) Over(last_, keys_);
    return vx::mfc::LoopStep::Continue;
  }

 private:
  static CPoint ClientPoint(COleDropTarget* t, POINT screen) {
    ::ScreenToClient(t->m_pWnd->m_hWnd, &screen);
    return CPoint(screen);
  }

  COleDataObject data_;
  COleDropSource* source_;
  DWORD allowed_;
  COleDropTarget* target_ = nullptr;
  DROPEFFECT effect_ = DROPEFFECT_NONE;
  POINT last_ = {0, 0};
  DWORD keys_ = MK_LBUTTON;
};

}  // namespace

DROPEFFECT COleDataSource::DoDragDrop(DWORD effects, LPCRECT, COleDropSource* drop_source) {
  COleDropSource plain;
  COleDropSource* source = drop_source ? drop_source : &plain;
  HWND capture = ::CreateWindowExA(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (!capture) return DROPEFFECT_NONE;
  source->m_bDragStarted = TRUE;
  DragLoop loop(this, source, effects);
  POINT start;
  ::GetCursorPos(&start);
  // The target under the cursor is entered before the first message arrives, so feedback does not
  // wait for a mouse move.
  loop.Over(start, MK_LBUTTON | (::GetKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0) | (::GetKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0));
  DROPEFFECT result = DROPEFFECT_NONE;
  bool dropped = vx::mfc::RunMouseLoop(
      capture, "drag and drop", [&](const MSG& msg) { return loop.Step(msg, &result); }, [&] { return loop.Idle(); });
  if (!dropped) {
    // Tells a target still being visited that the drag is over; after a cancel in Step there is
    // none left, and this does nothing.
    loop.Leave();
    result = DROPEFFECT_NONE;
  }
  source->m_bDragStarted = FALSE;
  ::DestroyWindow(capture);
  return result;
}
