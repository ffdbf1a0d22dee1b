// Saving and loading a cool tool bar: the stored bytes exactly (the archive's byte, word and dword
// string lengths, wide strings), the process-wide table once per process, properties, and stored
// blobs that do not fit their size refused without touching the bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/frames/tests/BarFixture.h"
#include "platform/registry/registry.h"

namespace {

using vx::frames::test::BarFixture;
using vx::frames::test::CColourButton;

// Layout() prints ids as numbers, so A appears as 57600 and B as 57601 in the expected strings. M
// and OWN are not among the three commands GiveCommandList passes to the bar.
constexpr UINT A = ID_TEST_SEND, B = ID_TEST_PRINT, C = ID_TEST_BARE, M = ID_TEST_MENU, OWN = 0xE200;
using Bytes = std::vector<BYTE>;

// The archive's encoding written out by hand, as the oracle for what the bar stores.
void Le(Bytes& b, uint32_t v, int n) {
  // The low byte goes first whatever the host's byte order: 900 (0x384) in 4 bytes becomes 84 03
  // 00 00, and uint32_t(-1) becomes four FF bytes.
  for (int i = 0; i < n; ++i) b.push_back(BYTE(v >> (8 * i)));
}
// Writes the length in the shortest form that can hold it, then the characters without a
// terminator. 254 is the single byte FE, 255 is FF FF 00, 65533 is FF FD FF, and 65534 is FF FF FF
// FE FF 00 00.
void Text(Bytes& b, const std::string& s) {
  const size_t n = s.size();
  // 0xFF cannot be a byte length because it announces the word form. In the same way the word
  // 0xFFFE marks a wide string and 0xFFFF announces the dword form, so word lengths stop at
  // 0xFFFD.
  if (n < 0xFF) {
    Le(b, uint32_t(n), 1);
  } else if (n < 0xFFFE) {
    Le(b, 0xFF, 1);
    Le(b, uint32_t(n), 2);
  } else {
    Le(b, 0xFF, 1);
    Le(b, 0xFFFF, 2);
    Le(b, uint32_t(n), 4);
  }
  b.insert(b.end(), s.begin(), s.end());
}
// One button record has 13 fixed bytes (id 4, image 4, style 1, own flag 4) before its text. After
// the 4-byte count, the first button's text length therefore sits at offset 17, which the refusal
// test patches.
void Button(Bytes& b, UINT id, int image, BYTE style, bool own, const std::string& text) {
  Le(b, id, 4);
  Le(b, uint32_t(image), 4);
  Le(b, style, 1);
  Le(b, own ? 1 : 0, 4);
  Text(b, text);
}

class BarState : public BarFixture {
 protected:
  // The registry key makes the profile calls go to the registry instead of an INI file. A
  // customisable bar will neither save nor load without it, so each test that needs an INI file
  // has to undo this itself.
  void SetUp() override {
    BarFixture::SetUp();
    app_.SetRegistryKey("Vendrix Test");
  }
  // Tests that call plain Make instead get a bar whose save leaves out the button settings and the
  // custom button places.
  void MakeCustomizable(const std::vector<UINT>& ids) {
    Make(ids);
    GiveCommandList();
    bar_.SetCustomizable(TRUE, FALSE);
  }
  // GetProfileBinary hands over a new[] buffer, which is copied and freed here. A missing value
  // comes back as an empty vector, so comparing with a non-empty expectation also proves that the
  // value exists.
  Bytes Stored(LPCSTR section, LPCSTR name) {
    BYTE* data = nullptr;
    UINT n = 0;
    if (!app_.GetProfileBinary(section, name, &data, &n)) return {};
    Bytes out(data, data + n);
    delete[] data;
    return out;
  }
  // A stored blob is two values: the bytes, and an integer under the same name with "_Size" added.
  // The size is a separate argument so that a test can store one that disagrees with the bytes.
  void Store(LPCSTR section, const CString& name, const Bytes& bytes, int size) {
    app_.WriteProfileBinary(section, name, bytes.data(), UINT(bytes.size()));
    app_.WriteProfileInt(section, name + "_Size", size);
  }
  // Works for integer values only, which is why tests ask for the "_Size" companion of a blob. The
  // default is a number that no test stores, so getting it back means that the value is absent.
  bool HasValue(LPCSTR section, LPCSTR name) {
    constexpr int kAbsent = -12345;
    return int(app_.GetProfileInt(section, name, kAbsent)) != kAbsent;
  }
  // For a separator the control keeps the width in pixels in iBitmap, the field that holds the
  // image index of other buttons.
  int SeparatorWidth(int index) {
    TBBUTTON b{};
    bar_.SendMessage(TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&b));
    return b.iBitmap;
  }
  // Reads the texts the buttons show; a text the bar holds back is reached through GetHiddenText
  // instead.
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (int i = 0; i < bar_.GetCount(); ++i) out.push_back(std::string(bar_.GetButtonText(i)));
    return out;
  }

  // AfxGetApp() returns this object while a test runs, and its name is part of the registry path
  // the tests open. As a member of the derived fixture it is destroyed before bar_ and host_,
  // whose windows TearDown has already closed by then.
  CWinApp app_{"FramesTest"};
};

