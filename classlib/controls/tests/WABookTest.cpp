// Address book access on a folder of vCards, through the library the registry names (or the
// system folder's): one session per book, reading and writing the three fields, deleting, writes
// that fail reported as failures, and property copies that do not depend on their source.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classlib/controls/WKWABook.h"
#include "platform/registry/registry.h"
#include "platform/wab/provision.h"
#include "tools/testmain/vx_test.h"

namespace {

// The name holds a space, so each test that opens a book also passes such a path through the
// library.
std::string Folder() { return vx::test::Root() + "/user/fax contacts"; }

// The address book library this build made.
std::string WabLibrary() { return vx::test::BuildPath("modules/libvx_wab.so"); }

// Writes both cards afresh, undoing changes made by an earlier test or loop pass. It returns void
// because ASSERT_TRUE can only be used in such a function.
void Provision() {
  std::string error;
  ASSERT_TRUE(vx::wab::ProvisionAddressBook(WabLibrary(), "", &error)) << error;
  std::filesystem::create_directories(Folder());
  // Ann has no TEL line and Bob below has no ORG line, which gives the reading test one missing
  // field on each. The temporary stream closes at the end of the statement, so the card is on disk
  // before a book opens.
  std::ofstream(Folder() + "/ann.vcf") << "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Lee\r\nORG:Lee Shipping\r\nUID:ann\r\n"
                                          "END:VCARD\r\n";
  std::ofstream(Folder() + "/bob.vcf") << "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob\r\nTEL;TYPE=fax,home:+1 555 0100\r\n"
                                          "UID:bob\r\nEND:VCARD\r\n";
}

// An entry id here is the bare characters of the card's UID. The cast drops const only to fit the
// LPENTRYID type.
LPENTRYID Id(const char* uid) { return reinterpret_cast<LPENTRYID>(const_cast<char*>(uid)); }
// The terminating null is not counted: "ann" gives 3, the size GetEntryID is expected to report
// back.
ULONG IdSize(const char* uid) { return static_cast<ULONG>(std::strlen(uid)); }

TEST(WABook, OpensThroughTheRegistryOrTheSystemFolderOnceOnly) {
  for (bool registry : {true, false}) {
    SCOPED_TRACE(registry ? "DLLPath" : "system folder");
    Provision();
    if (registry) {
      // The value names the built library itself, not the system folder's link to it.
      HKEY key = nullptr;
      // The path goes into the key's default value, hence the null value name below, and its size
      // includes the terminating null, as REG_SZ data should.
      ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, vx::wab::kDllPathKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                  nullptr), ERROR_SUCCESS);
      ::RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(WabLibrary().c_str()),
                       static_cast<DWORD>(WabLibrary().size() + 1));
      ::RegCloseKey(key);
      EXPECT_EQ(CWKWABook::LibraryPath(), WabLibrary().c_str());
    } else {
      // Deleting a missing key fails, so the key must exist by now; the registry pass runs first
      // and creates it.
      ASSERT_EQ(::RegDeleteKeyA(HKEY_LOCAL_MACHINE, vx::wab::kDllPathKey), ERROR_SUCCESS);
      // Only the tail is compared, since the folder before it depends on the system: a backslash
      // and the nine characters of wab32.dll make 10.
      EXPECT_EQ(CWKWABook::LibraryPath().Right(10), "\\wab32.dll");
    }
    CWKWABook book(Folder().c_str());
    ASSERT_TRUE(book.Open());
    // A second Open on the same object is refused, yet the first session must go on working, as
    // the read that follows shows.
    EXPECT_FALSE(book.Open());
    // The caller owns the returned entry. Every test here deletes it while its book is still
    // alive.
    CWKMailUser* ann = book.OpenEntry(IdSize("ann"), Id("ann"));
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->GetDisplayName(), "Ann Lee");
    delete ann;
  }
}

TEST(WABook, ReadsAndWritesTheFieldsAMissingOneIsEmpty) {
  Provision();
  {
    // The inner scope ends this session before the second book opens, so the values read later
    // must come from the folder and not from this object's memory.
    CWKWABook book(Folder().c_str());
    ASSERT_TRUE(book.Open());
    CWKMailUser* ann = book.OpenEntry(IdSize("ann"), Id("ann"));
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->GetCompanyName(), "Lee Shipping");
    EXPECT_EQ(ann->GetHomeFaxNumber(), "");
    ULONG size = 0;
    LPENTRYID id = ann->GetEntryID(&size);
    ASSERT_EQ(size, 3u);
    // The id is not treated as null-terminated, so the string is built with its size, and before
    // the entry is deleted.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(id), size), "ann");
    EXPECT_TRUE(ann->SetDisplayName("Ann Lee-Park"));
    EXPECT_TRUE(ann->SetCompanyName("Park & Lee"));
    EXPECT_TRUE(ann->SetHomeFaxNumber("+44 20 7946 0000"));
    delete ann;
  }
  CWKWABook again(Folder().c_str());
  ASSERT_TRUE(again.Open());
  CWKMailUser* ann = again.OpenEntry(IdSize("ann"), Id("ann"));
  ASSERT_NE(ann, nullptr);
  EXPECT_EQ(ann->GetDisplayName(), "Ann Lee-Park");
  EXPECT_EQ(ann->GetCompanyName(), "Park & Lee");
  EXPECT_EQ(ann->GetHomeFaxNumber(), "+44 20 7946 0000");
  delete ann;
  CWKMailUser* bob = again.OpenEntry(IdSize("bob"), Id("bob"));
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(bob->GetHomeFaxNumber(), "+1 555 0100");
  EXPECT_EQ(bob->GetCompanyName(), "");
  delete bob;
}

