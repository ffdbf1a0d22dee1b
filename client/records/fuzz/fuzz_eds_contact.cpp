// A contact as the contacts service keeps it (vCard text, any bytes) mapped onto a phone book
// record, and that record copied as the recipients page copies it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/core/ClientUtilities.h"
#include "client/records/OutlookPhoneBook.h"
#include "platform/outlook/eds_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vx::outlook::EdsContact mapped;
  if (!vx::outlook::ContactFromVcard(std::string(reinterpret_cast<const char*>(data), size), &mapped)) return 0;
  const Contact record = OutlookContactRecord(mapped.full_name.c_str(), mapped.company.c_str(), mapped.home_fax.c_str(),
                                              ("book/" + mapped.uid).c_str(), "store");
  if (!record.IsOutlookEntry() || record.GetName().str() != mapped.full_name.substr(0, mapped.full_name.find('\0')))
    std::abort();
  SetRecipientsNextFlag();
  const Contact copy = record;
  ClearRecipientsNextFlag();
  std::string expected;
  for (char c : record.GetFaxNumber().str())
    if (c != '.' && c != ' ') expected += c;
  if (copy.GetFaxNumber().str() != expected || record.GetFaxNumber() != mapped.home_fax.c_str()) std::abort();
  return 0;
}
