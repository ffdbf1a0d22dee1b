// The cover file's logo record as the client's and the server's readers take it from a file:
// the logo's path, its box and the size the file and its logo add up to; then the record written
// in front of (or over) whatever the file holds reads back with the new path and the old box.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shared/CoverFile.h"
#include "tools/fuzzsupport/scratch_folder.h"

using namespace vx::shared;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = vx::fuzz::WriteScratchFile("cover.pg", data, size);
  std::string logo;
  const int read = ReadLogoPath(file, &logo);
  if (read == kLogoPathSet && (logo.empty() || logo.size() >= kCoverLogoPathMax || logo.find('\0') != std::string::npos))
    abort();
  if (read != kLogoPathSet && !logo.empty()) abort();
  const CoverBox box = ReadLogoBox(file);
  // The size is the file's own at least (the logo named may be any file, or none).
  if (GetCoverPageSize(file) < size) abort();

  const std::string copy = vx::fuzz::ScratchFolder() + "/copy.pg";
  const std::string path = "C:\\Logos\\firm.bmp";
  if (WriteLogoRecord(file, copy, path) != kLogoWritten) abort();
  std::string again;
  if (ReadLogoPath(copy, &again) != kLogoPathSet || again != path) abort();
  // A logo record whose box the file held keeps it.
  if (box != CoverBox{} && !(ReadLogoBox(copy) == box)) abort();
  return 0;
}
