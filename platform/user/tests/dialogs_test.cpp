// The dialog manager: dialogs built from a bundle's templates, the dialog procedure protocol,
// keyboard navigation, the modal loop under the test hook, item helpers and message boxes.
#include <gtest/gtest.h>

#include <optional>

#include "platform/gdi/window_surface.h"
#include "platform/user/tests/dialog_fixture.h"
#include "platform/user/window_station.h"
#include "tools/testmain/vx_test.h"

namespace vx::user::test {
namespace {

std::string ClassOf(HWND h) {
  char cls[32] = {};
  GetClassNameA(h, cls, sizeof cls);
  return cls;
}

TEST_F(DialogTest, TemplateFromBundleBecomesWindows) {
  HWND dlg = OpenEveryControl(77);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(ClassOf(dlg), "#32770");
  char caption[32];
  GetWindowTextA(dlg, caption, sizeof caption);
  EXPECT_STREQ(caption, "Send options");
  // The template's font reaches the dialog first, then WM_INITDIALOG names the first tab stop.
  ASSERT_GE(TheDialogLog().events.size(), 2u);
  EXPECT_EQ(TheDialogLog().events[0], "setfont");
  EXPECT_EQ(TheDialogLog().events[1], "init focus=" + std::to_string(IDC_NAME) + " param=77");
  EXPECT_EQ(FocusId(), IDC_NAME);  // WM_INITDIALOG returned TRUE

  struct Expect {
    int id;
    const char* cls;
    const char* text;
  } const kItems[] = {
      {IDC_NAME_LABEL, "Static", "&Recipient:"}, {IDC_NAME, "Edit", ""},
      {IDC_RES_GROUP, "Button", "Resolution"},    {IDC_FINE, "Button", "&Fine"},
      {IDC_LIST, "ListBox", ""},                  {IDC_COMBO, "ComboBox", ""},
      {IDC_SCROLL, "ScrollBar", ""},              {IDOK, "Button", "OK"},
  };
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  for (const auto& e : kItems) {
    HWND h = Item(e.id);
    ASSERT_NE(h, nullptr) << e.id;
    EXPECT_EQ(ClassOf(h), e.cls) << e.id;
    char text[32];
    GetWindowTextA(h, text, sizeof text);
    EXPECT_STREQ(text, e.text) << e.id;
    EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(GetParent(h), dlg);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0)), font) << e.id;
  }
  // Places are dialog units of the template's font: the OK button at (173, 7), 50 x 14.
  RECT expect = {173, 7, 173 + 50, 7 + 14};
  ASSERT_TRUE(MapDialogRect(dlg, &expect));
  RECT ok;
  GetWindowRect(Item(IDOK), &ok);
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&ok), 2);
  EXPECT_EQ(ok.left, expect.left);
  EXPECT_EQ(ok.top, expect.top);
  EXPECT_EQ(ok.right, expect.right);
  EXPECT_EQ(ok.bottom, expect.bottom);
  EXPECT_GT(expect.right - expect.left, 50);  // a dialog unit is more than a pixel
  // The client area is the template's size; DS_CENTER put the window mid-screen.
  RECT client, want = {0, 0, 230, 160};
  GetClientRect(dlg, &client);
  MapDialogRect(dlg, &want);
  EXPECT_EQ(client.right, want.right);
  EXPECT_EQ(client.bottom, want.bottom);
  RECT frame, work;
  GetWindowRect(dlg, &frame);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_NEAR((frame.left + frame.right) / 2, (work.left + work.right) / 2, 1);
  EXPECT_NEAR((frame.top + frame.bottom) / 2, (work.top + work.bottom) / 2, 1);
}

