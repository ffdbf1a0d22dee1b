// The suite's stock cover page template ("Standard.pg"): a heading, the job's fields (recipient,
// fax number, company, sender, subject, date, page count) and a box with the cover note, each
// a '%' field the server fills from the send record when it draws the page.
#pragma once

#include <string>

namespace vx::demo {

bool WriteStockCover(const std::string& path, std::string* error);

}  // namespace vx::demo
