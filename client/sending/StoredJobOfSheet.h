// What the send wizard's sheet tells its pages about the stored job it reopens: whether the job is
// being changed or sent again as new, and which job it is.
#pragma once

#include "platform/mfc/propsheet.h"

struct StoredJobState {
  BOOL editJob = FALSE;
  BOOL sendAsNew = FALSE;
  BOOL hasRecord = FALSE;
  LONG id = 0;  // the stored job's record ID; 0 without one
};

// False (and `state` untouched) when the page is not in the send wizard's sheet.
bool ReadStoredJobOfSheet(const CPropertyPage& page, StoredJobState& state);
