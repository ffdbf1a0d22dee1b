// A contact as the contacts service keeps it (vCard text, any bytes) mapped onto a phone book
// record, and that record copied as the recipients page copies it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/core/ClientUtilities.h"
#include "client/records/OutlookPhoneBook.h"
#include "platform/outlook/eds_store.h"

// The service's own vCard parser, run late by e_vcard_get_attribute, drops a buffer of some
// malformed cards: a leak of the library's own, matched by that function. It is matched by
// function and not by the library's name, since every string e_contact_get hands us comes from
// the library too: a g_free we missed would hide under the library's name. Full stacks, so a leak
// is told by where it was made; the names come from the symbolizer scripts/fuzz sets up (without
// it nothing matches, and the library's leak is reported rather than ours hidden).
extern "C" const char* __lsan_default_suppressions() { return "leak:^e_vcard_get_attribute$\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

// GLib's slice allocator keeps objects in blocks of its own, where a leaked GObject stays
// reachable and unseen: each object is a malloc of its own here, so a missed unref is reported.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("G_SLICE", "always-malloc", 1);
  return 0;
}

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
