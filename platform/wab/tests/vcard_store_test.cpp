// The vCard folder read and written through the address-book calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

#include "platform/kernel/text.h"
#include "platform/wab/tests/wab_support.h"
#include "tools/testmain/vx_test.h"

namespace vx::wab::test {
namespace {

// Every test here uses this one path, so a loop over several folders has to clear it between
// rounds; otherwise the cards of the round before would still be listed.
std::string Folder() { return vx::test::Root() + "/user/book"; }

// The book as the client sees it: each root row with its type, name, company and fax, and each
// list's rows under it; root entries in sorted order, since new cards' file names are random.
std::string Dump(OpenedBook& b) {
  std::vector<std::string> blocks;
  for (const Entry& e : b.RootRows()) {
    std::string out;
    ULONG type = 0;
    IUnknown* object = b.Open(e.id, &type);
    auto* prop = static_cast<IMAPIProp*>(object);
    if (e.type == MAPI_DISTLIST) {
      out += "list " + e.name + "\n";
      IDistList* list = nullptr;
      // QueryInterface hands out a reference of its own, so the list and the object it came from
      // are each released.
      EXPECT_EQ(object->QueryInterface(IID_IDistList, reinterpret_cast<void**>(&list)), S_OK);
      // Member rows keep the order of the list's table, unlike the root blocks sorted below, so an
      // expected listing also pins that order. Only one level is followed, which is why a list
      // that contains itself does not loop here.
      for (const Entry& m : b.Rows(list)) out += "  > " + m.name + "\n";
      list->Release();
    } else {
      // A property the entry lacks comes back from Text as "", so a card without ORG gives two
      // bars in a row, as in "user Alan Turing||+44-161-0000".
      out += "user " + e.name + "|" + b.Text(prop, PR_COMPANY_NAME) + "|" + b.Text(prop, PR_HOME_FAX_NUMBER) + "\n";
    }
    // The type told by OpenEntry has to agree with the PR_OBJECT_TYPE column of the same entry's
    // row.
    EXPECT_EQ(type, (ULONG)e.type);
    object->Release();
    blocks.push_back(out);
  }
  // Each block is an entry with its member lines, so sorting moves a list and its members
  // together. "list ..." sorts before "user ...", hence lists come first in the expected texts.
  std::sort(blocks.begin(), blocks.end());
  std::string all;
  for (const std::string& block : blocks) all += block;
  return all;
}

// One folder and its listing: files maps a file name to the card text in it, and expected is what
// Dump returns for that folder.
struct Fixture {
  const char* what;
  std::map<std::string, std::string> files;
  const char* expected;
};

// In the first case the fold "Grace \r\n Hopper" loses the line break and the one space after it;
// the space before the break stays, giving "Grace Hopper". The escaped comma and semicolon belong
// to the company, while the bare semicolon ends it, so "Computing" is not shown. Of the two TEL
// lines only the one typed both home and fax fills the last field. In the list case Team has three
// MEMBER lines but two rows, because the UID ending in 9 belongs to no card.
const Fixture kFixtures[] = {
    {"3.0 with CRLF, a folded name, escaped comma and semicolon, upper-case types",
     {{"a.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Grace \r\n Hopper\r\nN:Hopper;Grace;;;\r\n"
                "ORG:Navy\\, Reserve\\; Labs;Computing\r\nTEL;TYPE=HOME,FAX:+1 555 0100\r\n"
                "TEL;TYPE=WORK,FAX:+1 555 0199\r\nUID:g-1\r\nEND:VCARD\r\n"}},
     "user Grace Hopper|Navy, Reserve; Labs|+1 555 0100\n"},
    {"4.0 with LF, lower-case parameters, a quoted type list and a tel: URI",
     {{"b.vcf", "BEGIN:VCARD\nVERSION:4.0\nfn:Alan Turing\ntel;value=uri;type=\"fax,home\":tel:+44-161-0000\n"
                "UID:urn:uuid:0f3b2a94-1c1d-4c4e-9f00-aaaaaaaaaaaa\nEND:VCARD\n"}},
     "user Alan Turing||+44-161-0000\n"},
    {"2.1-style bare types, unknown and grouped properties",
     {{"c.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Edsger\r\nX-CUSTOM;X-P=1:kept\r\nitem1.EMAIL:e@example.org\r\n"
                "item1.X-ABLabel:home\r\nTEL;HOME;FAX:0301234\r\nTEL;CELL:0170\r\nUID:e-1\r\nEND:VCARD\r\n"}},
     "user Edsger||0301234\n"},
    {"two cards with one UID: the first by file name is the entry",
     {{"a.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:First\r\nUID:same\r\nEND:VCARD\r\n"},
      {"b.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Second\r\nUID:same\r\nEND:VCARD\r\n"}},
     "user First||\n"},
    {"a list with a member that names nothing and a list that contains itself",
     {{"1.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nUID:urn:uuid:00000000-0000-4000-8000-000000000001\r\nEND:VCARD\r\n"},
      {"2.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Team\r\n"
                "MEMBER:urn:uuid:00000000-0000-4000-8000-000000000001\r\nMEMBER:urn:uuid:99999999-0000-4000-8000-000000000009\r\n"
                "MEMBER:urn:uuid:00000000-0000-4000-8000-000000000003\r\n"
                "UID:urn:uuid:00000000-0000-4000-8000-000000000002\r\nEND:VCARD\r\n"},
      {"3.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Loop\r\n"
                "MEMBER:urn:uuid:00000000-0000-4000-8000-000000000003\r\nMEMBER:urn:uuid:00000000-0000-4000-8000-000000000002\r\n"
                "UID:urn:uuid:00000000-0000-4000-8000-000000000003\r\nEND:VCARD\r\n"}},
     "list Loop\n  > Loop\n  > Team\nlist Team\n  > Ann\n  > Loop\nuser Ann||\n"},
    {"a file that is no card and a card that never ends are passed over",
     {{"a.vcf", "not a card\r\n"},
      {"b.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cut\r\n"},
      {"c.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Whole\r\nEND:VCARD\r\n"}},
     "user Whole||\n"},
};

// A card's text as a tool that writes UTF-16 leaves it.
std::string Utf16(const std::string& text, bool little_endian, bool mark) {
  // The mark is added as a code unit before the bytes are split, so it follows the chosen byte
  // order: FF FE for little-endian, FE FF for big-endian.
  std::u16string units = (mark ? std::u16string(1, u'\xFEFF') : std::u16string()) + vx::kernel::Utf8ToUtf16(text);
  std::string bytes;
  for (char16_t u : units) {
    const char lo = char(u & 0xFF), hi = char(u >> 8);
    // The braces build a string of exactly two chars, so zero bytes count: "D" (0x0044) becomes 44
    // 00 or 00 44.
    bytes += little_endian ? std::string{lo, hi} : std::string{hi, lo};
  }
  return bytes;
}

// The umlauts, the ß and the é take two bytes each in UTF-8 and one unit in UTF-16, so a wrong
// guess at the encoding shows up in the name or the company.
const char kCardOfDoerte[] = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dörte Weiß\r\nORG:Café Ökonom\r\n"
                             "TEL;TYPE=HOME,FAX:0301\r\nUID:d-1\r\nEND:VCARD\r\n";

// Cards as contacts programs of other systems write them: each is read in what it was written
// in, and a file that holds no whole card is named with the reason.
TEST(VcardStore, CardsInOtherEncodingsAreReadDamagedOnesAreNamed) {
  struct Case {
    const char* what;
    // A std::string carries its length, which the UTF-16 cases need: they hold zero bytes, at
    // which a plain char pointer would end.
    std::string bytes;
    const char* listed;  // the book's listing, "" when the card cannot be read
    const char* why;     // the reason given for an unreadable file
  } cases[] = {
      {"UTF-8", kCardOfDoerte, "user Dörte Weiß|Café Ökonom|0301\n", ""},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + std::string(kCardOfDoerte), "user Dörte Weiß|Café Ökonom|0301\n", ""},
      {"UTF-16 little-endian with a byte order mark", Utf16(kCardOfDoerte, true, true), "user Dörte Weiß|Café Ökonom|0301\n", ""},
      {"UTF-16 big-endian without one", Utf16(kCardOfDoerte, false, false), "user Dörte Weiß|Café Ökonom|0301\n", ""},
      {"Latin-1, with Windows' euro sign",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:D\xF6rte Wei\xDF\r\nORG:Caf\xE9 \x80\r\nTEL;HOME;FAX:0301\r\nUID:d-1\r\nEND:VCARD\r\n",
       "user Dörte Weiß|Café €|0301\n", ""},
      {"empty", "", "", "the file is empty"},
      {"cut before its end", std::string(kCardOfDoerte).substr(0, 40), "", "the card does not end"},
      {"no card", "Dörte Weiß, 0301\n", "", "no BEGIN:VCARD"},
  };
  // The cut card stops after 40 bytes: 26 for the first two lines, 3 for "FN:", 10 for "Dörte Wei"
  // and the first of the two bytes of "ß". Even with half a character at its end, the reason given
  // has to be the missing end of the card.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Folder());
    WriteFiles(Folder(), {{"d.vcf", c.bytes}});
    {
      // The inner block releases the book before the folder is read a second time through
      // CardFolder, which reports on the files without the address-book calls.
      OpenedBook b(Folder());
      EXPECT_EQ(Dump(b), c.listed);
    }
    const std::vector<UnreadableCard> unreadable = CardFolder(Folder()).Unreadable();
    if (*c.why) {
      // An assertion rather than an expectation, since the lines below index the first element. A
      // failure here ends the whole test, later cases included.
      ASSERT_EQ(unreadable.size(), 1u);
      EXPECT_EQ(unreadable[0].file, "d.vcf");
      EXPECT_EQ(unreadable[0].why, c.why);
    } else {
      EXPECT_TRUE(unreadable.empty());
    }
    // Listing a card must not convert it on disk: the UTF-16 and Latin-1 files are compared byte
    // for byte.
    EXPECT_EQ(ReadFile(Folder() + "/d.vcf"), c.bytes) << "the file stays as it was";
  }
}

