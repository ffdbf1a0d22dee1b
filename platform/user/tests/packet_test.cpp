// The cross-process packet codec and the window directory's entries: round trips and tables of
// malformed input.
#include <gtest/gtest.h>

#include "platform/user/crossproc/directory.h"
#include "platform/user/crossproc/packet.h"

namespace vx::user::wire {
namespace {

// Checks two parsers that take in bytes and text: the packet codec, by encoding and decoding
// again, and the directory entry reader, by parsing literal text. Each half starts from one good
// sample, SampleSend or kEntry, and a parameterised test then applies one small damage per case
// and expects a refusal. The sample is picked to show losses: lparam has all 64 bits set, and the
// payload holds a 0 and a 255, so a codec that stopped at a zero byte or narrowed a value would
// fail the comparison.
Packet SampleSend() {
  Packet p;
  p.kind = Kind::Send;
  p.seq = 7;
  p.hwnd = 0x10023;
  p.msg = 0x4A;
  p.wparam = 0x1122334455667788ull;
  p.lparam = 0xFFFFFFFFFFFFFFFFull;
  p.sender_pid = 1234;
  p.sender_tid = 1235;
  p.has_copydata = true;
  p.copydata_data = 42;
  p.payload = {1, 2, 3, 0, 255};
  return p;
}

TEST(Packet, RoundTripsEveryKind) {
  Packet reply;
  reply.kind = Kind::Reply;
  reply.seq = 9;
  reply.result = -1;
  reply.error = 1400;
  reply.status = kNoSuchWindow;
  // The post is the same message without its copy data, because a Post that carries copy data is
  // refused, as the posted_copydata case shows.
  Packet post = SampleSend();
  post.kind = Kind::Post;
  post.has_copydata = false;
  post.copydata_data = 0;
  post.payload.clear();
  for (const Packet& p : {SampleSend(), post, reply}) {
    std::vector<uint8_t> bytes = Encode(p);
    Packet q;
    std::string why;
    ASSERT_TRUE(Decode(bytes.data(), bytes.size(), &q, &why)) << why;
    EXPECT_EQ(q.kind, p.kind);
    EXPECT_EQ(q.seq, p.seq);
    EXPECT_EQ(q.hwnd, p.hwnd);
    EXPECT_EQ(q.wparam, p.wparam);
    EXPECT_EQ(q.lparam, p.lparam);
    EXPECT_EQ(q.payload, p.payload);
    EXPECT_EQ(q.copydata_data, p.copydata_data);
    EXPECT_EQ(q.result, p.result);
    EXPECT_EQ(q.status, p.status);
  }
  // The layout is fixed: header, then the fixed body, then dwData, count and bytes.
  std::vector<uint8_t> bytes = Encode(SampleSend());
  // The 5 is the sample's payload length, so any padding or extra field in the layout breaks this
  // sum.
  ASSERT_EQ(bytes.size(), kHeaderSize + kMessageBodySize + kCopyDataHeadSize + 5);
  EXPECT_EQ(bytes[0], 'V');
  EXPECT_EQ(bytes[3], 'M');
  // The length at offset 8 counts the whole packet, header included. Comparing only its low byte
  // works because the sample is shorter than 256 bytes.
  EXPECT_EQ(bytes[8], bytes.size());
  EXPECT_EQ(bytes[16], 0x23);  // hwnd, little-endian
}

struct BadCase {
  const char* name;
  // Changes the encoded sample in place and may also shorten it, so the test reads data and size
  // only after the call.
  std::function<void(std::vector<uint8_t>&)> damage;
};
// GoogleTest finds this by argument lookup, so it has to stay in the namespace of BadCase.
// Failures then print the case name instead of the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }


class MalformedPacket : public ::testing::TestWithParam<BadCase> {};

TEST_P(MalformedPacket, IsRefusedWithAReason) {
  std::vector<uint8_t> bytes = Encode(SampleSend());
  GetParam().damage(bytes);
  Packet p;
  std::string why;
  EXPECT_FALSE(Decode(bytes.data(), bytes.size(), &p, &why));
  EXPECT_FALSE(why.empty());
}

// Writes v low byte first over four existing bytes; 20 becomes 14 00 00 00 in hex. It does not
// grow the vector, so at + 4 must lie within it.
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Offsets 0, 4, 6 and 8 hit the magic, version, kind and length. The payload count sits 8 bytes
// into the copy data head, after dwData; the sample carries 5 bytes, so a count of 6 is the
// smallest that claims too much.
INSTANTIATE_TEST_SUITE_P(
    Damage, MalformedPacket,
    ::testing::Values(
        BadCase{"empty", [](auto& b) { b.clear(); }},
        BadCase{"short_header", [](auto& b) { b.resize(10); }},
        BadCase{"bad_magic", [](auto& b) { b[0] = 'X'; }},
        BadCase{"bad_version", [](auto& b) { b[4] = 2; }},
        BadCase{"unknown_kind", [](auto& b) { b[6] = 9; }},
        BadCase{"length_below_body", [](auto& b) { Set32(b, 8, 20); }},
        BadCase{"length_beyond_bytes", [](auto& b) { Set32(b, 8, static_cast<uint32_t>(b.size() + 1)); }},
        BadCase{"length_huge", [](auto& b) { Set32(b, 8, 0xFFFFFFFF); }},
        BadCase{"truncated_payload", [](auto& b) { b.pop_back(); }},
        BadCase{"payload_count_too_big",
                [](auto& b) { Set32(b, kHeaderSize + kMessageBodySize + 8, 6); }},
        BadCase{"payload_count_wraps",
                [](auto& b) { Set32(b, kHeaderSize + kMessageBodySize + 8, 0xFFFFFFFF); }},
        BadCase{"unknown_flags", [](auto& b) { b[kHeaderSize + 32] |= 2; }},
        BadCase{"reserved_set", [](auto& b) { b[kHeaderSize + 36] = 1; }},
        BadCase{"copydata_head_cut",
                [](auto& b) {
                  // Leaves only half of the 8-byte dwData. The length is rewritten to match, so
                  // the cut head is the only thing wrong and the length check cannot be what
                  // refuses it.
                  b.resize(kHeaderSize + kMessageBodySize + 4);
                  Set32(b, 8, static_cast<uint32_t>(b.size()));
                }},
        BadCase{"posted_copydata", [](auto& b) { b[6] = static_cast<uint8_t>(Kind::Post); }},
        BadCase{"reply_with_body_length", [](auto& b) { b[6] = static_cast<uint8_t>(Kind::Reply); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The doubled backslashes are C++ escapes: the text itself holds a backslash followed by n, which
// the parser turns into a newline. The style 2415919104 is 0x90000000, a value with the top bit
// set.
constexpr const char* kEntry =
    "vxwin 1\nhwnd 65571\npid 4242\nstart 987654321\ntid 4243\nowner 65570\nstyle 2415919104\n"
    "exstyle 128\nvisible 1\nclass Peer\\\\Class\ntitle Line\\none\\rtwo\n";

TEST(DirectoryEntry, ReadsEveryFieldAndUnescapesTexts) {
  DirectoryEntry e;
  ASSERT_TRUE(ParseDirectoryEntry(kEntry, &e));
  EXPECT_EQ(e.hwnd, 65571u);
  EXPECT_EQ(e.pid, 4242u);
  EXPECT_EQ(e.start_time, 987654321u);
  EXPECT_EQ(e.tid, 4243u);
  EXPECT_EQ(e.owner, 65570u);
  EXPECT_EQ(e.style, 0x90000000u);
  EXPECT_EQ(e.ex_style, 128u);
  EXPECT_TRUE(e.visible);
  EXPECT_EQ(e.class_name, "Peer\\Class");
  EXPECT_EQ(e.title, "Line\none\rtwo");
}

struct BadEntry {
  const char* name;
  // The first match of from in kEntry is replaced by to; an empty to deletes it.
  std::string from, to;  // the change made to the good entry
};
void PrintTo(const BadEntry& c, std::ostream* os) { *os << c.name; }
class MalformedEntry : public ::testing::TestWithParam<BadEntry> {};

TEST_P(MalformedEntry, IsRefusedAndLeavesTheOutputAlone) {
  std::string text = kEntry;
  const BadEntry& c = GetParam();
  size_t at = text.find(c.from);
  // Stops the test if an edit to kEntry has made a case match nothing, since the untouched entry
  // would then parse.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, c.from.size(), c.to);
  DirectoryEntry e;
  // A marker value: a parser that filled the output before it had accepted the whole text could
  // overwrite it.
  e.title = "unchanged";
  EXPECT_FALSE(ParseDirectoryEntry(text, &e));
  EXPECT_EQ(e.title, "unchanged");
}

// The number cases sit just past a limit: 4294967296 is 2^32, which cut to 32 bits would be 0, and
// 18446744073709551617 is 2^64 + 1, which would wrap to 1. In the last case a backslash stands
// right before the line end, with no character left to escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedEntry,
    ::testing::Values(BadEntry{"other_version", "vxwin 1", "vxwin 2"},
                      BadEntry{"no_start", "start 987654321\n", ""},
                      BadEntry{"no_pid", "pid 4242\n", ""},
                      BadEntry{"handle_above_32_bits", "hwnd 65571", "hwnd 4294967296"},
                      // 2^64 would wrap to 0 if digits were added without a check
                      BadEntry{"handle_wrapping_64_bits", "hwnd 65571", "hwnd 18446744073709551616"},
                      BadEntry{"start_wrapping_64_bits", "start 987654321", "start 18446744073709551617"},
                      BadEntry{"sign", "pid 4242", "pid -4242"},
                      BadEntry{"empty_number", "tid 4243", "tid "},
                      BadEntry{"unknown_escape", "Line\\n", "Line\\x"},
                      BadEntry{"escape_at_the_end", "two\n", "two\\\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx::user::wire
