/*
 * Exercises the receive queue, the 16-byte message framing and the six-byte control messages with
 * no real channel behind them. FakeStream puts delivered blocks into a queue, the framer under
 * test pulls its bytes back through the stream's Read, and outgoing frames end up in a list of
 * writes. Test frames are built by hand, so the expected layout does not depend on the code being
 * tested. Reading follows a fixed order: wait for 16 pending bytes, take the header with a count
 * of 0, then ask for the payload, which is released only once all of it has arrived.
 */
#include "shared/MessageFramer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vx::shared {
namespace {

using Bytes = std::vector<uint8_t>;

// A stream without windows: tests hand it the blocks a peer would send, and it records writes.
class FakeStream : public ChannelStream {
 public:
  BOOL Connect(const char*) override { return connected_ = 1; }
  BOOL Disconnect() override {
    connected_ = 0;
    return 1;
  }
  int32_t Read(void* buffer, int32_t count) override {
    // A count of 0 only asks how much is pending, so the buffer is not touched and may be null.
    if (count == 0) return queue_.Pending();
    return queue_.Read(static_cast<uint8_t*>(buffer), count);
  }
  int32_t Write(const void* buffer, int32_t count) override {
    if (refuse_writes) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    writes.emplace_back(p, p + count);
    return count;
  }
  void Deliver(const Bytes& block) { ASSERT_TRUE(queue_.Append(block.data(), block.size())); }

