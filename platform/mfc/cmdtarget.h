// Command targets and message maps.
//
// A class that handles messages declares DECLARE_MESSAGE_MAP() and lists its handlers between
// BEGIN_MESSAGE_MAP(Class, Base) and END_MESSAGE_MAP(). Each entry names the message (and, for
// WM_COMMAND, the notification code and the id range) and the handler's shape; lookups walk from
// the class's table to its bases'. Commands (menus, buttons) reach CCmdTarget::OnCmdMsg; update
// handlers (ON_UPDATE_COMMAND_UI) get a CCmdUI to enable, check or retitle a menu item or control.
// Notifications a child sends its parent may be handled by the child itself (reflection,
// ON_CONTROL_REFLECT and the ON_WM_..._REFLECT entries) before the parent sees them.
#pragma once

#include "platform/comctl/nmhdr.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/object.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"

class CCmdTarget;
class CCmdUI;
class CWnd;
class CDC;
class CScrollBar;

typedef void (CCmdTarget::*VxMapHandler)();

// The handler shapes a message map entry can call.
enum MapHandlerSig : UINT_PTR {
  kSigEnd = 0,
  kSigVoid,        // void ()
  kSigBool,        // BOOL ()             (ON_CONTROL_REFLECT_EX: FALSE lets the parent see it too)
  kSigId,        // void (UINT id)      (command ranges)
  kSigUpdateUi,     // void (CCmdUI*)
  kSigWParamLParam,       // LRESULT (WPARAM, LPARAM)
  kSigNotify,    // void (NMHDR*, LRESULT*)
  kSigCreate,        // int (LPCREATESTRUCT)
  kSigSize,      // void (UINT, int, int)
  kSigMouse,       // void (UINT, CPoint)
  kSigTimer,        // void (UINT_PTR)
  kSigUIntLParam,       // void (UINT, LPARAM)
  kSigCtlColor,      // HBRUSH (CDC*, CWnd*, UINT)
  kSigCtlColorReflect,       // HBRUSH (CDC*, UINT)             (reflected WM_CTLCOLOR)
  kSigScroll,      // void (UINT code, UINT pos, CScrollBar*)
  kSigDrawItem,       // void (int id, LPDRAWITEMSTRUCT)
  kSigDrawItemReflect,        // void (LPDRAWITEMSTRUCT)         (reflected WM_DRAWITEM)
  kSigActivate,      // void (CWnd*, UINT, BOOL)        (WM_ACTIVATE)
  kSigFocus,        // void (CWnd*)                    (WM_SETFOCUS, WM_KILLFOCUS)
  kSigEraseBkgnd,        // BOOL (CDC*)                     (WM_ERASEBKGND)
  kSigKey,      // void (UINT char, UINT repeat, UINT flags)  (WM_KEYDOWN, WM_CHAR)
  kSigBoolArg,        // void (BOOL)
  kSigQuery,        // BOOL ()                         (WM_QUERYENDSESSION)
  kSigInitMenuPopup,      // void (CMenu*, UINT, BOOL)  as  (HMENU, UINT, BOOL)  (WM_INITMENUPOPUP)
  kSigNotifyEx,      // BOOL (NMHDR*, LRESULT*)         (ON_NOTIFY_REFLECT_EX: FALSE lets the parent see it too)
  kSigMeasureItemReflect,  // void (LPMEASUREITEMSTRUCT)
  kSigCompareItemReflect,  // int (LPCOMPAREITEMSTRUCT)
  kSigDeleteItemReflect,   // void (LPDELETEITEMSTRUCT)
};

struct VxMapEntry {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
  UINT_PTR nSig;
  VxMapHandler pfn;
};

struct VxMessageMap {
  const VxMessageMap* (*pfnGetBaseMap)();
  const VxMapEntry* lpEntries;
};

// Command notification codes OnCmdMsg is called with besides control notifications.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))
// Reflected messages arrive at the child as this base plus the message.
#define WM_REFLECT_BASE 0xBC00

