// The scripted user of a start of faxdesk: answers the display warning and the sender dialog as
// a case asks, fills in the sender, and notes the text of every message box shown.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "client/core/UserInformationDialog.h"
#include "platform/mfc/dialog.h"

namespace vx::client::testing {

struct Answers {
  int display = IDOK;
  int sender = IDOK;
  // The modem dialog of the recorded library's cases: 1 one modem on COM2 is found, 0 the list
  // ends empty.
  int modems = 1;
};

// The answer to the start's dialog `dlg`; nullopt when it is none of these three (the modem
// dialog, the main window), which the caller answers itself.
inline std::optional<int> AnswerStartDialog(HWND dlg, const Answers& answers, std::vector<std::string>* messages) {
  if (GetDlgItem(dlg, 1263)) return answers.display;
  if (GetDlgItem(dlg, kUserName)) {
    if (answers.sender != IDOK) return answers.sender;
    SetDlgItemTextA(dlg, kUserName, "Ada Brindle");
    SetDlgItemTextA(dlg, kUserStationId, "+49 30 123");
    SendMessageA(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
    return 0;
  }
  if (GetDlgItem(dlg, 1108)) {  // the message box: its text in 1006
    char text[512] = {};
    GetDlgItemTextA(dlg, 1006, text, sizeof text);
    messages->push_back(text);
    return IDOK;
  }
  return std::nullopt;
}

}  // namespace vx::client::testing
