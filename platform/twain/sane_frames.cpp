#include "platform/twain/sane_frames.h"

#include <cstring>

namespace vx::twain {

bool SetOption(SANE_Handle h, const char* name, double number, const char* text) {
  for (SANE_Int i = 1;; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
    if (!d) return false;
    if (!d->name || std::strcmp(d->name, name) != 0 || !SANE_OPTION_IS_SETTABLE(d->cap)) continue;
    if (d->type == SANE_TYPE_STRING) {
      if (!text) return false;
      std::vector<char> value(size_t(d->size) + 1, '\0');
      std::strncpy(value.data(), text, size_t(d->size) - 1);
      return sane_control_option(h, i, SANE_ACTION_SET_VALUE, value.data(), nullptr) == SANE_STATUS_GOOD;
    }
    SANE_Word word = d->type == SANE_TYPE_FIXED ? SANE_FIX(number) : SANE_Word(number);
    return sane_control_option(h, i, SANE_ACTION_SET_VALUE, &word, nullptr) == SANE_STATUS_GOOD;
  }
}

bool HasStringValue(SANE_Handle h, const char* name, const char* value) {
  for (SANE_Int i = 1;; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
    if (!d) return false;
    if (!d->name || std::strcmp(d->name, name) != 0) continue;
    if (d->constraint_type != SANE_CONSTRAINT_STRING_LIST) return false;
    for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s)
      if (std::strcmp(*s, value) == 0) return true;
    return false;
  }
}

FrameRead ReadFrame(SANE_Handle h, SANE_Parameters* p, std::vector<uint8_t>* data) {
  data->clear();
  SANE_Status status = sane_start(h);
  if (status == SANE_STATUS_NO_DOCS) return FrameRead::kNoDocuments;
  if (status != SANE_STATUS_GOOD || sane_get_parameters(h, p) != SANE_STATUS_GOOD) return FrameRead::kFailed;
  uint8_t buf[65536];
  SANE_Int n = 0;
  while ((status = sane_read(h, buf, sizeof buf, &n)) == SANE_STATUS_GOOD) data->insert(data->end(), buf, buf + n);
  return status == SANE_STATUS_EOF ? FrameRead::kRead : FrameRead::kFailed;
}

}  // namespace vx::twain
