// Classes, creation and destruction, window data, subclassing, the window tree.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/kernel.h"
#include "platform/user/tests/recorder.h"
#include "platform/user/user.h"

namespace vx::user::test {
namespace {

// Drives windows through creation, teardown, data access, subclassing and lookup, and checks
// return values, handles and the messages that arrive. Tests that use the two creation helpers
// register the recording class first, since the helpers name it. The message tests empty the
// shared log just before the step they examine, then take a filtered list of "title:MESSAGE"
// entries and compare it in order. The subclass procedures work differently: they pass their state
// through globals, which the test has to fill while it builds the chain.
HWND MakeTop(const char* title, DWORD style = WS_OVERLAPPEDWINDOW, HWND owner = nullptr) {
  return CreateWindowExA(0, "Recorder", title, style, 10, 20, 300, 200, owner, nullptr, nullptr, nullptr);
}
// For a child window the menu argument carries the control id, which GetDlgItem and GetDlgCtrlID
// read back. The cast through intptr_t widens the int to pointer size first.
HWND MakeChild(HWND parent, const char* title, int id, DWORD style = WS_CHILD | WS_VISIBLE) {
  return CreateWindowExA(0, "Recorder", title, style, 5, 5, 50, 40, parent,
                         reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

struct OrderCase {
  const char* name;
  DWORD style;
  // In the overlapped case the first entry has "?" for its title, because WM_GETMINMAXINFO comes
  // ahead of WM_NCCREATE.
  std::vector<std::string> created;  // messages seen while creating "T" (and "C" child)
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// OrderCase; without it a failure would print the raw bytes of the case.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }


// Empty on purpose: it only ties the parameter type to the test.
class CreationOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(CreationOrder, MessagesArriveInTheDocumentedOrder) {
  RegisterRecordingClass();
  TheLog().Take();
  HWND top = MakeTop("T", GetParam().style);
  ASSERT_NE(top, nullptr);
  // The filter also names the show, activation and focus messages, so the hidden cases prove that
  // these do not arrive. A message added to an expected list has to be added here too.
  EXPECT_EQ(TheLog().Take({WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE,
                           WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS}),
            GetParam().created);
}

// The last argument turns each case name into a test name suffix, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Styles, CreationOrder,
    ::testing::Values(
        OrderCase{"hidden_overlapped", WS_OVERLAPPEDWINDOW,
                  {"?:GETMINMAXINFO", "T:NCCREATE", "T:NCCALCSIZE", "T:CREATE", "T:SIZE", "T:MOVE"}},
        OrderCase{"hidden_popup", WS_POPUP, {"T:NCCREATE", "T:NCCALCSIZE", "T:CREATE", "T:SIZE", "T:MOVE"}},
        OrderCase{"visible_popup", WS_POPUP | WS_VISIBLE,
                  {"T:NCCREATE", "T:NCCALCSIZE", "T:CREATE", "T:SIZE", "T:MOVE", "T:SHOWWINDOW",
                   "T:ACTIVATE", "T:SETFOCUS"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Destruction, ParentGetsDestroyFirstAndNcDestroyLast) {
  RegisterRecordingClass();
  HWND top = MakeTop("P", WS_POPUP);
  HWND a = MakeChild(top, "A", 1);
  MakeChild(a, "A1", 11);
  MakeChild(top, "B", 2);
  TheLog().Take();
  ASSERT_TRUE(DestroyWindow(top));
  // WM_DESTROY goes to a parent before its children and WM_NCDESTROY after them. Each subtree
  // finishes before its next sibling starts: A1 and A are both done before B hears anything.
  EXPECT_EQ(TheLog().Take({WM_DESTROY, WM_NCDESTROY}),
            (std::vector<std::string>{"P:DESTROY", "A:DESTROY", "A1:DESTROY", "A1:NCDESTROY",
                                      "A:NCDESTROY", "B:DESTROY", "B:NCDESTROY", "P:NCDESTROY"}));
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(a));
}

TEST(Destruction, OwnedWindowsGoBeforeTheirOwner) {
  RegisterRecordingClass();
  HWND owner = MakeTop("O", WS_POPUP);
  // Without WS_CHILD the parent argument makes an owner, not a parent. The owned window therefore
  // gets both of its messages before the owner gets its first, unlike a child, whose pair falls
  // between its parent's two.
  HWND owned = MakeTop("W", WS_POPUP, owner);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
  TheLog().Take();
  DestroyWindow(owner);
  EXPECT_EQ(TheLog().Take({WM_DESTROY, WM_NCDESTROY}),
            (std::vector<std::string>{"W:DESTROY", "W:NCDESTROY", "O:DESTROY", "O:NCDESTROY"}));
  EXPECT_FALSE(IsWindow(owned));
}

// A WM_CREATE answer of -1 or a WM_NCCREATE answer of FALSE refuses the window.
LRESULT CALLBACK RefusingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // The cast is meaningful only for the two creation messages; for others l holds something else.
  // Each condition tests the message first, so cs is not dereferenced outside them.
  auto* cs = reinterpret_cast<CREATESTRUCTA*>(l);
  if (m == WM_NCCREATE && strcmp(cs->lpszName, "nc") == 0) return FALSE;
  if (m == WM_CREATE && strcmp(cs->lpszName, "create") == 0) return -1;
  return RecordingProc(h, m, w, l);
}

TEST(Creation, RefusedWindowsAreNotCreatedAndCleanUp) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = RefusingProc;
  wc.lpszClassName = "Refuser";
  ASSERT_NE(RegisterClassA(&wc), 0);
  TheLog().Take();
  // Refusal at WM_CREATE comes after WM_NCCREATE has succeeded, so the half-made window still gets
  // both destruction messages, which pass on to the recorder.
  EXPECT_EQ(CreateWindowExA(0, "Refuser", "create", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(TheLog().Take({WM_DESTROY, WM_NCDESTROY}),
            (std::vector<std::string>{"create:DESTROY", "create:NCDESTROY"}));
  EXPECT_EQ(CreateWindowExA(0, "Refuser", "nc", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  // The class has no windows left, so it can go.
  EXPECT_TRUE(UnregisterClassA("Refuser", nullptr));
}

TEST(Classes, RegistrationRules) {
  RegisterRecordingClass("One");
  WNDCLASSA wc = {};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "ONE";  // names compare without case
  EXPECT_EQ(RegisterClassA(&wc), 0);
  // The error has to be read straight after the failing call, before another call can replace it.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  EXPECT_EQ(CreateWindowExA(0, "Nope", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  // Found under another spelling, yet the name read back below is the registered "One". The length
  // 3 leaves out the terminator.
  HWND h = CreateWindowExA(0, "one", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  // The class is held by the live window h. Once h is destroyed the same call succeeds, and a
  // repeat fails because the class is gone.
  EXPECT_FALSE(UnregisterClassA("One", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  char name[8];
  EXPECT_EQ(GetClassNameA(h, name, sizeof name), 3);
  EXPECT_STREQ(name, "One");
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClassA("One", nullptr));
  EXPECT_FALSE(UnregisterClassA("One", nullptr));
}

TEST(Classes, WideRegistrationAndAtoms) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"Wide\u00e9";
  wc.cbWndExtra = 4;
  ATOM atom = RegisterClassW(&wc);
  ASSERT_NE(atom, 0);
  // The atom stands in for the class name, carried in the low word of the pointer.
  HWND h = CreateWindowExA(0, MAKEINTATOM(atom), "x", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  // The wide registration decides this, even though the window was made with the 8-bit call.
  EXPECT_TRUE(IsWindowUnicode(h));
  EXPECT_EQ(FindWindowW(u"WIDE\u00e9", nullptr), h);
  WCHAR wname[16];
  // Five UTF-16 units, as the accented letter takes one.
  EXPECT_EQ(GetClassNameW(h, wname, 16), 5);
  EXPECT_EQ(std::u16string(wname), u"Wide\u00e9");
}

TEST(WindowData, ExtraBytesStylesAndUserData) {
  RegisterRecordingClass();
  HWND h = MakeTop("d", WS_POPUP);
  // The setter returns the previous value, and extra bytes start as zero.
  EXPECT_EQ(SetWindowLongA(h, 0, 0x12345678), 0);
  EXPECT_EQ(GetWindowLongA(h, 0), 0x12345678);
  EXPECT_EQ(SetWindowLongA(h, 4, -7), 0);
  EXPECT_EQ(GetWindowLongA(h, 4), -7);
  // The pointer-sized read covers both 4-byte slots. The low half is the value at offset 0 and the
  // high half holds the -7 from offset 4, so the mask removes it.
  EXPECT_EQ(GetWindowLongPtrA(h, 0) & 0xFFFFFFFF, 0x12345678);
  // Zero is also a valid stored value, so only the error code can tell a failure; it is cleared to
  // make that check count.
  SetLastError(0);
  // Four bytes from offset 5 would end at 9; offset 4 is the last that fits.
  EXPECT_EQ(GetWindowLongA(h, 5), 0);  // past the 8 extra bytes
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  SetWindowLongPtrA(h, GWL_USERDATA, 99);
  EXPECT_EQ(GetWindowLongPtrA(h, GWL_USERDATA), 99);
  TheLog().Take();
  SetWindowLongA(h, GWL_STYLE, WS_POPUP | WS_BORDER);
  EXPECT_EQ(TheLog().Take({WM_STYLECHANGING, WM_STYLECHANGED}),
            (std::vector<std::string>{"d:STYLECHANGING", "d:STYLECHANGED"}));
  // WS_POPUP is the top bit, so the signed result is negative until cast.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_BORDER));
}

// Subclass procedures that each append their mark to WM_SETTEXT's text and pass it on.
WNDPROC g_prev_a = nullptr, g_prev_b = nullptr;
// Collects one mark per procedure for WM_USER and is not cleared, so a second WM_USER would
// lengthen the expected "BAbase".
std::string g_trace;
LRESULT CALLBACK SubA(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) g_trace += "A";
  return CallWindowProcA(g_prev_a, h, m, w, l);
}
LRESULT CALLBACK SubB(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) g_trace += "B";
  // Returning without calling the previous procedure ends the chain here, so neither SubA nor
  // BaseProc sees the message.
  if (m == WM_USER + 1) return 42;  // B answers this one itself
  return CallWindowProcA(g_prev_b, h, m, w, l);
}
LRESULT CALLBACK BaseProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) g_trace += "base";
  if (m == WM_USER + 1) return 7;
  return DefWindowProcA(h, m, w, l);
}
// A wide subclass on an 8-bit window sees WM_SETTEXT in UTF-16.
WNDPROC g_prev_w = nullptr;
std::u16string g_wide_seen;
LRESULT CALLBACK SubW(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Copies the text, as the pointer need not outlive the message.
  if (m == WM_SETTEXT) g_wide_seen = reinterpret_cast<LPCWSTR>(l);
  // The Windows API lets a previous procedure be a handle rather than an address, so it is called
  // through CallWindowProc and not directly.
  return CallWindowProcW(g_prev_w, h, m, w, l);
}

TEST(Subclassing, ChainsRunNewestFirstAndCanStopTheChain) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = BaseProc;
  wc.lpszClassName = "Base";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND h = CreateWindowExA(0, "Base", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  // Each previous procedure must be stored before the next message is sent, because the new one
  // calls through it.
  g_prev_a = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(SubA)));
  g_prev_b = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(SubB)));
  EXPECT_EQ(g_prev_a, BaseProc);
  EXPECT_EQ(g_prev_b, SubA);
  SendMessageA(h, WM_USER, 0, 0);
  EXPECT_EQ(g_trace, "BAbase");
  EXPECT_EQ(SendMessageA(h, WM_USER + 1, 0, 0), 42);
  // Taking B out restores A's chain.
  SetWindowLongPtrA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(g_prev_b));
  // SubA has no answer of its own for this message, so it falls through to BaseProc's 7.
  EXPECT_EQ(SendMessageA(h, WM_USER + 1, 0, 0), 7);

