// Seeds of the scanned-frame target: frames SANE's test scanner hands over (through the project's
// own test configuration of it), at a low resolution and on a small area so each stays small, in
// every mode and depth it scans; and the source manager's table of product names, written for
// the devices SANE lists.
#include <sane/sane.h>
#include <sane/saneopts.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/twain/sane_frames.h"
#include "tools/fuzzseeds/seeds.h"

// The test scanner now and then loses a read buffer when a scan ends: its own leak, not ours. It
// stays loaded (SANE is not closed) so that the report can name it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace fuzzseeds {

namespace {

using vx::twain::SetOption;

constexpr const char* kTarget = "platform/twain/fuzz/corpus/fuzz_scanned_frame";

struct Scan {
  const char* name;
  const char* mode;
  int depth;
  const char* picture;
  bool three_pass = false;    // colour as three frames, one a colour
  int lost_pixels = 0;        // pixels a line the scanner sends but does not count
  bool swapped_bytes = false;  // 16-bit samples in the other byte order
};

// The target's frame: format, depth, pixels a line, bytes a line and lines (16 bits each,
// little-endian), then the frame's bytes.
std::vector<uint8_t> FrameSeed(const SANE_Parameters& p, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> seed = {uint8_t(p.format), uint8_t(p.depth)};
  for (int word : {p.pixels_per_line, p.bytes_per_line, p.lines}) seed.insert(seed.end(), {uint8_t(word), uint8_t(word >> 8)});
  seed.insert(seed.end(), data.begin(), data.end());
  return seed;
}

void ScanOnce(const Scan& s, SeedWriter& out) {
  SANE_Handle h = nullptr;
  if (sane_open("test:0", &h) != SANE_STATUS_GOOD) {
    std::fprintf(stderr, "fuzzseeds: SANE's test scanner did not open; no %s seed\n", s.name);
    return;
  }
  SetOption(h, SANE_NAME_SCAN_MODE, 0, s.mode);
  SetOption(h, SANE_NAME_BIT_DEPTH, s.depth);
  SetOption(h, "test-picture", 0, s.picture);
  SetOption(h, "three-pass", s.three_pass);
  SetOption(h, "ppl-loss", s.lost_pixels);
  SetOption(h, "invert-endianess", s.swapped_bytes);
  SetOption(h, SANE_NAME_SCAN_RESOLUTION, 25);
  SetOption(h, SANE_NAME_SCAN_BR_X, 30);
  SetOption(h, SANE_NAME_SCAN_BR_Y, 12);
  SANE_Parameters p;
  std::vector<uint8_t> data;
  // A three-pass scan's frames each come from a start of their own; the first (red) is the seed.
  if (vx::twain::ReadFrame(h, &p, &data) == vx::twain::FrameRead::kRead)
    out.Put(kTarget, s.name, FrameSeed(p, data));
  else
    std::fprintf(stderr, "fuzzseeds: SANE's test scanner did not scan; no %s seed\n", s.name);
  sane_cancel(h);
  sane_close(h);
}

}  // namespace

void ScannerSeeds(const std::string& source_dir, SeedWriter& out) {
  setenv("SANE_CONFIG_DIR", (source_dir + "/platform/twain/tests/sane").c_str(), 1);
  if (sane_init(nullptr, nullptr) != SANE_STATUS_GOOD) {
    std::fprintf(stderr, "fuzzseeds: SANE did not start; no scanner seeds\n");
    return;
  }
  const Scan scans[] = {
      {"lineart-grid", "Gray", 1, "Grid"},
      {"grey-8", "Gray", 8, "Color pattern"},
      {"grey-16", "Gray", 16, "Color pattern"},
      {"grey-16-swapped", "Gray", 16, "Color pattern", false, 0, true},
      {"colour-8", "Color", 8, "Color pattern"},
      {"colour-8-padded", "Color", 8, "Color pattern", false, 3},
      {"colour-16", "Color", 16, "Color pattern"},
      {"colour-1", "Color", 1, "Color pattern"},
      {"colour-8-red-pass", "Color", 8, "Color pattern", true},
  };
  for (const Scan& s : scans) ScanOnce(s, out);

  // The product names (first byte's top bit): a table naming each device SANE lists, as a
  // machine's administrator writes it, the first by the product's name, the others by their
  // maker and model, with a comment and a device's own setting line.
  const SANE_Device** devices = nullptr;
  std::string table = "# SANE device = product name\n";
  if (sane_get_devices(&devices, SANE_TRUE) == SANE_STATUS_GOOD)
    for (int i = 0; devices && devices[i]; ++i) {
      const std::string device = devices[i]->name;
      table += device + " = " + (i == 0 ? std::string("Vendrix K31-K32") : std::string(devices[i]->vendor) + " " + devices[i]->model) + "\n";
      if (i == 0) table += device + " source = feeder\n";
    }
  out.Put(kTarget, "names", "\x80" + table);
}

}  // namespace fuzzseeds
