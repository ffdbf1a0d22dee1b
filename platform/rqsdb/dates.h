// Calendar arithmetic and date pictures. Dates are kept as day numbers on the astronomical
// Julian day scale, as xBase keys and arithmetic expect; 0 stands for a blank or invalid date
// and sorts before every real date.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx::rqsdb {

// Day number of a proleptic Gregorian date; 0 when the parts do not form a date.
int32_t DayNumber(int year, int month, int day);
// The parts of a day number (> 0).
void DateParts(int32_t day_number, int& year, int& month, int& day);

// "CCYYMMDD" <-> day number. Blank, zero or malformed texts give 0; 0 gives eight blanks.
int32_t DayNumberOfStored(std::string_view ccyymmdd);
std::string StoredOfDayNumber(int32_t day_number);

// Reads a date written in a picture such as "MM/DD/YYYY" (C century, Y year, M month, D day;
// other characters are separators). Parts may be blank-padded (" 7/12/2005"). Returns "CCYYMMDD"
// or eight blanks when the text is no date.
std::string StoredFromPicture(std::string_view text, std::string_view picture);
// The same date as a day number (0 when the text is no date), without the text in between.
int32_t DayNumberFromPicture(std::string_view text, std::string_view picture);
// Writes a stored date through a picture; a blank date gives blanks where the digits would be.
std::string PictureFromStored(std::string_view ccyymmdd, std::string_view picture);

// Today and the time of day in local time, from the system's drivable clock.
int32_t TodayDayNumber();
std::string TimeOfDayText();  // "HH:MM:SS"

}  // namespace vx::rqsdb
