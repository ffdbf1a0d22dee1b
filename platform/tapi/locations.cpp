// The dialing locations, read from the user's registry store on every call (the client may have
// changed them since) and reported in the translate-caps block.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/tapi/location_store.h"
#include "platform/tapi/tapi.h"

namespace {

using vx::tapi::CurrentId;
using vx::tapi::Location;
using vx::tapi::ReadStore;
using vx::tapi::Store;

// Lays the texts out behind the entries; sizes count the NUL.
class BlockWriter {
 public:
  BlockWriter(size_t text_start) : end_(text_start) {}
  // Hands out offsets before the block is written. With one entry the texts start at 44 + 68 =
  // 112: "Home" gets size 5 and offset 112, and the next text starts at 117. An empty text still
  // takes one byte for its NUL.
  void Text(const std::string& text, DWORD* size, DWORD* offset) {
    *size = DWORD(text.size() + 1);
    *offset = DWORD(end_);
    texts_.emplace_back(end_, text);
    end_ += text.size() + 1;
  }
  size_t End() const { return end_; }
  void CopyTexts(uint8_t* block) const {
    for (const auto& [at, text] : texts_) memcpy(block + at, text.c_str(), text.size() + 1);
  }

 private:
  size_t end_;
  std::vector<std::pair<size_t, std::string>> texts_;
};

}  // namespace

// Builds the entries and texts outside the caller's block, because only then is the needed size
// known. The block is touched only after the three argument checks, so a refused call leaves it
// unchanged.
LONG lineGetTranslateCaps(HLINEAPP, DWORD api_version, LINETRANSLATECAPS* caps) {
  if (!caps) return LONG(LINEERR_INVALPOINTER);
  if (api_version < 0x10004) return LONG(LINEERR_INCOMPATIBLEAPIVERSION);
  if (caps->dwTotalSize < sizeof(LINETRANSLATECAPS)) return LONG(LINEERR_STRUCTURETOOSMALL);
  // Kept aside because the memset below clears the caller's dwTotalSize along with the rest.
  const DWORD total = caps->dwTotalSize;
  Store store = ReadStore();

  std::vector<LINELOCATIONENTRY> entries(store.locations.size());
  const size_t list_offset = sizeof(LINETRANSLATECAPS);
  BlockWriter texts(list_offset + entries.size() * sizeof(LINELOCATIONENTRY));
  for (size_t i = 0; i < entries.size(); ++i) {
    const Location& l = store.locations[i];
    LINELOCATIONENTRY& e = entries[i];
    e.dwPermanentLocationID = l.id;
    texts.Text(l.name, &e.dwLocationNameSize, &e.dwLocationNameOffset);
    e.dwCountryCode = l.country_code;
    texts.Text(l.area, &e.dwCityCodeSize, &e.dwCityCodeOffset);
    e.dwPreferredCardID = l.card;
    texts.Text(l.local_access, &e.dwLocalAccessCodeSize, &e.dwLocalAccessCodeOffset);
    texts.Text(l.long_distance_access, &e.dwLongDistanceAccessCodeSize, &e.dwLongDistanceAccessCodeOffset);
    texts.Text(l.toll_prefixes, &e.dwTollPrefixListSize, &e.dwTollPrefixListOffset);
    e.dwCountryID = l.country_id;
    e.dwOptions = l.options;
    texts.Text(l.cancel_call_waiting, &e.dwCancelCallWaitingSize, &e.dwCancelCallWaitingOffset);
  }

  uint8_t* block = reinterpret_cast<uint8_t*>(caps);
  // Clearing the whole block also sets the card count and card list fields, which are not filled
  // in here, to 0.
  memset(block, 0, total);
  caps->dwTotalSize = total;
  caps->dwNeededSize = DWORD(texts.End());
  // A block that is too short is still a success: the caller must compare dwNeededSize with
  // dwTotalSize. The location count stays 0 from the memset, so no entry is announced that was not
  // copied.
  if (texts.End() > total) {
    caps->dwUsedSize = sizeof(LINETRANSLATECAPS);
    return 0;
  }
  caps->dwUsedSize = DWORD(texts.End());
  caps->dwNumLocations = DWORD(entries.size());
  caps->dwLocationListSize = DWORD(entries.size() * sizeof(LINELOCATIONENTRY));
  caps->dwLocationListOffset = DWORD(list_offset);
  caps->dwCurrentLocationID = CurrentId(store);
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (!entries.empty()) memcpy(block + list_offset, entries.data(), caps->dwLocationListSize);
  texts.CopyTexts(block);
  return 0;
}

// Takes the permanent ID, not the sub-key's number, and checks it against a fresh read. An unknown
// ID is refused before anything is written, so the old choice stands.
LONG lineSetCurrentLocation(HLINEAPP, DWORD location) {
  Store store = ReadStore();
  bool known = std::any_of(store.locations.begin(), store.locations.end(),
                           [&](const Location& l) { return l.id == location; });
  if (!known) return LONG(LINEERR_INVALLOCATION);
  return vx::tapi::WriteCurrent(location) ? 0 : LONG(LINEERR_OPERATIONFAILED);
}
