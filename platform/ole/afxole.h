// The framework's OLE classes, in-process: drag and drop between windows of this program (a data
// source offers formats, drop targets registered on windows take them), the message filter,
// registration of servers' class and program ids, and the application's OLE state.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/mfc/mfc.h"

typedef DWORD DROPEFFECT;
typedef WORD CLIPFORMAT;
typedef LONG SCODE;

#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
#define DROPEFFECT_SCROLL 0x80000000u
#ifndef S_OK
#define S_OK 0
#endif
#define DRAGDROP_S_DROP 0x00040100L
#define DRAGDROP_S_CANCEL 0x00040101L
#define DRAGDROP_S_USEDEFAULTCURSORS 0x00040102L

// A format registered by name: the same name gives the same number in every program.
UINT RegisterClipboardFormatA(LPCSTR name);

class COleDataSource;

// What a drop target reads: the formats of the data being dragged.
class COleDataObject {
 public:
  void Attach(COleDataSource* source) { source_ = source; }
  void Release() { source_ = nullptr; }
  BOOL IsDataAvailable(CLIPFORMAT format) const;
  // A copy of the data in `format` (the caller frees it), or null.
  HGLOBAL GetGlobalData(CLIPFORMAT format) const;
  std::vector<CLIPFORMAT> GetFormats() const;

 private:
  COleDataSource* source_ = nullptr;
};

// Decides, while a drag runs, whether it goes on and what the cursor shows.
class COleDropSource : public CCmdTarget {
 public:
  // Escape cancels; the left button let go drops.
  virtual SCODE QueryContinueDrag(BOOL escape_pressed, DWORD key_state);
  virtual SCODE GiveFeedback(DROPEFFECT effect);
  virtual BOOL OnBeginDrag(CWnd*) { return TRUE; }
  BOOL m_bDragStarted = FALSE;
};

class COleDataSource : public CCmdTarget {
 public:
  ~COleDataSource() override;
  // The source owns `data` from now on (freed with the source or by Empty).
  void CacheGlobalData(CLIPFORMAT format, HGLOBAL data);
  void Empty();
  // A modal loop on the mouse: the dragged data goes to the drop target under the cursor when
  // the button is let go. Ctrl asks for a copy, Shift for a move; Escape cancels. Returns the
  // effect the target carried out (DROPEFFECT_NONE when cancelled or dropped on no target).
  DROPEFFECT DoDragDrop(DWORD effects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, LPCRECT start_rect = nullptr,
                        COleDropSource* drop_source = nullptr);

 private:
  friend class COleDataObject;
  struct Entry {
    CLIPFORMAT format;
    HGLOBAL data;
  };
  std::vector<Entry> entries_;
};

// A window that accepts drops. The virtual functions see the window, the data, the key and
// button state (MK_...) and the point in the window's client coordinates.
class COleDropTarget : public CCmdTarget {
 public:
  ~COleDropTarget() override;
  BOOL Register(CWnd* wnd);
  void Revoke();

  virtual DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD key_state, CPoint point);
  virtual DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD key_state, CPoint point);
  virtual void OnDragLeave(CWnd* wnd);
  virtual BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point);
  // (DROPEFFECT)-1 leaves the drop to OnDrop.
  virtual DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* data, DROPEFFECT default_effect, DROPEFFECT effects, CPoint point);
  // Near the edges of a window with scroll bars the window scrolls, after a delay and at an
  // interval (the clock of vx::kernel); the effect then has DROPEFFECT_SCROLL.
  virtual DROPEFFECT OnDragScroll(CWnd* wnd, DWORD key_state, CPoint point);

  static COleDropTarget* FromHandle(HWND hwnd);

  CWnd* m_pWnd = nullptr;
  int nScrollInset = 11;
  UINT nScrollDelay = 50;
  UINT nScrollInterval = 50;

 private:
  uint64_t scroll_since_ = 0, scroll_last_ = 0;
  bool in_scroll_zone_ = false;
};

// The thread's filter of incoming calls while it waits on another program. Without a display no
// busy dialog is shown: a busy or rejected call is retried quietly.
class COleMessageFilter : public CCmdTarget {
 public:
  ~COleMessageFilter() override;
  // FALSE when the thread has a filter already.
  BOOL Register();
  void Revoke();
  void BeginBusyState() { ++busy_count_; }
  void EndBusyState() {
    if (busy_count_ > 0) --busy_count_;
  }
  BOOL IsBusy() const { return busy_count_ > 0; }
  void SetBusyReply(int reply) { busy_reply_ = reply; }
  void SetRetryReply(DWORD ms) { retry_ms_ = ms; }
  void SetMessagePendingDelay(DWORD ms) { pending_delay_ms_ = ms; }
  void EnableBusyDialog(BOOL on = TRUE) { busy_dialog_ = on; }
  void EnableNotRespondingDialog(BOOL on = TRUE) { not_responding_dialog_ = on; }
  // A call to another program was rejected as busy: TRUE to try again after the retry delay.
  // With a display and the busy dialog enabled the user is asked (retry or cancel).
  virtual BOOL OnCallRejected(LPCSTR server);
  static COleMessageFilter* Current();

  int busy_reply_ = 0;
  DWORD retry_ms_ = 0;
  DWORD pending_delay_ms_ = 8000;
  BOOL busy_dialog_ = TRUE;
  BOOL not_responding_dialog_ = TRUE;

 private:
  int busy_count_ = 0;
  bool registered_ = false;
};

// A server's class, as the registry knows it: HKEY_CLASSES_ROOT\CLSID\{class id} with its name,
// program id and server path, and HKEY_CLASSES_ROOT\<program id>\CLSID.
class COleObjectFactory : public CCmdTarget {
 public:
  COleObjectFactory(LPCSTR class_id, CRuntimeClass* runtime_class, BOOL multi_instance, LPCSTR prog_id);
  ~COleObjectFactory() override;
  virtual BOOL UpdateRegistry(BOOL do_register = TRUE);
  static BOOL UpdateRegistryAll(BOOL do_register = TRUE);

  std::string m_clsid;
  std::string m_strProgID;
  CRuntimeClass* m_pRuntimeClass;
  BOOL m_bMultiInstance;
};

// Sets up OLE for the thread; FALSE when it cannot.
BOOL AfxOleInit();
// Whether the user controls the application (FALSE while it runs only for another program's
// objects: closing the main window then only hides it).
void AfxOleSetUserCtrl(BOOL user_ctrl);
BOOL AfxOleGetUserCtrl();
// Objects served to other programs keep the application alive.
void AfxOleLockApp();
void AfxOleUnlockApp();
BOOL AfxOleCanExitApp();
// "/RegServer" or "/UnregServer" (either case, '-' too) on the command line registers or removes
// every factory's keys; TRUE when the line was such a command (the program then ends).
BOOL AfxOleProcessRegistrationCommand(LPCSTR command_line);
