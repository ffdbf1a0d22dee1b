// A SANE backend of a test program's own: its definitions of the sane_* functions take the place of
// the library's, so a scanner can describe its options and send its frames as wrongly as a
// faulty backend, or a remote scanner server behind SANE's network backend, may.
//
// Like a backend, it takes an option's value as the option's size says: on a set it reads that
// many bytes of the value and writes them back (as a backend writes the value it settled on), so
// a value shorter than its option is an overflow the sanitizer reports.
#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vx::twain::testing {

struct FakeOption {
  std::string name;
  int type = SANE_TYPE_INT;  // any word, as a backend may give it
  SANE_Int size = sizeof(SANE_Word);
  SANE_Int cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
  std::vector<std::string> list;  // a string-list constraint when not empty

  // What the backend hands out, pointing into the fields above.
  SANE_Option_Descriptor descriptor{};
  std::vector<SANE_String_Const> list_pointers;
};

struct FakeScanner {
  // Options 1 and on. Option 0 gives their count in a value of `count_size` bytes (a word, as the
  // standard has it), or is not there at all.
  std::vector<FakeOption> options;
  bool has_count = true;
  SANE_Int count_size = sizeof(SANE_Word);
  // Each value set: the option's number and the bytes the backend read of it.
  std::vector<std::pair<SANE_Int, std::vector<uint8_t>>> values_set;

  int frames = 1;  // pages in the feeder at each open
  SANE_Parameters params{};
  std::vector<uint8_t> frame;
  bool endless = false;      // the frame's bytes come round again and again, never an end
  SANE_Int most_a_read = 0;  // the most bytes one read brings; 0: as many as asked
  int empty_reads = 0;       // reads that bring nothing before the first byte; -1: every read
  SANE_Int overstated = 0;   // a read that brings bytes says it brought this many more

  // What happened.
  int frames_left = 0;
  uint64_t read_at = 0;
  uint64_t bytes_sent = 0;
};

// The one scanner, "fake:0" ("Vendrix K40"). Assign {} to start afresh.
FakeScanner& Fake();

}  // namespace vx::twain::testing
