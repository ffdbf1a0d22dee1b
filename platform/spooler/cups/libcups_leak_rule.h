// Included once, by the main file of a program that reads the fax queue's PPD: libcups keeps 16
// bytes it never frees when it maps the job's "print-color-mode" onto the PPD's colour model, and
// the leak checker of the sanitized builds is told it is not ours.
#pragma once

extern "C" const char* __lsan_default_suppressions() { return "leak:libcups.so\n"; }