TEST_F(DialogTest, RefusedTemplatesMakeNoDialog) {
  // A control of an unknown class fails the whole dialog (no DS_NOFAILCREATE).
  EXPECT_EQ(CreateDialogParamA(module_, MAKEINTRESOURCEA(IDD_BROKEN_CLASS), nullptr, RecordingDialogProc, 0), nullptr);
  EXPECT_EQ(CreateDialogParamA(module_, MAKEINTRESOURCEA(999), nullptr, RecordingDialogProc, 0), nullptr);
  EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(999), nullptr, RecordingDialogProc, 0), -1);
  // A template whose one control names no class at all.
  alignas(4) uint8_t classless[64] = {};
  classless[3] = 0x80;  // WS_POPUP
  classless[8] = 1;     // one item
  EXPECT_EQ(CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(classless), nullptr,
                                       RecordingDialogProc, 0),
            nullptr);
}

// The dialog procedure's answers: DWLP_MSGRESULT for ordinary messages, the return value itself
// for WM_CTLCOLOR*; the default colours when it does not answer.
INT_PTR CALLBACK AnsweringProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_USER + 7) {
    SetWindowLongPtrA(dlg, DWLP_MSGRESULT, 1234);
    return TRUE;
  }
  if (msg == WM_CTLCOLOREDIT) return reinterpret_cast<INT_PTR>(GetStockObject(BLACK_BRUSH));
  return FALSE;
}

TEST_F(DialogTest, ProcedureResultsAndDefaultColours) {
  dlg_ = CreateDialogParamA(module_, MAKEINTRESOURCEA(IDD_PLAIN), nullptr, AnsweringProc, 0);
  ASSERT_NE(dlg_, nullptr);
  EXPECT_TRUE(IsWindowVisible(dlg_));  // WS_VISIBLE in the template
  EXPECT_EQ(SendMessageA(dlg_, WM_USER + 7, 0, 0), 1234);
  HDC dc = GetDC(dlg_);
  EXPECT_EQ(SendMessageA(dlg_, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), 0),
            reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(SendMessageA(dlg_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), 0),
            reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE)));
  EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(SendMessageA(dlg_, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), 0),
            reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW)));
  ReleaseDC(dlg_, dc);
  EXPECT_EQ(GetWindowLongPtrA(dlg_, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(&AnsweringProc));
}

TEST_F(DialogTest, TabAndArrowNavigation) {
  OpenEveryControl();
  // Each step: a key (with Shift or not) and where the focus lands. The disabled button and
  // the second radio button (no WS_TABSTOP) are skipped by Tab; arrows stay inside a group.
  struct Step {
    UINT vk;
    UINT modifier;
    int focus;
  } const kSteps[] = {
      {VK_TAB, 0, IDC_PAGES},         {VK_TAB, 0, IDC_FINE},
      {VK_DOWN, 0, IDC_STANDARD},     {VK_DOWN, 0, IDC_FINE},  // wraps inside the radio group
      {VK_UP, 0, IDC_STANDARD},       {VK_TAB, 0, IDC_COVER},
      {VK_TAB, 0, IDC_LIST},          {VK_TAB, 0, IDC_COMBO},
      {VK_TAB, 0, IDC_NOTES},         {VK_TAB, 0, IDOK},
      {VK_TAB, 0, IDCANCEL},          {VK_TAB, 0, IDC_NAME},  // wraps, skipping the disabled one
      {VK_TAB, VK_SHIFT, IDCANCEL},   {VK_TAB, VK_SHIFT, IDOK},
  };
  for (const auto& s : kSteps) {
    Press(s.vk, s.modifier);
    EXPECT_EQ(FocusId(), s.focus) << "after key " << s.vk;
  }
  // The arrows checked the radio button they moved to.
  EXPECT_EQ(IsDlgButtonChecked(dlg_, IDC_STANDARD), UINT(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dlg_, IDC_FINE), UINT(BST_UNCHECKED));
  EXPECT_EQ(GetNextDlgTabItem(dlg_, nullptr, TRUE), Item(IDCANCEL));
  EXPECT_EQ(GetNextDlgGroupItem(dlg_, Item(IDC_STANDARD), FALSE), Item(IDC_FINE));
  // Tabbing into an edit selects its text.
  SetDlgItemTextA(dlg_, IDC_NAME, "Ada");
  Press(VK_TAB);
  Press(VK_TAB);
  ASSERT_EQ(FocusId(), IDC_NAME);
  DWORD start = 0, end = 0;
  SendMessageA(Item(IDC_NAME), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 3u);
}

