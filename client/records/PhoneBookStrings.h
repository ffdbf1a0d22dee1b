// Texts of the resource library that the phone book stores use.
#pragma once

#include "platform/kernel/types.h"

inline constexpr UINT kAddressBookStoreName = 57348;  // the address book's name in the folder boxes
inline constexpr UINT kOutlookStoreName = 57375;      // the contacts store's name; also its client registration
inline constexpr UINT kPhoneBookCaption = 57381;  // "Phone Book", the caption of the phone book's notices
inline constexpr UINT kDuplicateCaption = kPhoneBookCaption;
inline constexpr UINT kDuplicateText = 57382;  // an entry of that name and fax number exists
inline constexpr UINT kChangeFailedText = 57389;
inline constexpr UINT kChangeFailedCaption = 57390;
