// The dialing locations: the list read from the locations store, canonical numbers, the adapter
// the engine dials through, and the line wrapper on a machine without telephony devices.
#include <gtest/gtest.h>

#include <string>

#include "engine/DialString.h"
#include "platform/registry/registry.h"
#include "faxservices/DialLocation.h"
#include "server/LocationDialing.h"
#include "server/Tapi.h"

namespace vx::server {
namespace {

// One location as the tests write it to the registry. The defaults describe a tone-dialing
// location without access codes or toll prefixes, so a test names just what differs.
struct StoredLocation {
  const char* number;  // the sub-key
  DWORD id;
  const char* name;
  DWORD country;
  const char* area;
  const char* local_access = "";
  const char* long_distance_access = "";
  const char* toll_prefixes = "";
  DWORD options = 0;
};

// The size counts the terminating NUL, as REG_SZ data requires.
void SetValue(HKEY key, const char* name, const char* text) {
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(strlen(text) + 1));
}
void SetValue(HKEY key, const char* name, DWORD value) {
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Opens the key of the locations store, or a sub-key of it, and creates it when absent. The caller
// closes the handle.
HKEY StoreKey(const std::string& sub = "") {
  HKEY k = nullptr;
  std::string path = std::string(tapi::kLocationsKey) + (sub.empty() ? "" : "\\" + sub);
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  return k;
}

void Store(const StoredLocation& l) {
  HKEY k = StoreKey(l.number);
  SetValue(k, "ID", l.id);
  SetValue(k, "Name", l.name);
  SetValue(k, "CountryCode", l.country);
  SetValue(k, "AreaCode", l.area);
  SetValue(k, "LocalAccess", l.local_access);
  SetValue(k, "LongDistanceAccess", l.long_distance_access);
  SetValue(k, "TollPrefixes", l.toll_prefixes);
  SetValue(k, "Options", l.options);
  RegCloseKey(k);
}

// CurrentID holds a location's ID value, not its sub-key or its place in the list: London is 22
// under sub-key "2".
void SetCurrent(DWORD id) {
  HKEY k = StoreKey();
  SetValue(k, "CurrentID", id);
  RegCloseKey(k);
}

const StoredLocation kRaleigh{"1", 11, "Raleigh", 1, "919"};
const StoredLocation kLondon{"2", 22, "London", 44, "20", "", "9,"};

TEST(DialLocationListTest, ReadsTheStoreAndFindsTheCurrentLocation) {
  Store(kRaleigh);
  Store(kLondon);
  Store({"3", 33, "Raleigh", 1, "984"});  // a second entry of the same name
  SetCurrent(22);
  DialLocationList list;
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetCurrentLocation().GetName().str(), "London");
  EXPECT_EQ(list.GetCurrentLocation().GetLongDistanceAccessCode().str(), "9,");
  EXPECT_EQ(list.IndexOfName("Raleigh"), 2);  // the last of that name
  EXPECT_EQ(list.IndexOfName("raleigh"), -1);
  DialLocation found;
  ASSERT_TRUE(list.FindByName("Raleigh", found));
  EXPECT_EQ(found.GetCityCode().str(), "984");
  DialLocation out;
  EXPECT_TRUE(list.GetLocation(0, out));
  EXPECT_EQ(out.GetID(), 11u);
  // Indexes run from 0, so with three locations 3 is the first one out of range.
  EXPECT_FALSE(list.GetLocation(3, out));

  // Switching the current location reaches the store; the list shows it once read again.
  list.SetCurrentLocation("Raleigh");
  // The list answers from what it read earlier, so London stays current until Refresh().
  EXPECT_EQ(list.GetCurrentLocation().GetName().str(), "London");
  list.Refresh();
  // Two locations are named Raleigh, 11 and 33. Choosing by name takes the last, in line with
  // IndexOfName.
  EXPECT_EQ(list.GetCurrentLocationID(), 33u);
}

TEST(DialLocationListTest, WithoutLocationsTheListIsEmptyAndDialsTone) {
  DialLocationList list;
  // This holds only if the store is empty when the test starts, as the other tests write to the
  // same key.
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.IndexOfName("Home"), -1);
  DialLocation cur = list.GetCurrentLocation();
  EXPECT_EQ(cur.GetCountryCode(), 0u);
  EXPECT_TRUE(cur.GetCityCode().IsEmpty());
  std::string dial, error;
  LocationDialing dialing(cur);
  // A number without a country or area needs nothing from the location, so it is dialed as written
  // behind the T for tone.
  ASSERT_TRUE(engine::BuildDialString("555-1234", &dialing, &dial, &error)) << error;
  EXPECT_EQ(dial, "T555-1234");
  // A canonical number from elsewhere cannot be dialled without knowing where we are.
  EXPECT_FALSE(engine::BuildDialString("+1 (212) 5551234", &dialing, &dial, &error));
  EXPECT_NE(error.find("no country code"), std::string::npos) << error;
}