TEST_F(DialogTest, EnterEscapeDefaultButtonAndMnemonics) {
  OpenEveryControl();
  TheDialogLog().end_on_ok = false;
  auto& events = TheDialogLog().events;
  auto last = [&] { return events.empty() ? std::string() : events.back(); };

  Press(VK_RETURN);  // in the edit: the default button
  EXPECT_EQ(last(), "command 1 0");
  Press(VK_ESCAPE);
  EXPECT_EQ(last(), "command 2 0");
  EXPECT_EQ(SendMessageA(dlg_, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  SendMessageA(dlg_, DM_SETDEFID, IDCANCEL, 0);
  EXPECT_EQ(SendMessageA(dlg_, DM_GETDEFID, 0, 0), MAKELONG(IDCANCEL, DC_HASDEFID));
  EXPECT_EQ(GetWindowLongA(Item(IDCANCEL), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetWindowLongA(Item(IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  Press(VK_RETURN);
  EXPECT_EQ(last(), "command 2 0");
  // A focused push button is the one Enter presses.
  SendMessageA(dlg_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDOK)), TRUE);
  Press(VK_RETURN);
  EXPECT_EQ(last(), "command 1 0");
  // A disabled default button refuses with a beep and no command.
  SendMessageA(dlg_, DM_SETDEFID, IDC_DISABLED, 0);
  SendMessageA(dlg_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDC_NAME)), TRUE);
  size_t before = events.size();
  Press(VK_RETURN);
  EXPECT_EQ(events.size(), before);
  EXPECT_EQ(TakeBeepsForTesting().size(), 1u);
  // Alt+C clicks the check box; Alt+P moves from the label to its edit.
  Press('C', VK_MENU);
  EXPECT_EQ(IsDlgButtonChecked(dlg_, IDC_COVER), UINT(BST_CHECKED));
  EXPECT_EQ(FocusId(), IDC_COVER);
  EXPECT_EQ(last(), "command " + std::to_string(IDC_COVER) + " 0");
  Press('P', VK_MENU);
  EXPECT_EQ(FocusId(), IDC_PAGES);
}

TEST_F(DialogTest, ItemTextsNumbersAndChecks) {
  OpenEveryControl();
  struct Case {
    const char* text;
    BOOL is_signed;
    bool ok;
    UINT value;
  } const kCases[] = {
      {" 42 ", FALSE, true, 42},   {"-5", TRUE, true, UINT(-5)}, {"-5", FALSE, false, 0},
      {"4294967295", FALSE, true, 4294967295u}, {"4294967296", FALSE, false, 0},
      {"2147483648", TRUE, false, 0}, {"-2147483648", TRUE, true, 0x80000000u},
      {"12a", FALSE, false, 0},    {"", FALSE, false, 0},        {"+7", FALSE, true, 7},
  };
  for (const auto& c : kCases) {
    SetDlgItemTextA(dlg_, IDC_NAME, c.text);
    BOOL ok = TRUE;
    UINT v = GetDlgItemInt(dlg_, IDC_NAME, &ok, c.is_signed);
    EXPECT_EQ(bool(ok), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  ASSERT_TRUE(SetDlgItemInt(dlg_, IDC_PAGES, UINT(-12), TRUE));
  char text[16];
  EXPECT_EQ(GetDlgItemTextA(dlg_, IDC_PAGES, text, sizeof text), 3u);
  EXPECT_STREQ(text, "-12");
  EXPECT_EQ(GetDlgItemTextA(dlg_, 4242, text, sizeof text), 0u);  // no such item
  EXPECT_STREQ(text, "");
  ASSERT_TRUE(CheckRadioButton(dlg_, IDC_FINE, IDC_STANDARD, IDC_STANDARD));
  EXPECT_EQ(IsDlgButtonChecked(dlg_, IDC_FINE), UINT(BST_UNCHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dlg_, IDC_STANDARD), UINT(BST_CHECKED));
  CheckDlgButton(dlg_, IDC_COVER, BST_CHECKED);
  EXPECT_EQ(SendDlgItemMessageA(dlg_, IDC_COVER, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(DialogTest, ModalHookAnswersWithACommand) {
  RegisterStandardControls();
  HWND owner = CreateWindowExA(0, "Static", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  SetActiveWindow(owner);
  std::string seen;
  bool owner_disabled = false;
  SetModalTestHook([&](const ModalRequest& r) -> std::optional<int> {
    if (r.kind != ModalRequest::Kind::Dialog) return std::nullopt;
    seen = r.text;
    owner_disabled = !IsWindowEnabled(owner);
    // The hook fills in the dialog before it answers.
    SetDlgItemTextA(CurrentModalDialog(), IDC_NAME, "Grace");
    return IDOK;
  });
  INT_PTR r = DialogBoxParamA(module_, MAKEINTRESOURCEA(IDD_EVERY_CONTROL), owner, RecordingDialogProc, 5);
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(TheDialogLog().name_at_ok, "Grace");  // the dialog's own OK handler ran
  EXPECT_TRUE(owner_disabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner) << "the owner takes no keys after its dialog";
  EXPECT_EQ(CurrentModalDialog(), nullptr);
  EXPECT_NE(seen.find("dialog \"Send options\""), std::string::npos) << seen;
  EXPECT_NE(seen.find("Button 107 \"&Cover page\""), std::string::npos) << seen;
  EXPECT_NE(seen.find("\"&Disabled\" (disabled)"), std::string::npos) << seen;
  DestroyWindow(owner);
}

// A dialog that opens another (its button pressed) has the focus on that button again when the
// other one ends, so the keys go on where they were: also when its program disabled it around the
// modal dialog itself and enables it only after the dialog has gone (as the send wizard does).
TEST_F(DialogTest, TheOwnersFocusComesBackAfterItsModalDialog) {
  OpenEveryControl();
  SetModalTestHook([](const ModalRequest& r) -> std::optional<int> {
    if (r.kind != ModalRequest::Kind::Dialog) return std::nullopt;
    return IDCANCEL;
  });
  for (bool disabled_by_its_program : {false, true}) {
    SCOPED_TRACE(disabled_by_its_program ? "disabled by its program" : "disabled by the dialog");
    SetActiveWindow(dlg_);
    SetFocus(Item(IDC_NOTES));
    if (disabled_by_its_program) EnableWindow(dlg_, FALSE);
    DialogBoxParamA(module_, MAKEINTRESOURCEA(IDD_EVERY_CONTROL), dlg_, RecordingDialogProc, 6);
    if (disabled_by_its_program) {
      EXPECT_EQ(GetActiveWindow(), nullptr) << "a disabled window was activated";
      EnableWindow(dlg_, TRUE);
    }
    EXPECT_EQ(GetActiveWindow(), dlg_);
    EXPECT_EQ(FocusId(), IDC_NOTES) << "the focus went to the owner's first control";
  }
}

// The owner that was disabled as its dialog went takes the activation back only while nothing
// else took it in between: a window the person went on to keeps it.
TEST_F(DialogTest, AnotherWindowActivatedMeanwhileKeepsTheActivation) {
  OpenEveryControl();
  SetModalTestHook([](const ModalRequest& r) -> std::optional<int> {
    if (r.kind != ModalRequest::Kind::Dialog) return std::nullopt;
    return IDCANCEL;
  });
  SetActiveWindow(dlg_);
  EnableWindow(dlg_, FALSE);
  DialogBoxParamA(module_, MAKEINTRESOURCEA(IDD_EVERY_CONTROL), dlg_, RecordingDialogProc, 6);
  HWND other = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
  SetActiveWindow(other);
  EnableWindow(dlg_, TRUE);
  EXPECT_EQ(GetActiveWindow(), other);
  DestroyWindow(other);
}

TEST_F(DialogTest, ModalHookMayDriveTheKeyboard) {
  SetModalTestHook([&](const ModalRequest&) -> std::optional<int> {
    InjectText("Linus");
    InjectKeyPress(VK_RETURN);
    return 0;  // the keys decide
  });
  EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(IDD_EVERY_CONTROL), nullptr, RecordingDialogProc, 0), IDOK);
  EXPECT_EQ(TheDialogLog().name_at_ok, "Linus");
}

TEST_F(DialogTest, RefusedCommandAsksTheHookAgain) {
  // The dialog ignores 4321 (a button that opens nothing here); the next answer ends it.
  std::vector<int> answers = {4321, IDOK};
  size_t asked = 0;
  SetModalTestHook([&](const ModalRequest&) -> std::optional<int> { return answers.at(asked++); });
  EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(IDD_PLAIN), nullptr, RecordingDialogProc, 0), IDOK);
  EXPECT_EQ(asked, 2u);
  // A dialog that refuses even Cancel is cancelled rather than left open.
  SetModalTestHook([](const ModalRequest&) -> std::optional<int> { return IDCANCEL; });
  TheDialogLog().end_on_ok = false;
  EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(IDD_PLAIN), nullptr, RecordingDialogProc, 0), IDCANCEL);
}

INT_PTR CALLBACK RefusesCancel(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_COMMAND && LOWORD(wp) == IDOK) EndDialog(dlg, IDOK);
  return msg == WM_INITDIALOG || msg == WM_COMMAND;
}

TEST_F(DialogTest, RefusedCancelKeepsTheDialogOpen) {
  // Cancel from the hook is a press of the button: the dialog refuses it, stays open, and the
  // hook's next answer is the one that ends it.
  std::vector<int> answers = {IDCANCEL, IDOK};
  size_t asked = 0;
  bool open_when_asked_again = false;
  SetModalTestHook([&](const ModalRequest&) -> std::optional<int> {
    if (asked == 1) open_when_asked_again = IsWindowVisible(CurrentModalDialog());
    return answers.at(asked++);
  });
  EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(IDD_PLAIN), nullptr, RefusesCancel, 0), IDOK);
  EXPECT_EQ(asked, 2u);
  EXPECT_TRUE(open_when_asked_again);
}

