// The user's dialing locations (country and area codes, access codes, toll prefixes, pulse or
// tone) as the telephony layer lists them, and which one is current. The send session asks the
// current one how to dial; the client shows them, switches the current one and writes numbers in
// the canonical form "+CC (area) number".
#pragma once

#include <vector>

#include "platform/kernel/types.h"
#include "platform/mfc/cstring.h"

namespace vx::server {

class DialLocation {
 public:
  DWORD GetID() const { return id_; }
  void SetID(DWORD v) { id_ = v; }
  CString GetName() const { return name_; }
  void SetName(CString v) { name_ = v; }
  CString GetCityCode() const { return city_code_; }
  void SetCityCode(CString v) { city_code_ = v; }
  DWORD GetCountryCode() const { return country_code_; }
  void SetCountryCode(DWORD v) { country_code_ = v; }
  DWORD GetPreferredCardID() const { return preferred_card_; }
  void SetPreferredCardID(DWORD v) { preferred_card_ = v; }
  CString GetLocalAccessCode() const { return local_access_; }
  void SetLocalAccessCode(CString v) { local_access_ = v; }
  CString GetLongDistanceAccessCode() const { return long_distance_access_; }
  void SetLongDistanceAccessCode(CString v) { long_distance_access_ = v; }
  CString GetTollPrefixList() const { return toll_prefixes_; }
  void SetTollPrefixList(CString v) { toll_prefixes_ = v; }
  DWORD GetCountryID() const { return country_id_; }
  void SetCountryID(DWORD v) { country_id_ = v; }
  CString GetCancelCallWaiting() const { return cancel_call_waiting_; }
  void SetCancelCallWaiting(CString v) { cancel_call_waiting_ = v; }
  // LINELOCATIONOPTION_PULSEDIAL (1) set: the location dials pulse.
  DWORD GetOptions() const { return options_; }
  void SetOptions(DWORD v) { options_ = v; }

 private:
  DWORD id_ = 0;
  CString name_;
  CString city_code_;
  DWORD country_code_ = 0;
  DWORD preferred_card_ = 0;
  CString local_access_;
  CString long_distance_access_;
  CString toll_prefixes_;
  DWORD country_id_ = 0;
  CString cancel_call_waiting_;
  DWORD options_ = 0;
};

class DialLocationList {
 public:
  // Reads the list at once.
  DialLocationList();

  // Empties the list and reads it again (Refresh is the same).
  void LoadTranslateCaps();
  void Refresh() { LoadTranslateCaps(); }

  // The entry whose ID is the current one (the last when several match); an empty entry (country
  // 0, no city code, tone dialling) when none does.
  DialLocation GetCurrentLocation() const;
  DWORD GetCurrentLocationID() const { return current_id_; }
  BOOL GetLocation(unsigned index, DialLocation& out) const;
  int GetCount() const { return int(locations_.size()); }
  // The last entry of that name (case-sensitive).
  BOOL FindByName(const char* name, DialLocation& out) const;
  int IndexOfName(const char* name) const;
  // Makes the named location the system's current one; the list is not read again.
  void SetCurrentLocation(CString name);
  LONG ShowDialingProperties(HWND owner);

  // "+CC (area) local" for a number written in any of the usual ways, filling in what it lacks
  // from the current location.
  CString CanonicalNumber(CString number) const;

 private:
  DWORD current_id_ = 0;
  std::vector<DialLocation> locations_;
};

// CanonicalNumber's rule with the location that fills in what the number lacks.
CString CanonicalNumberAt(const CString& number, const DialLocation& current);

}  // namespace vx::server
