// Telephony: line devices, address translation and the dialing locations, in the 1.4 calls the
// server and the client make.
//
// Linux has no telephony service, so there are no line devices: lineInitialize succeeds with a
// device count of 0 and every call that needs a device fails with LINEERR_BADDEVICEID. The
// dialing locations are real: they live in the user's registry under kLocationsKey, written by
// the client's settings, and lineGetTranslateCaps reports them in the 1.4 block layout.
//
// The locations store (HKEY_CURRENT_USER\Software\Vendrix\Telephony\Locations):
//   value "CurrentID"        the permanent ID of the current location
//   sub-key per location, named by a decimal number that orders the list ("1", "2", ... "10"),
//   with the values
//     "ID"                   permanent location ID (default: the sub-key's number)
//     "Name"                 (default: "Location <number>")
//     "AreaCode", "LocalAccess", "LongDistanceAccess", "TollPrefixes", "CancelCallWaiting"
//                            texts (default "")
//     "CountryCode", "CountryID", "PreferredCardID"   numbers (default 0; CountryID defaults to
//                            the country code)
//     "Options"              LINELOCATIONOPTION_ bits; only the bits 1.4 knows are kept
// Numbers are REG_DWORD or decimal text; a value of another type, or text that is not a number,
// takes the default. Sub-keys whose names are not numbers are ignored. A CurrentID that names no
// location (or none at all) makes the first location current.
#pragma once

#include "platform/kernel/types.h"


VX_DECLARE_HANDLE(HLINEAPP);

typedef void(CALLBACK* LINECALLBACK)(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR param1,
                                     DWORD_PTR param2, DWORD_PTR param3);

#define LINEERR_BADDEVICEID 0x80000002
#define LINEERR_INCOMPATIBLEAPIVERSION 0x8000000C
#define LINEERR_INIFILECORRUPT 0x8000000E
#define LINEERR_INVALAPPHANDLE 0x80000014
#define LINEERR_INVALCARD 0x8000001E
#define LINEERR_INVALLOCATION 0x8000002D
#define LINEERR_INVALPARAM 0x80000032
#define LINEERR_INVALPOINTER 0x80000035
#define LINEERR_NODRIVER 0x80000043
#define LINEERR_NOMEM 0x80000044
#define LINEERR_OPERATIONFAILED 0x80000048
#define LINEERR_OPERATIONUNAVAIL 0x80000049
#define LINEERR_RESOURCEUNAVAIL 0x8000004B
#define LINEERR_STRUCTURETOOSMALL 0x8000004D
#define LINEERR_REINIT 0x80000052
#define LINEERR_NOMULTIPLEINSTANCE 0x80000056

#define LINEBEARERMODE_VOICE 0x00000001
#define LINEMEDIAMODE_DATAMODEM 0x00000010
#define LINEFEATURE_MAKECALL 0x00000008
#define STRINGFORMAT_ASCII 0x00000001
#define LINELOCATIONOPTION_PULSEDIAL 0x00000001
#define LINETRANSLATEOPTION_CANCELCALLWAITING 0x00000002

// Variable-size blocks: the caller sets dwTotalSize; a call that needs more reports dwNeededSize
// and fills nothing else (the caller grows the block and asks again). Texts sit behind the fixed
// part at the given offsets, NUL-terminated, sizes counting the NUL.
struct LINEDEVCAPS {
  DWORD dwTotalSize, dwNeededSize, dwUsedSize;
  DWORD dwProviderInfoSize, dwProviderInfoOffset;
  DWORD dwSwitchInfoSize, dwSwitchInfoOffset;
  DWORD dwPermanentLineID;
  DWORD dwLineNameSize, dwLineNameOffset;
  DWORD dwStringFormat;
  DWORD dwAddressModes, dwNumAddresses;
  DWORD dwBearerModes;
  DWORD dwMaxRate;
  DWORD dwMediaModes;
  DWORD dwLineFeatures;
};

struct LINETRANSLATEOUTPUT {
  DWORD dwTotalSize, dwNeededSize, dwUsedSize;
  DWORD dwDialableStringSize, dwDialableStringOffset;
  DWORD dwDisplayableStringSize, dwDisplayableStringOffset;
  DWORD dwCurrentCountry;
  DWORD dwDestCountry;
  DWORD dwTranslateResults;
};

struct LINETRANSLATECAPS {
  DWORD dwTotalSize, dwNeededSize, dwUsedSize;
  DWORD dwNumLocations;
  DWORD dwLocationListSize, dwLocationListOffset;
  DWORD dwCurrentLocationID;
  DWORD dwNumCards;
  DWORD dwCardListSize, dwCardListOffset;
  DWORD dwCurrentPreferredCardID;
};

// One location in the list of LINETRANSLATECAPS: 68 bytes.
struct LINELOCATIONENTRY {
  DWORD dwPermanentLocationID;
  DWORD dwLocationNameSize, dwLocationNameOffset;
  DWORD dwCountryCode;
  DWORD dwCityCodeSize, dwCityCodeOffset;
  DWORD dwPreferredCardID;
  DWORD dwLocalAccessCodeSize, dwLocalAccessCodeOffset;
  DWORD dwLongDistanceAccessCodeSize, dwLongDistanceAccessCodeOffset;
  DWORD dwTollPrefixListSize, dwTollPrefixListOffset;
  DWORD dwCountryID;
  DWORD dwOptions;
  DWORD dwCancelCallWaitingSize, dwCancelCallWaitingOffset;
};
static_assert(sizeof(LINELOCATIONENTRY) == 68, "the location entry is 68 bytes");

namespace vx::tapi {
inline constexpr const char* kLocationsKey = "Software\\Vendrix\\Telephony\\Locations";
}

// Succeeds with *num_devices 0: there are no lines to report.
LONG lineInitialize(HLINEAPP* app, HINSTANCE instance, LINECALLBACK callback, LPCSTR app_name,
                    LPDWORD num_devices);
LONG lineShutdown(HLINEAPP app);
LONG lineNegotiateAPIVersion(HLINEAPP app, DWORD device, DWORD low_version, DWORD high_version,
                             LPDWORD api_version, LPDWORD extension_id);
LONG lineGetDevCaps(HLINEAPP app, DWORD device, DWORD api_version, DWORD ext_version,
                    LINEDEVCAPS* caps);
LONG lineTranslateAddress(HLINEAPP app, DWORD device, DWORD api_version, LPCSTR address,
                          DWORD card, DWORD options, LINETRANSLATEOUTPUT* output);
// `app` may be NULL (the locations need no line application).
LONG lineGetTranslateCaps(HLINEAPP app, DWORD api_version, LINETRANSLATECAPS* caps);
// Makes the location with that permanent ID current (LINEERR_INVALLOCATION when there is none).
LONG lineSetCurrentLocation(HLINEAPP app, DWORD location);
// The dialing properties dialog (dialing_dialog.h), modal to `owner`; 0 once it closed, whether
// by OK or Cancel.
LONG lineTranslateDialog(HLINEAPP app, DWORD device, DWORD api_version, HWND owner, LPCSTR address);
