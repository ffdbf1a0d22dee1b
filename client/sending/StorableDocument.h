// A job's texts join file names with "+" and fields with ",": a user file whose name holds either
// enters the job as a copy under a safe name.
#pragma once

#include "platform/mfc/cstring.h"

// The path itself when the job's texts can hold it; otherwise a copy of the file in the sending
// folder with the same extension. Empty when the copy cannot be made.
CString MakeStorableDocumentPath(const CString& path);
