// Texts of the class library. They live in the client's resource library "Halvyn"; a program
// that has set the framework's resource module (its own resource library) is read from that
// instead, so a client that loads "Halvyn" itself keeps one handle for all its texts.
#pragma once

#include "platform/mfc/cstring.h"

namespace vx::classlib {

// The module the class library's texts come from: the framework's resource module when one is
// set, else "Halvyn" loaded once for the program; NULL when neither is there.
HINSTANCE ResourceLibrary();

// String `id` of that module; empty when it is missing.
CString LoadLibraryText(UINT id);

}  // namespace vx::classlib