  g_prev_w = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(SubW)));
  EXPECT_TRUE(SetWindowTextA(h, "caf\xc3\xa9"));
  EXPECT_EQ(g_wide_seen, u"caf\u00e9");
  char text[16];
  // Five UTF-8 bytes for four characters: the text went through UTF-16 for the wide subclass and
  // came back unchanged.
  EXPECT_EQ(GetWindowTextA(h, text, sizeof text), 5);
  EXPECT_STREQ(text, "caf\xc3\xa9");
}

TEST(WindowText, CutsAtCharacterBoundariesAndConvertsForms) {
  RegisterRecordingClass();
  HWND h = MakeTop("\xe2\x82\xac\xe2\x82\xac", WS_POPUP);  // two euro signs, 3 bytes each
  char small[5];
  EXPECT_EQ(GetWindowTextA(h, small, sizeof small), 3);  // room for 4 bytes: one sign fits
  EXPECT_STREQ(small, "\xe2\x82\xac");
  // The lengths count units of each form: 6 bytes in UTF-8, 2 units in UTF-16.
  EXPECT_EQ(GetWindowTextLengthA(h), 6);
  EXPECT_EQ(GetWindowTextLengthW(h), 2);
  WCHAR wide[8];
  EXPECT_EQ(GetWindowTextW(h, wide, 8), 2);
  EXPECT_EQ(std::u16string(wide), u"\u20ac\u20ac");
}

