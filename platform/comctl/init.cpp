// Registration of the control classes and the module's version.
#include <cstdio>
#include <cstdlib>

#include "platform/comctl/control_common.h"

namespace vx::comctl {
namespace {

struct ClassEntry {
  DWORD icc;
  const char* name;
  WNDPROC proc;
  int background;
};

const ClassEntry kClasses[] = {
    {ICC_LISTVIEW_CLASSES, WC_LISTVIEWA, ListViewProc, COLOR_WINDOW},
    {ICC_LISTVIEW_CLASSES, WC_HEADERA, HeaderProc, COLOR_BTNFACE},
    {ICC_BAR_CLASSES, TOOLTIPS_CLASSA, ToolTipProc, COLOR_INFOBK},
    {ICC_BAR_CLASSES, TOOLBARCLASSNAMEA, ToolBarProc, COLOR_BTNFACE},
    {ICC_BAR_CLASSES, STATUSCLASSNAMEA, StatusBarProc, COLOR_BTNFACE},
    {ICC_PROGRESS_CLASS, PROGRESS_CLASSA, ProgressProc, COLOR_BTNFACE},
    {ICC_TAB_CLASSES, WC_TABCONTROLA, TabProc, COLOR_BTNFACE},
    {ICC_UPDOWN_CLASS, UPDOWN_CLASSA, UpDownProc, COLOR_BTNFACE},
    {ICC_DATE_CLASSES, DATETIMEPICK_CLASSA, DateTimeProc, COLOR_WINDOW},
    {ICC_DATE_CLASSES, MONTHCAL_CLASSA, MonthCalProc, COLOR_WINDOW},
    {ICC_ANIMATE_CLASS, ANIMATE_CLASSA, AnimateProc, COLOR_BTNFACE},
};

// The families a caller may ask for; tree views, hot keys, rebars and the like are not built.
constexpr DWORD kBuilt = ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES | ICC_UPDOWN_CLASS |
                         ICC_PROGRESS_CLASS | ICC_ANIMATE_CLASS | ICC_DATE_CLASSES;

void Register(DWORD families) {
  for (const auto& c : kClasses) {
    if (!(c.icc & families)) continue;
    WNDCLASSA existing;
    if (GetClassInfoA(nullptr, c.name, &existing)) continue;
    vx::user::ctl::RegisterControlClass(c.name, c.proc, c.background);
  }
}

}  // namespace

void SetVersionForTesting(const char* version) {
  if (version && *version) setenv("VX_COMCTL_VERSION", version, 1);
  else unsetenv("VX_COMCTL_VERSION");
}

}  // namespace vx::comctl

void InitCommonControls() {
  vx::user::RegisterStandardControls();
  vx::comctl::Register(vx::comctl::kBuilt);
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
  if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  // A request naming only families that are not built here (a tree view alone) fails.
  if (!(icc->dwICC & vx::comctl::kBuilt)) return FALSE;
  vx::user::RegisterStandardControls();
  vx::comctl::Register(icc->dwICC);
  return TRUE;
}
