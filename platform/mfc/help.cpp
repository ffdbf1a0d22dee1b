#include "platform/mfc/help.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/mfc/dialog.h"
#include "platform/mfc/docview.h"
#include "platform/mfc/propsheet.h"
#include "platform/mfc/winapp.h"
#include "platform/shell/shellapi.h"

namespace {

// The help file named after the program, as the framework names it ("faxdesk.hlp").
std::string ProgramHelpFile() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (ec ? std::string("program") : exe.stem().string()) + ".hlp";
}

UINT ResourceIdOf(CWnd* w) {
  if (auto* frame = dynamic_cast<CFrameWnd*>(w)) return frame->m_nIDHelp;
  if (auto* sheet = dynamic_cast<CPropertySheet*>(w)) return sheet->GetActivePage() ? sheet->GetActivePage()->GetTemplateId() : 0;
  if (auto* dialog = dynamic_cast<CDialog*>(w)) return dialog->GetTemplateId();
  return 0;
}

}  // namespace

void vx::mfc::ShowHelpFor(CWnd* window) {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  for (CWnd* w = window; w; w = w->GetParent()) {
    if (UINT id = ResourceIdOf(w)) {
      app->WinHelp(HID_BASE_RESOURCE + id, HELP_CONTEXT);
      return;
    }
  }
  app->WinHelp(0, HELP_FINDER);
}

void CWinApp::WinHelp(DWORD_PTR data, UINT cmd) {
  m_dwLastHelpData = data;
  m_nLastHelpCommand = cmd;
  // The message box of a missing help belongs over the window the user asked from.
  HWND owner = ::GetActiveWindow();
  if (!owner && m_pMainWnd) owner = m_pMainWnd->m_hWnd;
  ::WinHelpA(owner, ProgramHelpFile().c_str(), cmd, data);
}
