// How a contact the service keeps maps onto the model's fields, from its vCard text alone.
#include <gtest/gtest.h>

#include "platform/outlook/eds_store.h"

namespace vx::outlook {
namespace {

// In ORG the escaped comma belongs to the text while the bare semicolon ends the first component,
// so "Acme\, Inc.;Sales" gives "Acme, Inc.". The work fax comes first, so taking the first FAX
// entry would fail here.
TEST(ContactMapping, AContactsNameCompanyAndHomeFax) {
  EdsContact c;
  ASSERT_TRUE(ContactFromVcard("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-1\r\nFN:Ann Lee\r\nORG:Acme\\, Inc.;Sales\r\n"
                               "TEL;TYPE=WORK,FAX:111\r\nTEL;TYPE=HOME,FAX:+49 30 1111\r\nEND:VCARD\r\n",
                               &c));
  EXPECT_EQ(c.uid, "u-1");
  EXPECT_EQ(c.full_name, "Ann Lee");
  EXPECT_EQ(c.company, "Acme, Inc.");
  EXPECT_EQ(c.home_fax, "+49 30 1111");
  EXPECT_FALSE(c.is_list);
}

// The third EMAIL carries no contact uid and so adds no member. The lines end in LF alone here,
// CRLF in the other test.
TEST(ContactMapping, AListsMembersByTheirUids) {
  EdsContact c;
  ASSERT_TRUE(ContactFromVcard("BEGIN:VCARD\nVERSION:3.0\nFN:Team\nX-EVOLUTION-LIST:TRUE\n"
                               "EMAIL;X-EVOLUTION-DEST-CONTACT-UID=m-1:a@example.org\n"
                               "EMAIL;X-EVOLUTION-DEST-CONTACT-UID=m-2:b@example.org\nEMAIL:c@example.org\nEND:VCARD\n",
                               &c));
  EXPECT_TRUE(c.is_list);
  EXPECT_EQ(c.full_name, "Team");
  EXPECT_EQ(c.members, (std::vector<std::string>{"m-1", "m-2"}));
}

}  // namespace
}  // namespace vx::outlook
