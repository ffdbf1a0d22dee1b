#include "platform/twain/sane_frames.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace vx::twain {
namespace {

// More options than any device has; a device whose option 0 does not give the count is looked
// through no further than this.
constexpr SANE_Int kMaxOptions = 1024;
// More entries than any string list has; a list is not read past them whatever its end.
constexpr int kMaxListEntries = 1024;
// The largest value an option of ours may need (a string, or the words of a vector).
constexpr SANE_Int kMaxOptionBytes = 64 * 1024;

// An enumeration's field as the backend filled it: any word at all, read as one.
template <typename Enum>
int WordOf(const Enum& field) {
  static_assert(sizeof field == sizeof(int));
  int word;
  std::memcpy(&word, &field, sizeof word);
  return word;
}

// The number of options the device says it has (the value of its option 0, a single word).
SANE_Int OptionCount(SANE_Handle h) {
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, 0);
  SANE_Word count = 0;
  if (d && WordOf(d->type) == SANE_TYPE_INT && d->size == SANE_Int(sizeof(SANE_Word)) &&
      sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) == SANE_STATUS_GOOD && count > 0)
    return std::min(count, kMaxOptions);
  return kMaxOptions;
}

// The option named `name`, or null.
const SANE_Option_Descriptor* FindOption(SANE_Handle h, const char* name, SANE_Int* index) {
  const SANE_Int count = OptionCount(h);
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
    if (!d) return nullptr;
    if (d->name && std::strcmp(d->name, name) == 0) {
      *index = i;
      return d;
    }
  }
  return nullptr;
}

// `number` as the option's word, when it has a word's range.
bool ToWord(int type, double number, SANE_Word* word) {
  const double value = type == SANE_TYPE_FIXED ? number * (1 << SANE_FIXED_SCALE_SHIFT) : number;
  if (!std::isfinite(value) || value < -2147483648.0 || value > 2147483647.0) return false;
  *word = type == SANE_TYPE_FIXED ? SANE_FIX(number) : SANE_Word(number);
  return true;
}

}  // namespace

bool SetOption(SANE_Handle h, const char* name, double number, const char* text) {
  SANE_Int index = 0;
  const SANE_Option_Descriptor* d = FindOption(h, name, &index);
  if (!d || !SANE_OPTION_IS_SETTABLE(d->cap) || !SANE_OPTION_IS_ACTIVE(d->cap)) return false;
  // The backend reads, and may write back, as many bytes as the option's size says: the value
  // handed over has that size, and a size that does not fit the option's type is refused.
  if (d->size <= 0 || d->size > kMaxOptionBytes) return false;
  const size_t size = size_t(d->size);
  const int type = WordOf(d->type);
  if (type == SANE_TYPE_STRING) {
    if (!text || std::strlen(text) >= size) return false;  // it would not fit with its end
    std::vector<char> value(size, '\0');
    std::memcpy(value.data(), text, std::strlen(text));
    return sane_control_option(h, index, SANE_ACTION_SET_VALUE, value.data(), nullptr) == SANE_STATUS_GOOD;
  }
  const bool word_type = type == SANE_TYPE_BOOL || type == SANE_TYPE_INT || type == SANE_TYPE_FIXED;
  if (!word_type || size % sizeof(SANE_Word) != 0) return false;
  if (type == SANE_TYPE_BOOL && size != sizeof(SANE_Word)) return false;
  SANE_Word word;
  if (!ToWord(type, number, &word)) return false;
  // A vector option takes the number in each of its words.
  std::vector<SANE_Word> value(size / sizeof(SANE_Word), word);
  return sane_control_option(h, index, SANE_ACTION_SET_VALUE, value.data(), nullptr) == SANE_STATUS_GOOD;
}

bool HasStringValue(SANE_Handle h, const char* name, const char* value) {
  SANE_Int index = 0;
  const SANE_Option_Descriptor* d = FindOption(h, name, &index);
  if (!d || WordOf(d->constraint_type) != SANE_CONSTRAINT_STRING_LIST || !d->constraint.string_list) return false;
  const SANE_String_Const* s = d->constraint.string_list;
  for (int i = 0; i < kMaxListEntries && s[i]; ++i)
    if (std::strcmp(s[i], value) == 0) return true;
  return false;
}

FrameRead ReadFrame(SANE_Handle h, SANE_Parameters* p, std::vector<uint8_t>* data, const FrameLimits& limits) {
  data->clear();
  SANE_Status status = sane_start(h);
  if (status == SANE_STATUS_NO_DOCS) return FrameRead::kNoDocuments;
  if (status != SANE_STATUS_GOOD || sane_get_parameters(h, p) != SANE_STATUS_GOOD) return FrameRead::kFailed;
  // The most the frame may hold: the lines it announces, or for a hand scanner, whose line count
  // is known only when the scan ends (lines -1), as many whole lines as the cap allows.
  if (p->bytes_per_line <= 0 || p->lines < -1) return FrameRead::kUnreadable;
  const uint64_t line = uint64_t(p->bytes_per_line);
  const bool lines_unknown = p->lines == -1;
  const uint64_t limit = lines_unknown ? limits.max_bytes / line * line : line * uint64_t(p->lines);
  if (limit > limits.max_bytes || limit == 0) return FrameRead::kUnreadable;
  uint8_t buf[65536];
  int idle = 0;
  for (;;) {
    // One byte more than the frame can still take is asked for, so that bytes past its end show.
    const SANE_Int room = SANE_Int(std::min<uint64_t>(sizeof buf, limit - data->size() + 1));
    SANE_Int n = 0;
    status = sane_read(h, buf, room, &n);
    if (status != SANE_STATUS_GOOD) break;
    if (n < 0 || n > room) return FrameRead::kUnreadable;  // not what was asked for
    if (uint64_t(n) > limit - data->size()) return FrameRead::kUnreadable;  // more than announced
    if (n == 0) {
      // A read may bring nothing yet, but a backend that goes on bringing nothing never ends.
      if (++idle > limits.max_idle_reads) return FrameRead::kFailed;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    idle = 0;
    data->insert(data->end(), buf, buf + n);
  }
  if (status != SANE_STATUS_EOF) return FrameRead::kFailed;
  if (lines_unknown) {
    // The lines are those that came whole.
    p->lines = SANE_Int(data->size() / line);
    data->resize(size_t(p->lines) * line);
  }
  return FrameRead::kRead;
}

}  // namespace vx::twain