TEST(DialLocationListTest, ManyLocationsAreAllRead) {
  // More than the first translate block holds.
  for (int i = 1; i <= 80; ++i) {
    // Only a name is stored here, no ID, and the check below still expects CurrentID 80 to lead to
    // sub-key 80.
    HKEY k = StoreKey(std::to_string(i));
    SetValue(k, "Name", ("A location with a fairly long name, number " + std::to_string(i)).c_str());
    RegCloseKey(k);
  }
  SetCurrent(80);
  DialLocationList list;
  ASSERT_EQ(list.GetCount(), 80);
  EXPECT_EQ(list.GetCurrentLocation().GetName().str(), "A location with a fairly long name, number 80");
}

TEST(DialLocationListTest, CanonicalNumbers) {
  Store(kRaleigh);
  SetCurrent(11);
  DialLocationList list;
  // Parts missing from the number come from the current location, here country 1 and area 919.
  // Without brackets the last seven digits are the subscriber number and the digits before them
  // the area, then the country: "1 212 555 1234" splits into 1, 212 and 5551234. A hyphen after a
  // closing bracket is kept, while spaces there are dropped.
  struct Case {
    const char* number;
    const char* canonical;
  } cases[] = {
      {"555-1234", "+1 (919) 5551234"},
      {"(919)555-1234", "+1 (919) 555-1234"},
      {"+44(20) 7946 0000", "+44 (20) 79460000"},
      {"911", "+1 (919) 911"},
      {"5551234", "+1 (919) 5551234"},
      {"12-1234", "+1 (919) 121234"},          // too short for an exchange
      {"42 555 1234", "+1 (42) 5551234"},      // one or two characters: an area
      {"+7 555 1234", "+7 (919) 5551234"},     // ... or a country after '+'
      {"(212)5551234", "+1 (212) 5551234"},
      {"(212 555 1234", "+1 (212) 5551234"},   // '(' without ')': the area after it
      {"1 212 555 1234", "+1 (212) 5551234"},
      {"+33 123 555 1234", "+33 (123) 5551234"},
      {"+44 (20)79460000", "+44 (20) 79460000"},
      {"ab(20)79460000", "+0 (20) 79460000"},  // a prefix without digits reads as 0
      // Separators before the exchange and the area, and no country before the area.
      {"919-555-1234", "+1 (919) 5551234"},
      {"1-919-555-1234", "+1 (919) 5551234"},
      {"2125551234", "+1 (212) 5551234"},
  };
  for (const Case& c : cases) EXPECT_EQ(list.CanonicalNumber(c.number).str(), c.canonical) << c.number;
}