#define DECLARE_MESSAGE_MAP()                         \
 protected:                                           \
  static const VxMessageMap* GetThisMessageMap();       \
  const VxMessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                            \
  const VxMessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); }       \
  const VxMessageMap* theClass::GetThisMessageMap() {                                       \
    typedef theClass ThisClass;                                                           \
    typedef baseClass TheBaseClass;                                                       \
    static const VxMapEntry _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                 \
  {0, 0, 0, 0, kSigEnd, nullptr}                                                       \
  };                                                                                      \
  static const VxMessageMap messageMap = {&TheBaseClass::GetThisMessageMap, _messageEntries}; \
  return &messageMap;                                                                     \
  }

// A handler of the shape `Type` (a pointer to member of CCmdTarget) as a map entry's pointer.
#define VX_PMSG(Type, memberFxn) reinterpret_cast<VxMapHandler>(static_cast<Type>(&ThisClass::memberFxn))

#define ON_COMMAND(id, fn) {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), kSigVoid, VX_PMSG(void (CCmdTarget::*)(), fn)},
#define ON_COMMAND_RANGE(id, idLast, fn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), kSigId, VX_PMSG(void (CCmdTarget::*)(UINT), fn)},
#define ON_UPDATE_COMMAND_UI(id, fn) \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id), kSigUpdateUi, VX_PMSG(void (CCmdTarget::*)(CCmdUI*), fn)},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, fn) \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(idLast), kSigUpdateUi, VX_PMSG(void (CCmdTarget::*)(CCmdUI*), fn)},
#define ON_CONTROL(code, id, fn) {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), kSigVoid, VX_PMSG(void (CCmdTarget::*)(), fn)},
#define ON_CONTROL_RANGE(code, id, idLast, fn) \
  {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(idLast), kSigId, VX_PMSG(void (CCmdTarget::*)(UINT), fn)},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
#define ON_NOTIFY(code, id, fn) \
  {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(id), kSigNotify, VX_PMSG(void (CCmdTarget::*)(NMHDR*, LRESULT*), fn)},
#define ON_MESSAGE(message, fn) \
  {(UINT)(message), 0, 0, 0, kSigWParamLParam, VX_PMSG(LRESULT (CCmdTarget::*)(WPARAM, LPARAM), fn)},
// Registered messages are numbered at run time: the entry holds the address of the number.
#define ON_REGISTERED_MESSAGE(nMessageVariable, fn)                                                     \
  {0xC000, 0, 0, 0, (UINT_PTR)(const UINT*)(&nMessageVariable), VX_PMSG(LRESULT (CCmdTarget::*)(WPARAM, LPARAM), fn)},

// Reflected notifications, handled by the control that sent them.
#define ON_CONTROL_REFLECT(code, fn) \
  {WM_COMMAND + WM_REFLECT_BASE, (UINT)(code), 0, 0, kSigVoid, VX_PMSG(void (CCmdTarget::*)(), fn)},
#define ON_CONTROL_REFLECT_EX(code, fn) \
  {WM_COMMAND + WM_REFLECT_BASE, (UINT)(code), 0, 0, kSigBool, VX_PMSG(BOOL (CCmdTarget::*)(), fn)},
#define ON_NOTIFY_REFLECT(code, fn) \
  {WM_NOTIFY + WM_REFLECT_BASE, (UINT)(code), 0, 0, kSigNotify, VX_PMSG(void (CCmdTarget::*)(NMHDR*, LRESULT*), fn)},
#define ON_NOTIFY_REFLECT_EX(code, fn) \
  {WM_NOTIFY + WM_REFLECT_BASE, (UINT)(code), 0, 0, kSigNotifyEx, VX_PMSG(BOOL (CCmdTarget::*)(NMHDR*, LRESULT*), fn)},
#define ON_WM_MEASUREITEM_REFLECT() \
  {WM_MEASUREITEM + WM_REFLECT_BASE, 0, 0, 0, kSigMeasureItemReflect, VX_PMSG(void (CCmdTarget::*)(LPMEASUREITEMSTRUCT), MeasureItem)},