TEST_F(BarState, AStoredLayoutLoadsAndSavesBackByteForByte) {
  MakeCustomizable({A, B, ID_SEPARATOR, C, M, OWN});
  // Hidden texts of every length form: byte (254), word (255, 65533) and dword (65534).
  const std::string t254(254, 'a'), t255(255, 'b'), t65533(65533, 'c'), t65534(65534, 'd');
  Bytes blob;
  Le(blob, 6, 4);
  Button(blob, A, 5, TBSTYLE_BUTTON, false, t254);
  Button(blob, B, 6, TBSTYLE_CHECK, false, t255);
  // The width is read from the live control, so the byte comparison after saving does not depend
  // on a fixed number.
  Button(blob, 0, SeparatorWidth(2), TBSTYLE_SEP, false, "");
  Button(blob, C, 7, TBSTYLE_BUTTON, false, t65533);
  Button(blob, M, 8, TBSTYLE_BUTTON, false, t65534);
  // Only this button has the own flag set. Its text is therefore shown, while the texts of the
  // others load as hidden ones.
  Button(blob, OWN, 9, TBSTYLE_BUTTON, true, "Own");
  Store("Bars", "One_ButtonsSettings", blob, int(blob.size()));
  // An empty list of places is still stored, as a count of zero in 4 bytes.
  Bytes none;
  Le(none, 0, 4);
  Store("Bars", "One_CustomButtonsPositions", none, 4);

  ASSERT_TRUE(bar_.LoadBarState("Bars", "One", FALSE));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"", "", "", "", "", "Own"})) << "hidden texts are not shown";
  EXPECT_EQ(std::string(bar_.GetHiddenText(A)), t254);
  EXPECT_EQ(std::string(bar_.GetHiddenText(M)), t65534);
  // The mask leaves the low byte, which is as wide as the style field in the stored record.
  EXPECT_EQ(bar_.GetButtonStyle(1) & 0xFF, UINT(TBSTYLE_CHECK));

  // The loaded blob is still in the registry, so a save that did nothing would pass the byte
  // comparison. Zeroing the size first makes the size check below prove that the pair was written
  // again.
  app_.WriteProfileInt("Bars", "One_ButtonsSettings_Size", 0);
  ASSERT_TRUE(bar_.SaveBarState("Bars", "One", FALSE));
  EXPECT_EQ(Stored("Bars", "One_ButtonsSettings"), blob);
  EXPECT_EQ(int(app_.GetProfileInt("Bars", "One_ButtonsSettings_Size", 0)), int(blob.size()));
  EXPECT_EQ(Stored("Bars", "One_CustomButtonsPositions"), none);
  // The control's own state sits under the application key, subkey of the section, named by the bar.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vendrix Test\\FramesTest\\Bars", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  // Null buffers ask only whether the value exists; its bytes are not compared.
  EXPECT_EQ(RegQueryValueExA(key, "One", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(BarState, AWideStoredTextLoadsAsText) {
  MakeCustomizable({A});
  Bytes blob;
  Le(blob, 1, 4);
  Le(blob, A, 4);
  Le(blob, 0, 4);
  Le(blob, 0, 1);
  Le(blob, 1, 4);
  // The string's length is written as three parts: FF and the word 0xFFFE mark it as wide, then
  // the length starts afresh with its own byte form. The 4 counts characters, so 8 bytes of text
  // follow.
  Le(blob, 0xFF, 1);
  Le(blob, 0xFFFE, 2);  // a wide string follows
  Le(blob, 4, 1);
  for (char16_t c : std::u16string(u"Wide")) Le(blob, c, 2);
  Store("Bars", "One_ButtonsSettings", blob, int(blob.size()));
  ASSERT_TRUE(bar_.LoadBarState("Bars", "One", FALSE));
  EXPECT_EQ(std::string(bar_.GetButtonText(0)), "Wide");
}

TEST_F(BarState, CustomButtonPlacesAreStoredAndComeBack) {
  MakeCustomizable({A, B});
  CColourButton box;
  const int reg = Register(&box, 900);
  ASSERT_TRUE(bar_.InsertCustomButton(1, reg, WS_CHILD | WS_VISIBLE));
  ASSERT_TRUE(bar_.SaveBarState("Bars", "One", FALSE));
  // The expected list is a count of 1, then the button index 1 and the control id 900. It holds
  // the control id, not the registration index that Register returned.
  Bytes expected;
  Le(expected, 1, 4);
  Le(expected, 1, 4);
  Le(expected, 900, 4);
  EXPECT_EQ(Stored("Bars", "One_CustomButtonsPositions"), expected);

  // Deleting the place leaves 57600 57601, and the move swaps them. The load then has to restore
  // both the order and the custom button.
  bar_.SendMessage(TB_DELETEBUTTON, 1);
  bar_.SendMessage(TB_MOVEBUTTON, 0, 1);
  ASSERT_EQ(Layout(), "57601 57600");
  ASSERT_TRUE(bar_.LoadBarState("Bars", "One", FALSE));
  EXPECT_EQ(Layout(), "57600 [900] 57601");
}

TEST_F(BarState, TheProcessWideTableIsWrittenByTheFirstSaverAndReadByTheFirstLoader) {
  Make({A});
  CWKCoolToolBar second;
  ASSERT_TRUE(second.CreateEx(&host_, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), 101));
  CColourButton box;
  Register(&box, 900, WK_CBM_DOCKED_HORZ, 80);
  box.note = "first";
  ASSERT_TRUE(bar_.SaveBarState("Bars", "One", FALSE)) << "a bar that is not customisable still saves";
  // One entry: control id, place width 80, a value Register does not set, the mode mask, the
  // substitute image 2 and finally whatever the object's Save wrote, here the note.
  Bytes table;
  Le(table, 1, 4);
  Le(table, 900, 4);
  Le(table, 80, 4);
  Le(table, uint32_t(-1), 4);
  Le(table, WK_CBM_DOCKED_HORZ, 4);
  Le(table, 2, 4);
  Text(table, "first");
  EXPECT_EQ(Stored("Bars", "Toolbars_CustomButtonsSettings"), table);
  // If the second save wrote the table again, it would carry this note. The load further down
  // expects "first".
  box.note = "second";
  ASSERT_TRUE(second.SaveBarState("Others", "Two", FALSE));
  EXPECT_FALSE(HasValue("Others", "Toolbars_CustomButtonsSettings_Size"));

  // Loading puts the stored placement and the object's data back, once.
  WKCUSTOMBUTTONDESCRIPTOR changed;
  // Lookup fills a copy, so the changed width reaches the table only through
  // SetRegisteredCustomButton. The load then has a wrong 10 to replace with the stored 80.
  vx::frames::LookupRegisteredCustomButton(900, &changed);
  changed.nPlaceWidth = 10;
  vx::frames::SetRegisteredCustomButton(900, changed);
  ASSERT_TRUE(bar_.LoadBarState("Bars", "One", FALSE));
  WKCUSTOMBUTTONDESCRIPTOR loaded;
  vx::frames::LookupRegisteredCustomButton(900, &loaded);
  EXPECT_EQ(loaded.nPlaceWidth, 80);
  EXPECT_EQ(std::string(box.note), "first");
  // The second bar loads from the same section, so reading the table again would turn the note
  // back into "first".
  box.note = "later";
  ASSERT_TRUE(second.LoadBarState("Bars", "One", FALSE));
  EXPECT_EQ(std::string(box.note), "later");
  // TearDown closes only bar_ and host_, so this local bar has to close its own window.
  second.DestroyWindow();
}

TEST_F(BarState, ABarThatIsNotCustomizableWritesOnlyTheTableAndItsProperties) {
  Make({A, B});
  ASSERT_TRUE(bar_.SaveBarState("Bars", "One", TRUE));
  EXPECT_FALSE(HasValue("Bars", "One_ButtonsSettings_Size"));
  EXPECT_FALSE(HasValue("Bars", "One_CustomButtonsPositions_Size"));
  EXPECT_TRUE(HasValue("Bars", "Toolbars_CustomButtonsSettings_Size"));
  EXPECT_TRUE(HasValue("Bars_One", "Cool"));
  // The default of -1 shows that the 0 was really stored and is not just a missing value.
  EXPECT_EQ(int(app_.GetProfileInt("Bars_One", "Customizable", -1)), 0);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vendrix Test\\FramesTest\\Bars", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_NE(RegQueryValueExA(key, "One", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS) << "no control state";
  RegCloseKey(key);
}

TEST_F(BarState, ACustomizableBarNeedsARegistryProfile) {
  CWinApp* app = AfxGetApp();
  app->m_pszRegistryKey = nullptr;  // the profile goes to an INI file now
  MakeCustomizable({A});
  // The properties were asked for with TRUE, yet the refusal comes before they are written too, as
  // the missing "Cool" value shows.
  EXPECT_FALSE(bar_.SaveBarState("Bars", "One", TRUE));
  EXPECT_FALSE(HasValue("Bars", "One_ButtonsSettings_Size"));
  EXPECT_FALSE(HasValue("Bars_One", "Cool")) << "nothing written";
  EXPECT_FALSE(bar_.LoadBarState("Bars", "One", FALSE));
}

TEST_F(BarState, PropertiesComeBackAndTheSystemColourMarkStays) {
  Make({A, B});
  bar_.SetButtonsText(0, 65535, WK_TBTEXT_PROMPT);
  ASSERT_EQ(Texts(), (std::vector<std::string>{"Send the fax now", "Print"}));
  for (COLORREF& c : bar_.m_clrColors) c = RGB(1, 2, 3);
  // This mark is stored as 0xFF000000. RGB() leaves the top byte zero, so the mark cannot be
  // confused with a chosen colour.
  bar_.m_clrColors[4] = WK_TBCOLOR_DEFAULT;  // the hot background
  bar_.m_bCool = TRUE;
  bar_.m_nIndent = 5;
  ASSERT_TRUE(bar_.SaveBarState("Bars", "One", TRUE));
  EXPECT_EQ(app_.GetProfileInt("Bars_One", "HotBkColor", 0), 0xFF000000u);
  EXPECT_EQ(app_.GetProfileInt("Bars_One", "HotTextColor", 0), UINT(RGB(1, 2, 3)));

  // Every saved property is spoiled first, so the values checked after the load can only have come
  // from the store.
  for (COLORREF& c : bar_.m_clrColors) c = RGB(9, 9, 9);
  bar_.m_bCool = FALSE;
  bar_.m_nIndent = 0;
  // Changes the text type in the store only. The bar still has prompt texts when it loads, which
  // is the change of type that empties them.
  app_.WriteProfileInt("Bars_One", "TextType", WK_TBTEXT_CUSTOM);
  ASSERT_TRUE(bar_.LoadBarState("Bars", "One", TRUE));
  EXPECT_EQ(bar_.m_clrColors[4], WK_TBCOLOR_DEFAULT) << "the system colour is used";
  EXPECT_EQ(bar_.m_clrColors[0], RGB(1, 2, 3));
  EXPECT_EQ(bar_.m_clrColors[11], RGB(1, 2, 3));
  EXPECT_TRUE(bar_.m_bCool);
  EXPECT_EQ(bar_.m_nIndent, 5);
  EXPECT_EQ(bar_.GetTextType(), WK_TBTEXT_CUSTOM);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"", ""})) << "custom texts loaded over another type start empty";
}

