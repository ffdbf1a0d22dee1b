// The dialing properties dialog that lineTranslateDialog shows: the user's dialing locations
// listed, added, edited, removed and made current, on the same store the server dials with.
// Nothing is written before OK.
#pragma once

namespace vx::tapi {

inline constexpr int kDialingList = 100;
inline constexpr int kDialingName = 101;
inline constexpr int kDialingCountry = 102;
inline constexpr int kDialingArea = 103;
inline constexpr int kDialingLocalAccess = 104;
inline constexpr int kDialingLongDistance = 105;
inline constexpr int kDialingPulse = 106;
inline constexpr int kDialingCurrentText = 107;
inline constexpr int kDialingNew = 110;
inline constexpr int kDialingRemove = 111;
inline constexpr int kDialingMakeCurrent = 112;

}  // namespace vx::tapi
