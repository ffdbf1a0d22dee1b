#include "shared/RecordTexts.h"

#include <array>
#include <mutex>
#include <unordered_map>

namespace vx::shared {
namespace {

using TextSlots = std::array<std::optional<std::string>, kFaxRecordTextCount>;

std::mutex& TextsMutex() {
  static std::mutex mutex;
  return mutex;
}
// Hashed by block: a client's lists hold tens of thousands of records and read their texts for
// every cell and comparison, and an ordered map's search grew with the lists.
std::unordered_map<const uint8_t*, TextSlots>& Texts() {
  static auto* texts = new std::unordered_map<const uint8_t*, TextSlots>;
  return *texts;
}

}  // namespace

void SetOutOfBlockText(uint8_t* block, FaxText which, std::string_view text) {
  {
    std::lock_guard<std::mutex> lock(TextsMutex());
    Texts()[block][size_t(which)] = std::string(text);
  }
  StoreU32(block + FaxTextPointerOffset(which), kOutOfBlockText);
}

std::optional<std::string> OutOfBlockText(const uint8_t* block, FaxText which) {
  std::lock_guard<std::mutex> lock(TextsMutex());
  auto it = Texts().find(block);
  if (it == Texts().end()) return std::nullopt;
  return it->second[size_t(which)];
}

void FreeOutOfBlockTexts(const uint8_t* block) {
  std::lock_guard<std::mutex> lock(TextsMutex());
  Texts().erase(block);
}

}  // namespace vx::shared
