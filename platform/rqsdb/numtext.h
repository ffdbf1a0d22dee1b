// Numbers as fixed-width column texts, the way xBase writes and reads them.
#pragma once

#include <string>
#include <string_view>

namespace vx::rqsdb {

// Right-aligned in `width` with `decimals` places, blank-filled; asterisks when it does not fit.
std::string NumberText(double value, int width, int decimals);
// Reads a number from a column text: leading blanks, a sign, digits, a point. Blank gives 0.
double NumberOfText(std::string_view text);

}  // namespace vx::rqsdb
