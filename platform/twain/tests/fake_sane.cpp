/*
 * Plays a scanner out of one shared FakeScanner, which a test fills in beforehand and inspects
 * afterwards; handles are ignored. Opening loads the feeder, each start takes one page and rewinds
 * the frame, and reads then hand out its bytes until the end. Option calls build their descriptors
 * from the test's fields and record the bytes of each value set.
 */
#include "platform/twain/tests/fake_sane.h"

#include <algorithm>
#include <cstring>

namespace vx::twain::testing {

FakeScanner& Fake() {
  static FakeScanner scanner;
  return scanner;
}

}  // namespace vx::twain::testing

using vx::twain::testing::Fake;
using vx::twain::testing::FakeOption;

extern "C" {

SANE_Status sane_init(SANE_Int* version, SANE_Auth_Callback) {
  if (version) *version = SANE_VERSION_CODE(1, 0, 0);
  return SANE_STATUS_GOOD;
}

void sane_exit() {}

SANE_Status sane_get_devices(const SANE_Device*** list, SANE_Bool) {
  static const SANE_Device device{"fake:0", "Vendrix", "K40", "flatbed scanner"};
  static const SANE_Device* devices[] = {&device, nullptr};
  *list = devices;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_open(SANE_String_Const, SANE_Handle* h) {
  static int handle;
  *h = &handle;
  // The feeder is loaded only here, so a test sets `frames` before it opens the device; otherwise
  // sane_start finds no pages.
  Fake().frames_left = Fake().frames;
  return SANE_STATUS_GOOD;
}

void sane_close(SANE_Handle) {}

const SANE_Option_Descriptor* sane_get_option_descriptor(SANE_Handle, SANE_Int index) {
  auto& options = Fake().options;
  if (index == 0) {
    static SANE_Option_Descriptor count{};
    count.name = "";
    count.type = SANE_TYPE_INT;
    count.size = Fake().count_size;
    count.cap = SANE_CAP_SOFT_DETECT;
    return Fake().has_count ? &count : nullptr;
  }
  // Options count from 1, so an index equal to the list's size is still valid. The null past it
  // ends a search that has no usable count.
  if (index < 0 || size_t(index) > options.size()) return nullptr;
  FakeOption& o = options[size_t(index) - 1];
  o.descriptor.name = o.name.c_str();
  static_assert(sizeof o.descriptor.type == sizeof o.type);
  // Copied as bytes because a test may choose a number that is no member of the enumeration.
  std::memcpy(&o.descriptor.type, &o.type, sizeof o.type);
  o.descriptor.size = o.size;
  o.descriptor.cap = o.cap;
  // Rebuilt on each call, since a copied FakeOption would still point at the strings of the one it
  // came from.
  o.list_pointers.clear();
  for (const std::string& s : o.list) o.list_pointers.push_back(s.c_str());
  o.list_pointers.push_back(nullptr);
  o.descriptor.constraint_type = o.list.empty() ? SANE_CONSTRAINT_NONE : SANE_CONSTRAINT_STRING_LIST;
  o.descriptor.constraint.string_list = o.list.empty() ? nullptr : o.list_pointers.data();
  return &o.descriptor;
}

SANE_Status sane_control_option(SANE_Handle, SANE_Int index, SANE_Action action, void* value, SANE_Int*) {
  auto& s = Fake();
  if (index == 0) {
    if (action != SANE_ACTION_GET_VALUE || !s.has_count || s.count_size <= 0) return SANE_STATUS_INVAL;
    // The count, and whatever else the option's size says the value holds.
    std::memset(value, 0xA5, size_t(s.count_size));
    // Option 0 counts itself: two options give 3, and a search below 3 looks at 1 and 2.
    const SANE_Word count = SANE_Word(s.options.size() + 1);
    std::memcpy(value, &count, std::min(sizeof count, size_t(s.count_size)));
    return SANE_STATUS_GOOD;
  }
  if (action != SANE_ACTION_SET_VALUE || index < 0 || size_t(index) > s.options.size()) return SANE_STATUS_INVAL;
  const SANE_Int size = s.options[size_t(index) - 1].size;
  std::vector<uint8_t> read(size_t(std::max(size, 0)));
  std::memcpy(read.data(), value, read.size());
  std::memcpy(value, read.data(), read.size());
  s.values_set.emplace_back(index, std::move(read));
  return SANE_STATUS_GOOD;
}

SANE_Status sane_start(SANE_Handle) {
  auto& s = Fake();
  if (s.frames_left <= 0) return SANE_STATUS_NO_DOCS;
  --s.frames_left;
  s.read_at = 0;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_get_parameters(SANE_Handle, SANE_Parameters* p) {
  *p = Fake().params;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_read(SANE_Handle, SANE_Byte* buf, SANE_Int max, SANE_Int* n) {
  auto& s = Fake();
  *n = 0;
  if (s.empty_reads != 0) {
    if (s.empty_reads > 0) --s.empty_reads;
    return SANE_STATUS_GOOD;
  }
  // The position is capped at the frame's size so that the subtraction cannot wrap.
  uint64_t left = s.endless ? UINT64_MAX : s.frame.size() - std::min<uint64_t>(s.read_at, s.frame.size());
  if (left == 0) return SANE_STATUS_EOF;
  SANE_Int take = SANE_Int(std::min<uint64_t>(left, uint64_t(std::max(max, 0))));
  if (s.most_a_read > 0) take = std::min(take, s.most_a_read);
  // Only an endless scanner gets here with an empty frame; it sends zeros, and the loop below,
  // which divides by the frame's size, is skipped.
  if (s.frame.empty()) std::memset(buf, 0, size_t(take));
  // Goes round the frame when endless: asked for 9 bytes of an 8-byte frame, it copies all 8 and
  // then the first again, and ReadFrame sees one byte too many.
  for (SANE_Int done = 0; done < take && !s.frame.empty();) {
    const size_t at = size_t(s.read_at % s.frame.size());
    const SANE_Int piece = SANE_Int(std::min<uint64_t>(uint64_t(take - done), s.frame.size() - at));
    std::memcpy(buf + done, s.frame.data() + at, size_t(piece));
    done += piece;
    s.read_at += uint64_t(piece);
  }
  // Counts the bytes really written, without the overstatement added to `n`.
  s.bytes_sent += uint64_t(take);
  *n = take > 0 ? take + s.overstated : 0;
  return SANE_STATUS_GOOD;
}

void sane_cancel(SANE_Handle) {}

}  // extern "C"