// A card read in another encoding and edited is written back in UTF-8, which every vCard reader
// takes; its other lines keep their text.
TEST(VcardStore, ALatinOneCardEditedIsWrittenInUtf8) {
  // The literal is split after \xDF because a hex escape takes in every hex digit that follows;
  // written together, the "e" of "Grüße" would become part of the escape.
  WriteFiles(Folder(), {{"d.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:D\xF6rte\r\nNOTE:Gr\xFC\xDF""e\r\nUID:d-1\r\nEND:VCARD\r\n"}});
  OpenedBook b(Folder());
  // The value of the card's UID line is its entry id, so a test can open a card it wrote itself
  // without searching the rows for it.
  IUnknown* object = b.Open("d-1");
  EXPECT_EQ(b.SetText(static_cast<IMAPIProp*>(object), PR_HOME_FAX_NUMBER, "0301"), S_OK);
  object->Release();
  // The card had no fax line, so one is added just before END. VERSION stays 2.1 although the text
  // is now UTF-8, and NOTE is converted along with the name.
  EXPECT_EQ(ReadFile(Folder() + "/d.vcf"),
            "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Dörte\r\nNOTE:Grüße\r\nUID:d-1\r\nTEL;TYPE=home,fax:0301\r\nEND:VCARD\r\n");
}

