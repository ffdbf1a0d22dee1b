// Arbitrary bytes as a cover-page file, through the client's renderer (with a job's record, so
// the fields are filled) and through the adjustment of a stock template, which must change a file
// once only.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/sending/CoverPageFile.h"
#include "tools/fuzzsupport/fontconfig_leaks.h"
#include "tools/fuzzsupport/scratch_folder.h"

namespace {

std::vector<uint8_t> Get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vx::shared::FaxSendRecord record = [] {
    vx::shared::FaxSendRecord r;
    r.SetText(vx::shared::FaxText::kDestName, "Recipient");
    r.SetText(vx::shared::FaxText::kCoverText, std::string(1500, 'n'));
    return r;
  }();
  const std::string page = vx::fuzz::WriteScratchFile("page.qvc", data, size);
  {
    TXCoverPageFile file;
    file.SetSendRecord(&record);
    if (file.Open(page.c_str()) && file.Render() && !file.PageBits()) __builtin_trap();
  }
  // The template is picked by the first byte, so every rule set sees every input.
  static const char* names[] = {"standard.pg", "urgent.pg", "cnfdentl.pg", "simple.pg"};
  const std::string stock = vx::fuzz::WriteScratchFile(names[size ? data[0] % 4 : 0], data, size);
  std::vector<uint8_t> once;
  for (int run = 0; run < 2; ++run) {
    TXCoverPageFile file;
    if (!file.OpenForUpdate(stock.c_str()) || file.LocalizeTemplate() != 1) __builtin_trap();
    file.Close();
    if (run == 0) once = Get(stock);
    else if (Get(stock) != once) __builtin_trap();
  }
  return 0;
}
