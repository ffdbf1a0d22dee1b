// A job's banner text and record from outside: the format up to the first NUL, then a packed send
// record (or, when the bytes are no record, NUL-separated texts for a fresh one). The expansion
// must read only what it was given, and its strip must code into the page's banner buffer without passing it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "server/BannerLine.h"
#include "tools/fuzzsupport/fontconfig_leaks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vx;
  std::string input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string format = input.substr(0, nul);
  const std::string rest = nul == std::string::npos ? std::string() : input.substr(nul + 1);

  shared::FaxSendRecord record;
  std::vector<uint8_t> block(rest.begin(), rest.end());
  if (shared::FaxSendRecord::FromPacked(block.data(), block.size(), &record) != shared::RecordError::kOk) {
    size_t at = 0;
    for (int i = 0; i < 13 && at <= rest.size(); ++i) {
      size_t end = rest.find('\0', at);
      if (end == std::string::npos) end = rest.size();
      record.SetText(shared::FaxText(i), std::string_view(rest).substr(at, end - at));
      at = end + 1;
    }
  }
  SYSTEMTIME now{2026, 12, 6, 12, 23, 59, 58, 0};
  const LANGID language = size ? LANGID(data[0] & 0x1F) : 0;
  std::string text = server::ExpandBannerText(format.c_str(), record, now, LCID(language));
  // The drawing and coding are what a page costs; keep them to texts a banner can hold.
  if (text.size() > 600) return 0;
  server::BannerSettings settings;
  server::BannerStrip strip;
  if (!server::RenderBannerStrip(text, settings, (size & 1) != 0, &strip, nullptr)) return 0;
  std::vector<uint8_t> out(server::kBannerBufferSize + 64, 0xA5);
  int written = server::CodeBannerStrip(strip, imaging::BitOrder::MsbFirst,
                                        std::span<uint8_t>(out.data(), server::kBannerBufferSize), nullptr);
  if (written < 0 || size_t(written) > server::kBannerBufferSize) abort();
  for (size_t i = server::kBannerBufferSize; i < out.size(); ++i)
    if (out[i] != 0xA5) abort();
  return 0;
}