TEST(VcardStore, FixturesReadThroughTheAddressBookCalls) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.what);
    std::filesystem::remove_all(Folder());
    WriteFiles(Folder(), f.files);
    OpenedBook b(Folder());
    EXPECT_EQ(Dump(b), f.expected);
  }
}

// Besides the company and the home fax this card holds what an edit could damage: a folded PHOTO,
// a grouped EMAIL, an X- property with a parameter, and a second ORG component.
const char kForeignCard[] =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Other//Tool//EN\r\nFN:Kurt\r\nORG:Old Co;Unit 7\r\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAgGBgcGBQgHBwcJCQgKDA\r\n"
    " AAAAAA==\r\nitem1.EMAIL;TYPE=INTERNET:k@example.org\r\nX-SOCIALPROFILE;type=x:kurt\r\n"
    "TEL;TYPE=HOME,FAX:111\r\nUID:kurt-1\r\nEND:VCARD\r\n";

TEST(VcardStore, EditsKeepTheLinesTheStoreDoesNotMap) {
  WriteFiles(Folder(), {{"kurt.vcf", kForeignCard}});
  OpenedBook b(Folder());
  IUnknown* object = b.Open("kurt-1");
  auto* user = static_cast<IMAPIProp*>(object);
  // Another tool edits the card while we hold it open: its change survives our save.
  std::string edited = kForeignCard;
  // 27 is the length of the text searched for, so the replacement adds just the final "2".
  edited.replace(edited.find("X-SOCIALPROFILE;type=x:kurt"), 27, "X-SOCIALPROFILE;type=x:kurt2");
  WriteFiles(Folder(), {{"kurt.vcf", edited}});
  // SetText also saves, so these are two separate saves: the first has to pick up the other tool's
  // change, and the second works on the file the first one left.
  EXPECT_EQ(b.SetText(user, PR_COMPANY_NAME, "New, Co"), S_OK);
  EXPECT_EQ(b.SetText(user, PR_HOME_FAX_NUMBER, "222"), S_OK);
  object->Release();

  std::string text = ReadFile(Folder() + "/kurt.vcf");
  EXPECT_NE(text.find("VERSION:3.0\r\n"), std::string::npos) << "the card stays in its version\n" << text;
  EXPECT_EQ(text.find("VERSION:4.0"), std::string::npos);
  // Lines are looked for one by one, so their order is left open. In ORG only the first component
  // is replaced and its comma escaped, while "Unit 7" stays. TEL keeps its parameters in upper
  // case and changes only its number.
  for (const char* kept : {"PRODID:-//Other//Tool//EN\r\n", "FN:Kurt\r\n",
                           "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAgGBgcGBQgHBwcJCQgKDA\r\n AAAAAA==\r\n",
                           "item1.EMAIL;TYPE=INTERNET:k@example.org\r\n", "X-SOCIALPROFILE;type=x:kurt2\r\n",
                           "UID:kurt-1\r\n", "ORG:New\\, Co;Unit 7\r\n", "TEL;TYPE=HOME,FAX:222\r\n"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept << "\nin\n" << text;
  // The same open book shows the new values, with the comma no longer escaped.
  EXPECT_EQ(Dump(b), "user Kurt|New, Co|222\n");

  // A value set to what it was writes nothing.
  auto before = std::filesystem::last_write_time(Folder() + "/kurt.vcf");
  object = b.Open("kurt-1");
  EXPECT_EQ(b.SetText(static_cast<IMAPIProp*>(object), PR_COMPANY_NAME, "New, Co"), S_OK);
  object->Release();
  // SetText has called SaveChanges here too, so an equal modification time means that the save
  // itself left the file alone.
  EXPECT_EQ(std::filesystem::last_write_time(Folder() + "/kurt.vcf"), before);
}

TEST(VcardStore, CreateListMembersAndDelete) {
  // The folder has to be there first: creating an entry in a book without one answers
  // MAPI_E_NOT_FOUND.
  std::filesystem::create_directories(Folder());
  OpenedBook b(Folder());
  std::string ann = b.CreateContact("Ann", "Acme", "+49 30 1");
  std::string bob = b.CreateContact("Bob", "", "+49 30 2");
  std::string team = b.CreateList("Team");
  std::string inner = b.CreateList("Inner");
  ASSERT_FALSE(ann.empty());
  // rfind with position 0 can match only at the very start, so this checks the prefix.
  EXPECT_EQ(ann.rfind("urn:uuid:", 0), 0u);
  EXPECT_EQ(b.AddMember(team, ann), S_OK);
  EXPECT_EQ(b.AddMember(team, ann), S_OK);  // loose duplicate check: still one member
  EXPECT_EQ(b.AddMember(team, inner), S_OK);
  EXPECT_EQ(b.AddMember(inner, bob), S_OK);
  // Only ids of entries in the book can become members. No member object comes back in this case,
  // so AddMember saves nothing and passes the error on.
  EXPECT_EQ(b.AddMember(team, "no-such-entry"), MAPI_E_UNKNOWN_ENTRYID);
  EXPECT_EQ(Dump(b), "list Inner\n  > Bob\nlist Team\n  > Ann\n  > Inner\nuser Ann|Acme|+49 30 1\nuser Bob||+49 30 2\n");

  // Deleting from a list takes the member out of the list only.
  IUnknown* object = b.Open(team);
  IDistList* list = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IDistList, reinterpret_cast<void**>(&list)), S_OK);
  // The list pointer holds its own reference, so the object can go before the list is used.
  object->Release();
  // The SBinary only points at the bytes of ann, which therefore has to outlive the calls; its
  // length leaves out the terminating zero.
  SBinary one{static_cast<ULONG>(ann.size()), (LPBYTE)ann.data()};
  ENTRYLIST entries{1, &one};
  EXPECT_EQ(list->DeleteEntries(&entries, 0), S_OK);
  // Ann is still in the book at this point; the answer is about the list, which no longer names
  // her.
  EXPECT_EQ(list->DeleteEntries(&entries, 0), MAPI_E_NOT_FOUND);
  list->Release();
  EXPECT_EQ(Dump(b), "list Inner\n  > Bob\nlist Team\n  > Inner\nuser Ann|Acme|+49 30 1\nuser Bob||+49 30 2\n");

  // Deleting a list from the book removes the list alone; its members stay.
  IABContainer* root = b.Root(MAPI_MODIFY);
  SBinary list_id{static_cast<ULONG>(inner.size()), (LPBYTE)inner.data()};
  ENTRYLIST lists{1, &list_id};
  EXPECT_EQ(root->DeleteEntries(&lists, 0), S_OK);
  EXPECT_EQ(root->DeleteEntries(&lists, 0), MAPI_E_NOT_FOUND);
  root->Release();
  // Team lost Ann above and loses Inner with the deletion, so it stands without rows. Bob, who was
  // a member of Inner, is still an entry.
  EXPECT_EQ(Dump(b), "list Team\nuser Ann|Acme|+49 30 1\nuser Bob||+49 30 2\n");
}