TEST(WABook, DeletesAnEntry) {
  Provision();
  CWKWABook book(Folder().c_str());
  ASSERT_TRUE(book.Open());
  // Success has to show in three ways: the card file is gone, opening the id gives null, and that
  // failed open leaves an error on the book.
  ASSERT_TRUE(book.DeleteEntry(IdSize("bob"), Id("bob")));
  EXPECT_FALSE(std::filesystem::exists(Folder() + "/bob.vcf"));
  EXPECT_EQ(book.OpenEntry(IdSize("bob"), Id("bob")), nullptr);
  EXPECT_NE(book.GetLastError(), 0);
}

TEST(WABook, AWriteTheFolderRefusesIsAFailureWithItsError) {
  Provision();
  CWKWABook book(Folder().c_str());
  ASSERT_TRUE(book.Open());
  CWKMailUser* ann = book.OpenEntry(IdSize("ann"), Id("ann"));
  ASSERT_NE(ann, nullptr);
  // The folder goes away under the open entry (permissions do not stop the tests' user).
  std::filesystem::remove_all(Folder());
  // The entry was opened while the folder existed, so only the write can fail. The setter must
  // report it at once, and the error is read from the entry, not from the book.
  EXPECT_FALSE(ann->SetHomeFaxNumber("+1 555 0199"));
  EXPECT_NE(ann->GetLastError(), 0);
  delete ann;
}

// The whole content a value reaches, by its type, as text: equal texts mean equal deep contents.
std::string Describe(const SPropValue& v) {
  std::string out = std::to_string(v.ulPropTag) + ":";
  auto bytes = [&](const void* p, size_t n) {
    const auto* b = static_cast<const BYTE*>(p);
    for (size_t i = 0; i < n; ++i) out += std::to_string(b[i]) + ",";
  };
  auto s16 = [&](const char16_t* s) {
    for (; s && *s; ++s) out += std::to_string(*s) + ",";
  };
  // The count means something only for binary and multi-value types; other cases ignore it.
  // Multi-value cases also read through bin, relying on a count followed by a pointer.
  const ULONG type = PROP_TYPE(v.ulPropTag), count = v.Value.bin.cb;
  switch (type) {
    case PT_STRING8: out += v.Value.lpszA; break;
    case PT_UNICODE: s16(v.Value.lpszW); break;
    case 0x48: bytes(v.Value.lpguid, sizeof(GUID)); break;
    case PT_BINARY: bytes(v.Value.bin.lpb, count); break;
    // Three longs, for example, are 3 * 4 = 12 bytes; the 64-bit case below takes 8 bytes for each
    // element.
    case 0x1003: bytes(v.Value.bin.lpb, count * 4); break;
    case 0x1014: bytes(v.Value.bin.lpb, count * 8); break;
    case 0x101E:
      // The separator keeps element borders visible: "ab", "c" and "a", "bc" would otherwise give
      // the same text.
      for (ULONG i = 0; i < count; ++i) out += std::string(reinterpret_cast<char**>(v.Value.bin.lpb)[i]) + ";";
      break;
    case 0x101F:
      for (ULONG i = 0; i < count; ++i) s16(reinterpret_cast<char16_t**>(v.Value.bin.lpb)[i]);
      break;
    case 0x1102:
      for (ULONG i = 0; i < count; ++i) {
        const SBinary& b = reinterpret_cast<SBinary*>(v.Value.bin.lpb)[i];
        bytes(b.lpb, b.cb);
        out += ";";
      }
      break;
    // Scalars lie in the union itself. All its bytes are compared, even those past a short member
    // such as a long, so a copy must carry the whole union.
    default: bytes(&v.Value, sizeof v.Value); break;
  }
  return out;
}

