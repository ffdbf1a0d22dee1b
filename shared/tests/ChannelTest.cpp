/*
 * Runs channel endpoints and a listener against the window system, first with both ends in one
 * thread, then with the far end in a child process. In one thread a write can be read at the other
 * end in the very next statement. Across processes each side has to keep pumping its messages
 * while it writes or waits, because the peer's sends are served by that pumping. The framed tests
 * attach a framer to each stream and then share one collecting helper. Children report through
 * their exit code, which names the step that failed.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "shared/ByteOrder.h"
#include "shared/ChannelEndpoint.h"
#include "shared/ChannelListener.h"
#include "shared/MessageFramer.h"
#include "shared/ServerClient.h"
#include "tools/testmain/vx_test.h"

namespace vx::shared {
namespace {

using Clock = std::chrono::steady_clock;

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

// Does not wait: a read of count 0 reports how many bytes are pending and takes none, and the
// second read takes that many. With nothing pending the result is empty.
std::string ReadAll(ChannelStream& s) {
  std::string out(size_t(s.Read(nullptr, 0)), '\0');
  if (!out.empty()) out.resize(size_t(s.Read(out.data(), int32_t(out.size()))));
  return out;
}

// Sends the characters without a NUL and returns the number of bytes taken, 0 when the stream is
// not connected.
int32_t WriteText(ChannelStream& s, const std::string& text) { return s.Write(text.data(), int32_t(text.size())); }

// The connected endpoints of a listener, walked as an owner walks them.
std::vector<ChannelEndpoint*> Connections(ChannelListener& listener) {
  // The pointers are borrowed from the listener and used after the unlock. A later walk deletes
  // endpoints whose connection has ended, so a test must look at such an endpoint before it walks
  // again.
  std::vector<ChannelEndpoint*> all;
  listener.Lock();
  for (ChannelEndpoint* e = listener.First(); e; e = listener.Next()) all.push_back(e);
  listener.Unlock();
  return all;
}

// Pumps this thread's messages, then reads every whole message the stream's framer has.
void CollectMessages(ChannelStream& s, std::vector<std::string>* got) {
  vx::user::PumpPendingMessages();
  // The cast is unchecked: a MessageFramer must have been attached to the stream before the first
  // call.
  auto* framer = static_cast<MessageFramer*>(s.Framer());
  for (;;) {
    if (!framer->InPayload()) {
      // A frame header is 16 bytes; a shorter rest stays in the stream for a later call.
      if (s.Read(nullptr, 0) < 16) return;
      // Outside a payload, a read of count 0 takes the header, after which the next round finds
      // the framer in the payload.
      s.FilteredRead(nullptr, 0);
      continue;
    }
    std::string body(framer->Expected(), '\0');
    int32_t n = s.FilteredRead(body.data(), int32_t(body.size()));
    // The payload is not here yet. The framer stays inside it, so the next call goes on from this
    // point instead of looking for a header.
    if (n == 0) return;
    body.resize(size_t(n));
    got->push_back(body);
  }
}

class ChannelTest : public ::testing::Test {
 protected:
  ChannelListener listener_{Instance(), "VxTestListenerClass", "VxTest Listener"};
};

TEST_F(ChannelTest, ConnectWriteBothWaysAndDisconnect) {
  ASSERT_TRUE(listener_.HasWindow());
  ChannelEndpoint client(Instance(), "VxTestClientClass", "client", true);
  ASSERT_TRUE(client.HasWindow());
  EXPECT_EQ(client.Write("early", 5), 0) << "not connected yet";

  ASSERT_TRUE(client.Connect("VxTestListenerClass,VxTest Listener"));
  EXPECT_TRUE(client.IsConnected());
  auto conns = Connections(listener_);
  ASSERT_EQ(conns.size(), 1u);
  ChannelEndpoint* server = conns[0];
  // Each side holds the other's identifier, but the windows are not symmetric: the listener's
  // endpoint wraps the listener's window, so that window is the client's peer.
  EXPECT_EQ(client.RemoteId(), server->Id());
  EXPECT_EQ(server->RemoteId(), client.Id());
  EXPECT_EQ(server->PeerWindow(), client.OwnWindow());
  EXPECT_EQ(client.PeerWindow(), listener_.Window());
  EXPECT_TRUE(server->WrapsExistingWindow());

  EXPECT_EQ(WriteText(client, "ping"), 4);
  EXPECT_EQ(WriteText(client, "-more"), 5);
  // The stream keeps no write boundaries: 4 and 5 bytes wait as 9 and come out in one read.
  EXPECT_EQ(server->Read(nullptr, 0), 9);
  EXPECT_EQ(ReadAll(*server), "ping-more");
  EXPECT_EQ(WriteText(*server, "pong"), 4);
  EXPECT_EQ(ReadAll(client), "pong");

  EXPECT_TRUE(client.Disconnect());
  EXPECT_FALSE(client.IsConnected());
  // This look at `server` has to come before the walk below, which removes the endpoint.
  EXPECT_FALSE(server->IsConnected()) << "the listener's endpoint ends with its peer";
  EXPECT_TRUE(Connections(listener_).empty()) << "the walk drops the ended connection";
  EXPECT_EQ(WriteText(client, "late"), 0);
}

TEST_F(ChannelTest, TargetsNameClassAndTitleOrTitleAlone) {
  ChannelListener commas(Instance(), "VxTestCommaClass", "title, with, commas");
  struct Case {
    const char* target;
    bool connects;
  };
  // A target without a comma is a title alone and matches whatever the class; with a comma both
  // parts must match, so the right title under another class is refused.
  const Case cases[] = {
      {"VxTestListenerClass,VxTest Listener", true},
      {"VxTest Listener", true},
      {"VxTestCommaClass,title, with, commas", true},  // split at the first comma only
      {"OtherClass,VxTest Listener", false},
      {"VxTestListenerClass,Other title", false},
      {"No such window", false},
  };
  for (const auto& c : cases) {
    ChannelEndpoint client(Instance(), "VxTestClientClass", "client", true);
    EXPECT_EQ(client.Connect(c.target) != 0, c.connects) << c.target;
    EXPECT_EQ(client.IsConnected(), c.connects) << c.target;
    client.Disconnect();
  }
}

TEST_F(ChannelTest, WideNamesReachTheSameWindows) {
  ChannelEndpoint wide(Instance(), u"VxTestWideClass", u"wide \u00e9ndpoint", true);
  ASSERT_TRUE(wide.HasWindow());
  // The wide title's U+00E9 is found under the bytes C3 A9, so both kinds of name meet as UTF-8.
  EXPECT_EQ(FindWindowA("VxTestWideClass", "wide \xC3\xA9ndpoint"), wide.OwnWindow());
  ASSERT_TRUE(wide.Connect(u"VxTestListenerClass,VxTest Listener"));
  EXPECT_EQ(WriteText(wide, "same bytes"), 10);
  EXPECT_EQ(ReadAll(*Connections(listener_).at(0)), "same bytes");
  // The cast picks the wide overload; a bare nullptr would fit the narrow one equally well.
  EXPECT_FALSE(wide.Connect(static_cast<const char16_t*>(nullptr)));
}

TEST_F(ChannelTest, ListenerFullAtItsLimitRefusesUntilAPlaceFrees) {
  // With a limit of 3, clients 0 to 2 get in and client 3 is refused.
  listener_.SetMaxConnections(3);
  std::vector<std::unique_ptr<ChannelEndpoint>> clients;
  for (int i = 0; i < 4; ++i) {
    clients.push_back(std::make_unique<ChannelEndpoint>(Instance(), "VxTestClientClass", "client", true));
    BOOL ok = clients.back()->Connect("VxTestListenerClass,VxTest Listener");
    EXPECT_EQ(ok != 0, i < 3) << "client " << i;
  }
  EXPECT_FALSE(clients[3]->IsConnected());
  EXPECT_EQ(clients[3]->RemoteId(), 0u);
  EXPECT_EQ(Connections(listener_).size(), 3u);

  // Nothing pumps or walks between these two calls, so the connect itself must find the freed
  // place. It also shows that an endpoint refused once can try again.
  clients[1]->Disconnect();
  EXPECT_TRUE(clients[3]->Connect("VxTestListenerClass,VxTest Listener"));
  EXPECT_EQ(Connections(listener_).size(), 3u);
}

TEST_F(ChannelTest, StaleAndForgedIdentifiersAreIgnored) {
  ChannelEndpoint client(Instance(), "VxTestClientClass", "client", true);
  ChannelEndpoint stranger(Instance(), "VxTestClientClass", "stranger", true);
  ASSERT_TRUE(client.Connect("VxTest Listener"));
  ChannelEndpoint* server = Connections(listener_).at(0);
  const uint32_t old_id = server->Id();

  // Builds a data message by hand: the tag names the receiving endpoint and wParam the sending
  // window. The result is 1 when the bytes were taken and 0 when they were refused.
  auto send = [&](HWND from, ULONG_PTR tag, const char* text) {
    COPYDATASTRUCT cds{tag, DWORD(std::strlen(text)), const_cast<char*>(text)};
    return SendMessageA(listener_.Window(), WM_COPYDATA, reinterpret_cast<WPARAM>(from),
                        reinterpret_cast<LPARAM>(&cds));
  };
  EXPECT_EQ(send(client.OwnWindow(), old_id, "real"), 1);
  EXPECT_EQ(send(client.OwnWindow(), old_id ^ 0x5A5A5A5A, "forged id"), 0);
  EXPECT_EQ(send(client.OwnWindow(), client.Id(), "an id of another window"), 0);
  EXPECT_EQ(send(stranger.OwnWindow(), old_id, "not the peer"), 0);
  // The low 32 bits are the valid identifier, so a receiver that cut the tag to 32 bits would take
  // this one.
  EXPECT_EQ(send(client.OwnWindow(), (ULONG_PTR(1) << 32) | old_id, "id beyond 32 bits"), 0);
  EXPECT_EQ(ReadAll(*server), "real");

  // A disconnect naming another listener's endpoint, or sent by a stranger, changes nothing.
  auto control = EncodeControlMessage(kChannelDisconnect, old_id);
  // Tag 0 marks a control message, which is 6 bytes long. The result of this send is not looked
  // at; what counts is that the connection stands afterwards.
  COPYDATASTRUCT cds{0, 6, control.data()};
  SendMessageA(listener_.Window(), WM_COPYDATA, reinterpret_cast<WPARAM>(stranger.OwnWindow()),
               reinterpret_cast<LPARAM>(&cds));
  EXPECT_TRUE(server->IsConnected());
  // Malformed control messages are refused.
  COPYDATASTRUCT short_control{0, 5, control.data()};
  EXPECT_EQ(SendMessageA(listener_.Window(), WM_COPYDATA, reinterpret_cast<WPARAM>(client.OwnWindow()),
                         reinterpret_cast<LPARAM>(&short_control)),
            0);
  // Identifier 0 is what an unconnected endpoint holds as its remote one, so a connect request
  // cannot carry it.
  auto zero_connect = EncodeControlMessage(kChannelConnect, 0);
  COPYDATASTRUCT bad_connect{0, 6, zero_connect.data()};
  EXPECT_EQ(SendMessageA(listener_.Window(), WM_COPYDATA, reinterpret_cast<WPARAM>(stranger.OwnWindow()),
                         reinterpret_cast<LPARAM>(&bad_connect)),
            0);

  client.Disconnect();
  // The walk is what deletes the ended endpoint, so it must run before the identifier is looked
  // up.
  ASSERT_TRUE(Connections(listener_).empty());
  EXPECT_EQ(ChannelEndpoint::FromId(old_id), nullptr);
  // The deleted endpoint's identifier now names nothing, even from its old peer.
  EXPECT_EQ(send(client.OwnWindow(), old_id, "stale"), 0);
}

TEST_F(ChannelTest, EndpointAcceptsAPeerDirectly) {
  // The print monitor's case: an endpoint connects straight to another endpoint's window.
  ChannelEndpoint client_side(Instance(), "VxTestPeerClass", "VxTest Peer", true);
  ChannelEndpoint monitor_side(Instance(), "VxTestMonitorClass", "monitor", true);
  ASSERT_TRUE(monitor_side.Connect("VxTestPeerClass,VxTest Peer"));
  // This side never called Connect; the peer's request alone connected it.
  EXPECT_TRUE(client_side.IsConnected());
  EXPECT_EQ(monitor_side.RemoteId(), client_side.Id());
  EXPECT_EQ(client_side.RemoteId(), monitor_side.Id());
  EXPECT_EQ(WriteText(monitor_side, "file name?"), 10);
  EXPECT_EQ(ReadAll(client_side), "file name?");
  EXPECT_EQ(WriteText(client_side, "/tmp/x.tif"), 10);
  EXPECT_EQ(ReadAll(monitor_side), "/tmp/x.tif");
  monitor_side.Disconnect();
  EXPECT_FALSE(client_side.IsConnected()) << "a disconnect from the peer ends the stream";
  EXPECT_EQ(WriteText(client_side, "late"), 0);
}

TEST_F(ChannelTest, FramedMessagesOverTheStream) {
  ChannelEndpoint client(Instance(), "VxTestClientClass", "client", true);
  client.AttachFramer(std::make_unique<MessageFramer>(&client));
  ASSERT_TRUE(client.Connect("VxTest Listener"));
  ChannelEndpoint* server = Connections(listener_).at(0);
  server->AttachFramer(std::make_unique<MessageFramer>(server));
  // More than 65535 bytes, so a length kept in 16 bits would show up as a wrong message.
  std::string big(70000, 'r');  // a record-sized message and more
  // The count returned includes the frame header: 7 + 16 = 23.
  EXPECT_EQ(client.FilteredWrite("request", 7), 23);
  EXPECT_EQ(client.FilteredWrite(big.data(), int32_t(big.size())), int32_t(big.size() + 16));
  std::vector<std::string> got;
  CollectMessages(*server, &got);
  EXPECT_EQ(got, (std::vector<std::string>{"request", big}));
}

// A reply read together with the events around it: the events before and after it are all kept.
TEST(ServerClientAwait, KeepsTheEventsThatCameWithTheReply) {
  // Connect takes no target, so this listener must carry the class and title that the client looks
  // for.
  ChannelListener server_window(Instance(), channel::kServerCommClass, channel::kServerCommTitle);
  ServerClient client;
  ASSERT_TRUE(client.Connect());
  ChannelEndpoint* server = Connections(server_window).at(0);
  // Builds a whole frame around a reply without a body. The reply's own length field counts its
  // header, while the frame header holds the size of what follows it.
  auto message = [](int16_t command, int16_t result) {
    uint8_t header[channel::kReplyHeaderSize];
    StoreI16(header, command);
    StoreI16(header + 2, result);
    StoreI32(header + 4, int32_t(sizeof header));
    std::vector<uint8_t> frame(kFrameHeaderSize + sizeof header);
    EncodeFrameHeader(frame.data(), sizeof header);
    std::memcpy(frame.data() + kFrameHeaderSize, header, sizeof header);
    return frame;
  };
  constexpr int16_t kListPending = 1;
  // Written at once (one thread): all three wait in the client's stream before it asks.
  for (const auto& frame : {message(kListPending, channel::kEventRecordChanged),
                            message(channel::kCmdSchedule, 42), message(kListPending, channel::kEventAdded)})
    ASSERT_EQ(server->Write(frame.data(), int32_t(frame.size())), int32_t(frame.size()));

  channel::DecodedReply reply;
  std::vector<channel::DecodedReply> others;
  ASSERT_TRUE(client.Await(channel::kCmdSchedule, &reply, 2000, &others));
  EXPECT_EQ(reply.result, 42);
  ASSERT_EQ(others.size(), 2u);
  EXPECT_EQ(others[0].result, channel::kEventRecordChanged);
  EXPECT_EQ(others[1].result, channel::kEventAdded);
  // Messages handed to `others` are not kept a second time for TakeMessages.
  EXPECT_TRUE(client.TakeMessages().empty());
}

// --- Two processes ------------------------------------------------------------------------------

constexpr int kExchangeMessages = 150;

// The length varies with i and the tail names side and number, so a lost, cut or swapped message
// shows. For side 's' and i = 20: 1 + 740 % 700 = 41 letters 'u', then "s20".
std::string ExchangePayload(char side, int i) {
  return std::string(size_t(1 + (i * 37) % 700), char('a' + i % 26)) + side + std::to_string(i);
}

bool Before(Clock::time_point deadline) { return Clock::now() < deadline; }

// Writes its messages one by one while collecting the peer's, so the two sides' sends cross.
// Returns 0 when every message went out and every expected one came in, in order.
int Exchange(ChannelStream& s, char own_side, char peer_side, Clock::time_point deadline) {
  std::vector<std::string> got;
  for (int i = 0; i < kExchangeMessages; ++i) {
    std::string m = ExchangePayload(own_side, i);
    if (s.FilteredWrite(m.data(), int32_t(m.size())) != int32_t(m.size() + 16)) return 20;
    CollectMessages(s, &got);
  }
  while (got.size() < size_t(kExchangeMessages) && Before(deadline)) {
    CollectMessages(s, &got);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // More messages than expected fail here too, since the collector takes whatever has arrived.
  if (got.size() != size_t(kExchangeMessages)) return 21;
  for (int i = 0; i < kExchangeMessages; ++i)
    if (got[i] != ExchangePayload(peer_side, i)) return 22;
  return 0;
}

// Exit codes: 10 no window, 11 nobody connected, 20 to 22 from the exchange, 12 the peer never
// disconnected.
VX_CHILD(channel_server) {
  auto deadline = Clock::now() + std::chrono::seconds(30);
  ChannelListener listener(Instance(), "VxTestServerClass", "VxTest Server");
  if (!listener.HasWindow()) return 10;
  ChannelEndpoint* connection = nullptr;
  while (!connection && Before(deadline)) {
    vx::user::PumpPendingMessages();
    listener.Lock();
    connection = listener.First();
    listener.Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!connection) return 11;
  // The client may have begun writing already; those bytes wait in the stream, where the framer
  // reads them.
  connection->AttachFramer(std::make_unique<MessageFramer>(connection));
  if (int rc = Exchange(*connection, 's', 'c', deadline)) return rc;
  // Stays until the client disconnects, since the client may still be collecting when this side
  // has finished.
  while (connection->IsConnected() && Before(deadline)) {
    vx::user::PumpPendingMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return connection->IsConnected() ? 12 : 0;
}

// A child needs time to start and make its window, and a connect before that would fail. Gives
// null after 10 seconds.
HWND WaitForWindow(const char* cls, const char* title) {
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Before(deadline)) {
    if (HWND w = FindWindowA(cls, title)) return w;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return nullptr;
}

TEST(ChannelTwoProcesses, FramedMessagesBothWaysAtOnce) {
  pid_t child = vx::test::SpawnChild("channel_server");
  ASSERT_GT(child, 0);
  ASSERT_NE(WaitForWindow("VxTestServerClass", "VxTest Server"), nullptr);
  ChannelEndpoint client(Instance(), "VxTestClientClass", "client", true);
  client.AttachFramer(std::make_unique<MessageFramer>(&client));
  ASSERT_TRUE(client.Connect("VxTestServerClass,VxTest Server"));
  EXPECT_EQ(Exchange(client, 'c', 's', Clock::now() + std::chrono::seconds(30)), 0);
  // Must come before the wait, because the child runs on until its connection ends. The 40 seconds
  // outlast the child's own 30, so its exit code gets through.
  client.Disconnect();
  EXPECT_EQ(vx::test::WaitChild(child, 40000), 0);
}

VX_CHILD(channel_client_dies) {
  ChannelEndpoint client(Instance(), "VxTestClientClass", "doomed client", true);
  if (!client.Connect("VxTestDeadClass,VxTest Dead")) return 10;
  if (WriteText(client, "hello") != 5) return 11;
  // SIGKILL cannot be caught, so no destructor runs and the peer is sent no disconnect.
  raise(SIGKILL);
  return 12;
}

// An owner's connection list that remembers the newest connection.
class RecordingList : public PlainConnectionList {
 public:
  void Add(ChannelEndpoint* endpoint) override {
    PlainConnectionList::Add(endpoint);
    newest = endpoint;
  }
  // Lets a test reach an endpoint without walking the listener, as the walk would drop one whose
  // peer has died. It is borrowed and not cleared when the endpoint goes.
  ChannelEndpoint* newest = nullptr;
};

// Runs a child that connects to the listener, writes "hello" and is killed; serves it meanwhile.
// Returns the listener's endpoint for it, which nothing has walked or checked yet.
ChannelEndpoint* ConnectionOfKilledChild(RecordingList& list) {
  // Without this reset, a child that never connected would yield the previous endpoint, perhaps
  // deleted by now.
  list.newest = nullptr;
  pid_t child = vx::test::SpawnChild("channel_client_dies");
  EXPECT_GT(child, 0);
  auto deadline = Clock::now() + std::chrono::seconds(20);
  int rc = -1;
  while (rc == -1 && Before(deadline)) {
    // The child's connect and write are sent messages that wait for this thread to serve them, so
    // a plain blocking wait would leave both processes stuck.
    vx::user::PumpPendingMessages();
    int status = 0;
    pid_t r = waitpid(child, &status, WNOHANG);
    // A death by signal is given as 128 plus its number, so SIGKILL (9) gives 137; -1 means still
    // running and -2 that waitpid failed.
    if (r == child) rc = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    else if (r < 0) rc = -2;
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (rc == -1) vx::test::WaitChild(child, 1);  // kills and reaps it
  EXPECT_EQ(rc, 128 + SIGKILL);
  return list.newest;
}

TEST(ChannelTwoProcesses, ConnectionsOfEndedPeersAreDropped) {
  RecordingList list;
  ChannelListener listener(Instance(), "VxTestDeadClass", "VxTest Dead", &list);
  listener.SetMaxConnections(1);

  // The walk notices an ended peer by itself, with no write to it.
  ChannelEndpoint* first = ConnectionOfKilledChild(list);
  ASSERT_NE(first, nullptr);
  // Nothing has checked the peer since it died, so the endpoint still counts as connected and its
  // bytes can be read. Both checks must precede the walk.
  EXPECT_TRUE(first->IsConnected());
  EXPECT_EQ(ReadAll(*first), "hello");
  EXPECT_TRUE(Connections(listener).empty());
  EXPECT_EQ(list.Count(), 0u);

  // A full listener frees the place of an ended peer for a newcomer.
  ASSERT_NE(ConnectionOfKilledChild(list), nullptr);
  ChannelEndpoint newcomer(Instance(), "VxTestClientClass", "newcomer", true);
  EXPECT_TRUE(newcomer.Connect("VxTestDeadClass,VxTest Dead"));
  auto left = Connections(listener);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->PeerWindow(), newcomer.OwnWindow());
  newcomer.Disconnect();

  // A write to an ended peer fails at once and marks the endpoint.
  ChannelEndpoint* third = ConnectionOfKilledChild(list);
  ASSERT_NE(third, nullptr);
  auto start = Clock::now();
  EXPECT_EQ(WriteText(*third, "anyone?"), 0);
  // The write must not sit waiting for an answer from a process that is gone.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(third->PeerLost());
  EXPECT_FALSE(third->IsConnected());
}

}  // namespace
}  // namespace vx::shared
