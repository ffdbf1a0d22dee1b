// The pieces of date pictures the picker and the month calendar share.
#pragma once

#include <string>
#include <vector>

#include "platform/comctl/comctl.h"

namespace vx::comctl {

// A run of a picture: a field letter repeated `width` times, or literal text.
struct DateToken {
  char field = 0;
  int width = 0;
  std::string literal;
};

std::vector<DateToken> ParsePicture(const std::string& picture);
std::string FormatToken(const SYSTEMTIME& st, const DateToken& t);
const DatePictures& CurrentDatePictures();

bool IsLeap(int year);
int DaysInMonth(int year, int month);
// 0 Sunday .. 6 Saturday.
int DayOfWeek(int year, int month, int day);
const char* MonthName(int month);

}  // namespace vx::comctl