INT_PTR CALLBACK EndsAtOnce(HWND dlg, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) EndDialog(dlg, 99);
  return FALSE;
}

TEST_F(DialogTest, DialogEndedInInitNeverReachesTheHook) {
  SetModalTestHook([](const ModalRequest&) { return std::optional<int>(); });  // would abort
  EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(IDD_PLAIN), nullptr, EndsAtOnce, 0), 99);
}

TEST_F(DialogTest, WithoutHookTheDialogCancelsAndSaysSo) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(IDD_PLAIN), nullptr, RecordingDialogProc, 0), IDCANCEL);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("dialog \"Plain\""), std::string::npos) << err;
}

TEST_F(DialogTest, UnexpectedModalDialogFailsAtOnce) {
  EXPECT_DEATH(
      {
        SetModalTestHook([](const ModalRequest&) { return std::optional<int>(); });
        DialogBoxParamA(module_, MAKEINTRESOURCEA(IDD_PLAIN), nullptr, RecordingDialogProc, 0);
      },
      "unexpected modal dialog");
}

TEST(MessageBoxTest, HookSeesTextAndButtons) {
  std::string seen;
  UINT flags = 0;
  SetModalTestHook([&](const ModalRequest& r) -> std::optional<int> {
    if (r.kind != ModalRequest::Kind::MessageBox) return std::nullopt;
    seen = r.text;
    flags = r.flags;
    return IDNO;
  });
  TakeBeepsForTesting();
  EXPECT_EQ(MessageBoxA(nullptr, "Delete the fax?", "Fax", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(seen, "Fax\nDelete the fax?\n[Yes] [No]");
  EXPECT_EQ(flags, UINT(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(TakeBeepsForTesting(), std::vector<UINT>{MB_ICONQUESTION});
  SetModalTestHook(nullptr);
}

TEST(MessageBoxTest, WithoutHookTheDefaultButtonAnswers) {
  struct Case {
    UINT type;
    int answer;
  } const kCases[] = {
      {MB_OK, IDOK}, {MB_OKCANCEL, IDOK}, {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL}, {MB_OK | MB_DEFBUTTON3, IDOK},  // no third button
  };
  for (const auto& c : kCases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "The modem does not answer.", "Fax server", c.type), c.answer);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("The modem does not answer."), std::string::npos);
  }
}

}  // namespace
}  // namespace vx::user::test

