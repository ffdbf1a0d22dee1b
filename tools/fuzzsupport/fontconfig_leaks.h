// For a fuzz target that draws text. fontconfig keeps some of what it allocates reachable only
// from its own mapped caches, which the leak check does not scan: the first input that reaches a
// new font would be reported as a leak. Include in the target's one source file.
#pragma once

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
