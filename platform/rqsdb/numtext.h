// Numbers as fixed-width column texts, the way xBase writes and reads them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx::rqsdb {

// Right-aligned in `width` with `decimals` places, blank-filled; asterisks when it does not fit.
std::string NumberText(double value, int width, int decimals);
// Reads a number from a column text: leading blanks, a sign, digits, a point. Blank gives 0.
double NumberOfText(std::string_view text);
// A number as a 32-bit whole number: truncated, held to the type's range (a damaged column may
// hold any text), 0 for what is no number.
int32_t WholeNumber(double value);

}  // namespace vx::rqsdb
