// The locations store as lineGetTranslateCaps reports it, and the line calls on a machine
// without telephony devices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/tapi/tapi.h"

namespace {

// Creates the key when it is missing; an empty sub means the Locations key itself, where CurrentID
// lives. The caller closes the handle.
HKEY Key(const std::string& sub) {
  HKEY k = nullptr;
  std::string path = std::string(vx::tapi::kLocationsKey) + (sub.empty() ? "" : "\\" + sub);
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  return k;
}

void SetText(const std::string& sub, const char* name, const std::string& text) {
  HKEY k = Key(sub);
  RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
  RegCloseKey(k);
}

void SetNumber(const std::string& sub, const char* name, DWORD value) {
  HKEY k = Key(sub);
  RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(k);
}

// Stores the bytes as given, with no NUL added, to plant a value of a type the store does not
// accept.
void SetBinary(const std::string& sub, const char* name, const std::string& bytes) {
  HKEY k = Key(sub);
  RegSetValueExA(k, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size()));
  RegCloseKey(k);
}

// Keeps the block beside the entries, because their text offsets count from the block's start.
struct Read {
  DWORD current = 0;
  std::vector<LINELOCATIONENTRY> entries;
  std::vector<uint8_t> block;
  // Checks that the text lies inside the block and ends in a NUL its size counts, then returns it
  // without that NUL: "20" has size 3.
  std::string Text(DWORD size, DWORD offset) const {
    EXPECT_LE(size_t(offset) + size, block.size());
    EXPECT_GT(size, 0u);
    std::string s(reinterpret_cast<const char*>(block.data()) + offset, size);
    EXPECT_EQ(s.back(), '\0');
    return s.substr(0, s.size() - 1);
  }
};

// Plays the client's part: starts with only the 44 fixed bytes and grows the block to the size
// asked for. An empty store fits in the first round and a filled one in the second; the third is a
// margin that keeps the loop bounded.
Read ReadCaps() {
  Read r;
  r.block.assign(sizeof(LINETRANSLATECAPS), 0);
  for (int round = 0; round < 3; ++round) {
    auto* caps = reinterpret_cast<LINETRANSLATECAPS*>(r.block.data());
    // Set again each round, as assign has just zeroed the block.
    caps->dwTotalSize = DWORD(r.block.size());
    EXPECT_EQ(lineGetTranslateCaps(nullptr, 0x10004, caps), 0);
    if (caps->dwNeededSize <= caps->dwTotalSize) break;
    EXPECT_EQ(caps->dwNumLocations, 0u);  // a short block carries only its needed size
    r.block.assign(caps->dwNeededSize, 0);
  }
  auto* caps = reinterpret_cast<const LINETRANSLATECAPS*>(r.block.data());
  r.current = caps->dwCurrentLocationID;
  r.entries.resize(caps->dwNumLocations);
  EXPECT_EQ(caps->dwLocationListSize, caps->dwNumLocations * sizeof(LINELOCATIONENTRY));
  if (!r.entries.empty()) memcpy(r.entries.data(), r.block.data() + caps->dwLocationListOffset, caps->dwLocationListSize);
  return r;
}

// No test here removes the keys it makes, yet the counts they expect are exact, so each one must
// start with an empty store.
TEST(TapiLocationsTest, NoStoreGivesAnEmptyList) {
  Read r = ReadCaps();
  EXPECT_TRUE(r.entries.empty());
  EXPECT_EQ(r.current, 0u);
}

// "10" is written first and also sorts before "2" as text, so Home in front proves the order by
// number.
TEST(TapiLocationsTest, LocationsComeInTheOrderOfTheirNumbersWithEveryField) {
  SetText("10", "Name", "Office");
  SetNumber("10", "ID", 7);
  SetText("10", "AreaCode", "20");
  SetNumber("10", "CountryCode", 44);
  SetText("10", "LocalAccess", "9,");
  SetText("10", "LongDistanceAccess", "8,");
  SetText("10", "TollPrefixes", ",203,");
  SetText("10", "CancelCallWaiting", "*70,");
  SetNumber("10", "PreferredCardID", 3);
  SetNumber("10", "Options", LINELOCATIONOPTION_PULSEDIAL);
  SetText("2", "Name", "Home");
  SetText("2", "CountryCode", "1");  // numbers may be written as text
  // 7 is Office's permanent ID, not its sub-key's number 10.
  SetNumber("", "CurrentID", 7);

  Read r = ReadCaps();
  ASSERT_EQ(r.entries.size(), 2u);
  EXPECT_EQ(r.current, 7u);
  const LINELOCATIONENTRY& home = r.entries[0];
  EXPECT_EQ(r.Text(home.dwLocationNameSize, home.dwLocationNameOffset), "Home");
  EXPECT_EQ(home.dwPermanentLocationID, 2u);  // the sub-key's number when no ID is stored
  EXPECT_EQ(home.dwCountryCode, 1u);
  // No CountryID is stored, so it follows the country code, which itself came from text.
  EXPECT_EQ(home.dwCountryID, 1u);
  const LINELOCATIONENTRY& office = r.entries[1];
  EXPECT_EQ(r.Text(office.dwLocationNameSize, office.dwLocationNameOffset), "Office");
  EXPECT_EQ(office.dwPermanentLocationID, 7u);
  EXPECT_EQ(office.dwCountryCode, 44u);
  EXPECT_EQ(r.Text(office.dwCityCodeSize, office.dwCityCodeOffset), "20");
  EXPECT_EQ(r.Text(office.dwLocalAccessCodeSize, office.dwLocalAccessCodeOffset), "9,");
  EXPECT_EQ(r.Text(office.dwLongDistanceAccessCodeSize, office.dwLongDistanceAccessCodeOffset), "8,");
  EXPECT_EQ(r.Text(office.dwTollPrefixListSize, office.dwTollPrefixListOffset), ",203,");
  EXPECT_EQ(r.Text(office.dwCancelCallWaitingSize, office.dwCancelCallWaitingOffset), "*70,");
  EXPECT_EQ(office.dwPreferredCardID, 3u);
  EXPECT_EQ(office.dwOptions, DWORD(LINELOCATIONOPTION_PULSEDIAL));
}

