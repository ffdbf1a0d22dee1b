#include "engine/tests/support/Class1DataPath.h"

#include <algorithm>
#include <cstdlib>

#include "engine/Dle.h"
#include "engine/T30Codec.h"

namespace vx::engine::testing {
namespace {

struct Speed {
  int modulation;
  int bps;
};
// Slowest first: FallBack steps down by lowering the index, and index 0 has nothing below it.
constexpr Speed kSpeeds[] = {{24, 2400}, {48, 4800}, {72, 7200}, {96, 9600}};

}  // namespace

uint8_t Class1DataPath::Reverse(uint8_t b) { return t30::Reverse(b); }

std::string Class1DataPath::Stuff(const std::string& raw) { return DleEncode(raw) + "\x10\x03"; }

int Class1DataPath::SendFrame(int code, int final_frame) {
  std::string raw;
  if (code == 196) {  // TCF: 1.5 s of zeros at the current rate
    // At 9600 bps this is 1200 bytes a second, so 1800 zero bytes; at 2400 bps it is 450.
    raw.assign(size_t(kSpeeds[speed_index_].bps / 8 * 3 / 2), '\0');
  } else {
    raw += char(0xFF);
    raw += char(final_frame ? 0x13 : 0x03);
    raw += char(Reverse(uint8_t(code)));
    if (code == 2 || code == 194) {
      std::string id = modem_.GetFaxRecord().GetChars(shared::fsr::kLocalID);
      while (!id.empty() && id.back() == ' ') id.pop_back();
      // Padded on the left, then sent last character first: "123" goes out as "321" and 17 spaces.
      // ReceiveFrame turns it round again.
      id = std::string(20 - std::min<size_t>(20, id.size()), ' ') + id.substr(0, 20);
      raw.append(id.rbegin(), id.rend());
    } else if (code == 1 || code == 193) {
      raw += '\0';
      raw += char(Reverse(code == 1 ? 0x6E : 0x46));
      raw += char(Reverse(0x1F));
      raw += '\0';
    }
  }
  std::string wire = Stuff(raw);
  int st = modem_.TransmitLow(reinterpret_cast<const BYTE*>(wire.data()), DWORD(wire.size()));
  return st == kPortOk ? 1 : 7;
}

int Class1DataPath::ReadLine(std::string* line) { return ReadModemLine(modem_, line); }

int Class1DataPath::ReadData(std::string* data) {
  data->clear();
  for (;;) {
    BYTE c = modem_.GetBufferedChar();
    if (modem_.Status() != kPortOk) return modem_.Status();
    if (c == 0x10) {
      BYTE d = modem_.GetBufferedChar();
      if (modem_.Status() != kPortOk) return modem_.Status();
      if (d == 0x03) break;
      // A doubled DLE stands for one data byte 0x10; a DLE before anything else but ETX is dropped
      // together with that byte.
      if (d == 0x10) *data += char(0x10);
      continue;
    }
    if (data->size() > 200000) return 6;
    *data += char(c);
  }
  // The modem's result line follows the data and must be read here, or the next read would take it
  // for its own input.
  std::string line;
  return ReadLine(&line) == 1 ? 1 : modem_.Status();
}

int Class1DataPath::ReceiveFrame(int* code) {
  *code = 0;
  last_.clear();
  BYTE c;
  do {
    c = modem_.GetBufferedChar();
    if (modem_.Status() != kPortOk) return modem_.Status();
  } while (c == '\r' || c == '\n');
  // Not a frame but a line of text from the modem: it is kept in `last_` and `*code` stays 0, so a
  // result of 1 alone doesn't mean a frame came.
  if (c != 0xFF) {
    std::string line(1, char(c));
    std::string rest;
    int r = ReadLine(&rest);
    last_ = line + rest;
    return r == 1 || r == kPortTimeout ? 1 : r;
  }
  std::string frame(1, char(0xFF));
  std::string body;
  int r = ReadData(&body);
  if (r != 1) return r;
  frame += body;
  if (frame.size() >= 3) *code = Reverse(uint8_t(frame[2]));
  if ((*code == 2 || *code == 194) && frame.size() >= 23) {
    std::string id(frame.begin() + 3, frame.begin() + 23);
    std::reverse(id.begin(), id.end());
    modem_.WriteText(38, id);
  }
  last_ = frame;
  return 1;
}

int Class1DataPath::TxPageData() {
  // A few all-white coded lines and RTC; enough to stand for a page on a scripted line.
  std::string raw;
  // The explicit lengths matter: each literal begins with a zero byte and would otherwise make an
  // empty string.
  for (int i = 0; i < 4; ++i) raw += std::string("\x00\x80\xB2\x59\x01", 5);
  for (int i = 0; i < 3; ++i) raw += std::string("\x00\x08\x80", 3);
  std::string wire = Stuff(raw);
  return modem_.TransmitLow(reinterpret_cast<const BYTE*>(wire.data()), DWORD(wire.size())) == kPortOk ? 1 : 5;
}

int Class1DataPath::NextPage() {
  auto& rec = modem_.GetFaxRecord();
  rec.Set(shared::fsr::kPagesSent, int16_t(rec.Get(shared::fsr::kPagesSent) + 1));
  rec.Set(shared::fsr::kCurrentPage, int16_t(rec.Get(shared::fsr::kCurrentPage) + 1));
  return 1;
}

bool Class1DataPath::ModemSpeeds(const std::string& list) {
  size_t start = 0;
  // `<=` lets a trailing comma yield an empty last item, so "96," is refused, as is an empty list.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos || atoi(item.c_str()) <= 0)
      return false;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

int Class1DataPath::FallBack() {
  if (speed_index_ == 0) return 0;
  --speed_index_;
  modem_.GetFaxRecord().Set(shared::fsr::kSpeed, kSpeeds[speed_index_].bps);
  return 1;
}

int Class1DataPath::CheckTCF(int* verdict) {
  std::string data;
  int r = ReadData(&data);
  if (r != 1) return r;
  // Only the longest unbroken run of zeros counts. At 9600 bps it must reach 1524 bytes (1200 *
  // 127 / 100).
  size_t run = 0, best = 0;
  for (char c : data) {
    run = c == 0 ? run + 1 : 0;
    best = std::max(best, run);
  }
  *verdict = best * 100 >= size_t(kSpeeds[speed_index_].bps) / 8 * 127 ? 1 : 0;
  return 1;
}

int Class1DataPath::ReceivePage() {
  std::string data;
  int r = ReadData(&data);
  if (r != 1) return r;
  auto& rec = modem_.GetFaxRecord();
  rec.Set(shared::fsr::kPagesSent, int16_t(rec.Get(shared::fsr::kPagesSent) + 1));
  return 1;
}

int Class1DataPath::RxDle(char pair[2]) {
  pair[0] = char(modem_.GetBufferedChar());
  if (modem_.Status() != kPortOk) return modem_.Status();
  pair[1] = char(modem_.GetBufferedChar());
  return modem_.Status();
}

int Class1DataPath::GetModulation(int) { return kSpeeds[speed_index_].modulation; }

}  // namespace vx::engine::testing