  std::vector<Bytes> writes;
  bool refuse_writes = false;
};

// A frame header written out by hand from the wire layout.
Bytes Header(uint32_t total, uint16_t magic = 0xA11A) {
  Bytes h(16, 0);
  h[0] = uint8_t(magic), h[1] = uint8_t(magic >> 8);
  // Low byte first: a 300-byte payload gives a total of 316, 0x13C, stored as 3C 01 00 00.
  for (int i = 0; i < 4; ++i) h[4 + i] = uint8_t(total >> (8 * i));
  h[8] = 0x5A;  // reserved: whatever a peer leaves there is ignored
  h[12] = 16;
  return h;
}
Bytes Frame(const std::string& payload) {
  // The length field counts the header too, so an empty payload is written as 16, not 0.
  Bytes f = Header(uint32_t(payload.size() + 16));
  f.insert(f.end(), payload.begin(), payload.end());
  return f;
}
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Reads as the server's poll does: take a header, then the whole payload when it has arrived.
std::vector<std::string> ReadMessages(FakeStream& s, MessageFramer& framer) {
  std::vector<std::string> messages;
  for (;;) {
    // Read returns 0 both for a taken header and for an incomplete payload, so InPayload has to
    // tell the two states apart.
    if (!framer.InPayload()) {
      if (s.Read(nullptr, 0) < 16) break;
      EXPECT_EQ(framer.Read(nullptr, 0), 0) << "taking a header returns 0";
      // Going round again also handles a dropped header or an empty frame: the framer is then
      // still between messages and the next 16 bytes are tried as a header.
      continue;
    }
    std::string body(framer.Expected(), '\0');
    int32_t n = framer.Read(body.data(), int32_t(body.size()));
    if (n == 0) break;  // the rest has not arrived
    body.resize(n);
    messages.push_back(body);
  }
  return messages;
}

TEST(ReceiveQueue, ReadSpanningThreeBlocksFreesTheEmptiedOnes) {
  ReceiveQueue q;
  const std::string parts[] = {"abc", "defg", "hij"};
  for (const auto& p : parts) ASSERT_TRUE(q.Append(reinterpret_cast<const uint8_t*>(p.data()), p.size()));
  EXPECT_EQ(q.Pending(), 10);
  EXPECT_EQ(q.BlockCount(), 3u);
  char buf[16] = {};
  // Nine bytes take abc and defg whole and hi from the last block, leaving only j.
  ASSERT_EQ(q.Read(reinterpret_cast<uint8_t*>(buf), 9), 9);
  EXPECT_EQ(std::string(buf, 9), "abcdefghi");
  EXPECT_EQ(q.BlockCount(), 1u) << "the two emptied blocks are freed";
  EXPECT_EQ(q.Pending(), 1);
  EXPECT_EQ(q.Read(reinterpret_cast<uint8_t*>(buf), 16), 1) << "no more than is pending";
  EXPECT_EQ(buf[0], 'j');
  EXPECT_EQ(q.BlockCount(), 0u);
  EXPECT_EQ(q.Read(reinterpret_cast<uint8_t*>(buf), 4), 0);
  EXPECT_EQ(q.Read(reinterpret_cast<uint8_t*>(buf), -1), 0);
}

TEST(ChannelStreamRead, CountZeroReportsPendingAndChangesNothing) {
  FakeStream s;
  s.Deliver({1, 2, 3});
  s.Deliver({4, 5});
  EXPECT_EQ(s.Read(nullptr, 0), 5);
  EXPECT_EQ(s.Read(nullptr, 0), 5);
  uint8_t buf[5];
  EXPECT_EQ(s.FilteredRead(buf, 5), 5) << "without a framer the filtered read is the plain read";
  EXPECT_EQ(std::memcmp(buf, "\1\2\3\4\5", 5), 0);
}

TEST(MessageFramer, MessagesSurviveAnySplitIntoBlocks) {
  // The frames are 29, 19 and 316 bytes long, 364 in all; the block sizes below are chosen against
  // these numbers.
  const Bytes stream = Concat({Frame("FIRST message"), Frame("2nd"), Frame(std::string(300, 'x'))});
  const std::vector<std::string> expected = {"FIRST message", "2nd", std::string(300, 'x')};
  struct Case {
    const char* name;
    std::vector<size_t> cuts;  // block sizes; the rest goes in a last block
  };
  const Case cases[] = {
      {"one block", {}},
      {"header split across messages", {5, 11}},
      {"header and a bit of payload, then the rest", {20}},
      {"header alone, payload alone", {16, 13}},
      {"two frames and part of a third header", {29 + 19 + 3}},
      {"byte by byte", std::vector<size_t>(stream.size() - 1, 1)},
  };
  for (const auto& c : cases) {
    FakeStream s;
    MessageFramer framer(&s);
    std::vector<std::string> got;
    size_t pos = 0;
    // Reading after each block makes the framer carry a half-read frame from one delivery to the
    // next. With cuts 5 and 11 the first call finds no full header and the second completes it.
    auto deliver = [&](size_t n) {
      s.Deliver(Bytes(stream.begin() + pos, stream.begin() + pos + n));
      pos += n;
      auto more = ReadMessages(s, framer);
      got.insert(got.end(), more.begin(), more.end());
    };
    for (size_t n : c.cuts) deliver(n);
    deliver(stream.size() - pos);
    EXPECT_EQ(got, expected) << c.name;
    EXPECT_EQ(s.Read(nullptr, 0), 0) << c.name;
    EXPECT_EQ(framer.ProtocolErrors(), 0u) << c.name;
  }
}

TEST(MessageFramer, PayloadIsHeldBackUntilAllOfItArrived) {
  FakeStream s;
  MessageFramer framer(&s);
  Bytes f = Frame("0123456789");
  // Twenty bytes are the header and the first 4 of 10 payload bytes. A later request for just
  // those 4 still gets nothing, since the whole payload has to be there.
  s.Deliver(Bytes(f.begin(), f.begin() + 20));
  EXPECT_EQ(framer.Read(nullptr, 0), 0) << "taking a header returns 0";
  ASSERT_TRUE(framer.InPayload());
  EXPECT_EQ(framer.Read(nullptr, 0), 4) << "in a payload, count 0 gives the pending bytes";
  char buf[10];
  EXPECT_EQ(framer.Read(buf, 4), 0) << "6 of 10 bytes still missing";
  s.Deliver(Bytes(f.begin() + 20, f.end()));
  EXPECT_EQ(framer.Read(buf, 10), 10);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  EXPECT_FALSE(framer.InPayload());
}

// A good frame follows each bad header. It is found only if exactly the 16 header bytes are
// dropped and the length they claim is ignored.
TEST(MessageFramer, HeadersThatCannotStartAFrameAreDroppedAndReported) {
  struct Case {
    const char* name;
    Bytes bad_header;
    FrameError error;
  };
  // 0x1AA1 is the right magic with its bytes swapped. Length 15 is the largest that cannot cover
  // the header itself; 16 is valid and tested as the empty frame below.
  const Case cases[] = {
      {"another magic", Header(20, 0x1AA1), FrameError::kBadMagic},
      {"zero magic", Header(20, 0), FrameError::kBadMagic},
      {"length 0", Header(0), FrameError::kShortLength},
      {"length 15", Header(15), FrameError::kShortLength},
      {"length near 4 GB", Header(0xFFFFFFFFu), FrameError::kTooLong},
      {"length just above the limit", Header(kDefaultMaxFrameLength + 1), FrameError::kTooLong},
  };
  for (const auto& c : cases) {
    FakeStream s;
    MessageFramer framer(&s);
    std::vector<FrameError> reported;
    framer.SetErrorHandler([&](FrameError e, const uint8_t* header) {
      reported.push_back(e);
      EXPECT_EQ(std::memcmp(header, c.bad_header.data(), 16), 0);
    });
    s.Deliver(Concat({c.bad_header, Frame("after")}));
    EXPECT_EQ(ReadMessages(s, framer), std::vector<std::string>{"after"}) << c.name;
    EXPECT_EQ(framer.ProtocolErrors(), 1u) << c.name;
    ASSERT_EQ(reported.size(), 1u) << c.name;
    EXPECT_EQ(reported[0], c.error) << c.name;
  }
}

TEST(MessageFramer, GarbageIsSkippedSixteenBytesAtATime) {
  FakeStream s;
  MessageFramer framer(&s);
  // 48 bytes are three whole headers with magic 0xCCCC, hence three errors, and the good frame
  // starts exactly where the fourth header is looked for.
  s.Deliver(Concat({Bytes(48, 0xCC), Frame("ok")}));
  EXPECT_EQ(ReadMessages(s, framer), std::vector<std::string>{"ok"});
  EXPECT_EQ(framer.ProtocolErrors(), 3u);
}

TEST(MessageFramer, EmptyFrameDeliversNothingAndKeepsTheStreamInStep) {
  FakeStream s;
  MessageFramer framer(&s);
  // A total of 16 leaves no payload to wait for. Were the framer to enter a payload of 0 bytes,
  // ReadMessages would take the returned 0 as missing data and stop before the next frame.
  s.Deliver(Concat({Header(16), Frame("next")}));
  EXPECT_EQ(ReadMessages(s, framer), std::vector<std::string>{"next"});
  EXPECT_EQ(framer.ProtocolErrors(), 0u);
}

TEST(MessageFramer, PayloadNotReadToItsEndBeginsTheNextRead) {
  FakeStream s;
  MessageFramer framer(&s);
  s.Deliver(Concat({Frame("REQHDR+rest"), Frame("second")}));
  framer.Read(nullptr, 0);
  char buf[16] = {};
  ASSERT_EQ(framer.Read(buf, 6), 6);
  EXPECT_EQ(std::string(buf, 6), "REQHDR");
  EXPECT_TRUE(framer.InPayload());
  // Eleven payload bytes less the 6 just read. The next read ends at the message boundary although
  // the second frame is already queued.
  EXPECT_EQ(framer.Expected(), 5u);
  // The next reader asks for a 6-byte header and gets the 5 leftover bytes instead.
  ASSERT_EQ(framer.Read(buf, 6), 5);
  EXPECT_EQ(std::string(buf, 5), "+rest");
  EXPECT_EQ(ReadMessages(s, framer), std::vector<std::string>{"second"});
}

TEST(MessageFramer, SkippingTheRestOfAMessageKeepsTheNextIntact) {
  FakeStream s;
  MessageFramer framer(&s);
  Bytes first = Frame("CMD body that must not be parsed");
  // 22 bytes are the header and 6 of 32 payload bytes, so even a 3-byte read has to wait.
  s.Deliver(Bytes(first.begin(), first.begin() + 22));
  framer.Read(nullptr, 0);
  char buf[3];
  // Only part of the payload is here, so nothing can be read or skipped yet.
  EXPECT_EQ(framer.Read(buf, 3), 0);
  EXPECT_FALSE(framer.SkipRestOfMessage());
  s.Deliver(Concat({Bytes(first.begin() + 22, first.end()), Frame("next")}));
  ASSERT_EQ(framer.Read(buf, 3), 3);
  EXPECT_TRUE(framer.SkipRestOfMessage());
  EXPECT_FALSE(framer.InPayload());
  EXPECT_TRUE(framer.SkipRestOfMessage()) << "nothing to skip between messages";
  EXPECT_EQ(ReadMessages(s, framer), std::vector<std::string>{"next"});
}

TEST(MessageFramer, WriteSendsHeaderAndPayloadAsOneMessage) {
  FakeStream s;
  s.AttachFramer(std::make_unique<MessageFramer>(&s));
  EXPECT_EQ(s.FilteredWrite("hello", 5), 21);
  // One entry means header and payload went out in a single Write call.
  ASSERT_EQ(s.writes.size(), 1u);
  const Bytes expected = {0x1A, 0xA1, 0, 0, 21, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(s.writes[0], expected);

  EXPECT_EQ(s.FilteredWrite(nullptr, 0), 16) << "an empty message is a bare header";
  EXPECT_EQ(s.FilteredWrite("x", -1), 0);
  // A payload as long as the whole frame limit exceeds it by the 16 header bytes.
  std::string big(kDefaultMaxFrameLength, 'b');
  EXPECT_EQ(s.FilteredWrite(big.data(), int32_t(big.size())), 0) << "a frame the peer would drop";
  s.refuse_writes = true;
  EXPECT_EQ(s.FilteredWrite("hello", 5), 0) << "a peer that did not take the message";
  // Only hello and the bare header were recorded; the negative count and the oversized payload did
  // not reach Write.
  EXPECT_EQ(s.writes.size(), 2u);

  // What one framer writes another reads back.
  FakeStream reader;
  MessageFramer framer(&reader);
  reader.Deliver(Concat({s.writes[0], s.writes[1], Frame("z")}));
  EXPECT_EQ(ReadMessages(reader, framer), (std::vector<std::string>{"hello", "z"}));
}

TEST(ControlMessage, SixBytesCodeAndValue) {
  auto bytes = EncodeControlMessage(kChannelConnect, 0x11223344);
  // A 16-bit code and a 32-bit value follow each other without padding, both low byte first.
  const uint8_t expected[6] = {1, 0, 0x44, 0x33, 0x22, 0x11};
  EXPECT_EQ(std::memcmp(bytes.data(), expected, 6), 0);
  ControlMessage m;
  ASSERT_TRUE(DecodeControlMessage(bytes.data(), 6, &m));
  EXPECT_EQ(m.code, kChannelConnect);
  EXPECT_EQ(m.value, 0x11223344u);
  EXPECT_FALSE(DecodeControlMessage(bytes.data(), 5, &m));
  EXPECT_FALSE(DecodeControlMessage(bytes.data(), 7, &m));
  EXPECT_FALSE(DecodeControlMessage(nullptr, 6, &m));
}

}  // namespace
}  // namespace vx::shared
