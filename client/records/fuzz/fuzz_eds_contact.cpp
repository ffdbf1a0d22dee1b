// A contact as the contacts service keeps it (vCard text, any bytes) mapped onto a phone book
// record, and that record copied as the recipients page copies it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/core/ClientUtilities.h"
#include "client/records/OutlookPhoneBook.h"
#include "platform/outlook/eds_store.h"

// The service's own vCard parser keeps a buffer of some malformed cards; leaks inside it are its
// own, every other leak still counts. Full stacks, so a leak is told by where it was made.
extern "C" const char* __lsan_default_suppressions() { return "leak:libebook-contacts-1.2.so\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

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
  const CString number = record.GetFaxNumber();
  std::string expected;
  for (char c : number.str())
    if (c != '.' && c != ' ') expected += c;
  if (copy.GetFaxNumber().str() != expected || record.GetFaxNumber() != mapped.home_fax.c_str()) std::abort();
  return 0;
}