TEST(Tree, NavigationIdsAndEnumeration) {
  RegisterRecordingClass();
  HWND top = MakeTop("top", WS_POPUP);
  HWND a = MakeChild(top, "a", 100);
  HWND b = MakeChild(top, "b", 200);
  HWND a1 = MakeChild(a, "a1", 101);
  EXPECT_EQ(GetParent(a1), a);
  EXPECT_EQ(GetParent(a), top);
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  // Sibling children stand in creation order, unlike top-level windows, where a search meets the
  // newest first.
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
  EXPECT_TRUE(IsChild(top, a1));
  EXPECT_FALSE(IsChild(a, b));
  EXPECT_EQ(GetDlgItem(top, 200), b);
  EXPECT_EQ(GetDlgItem(top, 101), nullptr);  // only direct children
  EXPECT_EQ(GetDlgCtrlID(a1), 101);
  EXPECT_EQ(GetAncestor(a1, GA_ROOT), top);
  std::vector<HWND> seen;
  // The lambda captures nothing, so it can convert to a plain callback; the vector travels in the
  // LPARAM. Returning TRUE keeps the enumeration going.
  EnumChildWindows(top, [](HWND h, LPARAM l) {
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&seen));
  // Descendants are included, each directly after its parent, so a1 comes before b.
  EXPECT_EQ(seen, (std::vector<HWND>{a, a1, b}));
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(a1, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());
  // Handles are 32-bit values.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a1) >> 32, 0u);
  // A child style without a parent is refused.
  EXPECT_EQ(CreateWindowExA(0, "Recorder", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(Tree, FindWindowByClassTitleOrBoth) {
  RegisterRecordingClass("Alpha");
  RegisterRecordingClass("Beta");
  HWND a = CreateWindowExA(0, "Alpha", "Same", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExA(0, "Beta", "Same", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(FindWindowA("Alpha", "Same"), a);
  EXPECT_EQ(FindWindowA("Beta", nullptr), b);
  EXPECT_EQ(FindWindowA(nullptr, "same"), b);  // newest first, titles without case
  // The search resumes behind b, passing over the newer match to reach a.
  EXPECT_EQ(FindWindowExA(nullptr, b, nullptr, "Same"), a);
  EXPECT_EQ(FindWindowA("Alpha", "Other"), nullptr);
  SetWindowTextA(a, "Other");
  // The search goes by the current title: the same call found nothing before the rename.
  EXPECT_EQ(FindWindowA("Alpha", "Other"), a);
  DestroyWindow(a);
  EXPECT_EQ(FindWindowA("Alpha", nullptr), nullptr);
}

}  // namespace
}  // namespace vx::user::test