TEST(LocationDialingTest, CanonicalNumbersDialAsTheLocationDials) {
  // The fields after the area are the local access code, the long-distance access code and the
  // toll prefixes. Numbers in the own area that begin with 718 are thus dialed as long distance.
  const StoredLocation new_york{"1", 1, "New York", 1, "212", "9,", "8,", ",718,"};
  const StoredLocation tokyo{"2", 2, "Tokyo", 81, "3", "", "", "", LINELOCATIONOPTION_PULSEDIAL};
  // The expected string is T or P, the access code, the prefix of the country dialed from, then
  // the number. Raleigh to London gives 011, 44, 20, 79460000; London to area 161 gives "9,", 0,
  // 161, 4960000; Tokyo to New York gives 010, 1, 212, 5551234. Within the own area the country
  // and area are left out, unless a toll prefix applies.
  struct Case {
    const StoredLocation* at;
    const char* number;
    const char* dial;
  } cases[] = {
      {&kRaleigh, "+1 (919) 555-1234", "T555-1234"},
      {&kRaleigh, "+1 (212) 5551234", "T12125551234"},
      {&kRaleigh, "+44 (20) 79460000", "T011442079460000"},
      {&kLondon, "+44 (20) 79460000", "T79460000"},
      {&kLondon, "+44 (161) 4960000", "T9,01614960000"},
      {&kLondon, "+1 (919) 5551234", "T9,0019195551234"},
      {&new_york, "+1 (212) 5551234", "T9,5551234"},
      {&new_york, "+1 (212) 7185551", "T8,12127185551"},  // a toll prefix in the own area
      {&new_york, "+49 (30) 1234567", "T8,01149301234567"},
      {&tokyo, "+1 (212) 5551234", "P01012125551234"},
      {&tokyo, "+81 (6) 1234-5678", "P061234-5678"},
  };
  for (const Case& c : cases) {
    // Raleigh and New York share sub-key 1, London and Tokyo sub-key 2, so the previous occupant
    // is removed before the next is stored. What remains under the other sub-key does no harm,
    // since the four IDs differ.
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(tapi::kLocationsKey) + "\\" + c.at->number).c_str());
    Store(*c.at);
    SetCurrent(c.at->id);
    // Built after SetCurrent in every round, so that it picks up the location just stored.
    LocationDialing dialing = LocationDialing::Current();
    std::string dial, error;
    ASSERT_TRUE(engine::BuildDialString(c.number, &dialing, &dial, &error)) << c.at->name << " " << c.number << ": " << error;
    EXPECT_EQ(dial, c.dial) << c.at->name << " " << c.number;
  }
}

TEST(LocationDialingTest, ANumberWrittenAtHomeDialsFromAbroad) {
  // The client writes the number where it is; the server dials it from another country.
  Store(kRaleigh);
  Store(kLondon);
  SetCurrent(11);
  // The temporary list reads the store while Raleigh is current, which gives "+1 (919) 5551234".
  // The switch to London must come after this line.
  std::string canonical = DialLocationList().CanonicalNumber("555-1234").str();
  SetCurrent(22);
  LocationDialing dialing = LocationDialing::Current();
  std::string dial, error;
  ASSERT_TRUE(engine::BuildDialString(canonical, &dialing, &dial, &error)) << error;
  // London's long-distance code "9,", then 00 for abroad, country 1, area 919 and the number.
  EXPECT_EQ(dial, "T9,0019195551234");
}

TEST(TapiTest, WithoutLineDevicesTranslationYieldsNothing) {
  Store(kRaleigh);
  // Called before any CTapi object exists. The stored location makes no difference: without a line
  // device the result is empty.
  EXPECT_EQ(CTapi::TranslateDialString("+1 (919) 555-1234").str(), "");
  CTapi tapi;
  // Constructing the object is enough to make it the current one, even though Init fails next.
  EXPECT_EQ(CTapi::Current(), &tapi);
  EXPECT_FALSE(tapi.Init(nullptr));
  EXPECT_EQ(tapi.DeviceCount(), 0u);
  EXPECT_FALSE(tapi.FindFaxLine());
  // Shutting down succeeds even after a failed Init.
  EXPECT_TRUE(tapi.Shutdown());
  // The result tells whether the caller may go on: false for an error code, true for 0.
  EXPECT_FALSE(tapi.HandleError(LONG(LINEERR_NOMEM)));
  EXPECT_TRUE(tapi.HandleError(0));
}

TEST(TapiTest, BlocksAreReusedZeroedOrGrown) {
  auto* block = static_cast<DWORD*>(CTapi::CheckAndReAllocBuffer(nullptr, 64));
  ASSERT_NE(block, nullptr);
  // The first DWORD of a block holds its size, as in TAPI's variable-sized structures, and the
  // next call can judge from it whether the block is large enough.
  EXPECT_GE(block[0], 64u);
  // A marker at byte 20, inside both the 64 bytes allocated and the 32 asked for next, to show
  // that a reused block is cleared.
  block[5] = 0xAAAA;
  auto* same = static_cast<DWORD*>(CTapi::CheckAndReAllocBuffer(block, 32));
  ASSERT_EQ(same, block);
  EXPECT_EQ(same[5], 0u);
  auto* grown = static_cast<DWORD*>(CTapi::CheckAndReAllocBuffer(same, 4096));
  ASSERT_NE(grown, nullptr);
  EXPECT_GE(grown[0], 4096u);
  // Growing may move the block, so the older pointers are dead by now and only the last one is
  // freed.
  LocalFree(grown);
}

}  // namespace
}  // namespace vx::server
