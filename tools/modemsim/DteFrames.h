// The T.30 frames a DTE sends through its class 1 modem, taken from the bytes it writes: after
// AT+FTH=3 (or ATA) each frame is DLE-escaped and ended by DLE ETX, and the frames go on until one with
// the final bit (control field 0x13). Page data after AT+FTM is not frames and is passed over.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class DteFrames {
 public:
  explicit DteFrames(std::function<void(const uint8_t*, size_t)> on_frame) : on_frame_(std::move(on_frame)) {}

  void Take(const uint8_t* data, size_t n) {
    constexpr uint8_t kDle = 0x10, kEtx = 0x03;
    constexpr size_t kLongest = 300;  // longer than any control frame: not a frame after all
    for (size_t i = 0; i < n; ++i) {
      const uint8_t b = data[i];
      if (!in_frames_) {
        if (b != '\r') {
          // The last few characters: a command typed after page data ends the line.
          command_ += char(toupper(b));
          if (command_.size() > 16) command_.erase(0, command_.size() - 16);
          continue;
        }
        // An answering modem sends frames after ATA's CONNECT without being asked.
        in_frames_ = EndsWith("AT+FTH=3") || EndsWith("ATA");
        command_.clear();
        frame_.clear();
        dle_ = false;
        continue;
      }
      if (dle_) {
        dle_ = false;
        if (b == kDle) frame_.push_back(kDle);
        if (b != kEtx) continue;
        if (frame_.size() >= 3) on_frame_(frame_.data(), frame_.size());
        in_frames_ = frame_.size() >= 2 && frame_[1] != 0x13;
        frame_.clear();
      } else if (b == kDle) {
        dle_ = true;
      } else if (frame_.size() < kLongest) {
        frame_.push_back(b);
      } else {
        in_frames_ = false;
      }
    }
  }

 private:
  bool EndsWith(const char* text) const {
    const std::string t = text;
    return command_.size() >= t.size() && command_.compare(command_.size() - t.size(), t.size(), t) == 0;
  }

  std::function<void(const uint8_t*, size_t)> on_frame_;
  std::string command_;
  bool in_frames_ = false;
  bool dle_ = false;
  std::vector<uint8_t> frame_;
};