#define ON_WM_COMPAREITEM_REFLECT() \
  {WM_COMPAREITEM + WM_REFLECT_BASE, 0, 0, 0, kSigCompareItemReflect, VX_PMSG(int (CCmdTarget::*)(LPCOMPAREITEMSTRUCT), CompareItem)},
#define ON_WM_DELETEITEM_REFLECT() \
  {WM_DELETEITEM + WM_REFLECT_BASE, 0, 0, 0, kSigDeleteItemReflect, VX_PMSG(void (CCmdTarget::*)(LPDELETEITEMSTRUCT), DeleteItem)},
#define ON_WM_CTLCOLOR_REFLECT() \
  {WM_CTLCOLORSTATIC + WM_REFLECT_BASE, 0, 0, 0, kSigCtlColorReflect, VX_PMSG(HBRUSH (CCmdTarget::*)(CDC*, UINT), CtlColor)},
#define ON_WM_DRAWITEM_REFLECT() \
  {WM_DRAWITEM + WM_REFLECT_BASE, 0, 0, 0, kSigDrawItemReflect, VX_PMSG(void (CCmdTarget::*)(LPDRAWITEMSTRUCT), DrawItem)},

// Window messages with their handlers' usual names.
#define VX_ON_WM(msg, sig, type, fn) {msg, 0, 0, 0, sig, VX_PMSG(type, fn)},
#define ON_WM_CREATE() VX_ON_WM(WM_CREATE, kSigCreate, int (CCmdTarget::*)(LPCREATESTRUCT), OnCreate)
#define ON_WM_DESTROY() VX_ON_WM(WM_DESTROY, kSigVoid, void (CCmdTarget::*)(), OnDestroy)
#define ON_WM_CLOSE() VX_ON_WM(WM_CLOSE, kSigVoid, void (CCmdTarget::*)(), OnClose)
#define ON_WM_PAINT() VX_ON_WM(WM_PAINT, kSigVoid, void (CCmdTarget::*)(), OnPaint)
#define ON_WM_SIZE() VX_ON_WM(WM_SIZE, kSigSize, void (CCmdTarget::*)(UINT, int, int), OnSize)
#define ON_WM_TIMER() VX_ON_WM(WM_TIMER, kSigTimer, void (CCmdTarget::*)(UINT_PTR), OnTimer)
#define ON_WM_SYSCOMMAND() VX_ON_WM(WM_SYSCOMMAND, kSigUIntLParam, void (CCmdTarget::*)(UINT, LPARAM), OnSysCommand)
#define ON_WM_LBUTTONDOWN() VX_ON_WM(WM_LBUTTONDOWN, kSigMouse, void (CCmdTarget::*)(UINT, CPoint), OnLButtonDown)
#define ON_WM_LBUTTONUP() VX_ON_WM(WM_LBUTTONUP, kSigMouse, void (CCmdTarget::*)(UINT, CPoint), OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() VX_ON_WM(WM_LBUTTONDBLCLK, kSigMouse, void (CCmdTarget::*)(UINT, CPoint), OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() VX_ON_WM(WM_RBUTTONDOWN, kSigMouse, void (CCmdTarget::*)(UINT, CPoint), OnRButtonDown)
#define ON_WM_RBUTTONUP() VX_ON_WM(WM_RBUTTONUP, kSigMouse, void (CCmdTarget::*)(UINT, CPoint), OnRButtonUp)
#define ON_WM_MOUSEMOVE() VX_ON_WM(WM_MOUSEMOVE, kSigMouse, void (CCmdTarget::*)(UINT, CPoint), OnMouseMove)
#define ON_WM_CTLCOLOR() VX_ON_WM(WM_CTLCOLORSTATIC, kSigCtlColor, HBRUSH (CCmdTarget::*)(CDC*, CWnd*, UINT), OnCtlColor)
#define ON_WM_HSCROLL() VX_ON_WM(WM_HSCROLL, kSigScroll, void (CCmdTarget::*)(UINT, UINT, CScrollBar*), OnHScroll)
#define ON_WM_VSCROLL() VX_ON_WM(WM_VSCROLL, kSigScroll, void (CCmdTarget::*)(UINT, UINT, CScrollBar*), OnVScroll)
#define ON_WM_DRAWITEM() VX_ON_WM(WM_DRAWITEM, kSigDrawItem, void (CCmdTarget::*)(int, LPDRAWITEMSTRUCT), OnDrawItem)
#define ON_WM_ACTIVATE() VX_ON_WM(WM_ACTIVATE, kSigActivate, void (CCmdTarget::*)(UINT, CWnd*, BOOL), OnActivate)
#define ON_WM_SETFOCUS() VX_ON_WM(WM_SETFOCUS, kSigFocus, void (CCmdTarget::*)(CWnd*), OnSetFocus)
#define ON_WM_KILLFOCUS() VX_ON_WM(WM_KILLFOCUS, kSigFocus, void (CCmdTarget::*)(CWnd*), OnKillFocus)
#define ON_WM_ERASEBKGND() VX_ON_WM(WM_ERASEBKGND, kSigEraseBkgnd, BOOL (CCmdTarget::*)(CDC*), OnEraseBkgnd)
#define ON_WM_KEYDOWN() VX_ON_WM(WM_KEYDOWN, kSigKey, void (CCmdTarget::*)(UINT, UINT, UINT), OnKeyDown)
#define ON_WM_CHAR() VX_ON_WM(WM_CHAR, kSigKey, void (CCmdTarget::*)(UINT, UINT, UINT), OnChar)
#define ON_WM_SHOWWINDOW() VX_ON_WM(WM_SHOWWINDOW, kSigUIntLParam, void (CCmdTarget::*)(UINT, LPARAM), OnShowWindowMsg)
#define ON_WM_ENDSESSION() VX_ON_WM(WM_ENDSESSION, kSigBoolArg, void (CCmdTarget::*)(BOOL), OnEndSession)
#define ON_WM_QUERYENDSESSION() VX_ON_WM(WM_QUERYENDSESSION, kSigQuery, BOOL (CCmdTarget::*)(), OnQueryEndSession)
#define ON_WM_INITMENUPOPUP() \
  VX_ON_WM(WM_INITMENUPOPUP, kSigInitMenuPopup, void (CCmdTarget::*)(HMENU, UINT, BOOL), OnInitMenuPopup)

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  // Runs the handler of a command (CN_COMMAND or a control notification) or of an update
  // (CN_UPDATE_COMMAND_UI, pExtra is the CCmdUI); TRUE when this target had one.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

 protected:
  static const VxMessageMap* GetThisMessageMap();
  virtual const VxMessageMap* GetMessageMap() const;
  // The first entry of this object's maps (most derived first) for `message`, `code` and `id`.
  const VxMapEntry* FindEntry(UINT message, UINT code, UINT id) const;
  // Calls a command-shaped entry; for kSigBool gives the handler's answer.
  BOOL CallCommand(const VxMapEntry* e, UINT id, void* extra);
};

// An update request for one menu item or control: handlers enable, check or retitle it. When no
// handler answers, a menu item is enabled exactly when some target has a command handler for it.
class CCmdUI {
 public:
  UINT m_nID = 0;
  UINT m_nIndex = 0;
  HMENU m_hMenu = nullptr;  // set for a menu item
  CWnd* m_pOther = nullptr;  // set for a control
  BOOL m_bEnableChanged = FALSE;

  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL on = TRUE);
  virtual void SetCheck(int check = 1);
  virtual void SetRadio(BOOL on = TRUE);
  virtual void SetText(LPCSTR text);
  // Asks `target` for an update; with no update handler, enables the item by whether a command
  // handler exists (when `disable_if_no_handler`).
  BOOL DoUpdate(CCmdTarget* target, BOOL disable_if_no_handler);
};

// Runs the update handlers of `target` over every command item of a popup menu.
void AfxUpdateMenuUI(HMENU menu, CCmdTarget* target, BOOL disable_if_no_handler = TRUE);
