#include "engine/PageReceiver.h"

#include "engine/Dle.h"
#include "engine/T30Codec.h"

namespace vx::engine {

void PageReceiver::Start() {
  state_ = State::kHunting;
  out_.clear();
  lines_ = 0;
  eols_in_row_ = 0;
  zeros_ = 0;
  rtc_ = false;
  odd_dle_ = 0;
  overflows_ = 0;
}

std::vector<uint8_t> PageReceiver::TakeCoded() {
  std::vector<uint8_t> taken;
  taken.swap(out_);
  return taken;
}

// Bits are counted in transmission order; an EOL is a 1 after more than 10 zeros.
void PageReceiver::Data(uint8_t raw) {
  uint8_t byte = reverse_ ? t30::Reverse(raw) : raw;
  bool hunting = state_ == State::kHunting;
  bool after_rtc = rtc_;
  for (int i = 0; i < 8; ++i) {
    if (!((byte >> i) & 1)) {
      ++zeros_;
      continue;
    }
    if (zeros_ > 10 && hunting) {
      // The page starts at its first EOL: the EOL's zeros again, then this byte.
      out_.push_back(0);
      out_.push_back(0);
      state_ = State::kData;
      hunting = false;
    } else if (zeros_ > 10 && !rtc_) {
      ++lines_;
      if (++eols_in_row_ > 5) {
        rtc_ = true;
        lines_ -= 5;
      }
    } else if (!hunting) {
      eols_in_row_ = 0;
    }
    zeros_ = 0;
  }
  if (!hunting && !after_rtc) out_.push_back(byte);
}

PageReceiver::Step PageReceiver::Put(uint8_t byte) {
  if (state_ == State::kAfterDle) {
    state_ = out_.empty() ? State::kHunting : State::kData;
    switch (byte) {
      case kETX:
        return Step::kPageEnd;
      case kDLE:
        Data(kDLE);
        break;
      case kSUB:
        Data(kDLE);
        Data(kDLE);
        break;
      case 'O':
        ++overflows_;
        break;
      default:
        ++odd_dle_;
        break;
    }
    return Step::kMore;
  }
  if (byte == kDLE) {
    // Also while hunting: a page that ends before its first EOL still ends.
    state_ = State::kAfterDle;
    return Step::kMore;
  }
  Data(byte);
  return Step::kMore;
}

void PageReceiver::PutUnescaped(const uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i) Data(data[i]);
}

}  // namespace vx::engine