TEST_F(BarState, AStoredBlobThatDoesNotFitItsSizeIsRefusedAndTheBarStaysAsItWas) {
  MakeCustomizable({A, B, C});
  CColourButton box;
  const int reg = Register(&box, 900);
  ASSERT_TRUE(bar_.InsertCustomButton(1, reg, WS_CHILD | WS_VISIBLE));
  bar_.SetButtonText(0, "Send");
  const std::string layout = Layout();
  const auto texts = Texts();

  Bytes good;
  Le(good, 1, 4);
  Button(good, A, 3, 0, true, "Other");
  Bytes positions;
  // One place: index 2 for control 900, which now stands at index 1. A load that goes through is
  // therefore visible as a move.
  Le(positions, 1, 4);
  Le(positions, 2, 4);
  Le(positions, 900, 4);
  struct Case {
    const char* what;
    Bytes buttons;
    int buttons_size;
    Bytes places;
    int places_size;
  };
  // Takes the blob by value, so good and positions stay intact for the other cases. It overwrites
  // bytes without growing the blob, so the patch has to fit.
  auto with = [](Bytes b, size_t at, std::vector<BYTE> patch) {
    for (size_t i = 0; i < patch.size(); ++i) b[at + i] = patch[i];
    return b;
  };
  // A count of 0x7FFFFFFF, while the bytes hold a single button.
  Bytes huge_count = with(good, 0, {0xFF, 0xFF, 0xFF, 0x7F});
  // Replaces the length byte at offset 17 and the first two letters. The word 0xFFF0 is below
  // 0xFFFE, so it counts as a real length of 65520.
  Bytes long_text = with(good, 17, {0xFF, 0xF0, 0xFF});      // a word length past the end
  Bytes dword_text = good;
  // Cuts the blob just before its text length, then adds a dword length of 0xFFFFFFF0 with no
  // characters behind it.
  dword_text.resize(17);
  Le(dword_text, 0xFF, 1);
  Le(dword_text, 0xFFFF, 2);
  Le(dword_text, 0xFFFFFFF0u, 4);
  // The stored size includes the extra byte, so size and blob agree and only parsing can find the
  // leftover.
  Bytes trailing = good;
  trailing.push_back(0);
  // 1000 places (0x3E8), with bytes for one.
  Bytes places_count = with(positions, 0, {0xE8, 0x03, 0, 0});
  const Case cases[] = {
      {"size larger than the blob", good, int(good.size()) + 1, positions, int(positions.size())},
      {"size smaller than the blob", good, int(good.size()) - 1, positions, int(positions.size())},
      {"negative size", good, -1, positions, int(positions.size())},
      {"count beyond the bytes", huge_count, int(huge_count.size()), positions, int(positions.size())},
      {"word text length past the end", long_text, int(long_text.size()), positions, int(positions.size())},
      {"dword text length past the end", dword_text, int(dword_text.size()), positions, int(positions.size())},
      {"bytes left over", trailing, int(trailing.size()), positions, int(positions.size())},
      {"too many places", good, int(good.size()), places_count, int(places_count.size())},
      {"empty blob", Bytes{}, 0, positions, int(positions.size())},
  };
  // Both blobs have to be checked before either is applied. In the "too many places" case the
  // button blob is good, and applying it early would change the first text from "Send" to "Other".
  for (const Case& c : cases) {
    Store("Bars", "One_ButtonsSettings", c.buttons, c.buttons_size);
    Store("Bars", "One_CustomButtonsPositions", c.places, c.places_size);
    EXPECT_FALSE(bar_.LoadBarState("Bars", "One", FALSE)) << c.what;
    EXPECT_EQ(Layout(), layout) << c.what;
    EXPECT_EQ(Texts(), texts) << c.what;
    EXPECT_TRUE(box.wnd.GetStyle() & WS_VISIBLE) << c.what;
  }
  // The same blobs, fitting, load.
  Store("Bars", "One_ButtonsSettings", good, int(good.size()));
  Store("Bars", "One_CustomButtonsPositions", positions, int(positions.size()));
  // Kept from before the load, to tell a moved window from one that was destroyed and created
  // again.
  const HWND window = box.wnd.m_hWnd;
  ASSERT_TRUE(bar_.LoadBarState("Bars", "One", FALSE));
  EXPECT_EQ(std::string(bar_.GetButtonText(0)), "Other");
  EXPECT_EQ(bar_.FindCustomButton(900), 2) << "the custom button moved to its stored place";
  EXPECT_EQ(box.wnd.m_hWnd, window) << "with the window it had";
  EXPECT_TRUE(::IsWindowVisible(window));
}

}  // namespace
