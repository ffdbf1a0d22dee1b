/*
 * Reads the telephony layer's locations into a vector and answers look-ups from it.
 * LoadTranslateCaps asks for one block holding a header, an array of entries and the texts they
 * refer to by offset, and checks each offset against the filled part before reading there.
 * Look-ups by ID, index or name use the vector alone. A change made through SetCurrentLocation or
 * the dialog shows in it only after another load.
 */
#include "faxservices/DialLocation.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "faxservices/TapiBuffer.h"
#include "platform/kernel/kernel.h"
#include "platform/tapi/tapi.h"

namespace vx::server {
namespace {

constexpr DWORD kApiVersion = 0x10004;
constexpr DWORD kFirstBlockSize = 5044;

// A text of the block at (offset, size), or "" when it does not lie inside what was filled.
CString BlockText(const uint8_t* block, DWORD used, DWORD size, DWORD offset) {
  // The offset is tested first so that used - offset cannot wrap, and nothing is added that could
  // overflow. With 100 bytes used, offset 90 and size 20 fail, because only 10 bytes are left.
  if (size == 0 || offset > used || size > used - offset) return CString();
  const char* text = reinterpret_cast<const char*>(block) + offset;
  // Ends at the first NUL, or at size when the text has none.
  return CString(text, int(strnlen(text, size)));
}

}  // namespace

DialLocationList::DialLocationList() { LoadTranslateCaps(); }

// The old entries go first, so when no block can be had the list is empty and the current ID is 0.
void DialLocationList::LoadTranslateCaps() {
  locations_.clear();
  current_id_ = 0;
  auto* caps = static_cast<LINETRANSLATECAPS*>(CheckAndReAllocBuffer(nullptr, kFirstBlockSize));
  // Many locations need more than the first block: grow it to what the call asked for and ask
  // again (a few times, in case the client adds locations meanwhile).
  for (int round = 0; caps; ++round) {
    if (lineGetTranslateCaps(nullptr, kApiVersion, caps) != 0 || caps->dwNeededSize <= caps->dwTotalSize) break;
    if (round == 3) {
      caps->dwNumLocations = 0;  // still too small: what it holds is only the needed size
      break;
    }
    // The smaller block is freed in this call and its contents are lost, so caps must take the new
    // pointer and the loop must ask again.
    caps = static_cast<LINETRANSLATECAPS*>(CheckAndReAllocBuffer(caps, caps->dwNeededSize));
  }
  if (!caps) return;
  const auto* block = reinterpret_cast<const uint8_t*>(caps);
  const DWORD used = std::min(caps->dwUsedSize, caps->dwTotalSize);
  current_id_ = caps->dwCurrentLocationID;
  for (DWORD i = 0; i < caps->dwNumLocations; ++i) {
    // Counted in 64 bits, so a large offset or index cannot wrap round and pass the check below.
    uint64_t at = uint64_t(caps->dwLocationListOffset) + uint64_t(i) * sizeof(LINELOCATIONENTRY);
    if (at + sizeof(LINELOCATIONENTRY) > used) break;
    LINELOCATIONENTRY e;
    // Copied out because the offset need not be aligned for the structure.
    memcpy(&e, block + at, sizeof e);
    DialLocation l;
    l.SetID(e.dwPermanentLocationID);
    l.SetName(BlockText(block, used, e.dwLocationNameSize, e.dwLocationNameOffset));
    l.SetCityCode(BlockText(block, used, e.dwCityCodeSize, e.dwCityCodeOffset));
    l.SetCountryCode(e.dwCountryCode);
    l.SetPreferredCardID(e.dwPreferredCardID);
    l.SetOptions(e.dwOptions);
    l.SetLocalAccessCode(BlockText(block, used, e.dwLocalAccessCodeSize, e.dwLocalAccessCodeOffset));
    l.SetLongDistanceAccessCode(
        BlockText(block, used, e.dwLongDistanceAccessCodeSize, e.dwLongDistanceAccessCodeOffset));
    l.SetTollPrefixList(BlockText(block, used, e.dwTollPrefixListSize, e.dwTollPrefixListOffset));
    l.SetCountryID(e.dwCountryID);
    l.SetCancelCallWaiting(BlockText(block, used, e.dwCancelCallWaitingSize, e.dwCancelCallWaitingOffset));
    locations_.push_back(l);
  }
  LocalFree(caps);
}

DialLocation DialLocationList::GetCurrentLocation() const {
  DialLocation found;
  for (const DialLocation& l : locations_)
    if (l.GetID() == current_id_) found = l;
  return found;
}

BOOL DialLocationList::GetLocation(unsigned index, DialLocation& out) const {
  if (index >= locations_.size()) return FALSE;
  out = locations_[index];
  return TRUE;
}

// A null name matches nothing and gives -1, as does an unknown one.
int DialLocationList::IndexOfName(const char* name) const {
  int found = -1;
  for (size_t i = 0; name && i < locations_.size(); ++i)
    if (strcmp(locations_[i].GetName(), name) == 0) found = int(i);
  return found;
}

BOOL DialLocationList::FindByName(const char* name, DialLocation& out) const {
  int i = IndexOfName(name);
  if (i < 0) return FALSE;
  out = locations_[size_t(i)];
  return TRUE;
}

// An unknown name changes nothing. GetCurrentLocation goes on giving the former location until
// Refresh.
void DialLocationList::SetCurrentLocation(CString name) {
  int i = IndexOfName(name);
  if (i >= 0) lineSetCurrentLocation(nullptr, locations_[size_t(i)].GetID());
}

LONG DialLocationList::ShowDialingProperties(HWND owner) {
  return lineTranslateDialog(nullptr, 0, kApiVersion, owner, nullptr);
}

}  // namespace vx::server