// Puts one kind of bad value in each field. Sub-keys 1 and 3 must still be listed, so a bad value
// costs only its own field and not the location.
TEST(TapiLocationsTest, BadValuesTakeTheirDefaults) {
  // Four bytes is the right size for a number, so only the type can get it refused. The length is
  // passed because the text would otherwise end at its first NUL.
  SetBinary("1", "CountryCode", std::string("\x2c\0\0\0", 4));
  SetText("1", "ID", "twelve");
  SetNumber("1", "AreaCode", 212);  // a number where a text belongs
  // The largest 32-bit number is 4294967295.
  SetText("1", "Options", "99999999999");  // too large for a number
  // Every bit but the lowest is set, so the mask with LINELOCATIONOPTION_PULSEDIAL leaves 0.
  SetNumber("3", "Options", 0xFFFFFFFE);  // only the pulse bit is an option
  SetText("not a number", "Name", "ignored");
  SetNumber("", "CurrentID", 99);  // no such location: the first one is current

  Read r = ReadCaps();
  ASSERT_EQ(r.entries.size(), 2u);
  const LINELOCATIONENTRY& first = r.entries[0];
  EXPECT_EQ(first.dwPermanentLocationID, 1u);
  EXPECT_EQ(r.Text(first.dwLocationNameSize, first.dwLocationNameOffset), "Location 1");
  EXPECT_EQ(first.dwCountryCode, 0u);
  EXPECT_EQ(r.Text(first.dwCityCodeSize, first.dwCityCodeOffset), "");
  EXPECT_EQ(first.dwOptions, 0u);
  EXPECT_EQ(r.entries[1].dwOptions, 0u);
  // Sub-key 1 has no usable ID and takes its number, so the fallback from 99 arrives at 1.
  EXPECT_EQ(r.current, 1u);
}

// The IDs 5 and 6 differ from the numbers 1 and 2, so the call must be matching IDs. The refused 9
// must leave the stored 6 in place.
TEST(TapiLocationsTest, SetCurrentLocationAcceptsOnlyAKnownId) {
  SetNumber("1", "ID", 5);
  SetNumber("2", "ID", 6);
  EXPECT_EQ(lineSetCurrentLocation(nullptr, 6), 0);
  EXPECT_EQ(ReadCaps().current, 6u);
  EXPECT_EQ(lineSetCurrentLocation(nullptr, 9), LONG(LINEERR_INVALLOCATION));
  EXPECT_EQ(ReadCaps().current, 6u);
}

TEST(TapiLocationsTest, ShortBlocksAndOldVersionsAreRefused) {
  LINETRANSLATECAPS caps{};
  // 40 bytes, one field short of the fixed part. The second call has the full 44, so only its
  // version, one below the lowest accepted, can be the cause.
  caps.dwTotalSize = sizeof caps - 4;
  EXPECT_EQ(lineGetTranslateCaps(nullptr, 0x10004, &caps), LONG(LINEERR_STRUCTURETOOSMALL));
  caps.dwTotalSize = sizeof caps;
  EXPECT_EQ(lineGetTranslateCaps(nullptr, 0x10003, &caps), LONG(LINEERR_INCOMPATIBLEAPIVERSION));
}

TEST(TapiLinesTest, ThereAreNoLineDevices) {
  HLINEAPP app = nullptr;
  // Starts at 99 so that the 0 checked below must have been written by the call.
  DWORD devices = 99;
  ASSERT_EQ(lineInitialize(&app, nullptr, nullptr, "test", &devices), 0);
  EXPECT_NE(app, nullptr);
  EXPECT_EQ(devices, 0u);
  DWORD version = 0, ext = 0;
  EXPECT_EQ(lineNegotiateAPIVersion(app, 0, 0x10004, 0x10004, &version, &ext), LONG(LINEERR_BADDEVICEID));
  EXPECT_EQ(lineShutdown(app), 0);
  // The first shutdown ends the handle, so the same value is refused the second time.
  EXPECT_EQ(lineShutdown(app), LONG(LINEERR_INVALAPPHANDLE));
}

}  // namespace
