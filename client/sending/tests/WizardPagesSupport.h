// What the send wizard pages' tests stand on: a client fixture (by default PhoneBookFixture, with
// the address book installed as the client finds it), and every modal window answered: the
// client's message boxes recorded and answered in turn, the wizard sheet handed to the test body,
// other dialogs, menus and file dialogs to the case's own answers.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "client/core/VendrixMessageBox.h"
#include "client/records/tests/PhoneBookFixture.h"
#include "client/sending/VendrixWizard.h"
#include "platform/comctl/comctl.h"
#include "platform/comdlg/file_dialogs.h"

namespace vx::client::testing {

inline Contact Person(const char* name, const char* company, const char* fax) {
  Contact c;
  c.SetName(name);
  c.SetCompany(company);
  c.SetFaxNumber(fax);
  return c;
}

template <class Base>
class WizardPagesFixtureOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    InitCommonControls();
    vx::user::SetModalTestHook([this](const vx::user::ModalRequest& r) -> std::optional<int> {
      switch (r.kind) {
        case vx::user::ModalRequest::Kind::Menu:
          menus_.push_back(r);
          return onMenu ? onMenu(r) : 0;
        case vx::user::ModalRequest::Kind::FileDialog: return onFile ? onFile(vx::user::CurrentFileDialog()) : IDCANCEL;
        case vx::user::ModalRequest::Kind::MessageBox:
          boxes_.push_back({"(system)", r.text});
          return IDOK;
        case vx::user::ModalRequest::Kind::Dialog: break;
      }
      HWND dlg = vx::user::CurrentModalDialog();
      if (::GetDlgItem(dlg, kMessageBoxText)) {
        char text[512] = {};
        ::GetDlgItemTextA(dlg, kMessageBoxText, text, sizeof text);
        boxes_.push_back({WindowText(dlg), text});
        // IDOK presses the box's default button (OK, Yes), IDCANCEL its No or Cancel.
        if (boxAnswers_.empty()) return IDOK;
        const int answer = boxAnswers_.front();
        boxAnswers_.pop_front();
        return answer;
      }
      if (vx::comctl::CurrentModalSheet() == dlg && sheetBody_) {
        auto body = std::move(sheetBody_);
        sheetBody_ = nullptr;
        PumpMessages();
        body(dlg);
        return IDCANCEL;
      }
      return this->onModal ? this->onModal(dlg) : IDCANCEL;
    });
  }

  // Runs the pages in a wizard sheet and `body` with the sheet's window on the first page.
  void RunInSheet(std::initializer_list<CPropertyPage*> pages, const std::function<void(HWND sheet)>& body) {
    CVendrixWizardPropertySheet sheet("Send Fax");
    RunInSheet(sheet, pages, body);
  }
  // The same in a sheet of the test's own, on its page `first`.
  void RunInSheet(CVendrixWizardPropertySheet& sheet, std::initializer_list<CPropertyPage*> pages,
                  const std::function<void(HWND sheet)>& body, int first = 0) {
    for (CPropertyPage* page : pages) sheet.AddPage(page);
    sheet.SetWizardMode();
    sheet.SetActivePage(first);
    bool ran = false;
    sheetBody_ = [&](HWND h) {
      body(h);
      ran = true;
    };
    sheet.DoModal();
    EXPECT_TRUE(ran);
  }

  // The sheet's Next: the window of the page it then shows.
  static HWND PressNext(HWND sheet) {
    ::SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    PumpMessages();
    return reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  }

  // The text of a resource string, to compare with what the user was shown.
  static std::string Text(UINT id) { return LoadResourceString(id).GetString(); }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const ShownMessage& box : boxes_) texts.push_back(box.text);
    return texts;
  }

  std::vector<ShownMessage> boxes_;
  std::deque<int> boxAnswers_;
  std::vector<vx::user::ModalRequest> menus_;
  std::function<int(const vx::user::ModalRequest&)> onMenu;
  std::function<int(OPENFILENAMEA*)> onFile;

 private:
  std::function<void(HWND)> sheetBody_;
};

using WizardPagesFixture = WizardPagesFixtureOn<PhoneBookFixture>;

}  // namespace vx::client::testing
