// Options set and frames read against a backend that states sizes it does not keep to (the fake
// SANE of fake_sane.h): a value always has the size its option states, and a frame never grows
// past what its parameters announce.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/twain/sane_frames.h"
#include "platform/twain/tests/fake_sane.h"

namespace {

using namespace vx::twain;
using vx::twain::testing::Fake;
using vx::twain::testing::FakeOption;

SANE_Handle Open() {
  SANE_Handle h = nullptr;
  EXPECT_EQ(sane_open("fake:0", &h), SANE_STATUS_GOOD);
  return h;
}

std::vector<uint8_t> Words(std::initializer_list<SANE_Word> words) {
  std::vector<uint8_t> bytes(words.size() * sizeof(SANE_Word));
  std::memcpy(bytes.data(), words.begin(), bytes.size());
  return bytes;
}

std::vector<uint8_t> Text(const std::string& text, size_t size) {
  std::vector<uint8_t> bytes(size, 0);
  std::memcpy(bytes.data(), text.data(), text.size());
  return bytes;
}

TEST(SaneOptions, AValueHasItsOptionsSizeOrIsNotSet) {
  constexpr SANE_Int kSettable = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
  struct Case {
    const char* name;
    int type;
    SANE_Int size;
    double number;
    const char* text;
    std::vector<uint8_t> read;  // what the backend read of the value; empty: nothing was set
    SANE_Int cap = kSettable;
  };
  const Case cases[] = {
      // The string of size 0 made the copy run with a length of SIZE_MAX.
      {"string of size 0", SANE_TYPE_STRING, 0, 0, "Flatbed", {}},
      {"string of negative size", SANE_TYPE_STRING, -8, 0, "Flatbed", {}},
      {"string", SANE_TYPE_STRING, 32, 0, "Flatbed", Text("Flatbed", 32)},
      {"string without room for its end", SANE_TYPE_STRING, 7, 0, "Flatbed", {}},
      {"string option given a number", SANE_TYPE_STRING, 32, 300, nullptr, {}},
      {"word", SANE_TYPE_INT, 4, 300, nullptr, Words({300})},
      // A word option of four words was handed one: the backend read the stack past it.
      {"vector of four words", SANE_TYPE_INT, 16, 300, nullptr, Words({300, 300, 300, 300})},
      {"word option of six bytes", SANE_TYPE_INT, 6, 300, nullptr, {}},
      {"word option of a megabyte", SANE_TYPE_INT, 1 << 20, 300, nullptr, {}},
      {"word option of size 0", SANE_TYPE_INT, 0, 300, nullptr, {}},
      {"boolean of two words", SANE_TYPE_BOOL, 8, 1, nullptr, {}},
      {"fixed point", SANE_TYPE_FIXED, 4, 215.9, nullptr, Words({SANE_FIX(215.9)})},
      {"number past a word", SANE_TYPE_INT, 4, 1e12, nullptr, {}},
      {"button", SANE_TYPE_BUTTON, 0, 1, nullptr, {}},
      {"type no backend has", 9, 4, 1, nullptr, {}},
      {"inactive", SANE_TYPE_INT, 4, 300, nullptr, {}, kSettable | SANE_CAP_INACTIVE},
      {"read only", SANE_TYPE_INT, 4, 300, nullptr, {}, SANE_CAP_SOFT_DETECT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fake() = {};
    FakeOption option;
    option.name = "option";
    option.type = c.type;
    option.size = c.size;
    option.cap = c.cap;
    Fake().options = {FakeOption{.name = "other"}, option};
    SANE_Handle h = Open();
    EXPECT_EQ(SetOption(h, "option", c.number, c.text), !c.read.empty());
    if (c.read.empty()) {
      EXPECT_TRUE(Fake().values_set.empty());
    } else {
      ASSERT_EQ(Fake().values_set.size(), 1u);
      EXPECT_EQ(Fake().values_set[0].first, 2);
      EXPECT_EQ(Fake().values_set[0].second, c.read);
    }
  }
}

// Option 0 holds the count of options in one word; one stated larger is not read into a word, and
// the options are still found.
TEST(SaneOptions, TheOptionCountIsTakenOnlyAsOneWord) {
  for (SANE_Int count_size : {SANE_Int(sizeof(SANE_Word)), SANE_Int(64), SANE_Int(0)}) {
    SCOPED_TRACE(count_size);
    Fake() = {};
    Fake().count_size = count_size;
    Fake().options = {FakeOption{.name = "mode", .type = SANE_TYPE_STRING, .size = 16, .list = {"Gray", "Lineart"}},
                      FakeOption{.name = "resolution"}};
    SANE_Handle h = Open();
    EXPECT_TRUE(HasStringValue(h, "mode", "Lineart"));
    EXPECT_FALSE(HasStringValue(h, "mode", "Color"));
    EXPECT_TRUE(SetOption(h, "resolution", 200));
    EXPECT_FALSE(SetOption(h, "no such option", 200));
  }
}

TEST(SaneFrames, AFrameEndsWhereItsParametersSay) {
  const SANE_Parameters lines2{
      .format = SANE_FRAME_GRAY, .last_frame = SANE_TRUE, .bytes_per_line = 4, .pixels_per_line = 4, .lines = 2, .depth = 8};
  SANE_Parameters hand = lines2;
  hand.lines = -1;
  const std::vector<uint8_t> eight = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<uint8_t> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  constexpr uint64_t kCap = 1 << 20;
  struct Case {
    const char* name;
    SANE_Parameters params;
    std::vector<uint8_t> frame;
    FrameRead result;
    std::vector<uint8_t> data;  // what a read frame holds
    SANE_Int lines = 2;         // the lines it has then
    bool endless = false;
    SANE_Int most_a_read = 0;
    int empty_reads = 0;
    SANE_Int overstated = 0;
  };
  SANE_Parameters no_stride = lines2, bad_lines = lines2, too_big = lines2;
  no_stride.bytes_per_line = 0;
  bad_lines.lines = -2;
  too_big.bytes_per_line = 1 << 16;
  too_big.lines = 1 << 15;  // 2 GiB
  const Case cases[] = {
      {"as announced", lines2, eight, FrameRead::kRead, eight},
      {"a few bytes at a time", lines2, eight, FrameRead::kRead, eight, 2, false, 3},
      {"bytes after a wait", lines2, eight, FrameRead::kRead, eight, 2, false, 0, 3},
      {"short: read, for the page to refuse", lines2, {1, 2, 3}, FrameRead::kRead, {1, 2, 3}},
      {"longer than announced", lines2, ten, FrameRead::kUnreadable, {}},
      // The scanner that never ended took 512 MiB, then the allocation failed.
      {"never ends", lines2, eight, FrameRead::kUnreadable, {}, 2, true},
      {"hand scanner", hand, ten, FrameRead::kRead, eight},
      {"hand scanner that never ends", hand, eight, FrameRead::kUnreadable, {}, 2, true},
      {"no line length", no_stride, eight, FrameRead::kUnreadable, {}},
      {"lines below -1", bad_lines, eight, FrameRead::kUnreadable, {}},
      {"announced past the cap", too_big, eight, FrameRead::kUnreadable, {}},
      {"a read that claims more than it was asked for", lines2, eight, FrameRead::kUnreadable, {}, 2, false, 0, 0,
       1 << 20},
      {"nothing but empty reads", lines2, eight, FrameRead::kFailed, {}, 2, false, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fake() = {};
    Fake().params = c.params;
    Fake().frame = c.frame;
    Fake().endless = c.endless;
    Fake().most_a_read = c.most_a_read;
    Fake().empty_reads = c.empty_reads;
    Fake().overstated = c.overstated;
    SANE_Handle h = Open();
    SANE_Parameters p{};
    std::vector<uint8_t> data;
    EXPECT_EQ(ReadFrame(h, &p, &data, {.max_bytes = kCap, .max_idle_reads = 50}), c.result);
    // Whatever the scanner does, no more than one read past the frame's end is taken from it.
    EXPECT_LE(Fake().bytes_sent, (c.params.lines == -1 ? kCap : 8) + 65536);
    if (c.result == FrameRead::kRead) {
      EXPECT_EQ(data, c.data);
      EXPECT_EQ(p.lines, c.lines);
    }
  }
  // An empty feeder starts no frame.
  Fake() = {};
  Fake().frames = 0;
  SANE_Parameters p{};
  std::vector<uint8_t> data;
  EXPECT_EQ(ReadFrame(Open(), &p, &data), FrameRead::kNoDocuments);
}

}  // namespace
