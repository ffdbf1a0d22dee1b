// A scanner's options and a frame as a backend states and sends them, through a fake SANE of the
// target's own (platform/twain/tests/fake_sane.h): the options (names, types, sizes, capabilities,
// string lists) and option 0's count, the settings made on them, then the frame's parameters and
// how its bytes come (in pieces, after empty reads, endlessly, with overstated counts).
//
// The fake takes each value at its option's stated size, so a value shorter than that is an
// overflow the sanitizer reports. A value set holds what was asked for, and a frame read holds no
// more than its parameters announce (a hand scanner's no more than the limit, in whole lines).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/twain/sane_frames.h"
#include "platform/twain/scanned_frame.h"
#include "platform/twain/tests/fake_sane.h"

namespace {

using vx::twain::testing::Fake;
using vx::twain::testing::FakeOption;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int16_t Short() { return int16_t(Byte() | Byte() << 8); }
  std::vector<uint8_t> Rest() { return std::vector<uint8_t>(data_ + at_, data_ + size_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

const char* const kNames[] = {"source", "mode", "depth", "resolution", "br-x", "tl-y"};
const std::string kLong(300, 'x');
const char* const kTexts[] = {"Flatbed", "Automatic Document Feeder", "Lineart", "Gray", "", kLong.c_str()};

template <typename T, size_t N>
const T& Pick(const T (&table)[N], uint8_t byte) {
  return table[byte % N];
}

// A size near the edges of a word, or far from them.
SANE_Int Size(Input& in) {
  const int64_t size = int64_t(in.Short()) * (int64_t(1) << (in.Byte() % 16));
  return SANE_Int(size < INT32_MIN ? INT32_MIN : size > INT32_MAX ? INT32_MAX : size);
}

void CheckSet(bool set, size_t before, const char* text) {
  const auto& values = Fake().values_set;
  if (!set) {
    if (values.size() != before) std::abort();  // refused, yet handed to the backend
    return;
  }
  if (values.size() != before + 1) std::abort();
  const auto& [index, bytes] = values.back();
  const FakeOption& option = Fake().options[size_t(index) - 1];
  if (option.type == SANE_TYPE_STRING) {
    // The text whole, and its end within the option's size.
    if (!text || !std::memchr(bytes.data(), 0, bytes.size()) ||
        std::strcmp(reinterpret_cast<const char*>(bytes.data()), text) != 0)
      std::abort();
  } else if (bytes.size() % sizeof(SANE_Word) != 0 || bytes.empty() ||
             std::memcmp(bytes.data(), bytes.data() + bytes.size() - sizeof(SANE_Word), sizeof(SANE_Word)) != 0) {
    std::abort();  // every word of a vector holds the number
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  Fake() = {};
  const uint8_t header = in.Byte();
  Fake().has_count = !(header & 0x80);
  if (header & 0x40) Fake().count_size = Size(in);
  for (int i = 0; i < (header & 7); ++i) {
    FakeOption o;
    o.name = Pick(kNames, in.Byte());
    o.type = int8_t(in.Byte());
    o.size = Size(in);
    o.cap = in.Byte();
    for (int n = in.Byte() % 4; n > 0; --n) o.list.push_back(Pick(kTexts, in.Byte()));
    Fake().options.push_back(o);
  }
  SANE_Handle h = nullptr;
  sane_open("fake:0", &h);
  for (int calls = in.Byte() % 8; calls > 0; --calls) {
    const char* name = Pick(kNames, in.Byte());
    const uint8_t how = in.Byte();
    const double number = double(in.Short()) * (how & 1 ? 1e6 : how & 2 ? 0.25 : 1);
    const char* text = how & 4 ? nullptr : Pick(kTexts, in.Byte());
    const size_t before = Fake().values_set.size();
    CheckSet(vx::twain::SetOption(h, name, number, text), before, text);
    vx::twain::HasStringValue(h, name, text ? text : "");
  }

  SANE_Parameters& p = Fake().params;
  const int format = in.Byte() % 6;  // as a network peer sends it: any word
  std::memcpy(&p.format, &format, sizeof format);
  p.last_frame = SANE_TRUE;
  p.depth = in.Byte();
  p.pixels_per_line = in.Short();
  p.bytes_per_line = in.Short();
  p.lines = in.Short();
  const uint8_t how = in.Byte();
  Fake().endless = how & 1;
  Fake().empty_reads = how & 2 ? -1 : (how >> 2) % 4;
  Fake().overstated = how & 0x10 ? in.Byte() : 0;
  Fake().most_a_read = in.Byte();
  Fake().frame = in.Rest();

  const vx::twain::FrameLimits limits{.max_bytes = 1 << 16, .max_idle_reads = 2};
  const int announced = p.lines;
  SANE_Parameters got{};
  std::vector<uint8_t> frame;
  if (vx::twain::ReadFrame(h, &got, &frame, limits) == vx::twain::FrameRead::kRead) {
    const uint64_t line = uint64_t(got.bytes_per_line);
    if (frame.size() > limits.max_bytes) std::abort();
    if (announced >= 0 && frame.size() > line * uint64_t(announced)) std::abort();
    if (announced == -1 && frame.size() != line * uint64_t(got.lines)) std::abort();
    vx::twain::ToImage(got, frame, 200);
  }
  // No more than one read past the most the frame may hold.
  if (Fake().bytes_sent > limits.max_bytes + 65536) std::abort();
  return 0;
}
