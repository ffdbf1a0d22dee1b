// The fields of a job that `tolvexctl schedule` takes as KEY=VALUE words after its number and
// files, so scripts and tests can queue what a client would: retries, a cover page, a banner.
#pragma once

#include <string>

#include "shared/FaxSendRecord.h"

namespace tolvexctl {

// Keys: retries, retry-delay (seconds), port (the requested port), queue, fine (0/1), subject,
// from, banner, cover (a cover page file), cover-text, from-company, to-company, from-fax,
// from-phone, options. False with the reason in *error for an unknown key, a missing '=', a
// number that is not one, or a text the record cannot hold.
bool ApplyJobField(const std::string& key_value, vx::shared::FaxSendRecord* record, std::string* error);

}  // namespace tolvexctl
