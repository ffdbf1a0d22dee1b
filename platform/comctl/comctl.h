// The common controls: registration, the module's version, and what every control shares
// (notification records, custom draw, the common styles and messages).
//
// Each control is a window class of this layer. Its procedure handles every message itself, so a
// subclass installed with SetWindowLongPtr(GWLP_WNDPROC) sees each message before the default
// handling. Notifications go to the parent as WM_NOTIFY with an NMHDR-headed record; texts are
// the 8-bit (A) forms.
#pragma once

#include "platform/comctl/nmhdr.h"
#include "platform/kernel/types.h"
#include "platform/user/controls.h"
#include "platform/user/user.h"

#define WC_LISTVIEWA "SysListView32"
#define WC_HEADERA "SysHeader32"
#define TOOLTIPS_CLASSA "tooltips_class32"
#define TOOLBARCLASSNAMEA "ToolbarWindow32"
#define STATUSCLASSNAMEA "msctls_statusbar32"
#define PROGRESS_CLASSA "msctls_progress32"
#define WC_TABCONTROLA "SysTabControl32"
#define UPDOWN_CLASSA "msctls_updown32"
#define DATETIMEPICK_CLASSA "SysDateTimePick32"
#define MONTHCAL_CLASSA "SysMonthCal32"
#define ANIMATE_CLASSA "SysAnimate32"
#define WC_LISTVIEW WC_LISTVIEWA
#define WC_HEADER WC_HEADERA
#define TOOLTIPS_CLASS TOOLTIPS_CLASSA
#define TOOLBARCLASSNAME TOOLBARCLASSNAMEA
#define STATUSCLASSNAME STATUSCLASSNAMEA
#define PROGRESS_CLASS PROGRESS_CLASSA
#define WC_TABCONTROL WC_TABCONTROLA
#define UPDOWN_CLASS UPDOWN_CLASSA
#define DATETIMEPICK_CLASS DATETIMEPICK_CLASSA
#define MONTHCAL_CLASS MONTHCAL_CLASSA
#define ANIMATE_CLASS ANIMATE_CLASSA

// ---- Registration -----------------------------------------------------------------------------
struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};
typedef INITCOMMONCONTROLSEX* LPINITCOMMONCONTROLSEX;
#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_DATE_CLASSES 0x00000100
#define ICC_USEREX_CLASSES 0x00000200
#define ICC_COOL_CLASSES 0x00000400
#define ICC_INTERNET_CLASSES 0x00000800
#define ICC_PAGESCROLLER_CLASS 0x00001000
#define ICC_NATIVEFNTCTL_CLASS 0x00002000

// Registers every class of this layer (once per process).
void InitCommonControls();
// Registers the classes of dwICC that are built here; FALSE for a bad size or a request naming
// none of them (a tree view alone).
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);

// ---- Version ------------------------------------------------------------------------------------
struct DLLVERSIONINFO {
  DWORD cbSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformID;
};
#define DLLVER_PLATFORM_WINDOWS 0x00000001
#define DLLVER_PLATFORM_NT 0x00000002
typedef HRESULT (*DLLGETVERSIONPROC)(DLLVERSIONINFO*);
// The module "comctl32.dll" exports this too, so GetProcAddress(LoadLibrary("comctl32.dll"),
// "DllGetVersion") finds it. It reports 5.81 unless the environment variable VX_COMCTL_VERSION
// ("4.00", "5.81", ...) says otherwise; tests set it to reach callers' old-version paths.
extern "C" HRESULT DllGetVersion(DLLVERSIONINFO* info);

namespace vx::comctl {
// Sets VX_COMCTL_VERSION for this process (and the modules it loads); empty restores 5.81.
void SetVersionForTesting(const char* version);
}  // namespace vx::comctl

// ---- Notifications ------------------------------------------------------------------------------

#define NM_FIRST (0U - 0U)
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)
#define NM_HOVER (NM_FIRST - 13)
#define NM_KEYDOWN (NM_FIRST - 15)
#define NM_RELEASEDCAPTURE (NM_FIRST - 16)
#define NM_CHAR (NM_FIRST - 18)

#define LVN_FIRST (0U - 100U)
#define PSN_FIRST (0U - 200U)
#define HDN_FIRST (0U - 300U)
#define TTN_FIRST (0U - 520U)
#define TCN_FIRST (0U - 550U)
#define TBN_FIRST (0U - 700U)
#define UDN_FIRST (0U - 721U)
#define MCN_FIRST (0U - 750U)
#define DTN_FIRST (0U - 760U)
#define SBN_FIRST (0U - 880U)

// Common control styles (tool bar, status bar).
#define CCS_TOP 0x00000001L
#define CCS_NOMOVEY 0x00000002L
#define CCS_BOTTOM 0x00000003L
#define CCS_NORESIZE 0x00000004L
#define CCS_NOPARENTALIGN 0x00000008L
#define CCS_ADJUSTABLE 0x00000020L
#define CCS_NODIVIDER 0x00000040L
#define CCS_VERT 0x00000080L

#define CCM_FIRST 0x2000
#define CCM_SETBKCOLOR (CCM_FIRST + 1)
#define CCM_SETUNICODEFORMAT (CCM_FIRST + 5)
#define CCM_GETUNICODEFORMAT (CCM_FIRST + 6)
#define CCM_SETVERSION (CCM_FIRST + 7)
#define CCM_GETVERSION (CCM_FIRST + 8)

#define CLR_NONE 0xFFFFFFFFL
#define CLR_DEFAULT 0xFF000000L

#define ODT_HEADER 100
#define ODT_TAB 101
#define ODT_LISTVIEW 102

// ---- Custom draw ---------------------------------------------------------------------------------
#define CDRF_DODEFAULT 0x00000000
#define CDRF_NEWFONT 0x00000002
#define CDRF_SKIPDEFAULT 0x00000004
#define CDRF_NOTIFYPOSTPAINT 0x00000010
#define CDRF_NOTIFYITEMDRAW 0x00000020
#define CDRF_NOTIFYSUBITEMDRAW 0x00000020
#define CDRF_NOTIFYPOSTERASE 0x00000040
#define CDDS_PREPAINT 0x00000001
#define CDDS_POSTPAINT 0x00000002
#define CDDS_PREERASE 0x00000003
#define CDDS_POSTERASE 0x00000004
#define CDDS_ITEM 0x00010000
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
#define CDDS_SUBITEM 0x00020000
#define CDIS_SELECTED 0x0001
#define CDIS_GRAYED 0x0002
#define CDIS_DISABLED 0x0004
#define CDIS_CHECKED 0x0008
#define CDIS_FOCUS 0x0010
#define CDIS_DEFAULT 0x0020
#define CDIS_HOT 0x0040
#define CDIS_MARKED 0x0080
#define CDIS_INDETERMINATE 0x0100

struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  DWORD_PTR dwItemSpec;
  UINT uItemState;
  LPARAM lItemlParam;
};
typedef NMCUSTOMDRAW* LPNMCUSTOMDRAW;

#include "platform/comctl/imagelist.h"
#include "platform/comctl/header.h"
#include "platform/comctl/listview.h"
#include "platform/comctl/tooltip.h"
#include "platform/comctl/toolbar.h"
#include "platform/comctl/bars.h"
#include "platform/comctl/tab.h"
#include "platform/comctl/datetime.h"
#include "platform/comctl/propsheet.h"