namespace vx::user::test {
namespace {

// The every-control dialog filled in and painted headless; the PNG is kept for review as
// test-artefacts/every_control_dialog.png in the build folder.
TEST_F(DialogTest, EveryControlDialogRendersHeadless) {
  HWND dlg = OpenFilledEveryControl();

  std::string dir = vx::test::BuildPath("test-artefacts");
  CreateDirectoryA(dir.c_str(), nullptr);
  std::string path = dir + "/every_control_dialog.png";
  ASSERT_TRUE(vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(dlg), path.c_str()));

  // Facts of the picture: the dialog face, the edit's white field, the default button's dark
  // border, the list's highlighted selection, and text ink inside the label.
  RECT client;
  GetClientRect(dlg, &client);
  EXPECT_EQ(PixelAt(dlg, dlg, client.right - 3, client.bottom - 3), GetSysColor(COLOR_BTNFACE));
  RECT r;
  GetClientRect(Item(IDC_PAGES), &r);
  EXPECT_EQ(PixelAt(dlg, Item(IDC_PAGES), r.right - 4, r.bottom / 2), GetSysColor(COLOR_WINDOW));
  GetClientRect(Item(IDOK), &r);
  EXPECT_EQ(PixelAt(dlg, Item(IDOK), 0, r.bottom / 2), RGB(0, 0, 0));
  RECT item;
  SendDlgItemMessageA(dlg, IDC_LIST, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(PixelAt(dlg, Item(IDC_LIST), item.right - 3, item.top + 1), GetSysColor(COLOR_HIGHLIGHT));
  GetClientRect(Item(IDC_NAME_LABEL), &r);
  int ink = 0;
  for (int x = 0; x < r.right; ++x)
    for (int y = 0; y < r.bottom; ++y)
      ink += PixelAt(dlg, Item(IDC_NAME_LABEL), x, y) != GetSysColor(COLOR_BTNFACE);
  EXPECT_GT(ink, 20);
}

// On the headless desktop nobody sees the windows, unless a test hook answers the modal ones; a
// program asks through its window station (a display's case is in the X11 display's tests).
TEST(WindowStation, TheWindowsAreSeenHeadlessOnlyWhenAHookAnswersThem) {
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  auto seen = [&] {
    flags = {};
    EXPECT_TRUE(GetUserObjectInformationA(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags, &needed));
    return (flags.dwFlags & WSF_VISIBLE) != 0;
  };
  EXPECT_FALSE(seen());
  SetModalTestHook([](const ModalRequest&) -> std::optional<int> { return IDOK; });
  EXPECT_TRUE(seen());
  SetModalTestHook(nullptr);
  EXPECT_FALSE(seen());
  EXPECT_FALSE(GetUserObjectInformationA(GetProcessWindowStation(), UOI_FLAGS, &flags, 4, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, DWORD(sizeof flags));
  EXPECT_FALSE(GetUserObjectInformationA(nullptr, UOI_FLAGS, &flags, sizeof flags, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
}  // namespace vx::user::test