// An entry deleted from the book leaves every list that named it, whichever form the list named
// it in; the lists' other lines stay as they were.
TEST(VcardStore, AnEntryDeletedFromTheBookLeavesItsLists) {
  // The two lists name Ann differently: team.vcf by this full value, crew.vcf by the bare UUID in
  // upper case. Both lines have to be recognised as hers.
  const std::string ann = "urn:uuid:a0000000-0000-4000-8000-000000000001";
  WriteFiles(Folder(),
             {{"ann.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nUID:" + ann + "\r\nEND:VCARD\r\n"},
              {"bob.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob\r\nUID:bob\r\nEND:VCARD\r\n"},
              {"team.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Team\r\nMEMBER:" + ann +
                               "\r\nX-KEPT:yes\r\nMEMBER:bob\r\nUID:team\r\nEND:VCARD\r\n"},
              {"crew.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nKIND:group\r\nFN:Crew\r\nMEMBER:A0000000-0000-4000-8000-000000000001\r\n"
                           "UID:crew\r\nEND:VCARD\r\n"}});
  const std::string untouched = ReadFile(Folder() + "/bob.vcf");
  OpenedBook b(Folder());
  IABContainer* root = b.Root(MAPI_MODIFY);
  SBinary id{static_cast<ULONG>(ann.size()), (LPBYTE)ann.data()};
  ENTRYLIST entries{1, &id};
  EXPECT_EQ(root->DeleteEntries(&entries, 0), S_OK);
  root->Release();
  EXPECT_FALSE(std::filesystem::exists(Folder() + "/ann.vcf"));
  // Only Ann's MEMBER line is gone. X-KEPT stood between the two members and keeps its place, and
  // the plain id "bob" is not touched.
  EXPECT_EQ(ReadFile(Folder() + "/team.vcf"),
            "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Team\r\nX-KEPT:yes\r\nMEMBER:bob\r\nUID:team\r\nEND:VCARD\r\n");
  EXPECT_EQ(ReadFile(Folder() + "/crew.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nKIND:group\r\nFN:Crew\r\nUID:crew\r\nEND:VCARD\r\n");
  EXPECT_EQ(ReadFile(Folder() + "/bob.vcf"), untouched);
  // Crew has lost its only member and remains in the book as an empty list.
  EXPECT_EQ(Dump(b), "list Crew\nlist Team\n  > Bob\nuser Bob||\n");
}

// The book's tables list entries by name as the user's language sorts names, not in the order
// of their files: in code point order "Emil" would come before "Dörte" and "Zoe" before "Ōta".
TEST(VcardStore, TablesListEntriesByName) {
  std::map<std::string, std::string> files;
  std::string team = "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Team\r\n";
  const char* names[] = {"Zoe", "Emil", "Ōta", "Dörte", "Otto", "oskar"};
  for (int i = 0; i < 6; ++i) {
    // The uid is also the file name, so file order is the order of the array: u0.vcf holds Zoe and
    // would come before u1.vcf with Emil.
    const std::string uid = "u" + std::to_string(i);
    files[uid + ".vcf"] = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:" + std::string(names[i]) + "\r\nUID:" + uid + "\r\nEND:VCARD\r\n";
    // The list names its members in the same unsorted order, so its own table has to sort them as
    // well.
    team += "MEMBER:" + uid + "\r\n";
  }
  files["t.vcf"] = team + "UID:t\r\nEND:VCARD\r\n";
  WriteFiles(Folder(), files);
  OpenedBook b(Folder());
  // The names are joined into one string, so a failed comparison prints the whole order at once.
  auto names_of = [](const std::vector<Entry>& rows) {
    std::string out;
    for (const Entry& e : rows) out += e.name + ",";
    return out;
  };
  // Case and accents do not separate the O names: "oskar" comes first as s precedes t, then "Ōta"
  // before "Otto" as a precedes t. Team stands between Otto and Zoe, so lists and users are sorted
  // together.
  EXPECT_EQ(names_of(b.RootRows()), "Dörte,Emil,oskar,Ōta,Otto,Team,Zoe,");
  IUnknown* object = b.Open("t");
  IDistList* list = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IDistList, reinterpret_cast<void**>(&list)), S_OK);
  object->Release();
  EXPECT_EQ(names_of(b.Rows(list)), "Dörte,Emil,oskar,Ōta,Otto,Zoe,");
  list->Release();
}

