// A document printed to the fax printer that never became fax pages: the port monitor's job-done
// notice then carries the failure flag and, in its page count, the system error that says why.
#pragma once

#include "platform/kernel/types.h"
#include "platform/mfc/cstring.h"

bool IsFailedPrintJob(WORD flags);
// Why such a document failed, in the user's words.
CString PrintFailureCause(DWORD error);
// Tells the user that a document printed from another program could not be made into a fax.
void ShowPrintJobFailure(DWORD error);
