// Documents printed to the fax printer that reached no fax program, so that the print spooler
// holds them (platform/spooler/cups/backend_main.cpp): the backend leaves a note of each in the
// printing user's area, and the fax program's next start tells the user of it and may let it
// print again. One note a job, in "held-prints" of the user area (user_notes.h).
#pragma once

#include <string>
#include <vector>

namespace vx::kernel {

struct HeldPrint {
  std::string printer;  // the queue that holds the job
  int job = 0;
  std::string title;    // the document's name as the printing program gave it
  std::string reason;   // why it reached no fax program, in the user's words
  std::string note;     // the note's own path (set by HeldPrints)
};

// Leaves the note of `print` for this user. False with `why` when it cannot be written.
bool RecordHeldPrint(const HeldPrint& print, std::string* why = nullptr);

// This user's notes, the oldest job first; notes that are not whole are left out.
std::vector<HeldPrint> HeldPrints();

// Removes the note of `print`.
void ForgetHeldPrint(const HeldPrint& print);

}  // namespace vx::kernel