TEST(VcardStore, PropertiesInterfacesAndProblems) {
  std::filesystem::create_directories(Folder());
  OpenedBook b(Folder());
  // The empty company passed here is what makes PR_COMPANY_NAME a missing property in the checks
  // below.
  std::string ann = b.CreateContact("Ann", "", "");
  std::string team = b.CreateList("Team");
  IUnknown* object = b.Open(ann);

  // A property the entry lacks is an error value, and the call says some are.
  SPropTagArray* tags = nullptr;
  // The tag array has a variable length, so its size is computed for three tags and the memory
  // comes from the book's allocator, to which it is returned by FreeBuffer.
  ASSERT_EQ(b.buffers->AllocateBuffer(CbNewSPropTagArray(3), reinterpret_cast<void**>(&tags)), S_OK);
  tags->cValues = 3;
  tags->aulPropTag[0] = PR_DISPLAY_NAME;
  tags->aulPropTag[1] = PR_COMPANY_NAME;
  // Same property, other type: the name is asked for a second time as a wide string, and the value
  // has to come back in that form.
  tags->aulPropTag[2] = CHANGE_PROP_TYPE(PR_DISPLAY_NAME, PT_UNICODE);
  ULONG count = 0;
  LPSPropValue values = nullptr;
  auto* prop = static_cast<IMAPIProp*>(object);
  EXPECT_EQ(prop->GetProps(tags, 0, &count, &values), MAPI_W_ERRORS_RETURNED);
  // The missing property still takes its slot, so each value stands at the index of its tag.
  ASSERT_EQ(count, 3u);
  EXPECT_STREQ(values[0].Value.lpszA, "Ann");
  // An error value keeps the property's id but has the type PT_ERROR, so its tag differs from the
  // one asked for. Text relies on that difference.
  EXPECT_EQ(values[1].ulPropTag, CHANGE_PROP_TYPE(PR_COMPANY_NAME, PT_ERROR));
  EXPECT_EQ(values[1].Value.err, MAPI_E_NOT_FOUND);
  EXPECT_EQ(std::u16string(values[2].Value.lpszW), u"Ann");
  b.buffers->FreeBuffer(values);
  b.buffers->FreeBuffer(tags);

  // Values that cannot be set come back as problems; the others are set.
  SPropValue set[2] = {};
  set[0].ulPropTag = PR_ENTRYID;
  set[1].ulPropTag = PR_DISPLAY_NAME;
  set[1].Value.lpszA = const_cast<char*>("Anna");
  SPropProblemArray* problems = nullptr;
  // S_OK does not mean that both values were taken; the refusal of PR_ENTRYID shows only in the
  // problem array, whose ulIndex is the position in set.
  EXPECT_EQ(prop->SetProps(2, set, &problems), S_OK);
  ASSERT_NE(problems, nullptr);
  ASSERT_EQ(problems->cProblem, 1u);
  EXPECT_EQ(problems->aProblem[0].ulIndex, 0u);
  EXPECT_EQ(problems->aProblem[0].scode, MAPI_E_NO_ACCESS);
  b.buffers->FreeBuffer(problems);
  // KEEP_OPEN_READWRITE leaves the object usable after the save, which the read below needs.
  EXPECT_EQ(prop->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  EXPECT_EQ(b.Text(prop, PR_DISPLAY_NAME), "Anna");

  // A mail user is no list, and a list no mail user.
  void* asked = nullptr;
  EXPECT_EQ(object->QueryInterface(IID_IDistList, &asked), MAPI_E_INTERFACE_NOT_SUPPORTED);
  // A successful query adds a reference, released through the returned pointer; the refused one
  // above left nothing to release.
  EXPECT_EQ(object->QueryInterface(IID_IMailUser, &asked), S_OK);
  static_cast<IUnknown*>(asked)->Release();
  object->Release();
  IUnknown* list = nullptr;
  EXPECT_EQ(b.book->OpenEntry(static_cast<ULONG>(team.size()), (LPENTRYID)team.data(), &IID_IMailUser, 0, nullptr, &list),
            MAPI_E_INTERFACE_NOT_SUPPORTED);
  EXPECT_EQ(b.book->OpenEntry(5, (LPENTRYID) "nope!", nullptr, 0, nullptr, &list), MAPI_E_UNKNOWN_ENTRYID);
  EXPECT_EQ(b.book->OpenEntry(0, nullptr, nullptr, 0x100, nullptr, &list), MAPI_E_UNKNOWN_FLAGS);
}

// Writes answer MAPI_E_NO_ACCESS on a read-only folder or card; listing still gives everything
// and nothing on disk changes.
TEST(VcardStore, ReadOnlyFolderAndCard) {
  WriteFiles(Folder(), {{"kurt.vcf", kForeignCard},
                        {"ann.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nORG:A\r\nUID:ann\r\nEND:VCARD\r\n"},
                        {"team.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Team\r\nMEMBER:ann\r\nUID:team\r\nEND:VCARD\r\n"}});
  OpenedBook b(Folder());
  std::string listing = Dump(b);

  chmod((Folder() + "/kurt.vcf").c_str(), 0444);
  IUnknown* object = b.Open("kurt-1");
  // The folder is still writable here, and in a writable folder a read-only file could be replaced
  // by another. The refusal therefore has to come from the mode of the card itself.
  EXPECT_EQ(b.SetText(static_cast<IMAPIProp*>(object), PR_COMPANY_NAME, "X"), MAPI_E_NO_ACCESS);
  object->Release();
  object = b.Open("ann");
  EXPECT_EQ(b.SetText(static_cast<IMAPIProp*>(object), PR_COMPANY_NAME, "B"), S_OK);  // the folder is writable
  object->Release();
  // Taken after Ann's company became B, this is the state that has to survive the refused writes
  // below.
  listing = Dump(b);

  // Now the other way round: ann.vcf keeps its write permission, but nothing can be created,
  // renamed or removed in the folder.
  chmod(Folder().c_str(), 0555);
  object = b.Open("ann");
  auto* ann = static_cast<IMAPIProp*>(object);
  SPropValue value{PR_COMPANY_NAME, 0, {}};
  value.Value.lpszA = const_cast<char*>("C");
  // SetProps and SaveChanges are called directly because SetText returns at the first failure and
  // would never reach the save.
  EXPECT_EQ(ann->SetProps(1, &value, nullptr), MAPI_E_NO_ACCESS);
  EXPECT_EQ(ann->SaveChanges(FORCE_SAVE), MAPI_E_NO_ACCESS);
  object->Release();
  IABContainer* root = b.Root(MAPI_MODIFY);
  IMAPIProp* created = nullptr;
  // The length is given because the literal begins with a zero byte; without it the string would
  // be empty.
  std::string templ("\0\0\0\1", 4);
  EXPECT_EQ(root->CreateEntry(4, (LPENTRYID)templ.data(), 0, &created), MAPI_E_NO_ACCESS);
  SBinary id{3, (LPBYTE) "ann"};
  ENTRYLIST entries{1, &id};
  EXPECT_EQ(root->DeleteEntries(&entries, 0), MAPI_E_NO_ACCESS);
  root->Release();
  // The helper expects the list to open and any member it gets to be saved, so the refusal has to
  // come from CreateEntry on the list.
  EXPECT_EQ(b.AddMember("team", "kurt-1"), MAPI_E_NO_ACCESS);
  EXPECT_EQ(Dump(b), listing);
  EXPECT_EQ(listing, "list Team\n  > Ann\nuser Ann|B|\nuser Kurt|Old Co|111\n");
  // Write permission is given back, since files cannot be removed from a folder without it.
  chmod(Folder().c_str(), 0755);
}

TEST(VcardStore, AFileChangedInPlaceIsReadAgain) {
  // Same size, same inode: only the modification time tells the change.
  WriteFiles(Folder(), {{"ann.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nUID:ann\r\nEND:VCARD\r\n"},
                        {"bob.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob\r\nUID:ann\r\nEND:VCARD\r\n"}});
  OpenedBook b(Folder());
  ASSERT_EQ(b.RootRows().size(), 1u) << "of two cards with one identity the first is the entry";
  // Both cards carry UID:ann, and ann.vcf comes first by name. Bob's card stays hidden until the
  // end of the test.
  EXPECT_EQ(b.RootRows()[0].name, "Ann");
  struct stat before {};
  stat((Folder() + "/ann.vcf").c_str(), &before);
  {
    // Opening for both reading and writing neither truncates nor replaces the file, so size and
    // inode stay the same.
    std::ofstream out(Folder() + "/ann.vcf", std::ios::binary | std::ios::in | std::ios::out);
    // The offset is 13 bytes for the BEGIN line, 13 for the VERSION line and 3 for "FN:", line
    // ends included.
    out.seekp(29);  // over "Ann" after "FN:"
    out << "Cyd";
  }
  struct timespec later[2] = {before.st_atim, before.st_mtim};
  // One nanosecond is enough to differ. At 999999999 the value wraps to 0 without a carry into the
  // seconds, which is still another time than before.
  later[1].tv_nsec = (later[1].tv_nsec + 1) % 1000000000;
  // Set by hand, since a quick write might leave the old time stamp in place. The stream has to be
  // closed by then, as a later flush would change the time again.
  utimensat(AT_FDCWD, (Folder() + "/ann.vcf").c_str(), later, 0);
  std::vector<Entry> rows = b.RootRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "Cyd");
  IUnknown* object = b.Open("ann");
  EXPECT_EQ(b.Text(static_cast<IMAPIProp*>(object), PR_DISPLAY_NAME), "Cyd");
  object->Release();
  // Gone from the folder, gone from the book.
  std::filesystem::remove(Folder() + "/ann.vcf");
  rows = b.RootRows();
  ASSERT_EQ(rows.size(), 1u);
  // With ann.vcf gone, the second card with the same UID becomes the entry.
  EXPECT_EQ(rows[0].name, "Bob");
}

}  // namespace
}  // namespace vx::wab::test