TEST(WABook, PropertyCopiesAreIndependentOfTheirSourceForEveryType) {
  // Every source lives in heap blocks that are overwritten and freed before the copy is read.
  struct Source {
    std::vector<std::vector<BYTE>*> blocks;
    SPropValue value = {};
    void* Block(const void* data, size_t n) {
      auto* b = new std::vector<BYTE>(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + n);
      blocks.push_back(b);
      return b->data();
    }
    // Filling before freeing matters: released memory may keep its old bytes, and a copy that
    // merely kept the pointer could then still look right.
    ~Source() {
      for (auto* b : blocks) {
        std::fill(b->begin(), b->end(), 0xEE);
        delete b;
      }
    }
  };
  using Make = void (*)(Source&);
  // Block sizes for strings include the terminator: "Ann" takes 4 bytes, and the three wide
  // characters of the next text take (3 + 1) * 2 = 8. The lambdas capture nothing, so they convert
  // to the plain function pointer Make.
  const std::pair<const char*, Make> cases[] = {
      {"long", [](Source& s) { s.value.ulPropTag = PROP_TAG(PT_LONG, 0x6001); s.value.Value.l = -7; }},
      {"double", [](Source& s) { s.value.ulPropTag = PROP_TAG(0x5, 0x6002); s.value.Value.dbl = 2.5; }},
      {"64-bit", [](Source& s) { s.value.ulPropTag = PROP_TAG(0x14, 0x6003); s.value.Value.li = 1LL << 40; }},
      {"system time", [](Source& s) { s.value.ulPropTag = PROP_TAG(0x40, 0x6004); s.value.Value.li = 133000000000000000LL; }},
      {"8-bit string", [](Source& s) { s.value.ulPropTag = PR_DISPLAY_NAME; s.value.Value.lpszA = static_cast<LPSTR>(s.Block("Ann", 4)); }},
      {"wide string", [](Source& s) { s.value.ulPropTag = PROP_TAG(PT_UNICODE, 0x3001); s.value.Value.lpszW = static_cast<char16_t*>(s.Block(u"Zoë", 8)); }},
      {"class id", [](Source& s) { GUID g = IID_IMailUser; s.value.ulPropTag = PROP_TAG(0x48, 0x6005); s.value.Value.lpguid = static_cast<GUID*>(s.Block(&g, sizeof g)); }},
      {"binary", [](Source& s) { s.value.ulPropTag = PR_ENTRYID; s.value.Value.bin = {5, static_cast<LPBYTE>(s.Block("\1\2\3\4\5", 5))}; }},
      {"longs", [](Source& s) { LONG v[3] = {1, -2, 3}; s.value.ulPropTag = PROP_TAG(0x1003, 0x6006); s.value.Value.bin = {3, static_cast<LPBYTE>(s.Block(v, sizeof v))}; }},
      {"64-bits", [](Source& s) { int64_t v[2] = {5, -6}; s.value.ulPropTag = PROP_TAG(0x1014, 0x6007); s.value.Value.bin = {2, static_cast<LPBYTE>(s.Block(v, sizeof v))}; }},
      {"8-bit strings", [](Source& s) {
         // The strings and the array of pointers to them are separate blocks, so a copy has to
         // duplicate both levels.
         char* v[2] = {static_cast<char*>(s.Block("fax", 4)), static_cast<char*>(s.Block("home", 5))};
         s.value.ulPropTag = PROP_TAG(0x101E, 0x6008);
         s.value.Value.bin = {2, static_cast<LPBYTE>(s.Block(v, sizeof v))};
       }},
      {"wide strings", [](Source& s) {
         char16_t* v[1] = {static_cast<char16_t*>(s.Block(u"ab", 6))};
         s.value.ulPropTag = PROP_TAG(0x101F, 0x6009);
         s.value.Value.bin = {1, static_cast<LPBYTE>(s.Block(v, sizeof v))};
       }},
      {"binaries", [](Source& s) {
         // The escapes are octal, giving bytes 7 and 8. The second element is empty with a null
         // pointer, which a copy must accept.
         SBinary v[2] = {{2, static_cast<LPBYTE>(s.Block("\7\10", 2))}, {0, nullptr}};
         s.value.ulPropTag = PROP_TAG(0x1102, 0x600A);
         s.value.Value.bin = {2, static_cast<LPBYTE>(s.Block(v, sizeof v))};
       }},
  };
  for (const auto& [what, make] : cases) {
    SCOPED_TRACE(what);
    std::string expected;
    WabPropValue copy, assigned;
    {
      // The expected text is taken while the source lives. The value then passes through
      // construction, copying and assignment, and both the source and the intermediate copy are
      // gone at the closing brace.
      Source source;
      make(source);
      expected = Describe(source.value);
      copy = WabPropValue(source.value);
      WabPropValue second(copy);
      assigned = second;
    }
    EXPECT_EQ(Describe(copy.GetValue()), expected);
    EXPECT_EQ(Describe(assigned.GetValue()), expected);
  }
  // A default-made value has tag 0 and yields empty text.
  WabPropValue none;
  EXPECT_EQ(none.GetTag(), 0u);
  EXPECT_EQ(none.GetText(), "");
  SPropValue wide = {PROP_TAG(PT_UNICODE, 0x3001), 0, {}};
  // GetText must also turn wide text into the 8-bit form.
  wide.Value.lpszW = const_cast<char16_t*>(u"Fax");
  EXPECT_EQ(WabPropValue(wide).GetText(), "Fax");
}

}  // namespace
