// A script with every kind of resource is compiled at build time (resources/every_kind.rc in this
// folder); these tests load it as a module and read each resource back through the resource
// functions, decoding the binary layouts field by field and comparing images with their files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/resources.h"
#include "tools/testmain/vx_test.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The check is non-fatal because the function returns a value; a missing fixture is reported and
// yields empty bytes.
Bytes ReadFixture(const std::string& name) {
  std::ifstream in(vx::test::SourcePath(std::string("platform/kernel/tests/resources/") + name), std::ios::binary);
  EXPECT_TRUE(in) << name;
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads little-endian fields in order and fails the test on a read past the end.
class Reader {
 public:
  // Keeps a pointer and no copy, so the bytes must outlive the reader.
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // The low byte comes first: 0x41, 0x9C reads as 0x9C41, which is 40001.
  uint16_t U16() {
    Need(2);
    uint16_t v = uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint32_t U32() {
    // The low half is read in its own statement because two U16 calls in one expression could run
    // in either order.
    uint32_t lo = U16();
    return lo | (uint32_t(U16()) << 16);
  }
  uint8_t U8() {
    Need(1);
    return data_[pos_++];
  }
  int16_t S16() { return int16_t(U16()); }
  // Consumes the closing zero but leaves it out of the result. Text without a terminator ends in
  // the exception from Need.
  std::u16string Text() {
    std::u16string s;
    for (uint16_t c; (c = U16()) != 0;) s += char16_t(c);
    return s;
  }
  // A name or ordinal field: "#n" for an ordinal, "" for none, else the text (ASCII here).
  std::string NameOrOrdinal() {
    uint16_t first = U16();
    // The marker 0xFFFF is followed by the number, so FF FF 82 00 becomes "#130".
    if (first == 0xFFFF) return "#" + std::to_string(U16());
    if (first == 0) return "";
    // The word just read was the first character, so step back and let Text read it again.
    pos_ -= 2;
    std::string s;
    for (char16_t c : Text()) s += char(c);
    return s;
  }
  // Rounds up to a multiple of 4 counted from the start of the data: 34 becomes 36 and 36 stays.
  // The position may pass the end; the next read reports that.
  void Align4() { pos_ = (pos_ + 3) & ~size_t(3); }
  size_t pos() const { return pos_; }
  void Seek(size_t pos) { pos_ = pos; }
  // True only at the exact end, so leftover bytes fail a test just as missing ones do.
  bool AtEnd() const { return pos_ == size_; }

 private:
  // Called before bytes are touched. Recording the failure is not enough, since the caller would
  // go on to index past the data; the exception stops it.
  void Need(size_t n) {
    if (pos_ + n > size_) {
      ADD_FAILURE() << "read past the end at " << pos_;
      throw std::runtime_error("short");
    }
  }
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Keeps the low byte of each unit, so it suits ASCII text such as the version keys.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += char(c);
  return out;
}

// Loads the compiled fixture module for each test. Resource takes a private copy of one resource's
// bytes, which a test compares whole or walks with a Reader; the order of the Reader calls is then
// the expected layout.
class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fixes the language so that the results do not depend on the machine's settings. The module
    // path must likewise be set before LoadLibraryA searches for the bundle.
    vx::kernel::SetLanguageForTesting(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    setenv("VX_MODULE_PATH", vx::test::BuildPath("resources/test-bundles").c_str(), 1);
    module_ = LoadLibraryA("vxrestest");
    ASSERT_NE(module_, nullptr) << "bundle not found in " << getenv("VX_MODULE_PATH");
  }
  void TearDown() override {
    // TearDown also runs when the assertion in SetUp fails, and then there is no module to free.
    if (module_) FreeLibrary(module_);
  }
  // Goes through find, load and lock, then copies SizeofResource bytes. A resource that is not
  // found is reported and gives an empty vector, so callers must check the size before indexing.
  Bytes Resource(LPCSTR name, LPCSTR type) {
    HRSRC r = FindResourceA(module_, name, type);
    EXPECT_NE(r, nullptr);
    if (!r) return {};
    HGLOBAL g = LoadResource(module_, r);
    const auto* p = static_cast<const uint8_t*>(LockResource(g));
    EXPECT_NE(p, nullptr);
    return Bytes(p, p + SizeofResource(module_, r));
  }
  HMODULE module_ = nullptr;
};

TEST_F(ResourcesTest, StringsLoadInBothFormsWithTruncationAndLanguage) {
  char buf[64];
  EXPECT_EQ(LoadStringA(module_, 1, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "Hello");
  // Strings are stored in blocks of 16: id n is in block n / 16 + 1 at place n % 16. So 15 is the
  // last of block 1, 16 the first of block 2, and 61457 the second of block 3842.
  EXPECT_EQ(LoadStringA(module_, 15, buf, sizeof buf), 14);
  EXPECT_STREQ(buf, "Fifteen joined");  // adjacent literals join
  EXPECT_GT(LoadStringA(module_, 16, buf, sizeof buf), 0);
  // The literal is split after \x9C because the "b" that follows is a hex digit and would be read
  // as part of the escape.
  EXPECT_STREQ(buf, "Fax \"\xC3\x9C" "bertragung\" 100%\tdone");
  EXPECT_EQ(LoadStringA(module_, 61457, buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "Hide");

  // Missing ids, in a present block and in an absent one, give 0 and an empty text.
  for (UINT missing : {2u, 40u, 70000u}) {
    // Old text in the buffer shows that the call itself writes the empty string.
    strcpy(buf, "junk");
    EXPECT_EQ(LoadStringA(module_, missing, buf, sizeof buf), 0) << missing;
    EXPECT_STREQ(buf, "") << missing;
  }

  // A buffer that ends inside the two-byte "Ü" keeps whole characters only.
  EXPECT_EQ(LoadStringA(module_, 16, buf, 7), 5);
  EXPECT_STREQ(buf, "Fax \"");
  EXPECT_EQ(LoadStringA(module_, 1, buf, 1), 0);
  EXPECT_STREQ(buf, "");

  char16_t wbuf[8];
  EXPECT_EQ(LoadStringW(module_, 1, wbuf, 3), 2);
  EXPECT_EQ(std::u16string(wbuf), u"He");
  const std::u16string accented = u"Fax \"\u00DCbertragung\" 100%\tdone";
  const char16_t* direct = nullptr;
  // With size 0 the buffer argument is the address of a pointer, which is set to the text inside
  // the resource. That text need not be terminated, so its length comes from the return value.
  EXPECT_EQ(LoadStringW(module_, 16, reinterpret_cast<LPWSTR>(&direct), 0), int(accented.size()));
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(std::u16string(direct, accented.size()), accented);

  // The user's language is the default choice.
  vx::kernel::SetLanguageForTesting(MAKELANGID(LANG_GERMAN, 1));
  EXPECT_EQ(LoadStringA(module_, 1, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "Hallo");
  // Back to English first, so the German text expected next can come only from the separate
  // resource language setting.
  vx::kernel::SetLanguageForTesting(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  LoadStringA(module_, 1, buf, sizeof buf);
  EXPECT_STREQ(buf, "Hello");

  vx::kernel::SetResourceLanguage(MAKELANGID(LANG_GERMAN, 1));
  EXPECT_EQ(LoadStringA(module_, 1, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "Hallo");
  // Another German variant falls back to its primary language.
  vx::kernel::SetResourceLanguage(MAKELANGID(LANG_GERMAN, 2));
  LoadStringA(module_, 1, buf, sizeof buf);
  EXPECT_STREQ(buf, "Hallo");
  // A language with no strings falls back to US English.
  vx::kernel::SetResourceLanguage(MAKELANGID(LANG_FRENCH, 1));
  LoadStringA(module_, 1, buf, sizeof buf);
  EXPECT_STREQ(buf, "Hello");
  // SetUp does not touch this setting, so it is put back here to keep French from leaking into
  // later tests.
  vx::kernel::SetResourceLanguage(LANG_NEUTRAL);
}

TEST_F(ResourcesTest, FindResourceLooksUpByIdNameAndLanguageAndReportsErrors) {
  // Names compare without case; "#n" is the id n.
  EXPECT_NE(FindResourceA(module_, MAKEINTRESOURCEA(1), "fax_script"), nullptr);
  EXPECT_NE(FindResourceA(module_, "#2", "FAX_SCRIPT"), nullptr);
  EXPECT_NE(FindResourceW(module_, u"NOTES", MAKEINTRESOURCEW(10)), nullptr);
  // The Ex form takes the type before the name, the reverse of FindResourceA.
  EXPECT_NE(FindResourceExA(module_, RT_STRING, MAKEINTRESOURCEA(1), MAKELANGID(LANG_GERMAN, 1)), nullptr);

  SetLastError(0);
  EXPECT_EQ(FindResourceA(module_, MAKEINTRESOURCEA(9), "FAX_SCRIPT"), nullptr);
  // The two codes tell apart a type that exists without this name and a type that is absent
  // altogether.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(FindResourceA(module_, MAKEINTRESOURCEA(1), "NO_SUCH_TYPE"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));

  // A handle from elsewhere is refused rather than read.
  int not_a_resource = 0;
  EXPECT_EQ(SizeofResource(module_, reinterpret_cast<HRSRC>(&not_a_resource)), 0u);
  EXPECT_EQ(LoadResource(module_, reinterpret_cast<HRSRC>(&not_a_resource)), nullptr);
}

TEST_F(ResourcesTest, CustomAndRawDataResourcesKeepTheirBytes) {
  EXPECT_EQ(Resource(MAKEINTRESOURCEA(1), "FAX_SCRIPT"), ReadFixture("script.bin"));
  // Two 16-bit values, 1 and 2, then two single characters, then the 32-bit value 0x01020304 with
  // its lowest byte first, all without padding.
  EXPECT_EQ(Resource(MAKEINTRESOURCEA(2), "FAX_SCRIPT"),
            (Bytes{1, 0, 2, 0, 'a', 'b', 4, 3, 2, 1}));
  EXPECT_EQ(Resource("notes", RT_RCDATA), (Bytes{'h', 0, 'i', 0}));
  // The framework's own types: initial control data and tool bars.
  EXPECT_EQ(Resource(MAKEINTRESOURCEA(102), MAKEINTRESOURCEA(240)),
            (Bytes{0xEB, 0x03, 0x03, 0x04, 4, 0, 0, 0, 0x4F, 0x6E, 0x65, 0x00, 0, 0}));
  // Version 1, buttons 16 by 15, three items: command 40001, a separator stored as 0, and command
  // 40003.
  EXPECT_EQ(Resource(MAKEINTRESOURCEA(134), MAKEINTRESOURCEA(241)),
            (Bytes{1, 0, 16, 0, 15, 0, 3, 0, 0x41, 0x9C, 0, 0, 0x43, 0x9C}));
}

TEST_F(ResourcesTest, DialogTemplateHoldsEveryControlForm) {
  const Bytes d = Resource(MAKEINTRESOURCEA(102), RT_DIALOG);
  Reader r(d.data(), d.size());
  EXPECT_EQ(r.U32(), 0x80C800C0u);  // modal frame, popup, caption, system menu, set font
  EXPECT_EQ(r.U32(), 0u);
  // Read here because it sits at this place in the layout; it is compared once the expected table
  // exists.
  const uint16_t count = r.U16();
  // A braced list is evaluated left to right, so the four reads happen in field order.
  EXPECT_EQ((std::vector<int>{r.S16(), r.S16(), r.S16(), r.S16()}), (std::vector<int>{10, 20, 200, 100}));
  EXPECT_EQ(r.NameOrOrdinal(), "");  // menu
  EXPECT_EQ(r.NameOrOrdinal(), "");  // class
  EXPECT_EQ(r.Text(), u"Send a fax");
  // The font size and name are present only because the style above includes the set-font bit,
  // 0x40.
  EXPECT_EQ(r.U16(), 8);
  EXPECT_EQ(r.Text(), u"MS Sans Serif");

  struct Expected {
    std::string cls, text;
    uint16_t id;
    uint32_t style, ex_style;
    int x, y, cx, cy;
  };
  // Classes 128 to 133 are button, edit, static, list box, scroll bar and combo box; other classes
  // are stored by name. A text of "#128" is an ordinal too: that static control shows icon 128.
  // Rows follow the order in the template.
  const std::vector<Expected> expected = {
      {"#130", "&Name:", 0xFFFF, 0x50020000, 0, 7, 7, 40, 8},
      {"#129", "", 1001, 0x50810080, 0, 50, 5, 100, 12},
      {"#131", "", 1002, 0x50A00003, 0, 7, 22, 100, 50},
      {"#133", "", 1003, 0x50210003, 0, 110, 22, 80, 60},
      {"#128", "Options", 0xFFFF, 0x50000007, 0, 110, 40, 80, 40},
      {"#128", "&Cover page", 1004, 0x50010003, 0, 115, 50, 70, 10},
      {"#128", "Check", 1005, 0x50010002, 0, 115, 60, 70, 10},
      {"#128", "Radio", 1006, 0x50010004, 0, 115, 70, 30, 10},
      {"#128", "Auto", 1007, 0x50010009, 0, 150, 70, 30, 10},
      {"#130", "R", 0xFFFF, 0x50020002, 0, 0, 80, 10, 8},
      {"#130", "C", 0xFFFF, 0x50020001, 0, 12, 80, 10, 8},
      {"#130", "#128", 0xFFFF, 0x50000003, 0, 7, 80, 0, 0},
      {"#132", "", 1008, 0x50000000, 0, 0, 90, 100, 8},
      {"SysListView32", "", 1009, 0x50810001, 0x200, 0, 0, 10, 10},
      {"#128", "Push", 1010, 0x50000000, 0, 0, 0, 10, 10},
      {"#128", "OK", 1, 0x50010001, 0, 143, 80, 50, 14},
      {"#128", "Cancel", 2, 0x50000000, 0, 143, 80, 50, 14},
  };
  ASSERT_EQ(count, expected.size());
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.text + " " + std::to_string(e.id));
    // Each control starts on a 4-byte boundary, but the texts before it vary in length. Aligning
    // before a control and not after it keeps the exact end check below valid, as the last one has
    // no padding.
    r.Align4();
    EXPECT_EQ(r.U32(), e.style);
    EXPECT_EQ(r.U32(), e.ex_style);
    EXPECT_EQ((std::vector<int>{r.S16(), r.S16(), r.S16(), r.S16()}), (std::vector<int>{e.x, e.y, e.cx, e.cy}));
    EXPECT_EQ(r.U16(), e.id);
    EXPECT_EQ(r.NameOrOrdinal(), e.cls);
    EXPECT_EQ(r.NameOrOrdinal(), e.text);
    // A non-zero length would mean extra bytes here, which the loop does not skip.
    EXPECT_EQ(r.U16(), 0);  // no creation data
  }
  EXPECT_TRUE(r.AtEnd());
}

TEST_F(ResourcesTest, ExtendedDialogTemplate) {
  const Bytes d = Resource(MAKEINTRESOURCEA(103), RT_DIALOG);
  Reader r(d.data(), d.size());
  // The words 1 and 0xFFFF mark the extended layout; a plain template starts directly with its
  // style.
  EXPECT_EQ(r.U16(), 1);
  EXPECT_EQ(r.U16(), 0xFFFF);
  EXPECT_EQ(r.U32(), 77u);          // help id
  // The extended style comes before the style here, the reverse of the plain layout.
  EXPECT_EQ(r.U32(), 0x80u);        // tool window
  EXPECT_EQ(r.U32(), 0x80C000C0u);  // set font, modal frame, popup, caption
  EXPECT_EQ(r.U16(), 1);
  EXPECT_EQ((std::vector<int>{r.S16(), r.S16(), r.S16(), r.S16()}), (std::vector<int>{0, 0, 120, 60}));
  EXPECT_EQ(r.NameOrOrdinal(), "#134");
  EXPECT_EQ(r.NameOrOrdinal(), "");
  EXPECT_EQ(r.Text(), u"Extended");
  // The font carries more than in the plain form: size 9, weight 700, an italic byte and a
  // character set byte, then the name.
  EXPECT_EQ(r.U16(), 9);
  EXPECT_EQ(r.U16(), 700);
  EXPECT_EQ(r.U8(), 1);
  EXPECT_EQ(r.U8(), 0);
  EXPECT_EQ(r.Text(), u"Tahoma");
  r.Align4();
  // The control begins with its own help id, then extended style and style.
  EXPECT_EQ(r.U32(), 55u);
  EXPECT_EQ(r.U32(), 0x20000u);
  EXPECT_EQ(r.U32(), 0x50010000u);
  EXPECT_EQ((std::vector<int>{r.S16(), r.S16(), r.S16(), r.S16()}), (std::vector<int>{5, 5, 40, 14}));
  EXPECT_EQ(r.U32(), 70000u);  // 32-bit ids in the extended layout
  EXPECT_EQ(r.NameOrOrdinal(), "#128");
  EXPECT_EQ(r.NameOrOrdinal(), "Go");
  EXPECT_EQ(r.U16(), 0);
  EXPECT_TRUE(r.AtEnd());
}

TEST_F(ResourcesTest, MenusInBothLayouts) {
  const Bytes m = Resource(MAKEINTRESOURCEA(134), RT_MENU);
  Reader r(m.data(), m.size());
  EXPECT_EQ(r.U32(), 0u);  // version 0, no extra header
  // A popup has no id field, so its text follows the flags at once. Its items come next, up to the
  // one flagged 0x80; reading then continues at the level above. This popup lacks 0x80 because
  // "&Bar" follows it.
  EXPECT_EQ(r.U16(), 0x10);  // POPUP
  EXPECT_EQ(r.Text(), u"&File");
  EXPECT_EQ(r.U16(), 0);
  EXPECT_EQ(r.U16(), 40001);
  EXPECT_EQ(r.Text(), u"&Open...\tCtrl+O");
  EXPECT_EQ(r.U16(), 0);  // separator: no flags, id 0, empty text
  EXPECT_EQ(r.U16(), 0);
  EXPECT_EQ(r.Text(), u"");
  EXPECT_EQ(r.U16(), 0x80 | 0x01);  // last in the popup, grayed
  EXPECT_EQ(r.U16(), 40002);
  EXPECT_EQ(r.Text(), u"E&xit");
  EXPECT_EQ(r.U16(), 0x80 | 0x08);  // last at the top, checked
  EXPECT_EQ(r.U16(), 40003);
  EXPECT_EQ(r.Text(), u"&Bar");
  EXPECT_TRUE(r.AtEnd());

  const Bytes x = Resource(MAKEINTRESOURCEA(135), RT_MENU);
  Reader e(x.data(), x.size());
  // Version 1 is the extended layout. The 4 is the distance from the end of that field to the
  // first item, which is the 32-bit help id in between.
  EXPECT_EQ(e.U16(), 1);
  EXPECT_EQ(e.U16(), 4);
  EXPECT_EQ(e.U32(), 0u);
  EXPECT_EQ(e.U32(), 0u);    // type
  EXPECT_EQ(e.U32(), 0u);    // state
  EXPECT_EQ(e.U32(), 200u);  // id
  EXPECT_EQ(e.U16(), 0x81);  // last, popup
  EXPECT_EQ(e.Text(), u"&View");
  // Padding follows the text: "&View" starts at byte 22 and ends at 34, so the help id is at 36.
  // Only a popup has this help id; plain items go straight on to the next item.
  e.Align4();
  EXPECT_EQ(e.U32(), 9u);  // the popup's help id
  EXPECT_EQ(e.U32(), 0u);
  EXPECT_EQ(e.U32(), 8u);  // checked
  EXPECT_EQ(e.U32(), 40003u);
  EXPECT_EQ(e.U16(), 0);
  EXPECT_EQ(e.Text(), u"&Toolbar");
  e.Align4();
  EXPECT_EQ(e.U32(), 0x800u);  // separator
  EXPECT_EQ(e.U32(), 0u);
  EXPECT_EQ(e.U32(), 0u);
  EXPECT_EQ(e.U16(), 0x80);
  EXPECT_EQ(e.Text(), u"");
  EXPECT_TRUE(e.AtEnd());
}

TEST_F(ResourcesTest, AcceleratorTable) {
  const Bytes a = Resource(MAKEINTRESOURCEA(259), RT_ACCELERATOR);
  struct Entry {
    uint16_t flags, key, id;
  };
  const std::vector<Entry> expected = {
      {0x00, 15, 40001},          // "^O": control-O as an ASCII key
      {0x11, 'X', 40002},         // VIRTKEY ALT, letter upper-cased
      {0x01, 0x70, 40010},        // VK_F1
      {0x0F, 0x71, 40011},        // VIRTKEY CONTROL SHIFT NOINVERT
      {0x80, 'a', 40012},         // ASCII, last entry marked
  };
  // An entry is three 16-bit fields and two bytes of padding, so 8 bytes; the size check also
  // rules out trailing data.
  ASSERT_EQ(a.size(), expected.size() * 8);
  Reader r(a.data(), a.size());
  for (const Entry& e : expected) {
    EXPECT_EQ(r.U16(), e.flags);
    EXPECT_EQ(r.U16(), e.key);
    EXPECT_EQ(r.U16(), e.id);
    EXPECT_EQ(r.U16(), 0);
  }
}

TEST_F(ResourcesTest, BitmapIconAndCursorMatchTheirFiles) {
  const Bytes bmp = ReadFixture("tiny.bmp");
  // A bitmap resource leaves out the 14-byte file header and starts at the bitmap info header.
  EXPECT_EQ(Resource(MAKEINTRESOURCEA(26400), RT_BITMAP), Bytes(bmp.begin() + 14, bmp.end()));

  // The icon group names one RT_ICON per image of the .ico, each holding that image's bytes.
  const Bytes ico = ReadFixture("tiny.ico");
  Reader file(ico.data(), ico.size());
  file.Seek(4);
  const uint16_t images = file.U16();
  const Bytes group = Resource(MAKEINTRESOURCEA(128), RT_GROUP_ICON);
  Reader g(group.data(), group.size());
  EXPECT_EQ(g.U16(), 0);
  EXPECT_EQ(g.U16(), 1);
  ASSERT_EQ(g.U16(), images);
  for (uint16_t i = 0; i < images; ++i) {
    // The .ico file has a 6-byte header and 16-byte entries, so the entry for image 1 starts at
    // byte 22.
    file.Seek(6 + 16 * i);
    const uint8_t w = file.U8(), h = file.U8();
    file.U16();
    file.U32();
    const uint32_t size = file.U32(), offset = file.U32();
    EXPECT_EQ(g.U8(), w);
    EXPECT_EQ(g.U8(), h);
    g.U16();
    EXPECT_EQ(g.U16(), 1);   // planes
    EXPECT_EQ(g.U16(), 32);  // bits
    EXPECT_EQ(g.U32(), size);
    // The group's entry ends in a 16-bit resource id where the file has a 32-bit offset. Following
    // that id to its RT_ICON shows that the entry leads to the right image.
    const uint16_t id = g.U16();
    EXPECT_EQ(Resource(MAKEINTRESOURCEA(id), RT_ICON), Bytes(ico.begin() + offset, ico.begin() + offset + size));
  }

  const Bytes cur = ReadFixture("tiny.cur");
  const Bytes cgroup = Resource(MAKEINTRESOURCEA(28020), RT_GROUP_CURSOR);
  Reader c(cgroup.data(), cgroup.size());
  EXPECT_EQ(c.U16(), 0);
  EXPECT_EQ(c.U16(), 2);
  ASSERT_EQ(c.U16(), 1);
  // Cursor entries hold width and height as 16-bit values, unlike the single bytes used for icons.
  EXPECT_EQ(c.U16(), 32);
  EXPECT_EQ(c.U16(), 64);  // colour and mask halves
  EXPECT_EQ(c.U16(), 1);
  EXPECT_EQ(c.U16(), 1);   // monochrome
  // With one image, its data starts after the 6-byte header and one 16-byte entry, at byte 22.
  const Bytes image(cur.begin() + 22, cur.end());
  // The extra 4 bytes are the hot spot, two 16-bit values stored ahead of the image in the
  // resource.
  EXPECT_EQ(c.U32(), image.size() + 4);
  const uint16_t cid = c.U16();
  Bytes expected_cursor = {5, 0, 7, 0};  // hot spot
  expected_cursor.insert(expected_cursor.end(), image.begin(), image.end());
  EXPECT_EQ(Resource(MAKEINTRESOURCEA(cid), RT_CURSOR), expected_cursor);
}

// Walks version nodes: length, value length, type, key, value, children.
struct VersionNode {
  std::string key;
  uint16_t type = 0;
  // Raw bytes as stored; for a text value this includes the two bytes of its terminator.
  Bytes value;
  std::vector<VersionNode> children;
};

// The offset counts from the start of the whole resource, since padding is measured from there.
// The length includes the node's children, so at + length is where the search for children stops.
VersionNode ParseVersionNode(const Bytes& b, size_t at) {
  Reader r(b.data(), b.size());
  r.Seek(at);
  VersionNode n;
  const uint16_t length = r.U16();
  const uint16_t value_length = r.U16();
  n.type = r.U16();
  n.key = Narrow(r.Text());
  r.Align4();
  // For text (type 1) the value length counts UTF-16 units, for binary it counts bytes: 8 units
  // for "Vendrix" and its NUL make 16 bytes.
  const size_t value_bytes = n.type == 1 ? value_length * 2u : value_length;
  EXPECT_LE(r.pos() + value_bytes, at + length);
  n.value.assign(b.begin() + r.pos(), b.begin() + r.pos() + value_bytes);
  r.Seek(r.pos() + value_bytes);
  r.Align4();
  while (r.pos() < at + length) {
    const size_t child = r.pos();
    n.children.push_back(ParseVersionNode(b, child));
    // The recursive call used its own Reader, so this one still stands at the child's start. The
    // child's first word is its length without the padding after it, hence the alignment before
    // the next sibling.
    r.Seek(child + (b[child] | (b[child + 1] << 8)));
    r.Align4();
  }
  return n;
}

TEST_F(ResourcesTest, VersionInformation) {
  const Bytes v = Resource(MAKEINTRESOURCEA(1), RT_VERSION);
  ASSERT_GE(v.size(), 2u);
  // The root's length covers the entire resource.
  EXPECT_EQ(size_t(v[0] | (v[1] << 8)), v.size());
  const VersionNode root = ParseVersionNode(v, 0);
  EXPECT_EQ(root.key, "VS_VERSION_INFO");
  ASSERT_EQ(root.value.size(), 52u);
  Reader fixed(root.value.data(), root.value.size());
  EXPECT_EQ(fixed.U32(), 0xFEEF04BDu);
  EXPECT_EQ(fixed.U32(), 0x00010000u);
  EXPECT_EQ(fixed.U32(), 0x00030000u);  // 3.0
  // Each version half packs two numbers, the more significant in the high word: 0x00010011 is 1
  // and 17, which completes 3.0.1.17.
  EXPECT_EQ(fixed.U32(), 0x00010011u);  // .1.17
  EXPECT_EQ(fixed.U32(), 0x00030000u);
  EXPECT_EQ(fixed.U32(), 0u);
  EXPECT_EQ(fixed.U32(), 0x3Fu);
  EXPECT_EQ(fixed.U32(), 0u);
  EXPECT_EQ(fixed.U32(), 0x40004u);
  EXPECT_EQ(fixed.U32(), 2u);

  ASSERT_EQ(root.children.size(), 2u);
  const VersionNode& strings = root.children[0];
  EXPECT_EQ(strings.key, "StringFileInfo");
  ASSERT_EQ(strings.children.size(), 1u);
  // The table's key is the language 0x0409 and code page 0x04B0 in hex digits; the Translation
  // value below holds the same pair as two little-endian words.
  EXPECT_EQ(strings.children[0].key, "040904b0");
  ASSERT_EQ(strings.children[0].children.size(), 2u);
  const VersionNode& company = strings.children[0].children[0];
  EXPECT_EQ(company.key, "CompanyName");
  EXPECT_EQ(company.type, 1);
  EXPECT_EQ(company.value, (Bytes{'V', 0, 'e', 0, 'n', 0, 'd', 0, 'r', 0, 'i', 0, 'x', 0, 0, 0}));
  const VersionNode& var = root.children[1];
  EXPECT_EQ(var.key, "VarFileInfo");
  ASSERT_EQ(var.children.size(), 1u);
  EXPECT_EQ(var.children[0].key, "Translation");
  EXPECT_EQ(var.children[0].type, 0);
  EXPECT_EQ(var.children[0].value, (Bytes{0x09, 0x04, 0xB0, 0x04}));
}

}  // namespace
