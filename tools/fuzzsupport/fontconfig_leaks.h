// For a fuzz target that draws text. fontconfig loses a little of the configuration it reads the
// first time it is asked for a font (inside FcInitLoadConfigAndFonts, which FcInit calls): the
// input that first reaches a font would be reported for a leak that is the library's, once. That
// leak is matched by the loader's function, not by the library's name: every pattern and font set
// fontconfig hands us is allocated inside the library too, and a FcPatternDestroy we missed would
// hide under the library's name. The library has no frame pointers, so stacks are unwound in full
// (else they stop at its first frame); the names come from the symbolizer scripts/fuzz sets up
// (without it nothing matches, and the library's leak is reported rather than ours hidden).
// Include in the target's one source file.
#pragma once

extern "C" const char* __lsan_default_suppressions() { return "leak:^FcInitLoadConfigAndFonts$\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
