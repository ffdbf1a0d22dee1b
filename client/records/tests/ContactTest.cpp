// The contact and folder records: copies own their identifiers, and the recipients page's flag
// cleans copied fax numbers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "client/core/ClientUtilities.h"
#include "client/records/Contact.h"
#include "client/records/PhoneBookFolder.h"
#include "client/records/PhoneBookRules.h"
#include "client/records/tests/PhoneBookFixture.h"

namespace vx::client::testing {
namespace {

// Checks what copying a contact or folder record must preserve, and the two comparison rules built
// on those records. Sample supplies a filled contact without an entry id, the cases add one where
// they need it, and Bytes turns the stored block into a vector so that content is compared rather
// than addresses. The recipients flag lives outside the records and alters the fax number during a
// copy, so a case that sets it clears it again before checking, or later copies would be cleaned
// too.
std::vector<BYTE> Bytes(const Contact& c) { return std::vector<BYTE>(c.GetEntryId(), c.GetEntryId() + c.GetEntryIdSize()); }

// The number holds a space and a dot, so a cleaning copy would show as "123456". Call this while
// the flag is clear, since returning by value may itself copy.
Contact Sample() {
  Contact c;
  c.SetGroup(TRUE);
  c.SetOutlookEntry(TRUE);
  c.SetName("Ann Lee");
  c.SetCompany("Acme");
  c.SetFaxNumber("12 34.56");
  c.SetFirstOutlookId("item-1");
  c.SetSecondOutlookId("store-1");
  return c;
}

TEST(ContactRecord, ADefaultRecordCopiesAsEmpty) {
  Contact empty;
  Contact copy(empty);
  // Starts filled, so the assignment has to reset every field instead of finding it already empty.
  Contact assigned = Sample();
  assigned = empty;
  for (const Contact* c : {&copy, &assigned}) {
    EXPECT_FALSE(c->IsGroup());
    EXPECT_FALSE(c->IsOutlookEntry());
    EXPECT_TRUE(c->GetName().IsEmpty() && c->GetCompany().IsEmpty() && c->GetFaxNumber().IsEmpty());
    EXPECT_TRUE(c->GetFirstOutlookId().IsEmpty() && c->GetSecondOutlookId().IsEmpty());
    EXPECT_EQ(c->GetEntryIdSize(), 0u);
    EXPECT_EQ(c->GetEntryId(), nullptr);
  }
}

TEST(ContactRecord, ACopyOwnsItsEntryIdAndEveryField) {
  std::vector<BYTE> id(20);
  // Bytes run from 0xA0 to 0xB3, all different, so a shifted or shortened copy cannot compare
  // equal.
  for (size_t i = 0; i < id.size(); ++i) id[i] = static_cast<BYTE>(0xA0 + i);
  auto first = std::make_unique<Contact>(Sample());
  first->SetEntryId(20, id.data());
  Contact second(*first);
  Contact third;
  // Gives the target a 3-byte block first; the assignment must replace it with one of 20 bytes,
  // not reuse its length.
  third.SetEntryId(3, id.data());
  third = *first;
  EXPECT_NE(second.GetEntryId(), first->GetEntryId());
  first.reset();  // the copies' blocks outlive the original's
  for (const Contact* c : {&second, &third}) {
    EXPECT_EQ(Bytes(*c), id);
    EXPECT_TRUE(c->IsGroup());
    EXPECT_TRUE(c->IsOutlookEntry());
    EXPECT_EQ(c->GetName(), "Ann Lee");
    EXPECT_EQ(c->GetCompany(), "Acme");
    EXPECT_EQ(c->GetFaxNumber(), "12 34.56");
    EXPECT_EQ(c->GetFirstOutlookId(), "item-1");
    EXPECT_EQ(c->GetSecondOutlookId(), "store-1");
  }
}

TEST(ContactRecord, AssigningToItselfChangesNothing) {
  std::vector<BYTE> id = {1, 2, 3, 4};
  Contact c = Sample();
  c.SetEntryId(4, id.data());
  // With the flag set, a self-assignment that ran the normal copy would turn "12 34.56" into
  // "123456".
  SetRecipientsNextFlag();
  Contact& same = c;
  c = same;
  ClearRecipientsNextFlag();
  EXPECT_EQ(c.GetFaxNumber(), "12 34.56");
  EXPECT_EQ(Bytes(c), id);
  EXPECT_EQ(c.GetName(), "Ann Lee");
}

struct FlagCase {
  bool flag;
  const char* number;
  const char* copied;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << (c.flag ? "set:" : "clear:") << c.copied; }

class ContactNumberCleaning : public ::testing::TestWithParam<FlagCase> {};

TEST_P(ContactNumberCleaning, CopiesCleanTheNumberOnlyWhileTheFlagIsSet) {
  // Both branches put the flag in a known state, so no row depends on what ran before it.
  if (GetParam().flag) SetRecipientsNextFlag();
  else ClearRecipientsNextFlag();
  Contact source;
  source.SetFaxNumber(GetParam().number);
  Contact constructed(source);
  Contact assigned;
  assigned = source;
  // The element is copied into the initializer list and again into the vector, so cleaning an
  // already cleaned number must change nothing.
  std::vector<Contact> kept{source};
  ClearRecipientsNextFlag();
  EXPECT_EQ(constructed.GetFaxNumber(), GetParam().copied);
  EXPECT_EQ(assigned.GetFaxNumber(), GetParam().copied);
  EXPECT_EQ(kept[0].GetFaxNumber(), GetParam().copied);
  // Setting a number never cleans it, even under the flag; only the copy differs.
  EXPECT_EQ(source.GetFaxNumber(), GetParam().number);
}

// Spaces and dots go, while plus signs, brackets and hyphens stay; " . " therefore becomes empty.
// The index serves as row name because GoogleTest accepts only alphanumeric characters and
// underscores there.
INSTANTIATE_TEST_SUITE_P(
    Rows, ContactNumberCleaning,
    ::testing::Values(FlagCase{true, "12 34.56", "123456"}, FlagCase{false, "12 34.56", "12 34.56"},
                      FlagCase{true, "+49 (30) 1234-5", "+49(30)1234-5"}, FlagCase{true, " . ", ""},
                      // Longer than any dialog takes: cleaned in full.
                      FlagCase{true,
                               "1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 "
                               "7 8 9 0 1 2 3.4",
                               "123456789012345678901234567890123456789012345678901234"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(ContactRecord, AZeroLengthEntryIdStoresNone) {
  const BYTE bytes[] = {9, 9};
  Contact c;
  c.SetEntryId(2, bytes);
  // The pointer is valid here, so the zero length alone must drop the earlier two bytes.
  c.SetEntryId(0, bytes);
  EXPECT_EQ(c.GetEntryIdSize(), 0u);
  EXPECT_EQ(c.GetEntryId(), nullptr);
  c.SetEntryId(2, bytes);
  c.FreeEntryId();
  EXPECT_EQ(c.GetEntryId(), nullptr);
}

TEST(FolderRecord, KeepsALengthWithoutBytesAndCopiesOwnTheirBlock) {
  PhoneBookFolder unknown;
  // Unlike a contact's zero-length id, a length with a null pointer is kept, so a nonzero size
  // does not prove that a block exists.
  unknown.SetEntryId(4095, nullptr);
  EXPECT_EQ(unknown.GetEntryIdSize(), 4095u);
  EXPECT_EQ(unknown.GetEntryId(), nullptr);
  const BYTE bytes[] = {7, 8, 9};
  auto folder = std::make_unique<PhoneBookFolder>();
  folder->SetStoreKind(PhoneBookFolder::kOutlook);
  folder->SetHidden(1);
  folder->SetDepth(3);
  folder->SetName("Family");
  folder->SetOutlookFolderId("f-1");
  folder->SetEntryId(3, bytes);
  PhoneBookFolder copy = *folder;
  folder.reset();
  EXPECT_EQ(copy.GetStoreKind(), 1u);
  EXPECT_EQ(copy.GetHidden(), 1u);
  EXPECT_EQ(copy.GetDepth(), 3u);
  EXPECT_EQ(copy.GetName(), "Family");
  EXPECT_EQ(copy.GetOutlookFolderId(), "f-1");
  // Stops the case on a wrong size, before the next line reads three bytes from the block.
  ASSERT_EQ(copy.GetEntryIdSize(), 3u);
  EXPECT_EQ(std::vector<BYTE>(copy.GetEntryId(), copy.GetEntryId() + 3), std::vector<BYTE>(bytes, bytes + 3));
}

struct NameCase {
  const char* a;
  const char* b;
  bool same;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.a << (c.same ? "=" : "!=") << c.b; }

class NameComparison : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameComparison, NamesCompareIgnoringCaseBeyondAscii) {
  EXPECT_EQ(SameNameIgnoringCase(GetParam().a, GetParam().b) != FALSE, GetParam().same);
}

// Only case is ignored: a trailing space or a missing umlaut makes names different.
INSTANTIATE_TEST_SUITE_P(Rows, NameComparison,
                         ::testing::Values(NameCase{"Ann Lee", "ANN LEE", true}, NameCase{"Jörg", "JÖRG", true},
                                           NameCase{"Ελένη", "ΕΛΈΝΗ", true}, NameCase{"Ann", "Ann ", false},
                                           NameCase{"Jörg", "Jorg", false}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(DuplicateRule, SameNameAndNumberInAnotherEntryOnly) {
  const BYTE one[] = {1}, two[] = {2};
  Contact a;
  a.SetName("Ann");
  a.SetFaxNumber("030 1");
  a.SetEntryId(1, one);
  // Copies the entry id as well, so a and b count as one entry until b gets its own. The flag must
  // be clear, or b's number would become "0301".
  Contact b = a;
  b.SetName("ANN");
  EXPECT_FALSE(IsDuplicateEntry(a, b)) << "the same entry";
  b.SetEntryId(1, two);
  EXPECT_TRUE(IsDuplicateEntry(a, b));
  b.SetFaxNumber("0301");
  EXPECT_FALSE(IsDuplicateEntry(a, b)) << "numbers compare exactly";
  // Outlook entries are told apart by their item ids, exactly.
  Contact x = a, y = a;
  // Both copies still carry entry id {1}, yet they are duplicates once their item ids differ, so
  // that id does not decide for Outlook entries.
  x.SetOutlookEntry(TRUE);
  y.SetOutlookEntry(TRUE);
  x.SetFirstOutlookId("book/abc");
  y.SetFirstOutlookId("book/ABC");
  EXPECT_TRUE(IsDuplicateEntry(x, y));
  y.SetFirstOutlookId("book/abc");
  EXPECT_FALSE(IsDuplicateEntry(x, y));
}

}  // namespace
}  // namespace vx::client::testing
