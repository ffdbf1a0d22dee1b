// The commands of tolvexctl, the channel client: each sends its request and writes the reply as
// one JSON line.
#include "tools/tolvexctl/Commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/kernel/clock.h"
#include "server/ServerClient.h"
#include "shared/ByteOrder.h"
#include "shared/DeviceRecord.h"
#include "shared/FaxSendRecord.h"
#include "shared/MessageFramer.h"
#include "tools/tolvexctl/JobFields.h"

namespace tolvexctl {
namespace {

// Where a run writes: its replies and events, and its complaints.
struct Streams {
  // Both streams belong to the caller of Run; the code here writes to them and flushes out, but
  // closes neither.
  std::FILE* out;
  std::FILE* err;
};

using vx::server::DecodedReply;
using vx::server::ServerClient;

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c >= 0x7F) {
      // An escape is six characters and its terminator, so eight bytes hold it.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// Two lower-case digits a byte, with leading zeros kept, so the text is exactly twice as long as
// the bytes and ParseHex can read it back.
std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char buf[3];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    out += buf;
  }
  return out;
}

// Appends to out rather than replacing it, so Raw can gather several arguments into one run of
// bytes. On false, the pairs read before the bad one stay in out, and the callers give up on it.
bool ParseHex(const std::string& text, std::vector<uint8_t>* out) {
  if (text.size() % 2) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    char* end = nullptr;
    std::string pair = text.substr(i, 2);
    long v = std::strtol(pair.c_str(), &end, 16);
    // strtol stops at the first character it cannot use: for "1g" end points at the g, and the
    // text is refused.
    if (*end) return false;
    out->push_back(uint8_t(v));
  }
  return true;
}

// The text before the first zero byte, or the whole payload when it has none, so an unterminated
// payload is not read past its end.
std::string Text(const std::vector<uint8_t>& payload) {
  size_t n = 0;
  while (n < payload.size() && payload[n]) ++n;
  return std::string(payload.begin(), payload.begin() + long(n));
}

std::string DeviceJson(const vx::shared::DeviceRecord& d) {
  return "{\"port\":" + std::to_string(d.Port()) + ",\"queue\":" + std::to_string(d.Queue()) +
         ",\"flags\":" + std::to_string(d.Flags()) + ",\"init\":" + Json(d.InitText()) +
         ",\"reset\":" + Json(d.ResetText()) + "}";
}

// What the cover page of the job is drawn from, in the keys coverrender reads, so that a test can
// draw the cover the server sends.
std::string CoverRecordJson(const vx::shared::FaxSendRecord& r) {
  using vx::shared::FaxText;
  // The left-hand names are the JSON keys as coverrender looks them up; changing one here breaks
  // the match with that reader.
  static const std::pair<const char*, FaxText> texts[] = {
      {"DestName", FaxText::kDestName},   {"DestFax", FaxText::kDestFax},     {"Subject", FaxText::kSubject},
      {"FromLine", FaxText::kFromLine},   {"BannerText", FaxText::kBannerText}, {"CoverFile", FaxText::kCoverFile},
      {"CoverText", FaxText::kCoverText}, {"FromComp", FaxText::kFromComp},   {"ToCompany", FaxText::kToCompany},
      {"FromFax", FaxText::kFromFax},     {"FromPhon", FaxText::kFromPhon},   {"OptionText", FaxText::kOptionText}};
  std::string out = "{";
  // Each text writes its own trailing comma, which is valid only because LocalID and TotalPages
  // follow in the return below.
  for (const auto& [key, text] : texts) out += "\"" + std::string(key) + "\":" + Json(std::string(r.Text(text))) + ",";
  return out + "\"LocalID\":" + Json(r.GetChars(vx::shared::fsr::kLocalID)) +
         ",\"TotalPages\":" + std::to_string(r.Get(vx::shared::fsr::kTotalPages)) + "}";
}

// Unpacks a packed send record and writes its fields. A payload that does not unpack gives the
// bare word null, so the line around it is still valid JSON and the raw bytes can still be read
// from its payload key.
std::string RecordJson(const std::vector<uint8_t>& payload) {
  vx::shared::FaxSendRecord r;
  if (vx::shared::FaxSendRecord::FromPacked(payload.data(), payload.size(), &r) != vx::shared::RecordError::kOk)
    return "null";
  namespace fsr = vx::shared::fsr;
  return "{\"id\":" + std::to_string(r.Get(fsr::kID)) + ",\"log\":" + std::to_string(r.Get(fsr::kLog)) +
         ",\"fs\":" + std::to_string(r.Get(fsr::kFs)) + ",\"fe\":" + std::to_string(r.Get(fsr::kFe)) +
         ",\"port\":" + std::to_string(r.Get(fsr::kPort)) + ",\"total_pages\":" + std::to_string(r.Get(fsr::kTotalPages)) +
         ",\"pages_sent\":" + std::to_string(r.Get(fsr::kPagesSent)) + ",\"progress\":" + std::to_string(r.Get(fsr::kProgress)) + ",\"speed\":" + std::to_string(r.Get(fsr::kSpeed)) +
         ",\"duration\":" + std::to_string(r.Get(fsr::kDuration)) + ",\"hang_code\":" + std::to_string(r.Get(fsr::kHangCode)) +
         ",\"retry_count\":" + std::to_string(r.Get(fsr::kRetryCount)) + ",\"retries\":" + std::to_string(r.Get(fsr::kRetries)) +
         ",\"remote_id\":" + Json(r.GetChars(fsr::kRemoteID)) +
         ",\"dest_fax\":" + Json(std::string(r.Text(vx::shared::FaxText::kDestFax))) +
         ",\"dest_name\":" + Json(std::string(r.Text(vx::shared::FaxText::kDestName))) +
         ",\"files\":" + Json(std::string(r.Text(vx::shared::FaxText::kFileList))) +
         ",\"cover_record\":" + CoverRecordJson(r) + "}";
}

// One reply or event as JSON; what its payload holds depends on the command or list.
std::string MessageJson(const DecodedReply& m, bool event) {
  // Replies and events arrive in the same structure, but its two numbers mean different things:
  // for an event, command holds the list and result the operation. The hex payload is written for
  // every message, and the branches below only add a decoded view of it.
  std::string out = std::string("{\"") + (event ? "list" : "command") + "\":" + std::to_string(m.command) + ",\"" +
                    (event ? "operation" : "result") + "\":" + std::to_string(m.result) +
                    ",\"length\":" + std::to_string(m.length) + ",\"payload\":\"" + Hex(m.payload) + "\"";
  const size_t device_size = vx::shared::DeviceRecord::Size();
  if (!event && m.command == vx::server::kCmdListDevices) {
    out += ",\"devices\":[";
    // Whole records only; the last one is taken to be the end marker, so a payload of three
    // records lists two devices.
    size_t count = m.payload.size() / device_size;
    // Written as i + 1 < count because count - 1 would wrap round to a huge number for an empty
    // payload.
    for (size_t i = 0; i + 1 < count; ++i) {
      vx::shared::DeviceRecord d;
      vx::shared::DeviceRecord::FromBytes(m.payload.data() + i * device_size, device_size, &d);
      out += (i ? "," : "") + DeviceJson(d);
    }
    // Checks from the start of the last whole record to the end of the payload, odd trailing bytes
    // included. With three records of size S that is bytes 2S to 3S. A payload too short for one
    // record counts as not terminated.
    bool zero_end = count > 0;
    for (size_t i = (count ? count - 1 : 0) * device_size; i < m.payload.size(); ++i) zero_end &= m.payload[i] == 0;
    out += std::string("],\"zero_terminated\":") + (zero_end ? "true" : "false");
  } else if (!event && (m.command == vx::server::kCmdGetSetting || m.command == vx::server::kCmdCountAndPath)) {
    out += ",\"text\":" + Json(Text(m.payload));
  } else if ((!event && m.command == vx::server::kCmdFind && m.result == 1) ||
             (event && vx::shared::IsLogState(m.command))) {
    out += ",\"record\":" + RecordJson(m.payload);
  } else if (event && m.command == vx::server::kEventListSettings) {
    // The payload is the key, a zero byte, then the value.
    std::string key = Text(m.payload);
    // The step over the key's zero byte is capped at the payload's size. For a two-byte payload
    // "ab" without a zero, key.size() + 1 is 3, the cap makes it 2, and the value comes out empty.
    std::vector<uint8_t> rest(m.payload.begin() + long(std::min(key.size() + 1, m.payload.size())), m.payload.end());
    out += ",\"key\":" + Json(key) + ",\"value\":" + Json(Text(rest));
  } else if (event && m.command == vx::server::kEventListDevices && m.payload.size() >= device_size) {
    // The size test in the condition guarantees one whole record here; a shorter payload is shown
    // as hex only.
    vx::shared::DeviceRecord d;
    vx::shared::DeviceRecord::FromBytes(m.payload.data(), m.payload.size(), &d);
    out += ",\"device\":" + DeviceJson(d);
  }
  return out + "}";
}

// Every command with the number of arguments it takes, checked before a server is looked for.
struct CommandShape {
  const char* name;
  // Both bounds are inclusive and count the arguments after the command's name.
  size_t min_args, max_args;
  const char* args;
};
// The largest size_t, so the upper bound in KnownCommand holds for any number of arguments.
constexpr size_t kAny = static_cast<size_t>(-1);
constexpr CommandShape kCommands[] = {
    {"detect", 1, 1, "PORT"},
    {"devices", 0, 0, ""},
    {"config-device", 3, 5, "PORT FLAGS QUEUE [INIT [RESET]]"},
    {"remove-device", 1, 1, "PORT"},
    {"get", 1, 1, "KEY"},
    {"set", 2, 2, "KEY VALUE"},
    {"schedule", 2, kAny, "TO FILES [NAME] [KEY=VALUE...]   (fields: retries=2 banner=... cover=...)"},
    {"cancel", 1, 1, "ID"},
    {"find", 1, 1, "ID"},
    {"delete", 1, 1, "ID"},
    {"update", 2, 2, "ID LOG"},
    {"count", 1, 1, "STATE"},
    {"path", 1, 1, "STATE"},
    {"close", 0, 0, ""},
    {"watch", 0, 2, "[SECONDS [MAX_EVENTS]]"},
    {"raw", 1, kAny, "HEX..."},
    {"request", 2, 3, "CMD ARG [HEX]"},
};

// False both for an unknown name and for a wrong count, so Run answers either with the usage text
// before it connects. For example, config-device passes with three to five arguments and fails
// with two.
bool KnownCommand(const std::string& name, size_t args) {
  for (const CommandShape& c : kCommands)
    if (name == c.name) return args >= c.min_args && args <= c.max_args;
  return false;
}

// Returns the exit status so that a caller can print and leave in one statement. The default is
// the status for bad usage; only the help request passes 0.
int Usage(std::FILE* out, int code = 2) {
  std::fprintf(out, "usage: tolvexctl COMMAND [ARGS]: one request to the running fax server, its reply as JSON\n");
  for (const CommandShape& c : kCommands) std::fprintf(out, "  tolvexctl %s%s%s\n", c.name, *c.args ? " " : "", c.args);
  std::fprintf(out,
               "exit status: 0 answered, 2 bad usage, 3 no server or no reply (or fewer replies than owed, or the\n"
               "server ended), 4 the server dropped this client (it took its messages too slowly)\n");
  return code;
}

// Sends one request and prints its reply. The status is 0 whenever a reply came, whatever its
// result says: a refusal by the server is in the JSON, not in the exit status.
int AskAndPrint(const Streams& io, ServerClient& client, uint16_t command, int32_t argument, const std::vector<uint8_t>& body = {}) {
  DecodedReply reply;
  if (!client.Ask(command, argument, body.data(), body.size(), &reply)) {
    std::fprintf(io.err, "tolvexctl: no reply to command %u\n", command);
    return 3;
  }
  std::fprintf(io.out, "%s\n", MessageJson(reply, false).c_str());
  return 0;
}

// Keeps zero bytes inside the string, which the bodies of get and set depend on.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// How often a reader that waits asks whether the server's window is still there.
constexpr uint64_t kServerCheckMs = 250;
// How long `raw` waits for a reply it is owed after the last one came.
constexpr uint64_t kRawReplyWaitMs = 10000;
// How long `raw` waits for anything when it is owed no reply (what the server answers then
// is shown all the same).
constexpr uint64_t kRawLingerMs = 1000;

// Exit status when the server dropped this client (it took its messages too slowly).
constexpr int kDropped = 4;

// The count as words for ConnectionEnded: "1 event", but "0 events" and "2 events".
std::string Events(long n) { return std::to_string(n) + (n == 1 ? " event" : " events"); }

// Why a connection ended, for the user; the exit status it gives.
int ConnectionEnded(const Streams& io, ServerClient::Link link, const std::string& after) {
  // Only a drop has its own status; any other link state passed in is reported as the server
  // having ended. Callers come here only once CheckLink has said that the link is not open.
  if (link == ServerClient::Link::kDropped) {
    std::fprintf(io.err,
                 "tolvexctl: the server dropped this client after %s (it did not take them in time); "
                 "what the server sent after them was lost\n",
                 after.c_str());
    return kDropped;
  }
  std::fprintf(io.err, "tolvexctl: the server ended after %s\n", after.c_str());
  return 3;
}

// Prints the server's events as they come until `seconds` have passed or `max_events` (when
// positive) have come; ends early when the server drops this client or ends.
int Watch(const Streams& io, ServerClient& client, double seconds, long max_events) {
  DecodedReply reply;
  std::vector<DecodedReply> early;  // events that came with the reply
  // Events can arrive while the reply is still awaited. Ask puts them in early, and the loop
  // prints them ahead of later ones, so none of them is lost or out of order.
  if (!client.Ask(vx::server::kCmdSubscribe, 0xFFFF, nullptr, 0, &reply, 10000, &early)) {
    std::fprintf(io.err, "tolvexctl: no reply to command %u\n", vx::server::kCmdSubscribe);
    return 3;
  }
  std::fprintf(io.out, "{\"subscribed\":true}\n");
  // The time starts after the subscription is confirmed, so a slow reply does not shorten the
  // watch.
  const uint64_t end = vx::kernel::NowMonotonicMs() + uint64_t(seconds * 1000);
  long seen = 0;
  // Zero makes the first pass check the link at once.
  uint64_t next_check = 0;
  for (;;) {
    std::vector<DecodedReply> messages = std::move(early);
    // A moved-from vector has no promised content; clearing it makes sure the early events are
    // printed in the first pass only.
    early.clear();
    for (DecodedReply& m : client.TakeMessages()) messages.push_back(std::move(m));
    for (const DecodedReply& m : messages) {
      // A batch may hold more than is still wanted: with a limit of 3 and five messages waiting,
      // three are printed and the other two are discarded.
      if (max_events > 0 && seen >= max_events) break;
      std::fprintf(io.out, "%s\n", MessageJson(m, true).c_str());
      ++seen;
    }
    // Lets a program reading through a pipe see each batch as it comes, not when the buffer fills
    // or the run ends.
    std::fflush(io.out);
    // Tested before the link, so a run that has its full number of events succeeds even if the
    // server has just ended.
    if (max_events > 0 && seen >= max_events) return 0;
    const uint64_t now = vx::kernel::NowMonotonicMs();
    // The messages were taken and printed above, so what arrived before the connection ended is
    // still shown. The link is looked at every 250 ms, or at once when the client says it is not
    // connected.
    if (!client.IsConnected() || now >= next_check) {
      const ServerClient::Link link = client.CheckLink();
      if (link != ServerClient::Link::kOpen) return ConnectionEnded(io, link, Events(seen));
      next_check = now + kServerCheckMs;
    }
    // Comes after the printing, so a watch of 0 seconds still shows what is already there.
    if (now >= end) return 0;
    // now is below end here, so the unsigned difference cannot wrap. The wait is capped at 250 ms
    // to keep the link check on time even when no event comes.
    client.WaitForMessages(int(std::min(end - now, kServerCheckMs)));
  }
}

// The bytes of a `raw` call as the server's end of the stream holds them.
class HeldBytes : public vx::shared::ChannelStream {
 public:
  // The queue is filled once, here; nothing is added later, so a framer reading from it runs out
  // after these bytes.
  explicit HeldBytes(const std::vector<uint8_t>& bytes) { queue_.Append(bytes.data(), bytes.size()); }
  BOOL Connect(const char*) override { return 0; }
  BOOL Disconnect() override { return 1; }
  // A count of zero asks how many bytes are waiting; any other count reads from the queue.
  int32_t Read(void* buffer, int32_t count) override {
    return count == 0 ? queue_.Pending() : queue_.Read(static_cast<uint8_t*>(buffer), count);
  }
  int32_t Write(const void*, int32_t) override { return 0; }
};

// The replies the server owes for `bytes`: one for each whole frame its framer finds there whose
// request it answers (a known command, with a body it takes or refuses).
size_t RepliesOwed(const std::vector<uint8_t>& bytes) {
  HeldBytes held(bytes);
  vx::shared::MessageFramer framer(&held);
  size_t owed = 0;
  std::vector<uint8_t> frame;
  while (framer.TakeMessage(&frame)) {
    vx::server::ChannelRequest request;
    const vx::server::RequestStatus status = vx::server::DecodeRequest(frame.data(), frame.size(), &request);
    // Adds one for a request that is taken or whose body is refused, since both get an answer; any
    // other status adds nothing.
    owed += status == vx::server::RequestStatus::kOk || status == vx::server::RequestStatus::kBadBody;
  }
  return owed;
}

// Sends the bytes as they are and prints what comes back: every reply the server owes for them
// (fewer is an error), or what comes within a second when it owes none.
int Raw(const Streams& io, ServerClient& client, const std::vector<std::string>& hex) {
  // The arguments are joined before framing, so a frame may be split over several of them, but
  // each must hold whole pairs of digits.
  std::vector<uint8_t> bytes;
  for (const std::string& h : hex)
    if (!ParseHex(h, &bytes)) return Usage(io.err);
  // Worked out from the bytes alone before they are sent, so the wait below knows what to expect.
  const size_t owed = RepliesOwed(bytes);
  if (!client.SendRaw(bytes)) {
    std::fprintf(io.err, "tolvexctl: the server did not take the bytes\n");
    return 3;
  }
  size_t got = 0;
  // The time of the latest message, not of the start: each batch renews the wait. With two replies
  // owed and the first after 3 s, the run gives up at 13 s, not at 10.
  uint64_t last = vx::kernel::NowMonotonicMs();
  uint64_t next_check = last + kServerCheckMs;
  for (;;) {
    const std::vector<DecodedReply> messages = client.TakeMessages();
    for (const DecodedReply& m : messages) std::fprintf(io.out, "%s\n", MessageJson(m, false).c_str());
    std::fflush(io.out);
    got += messages.size();
    const uint64_t now = vx::kernel::NowMonotonicMs();
    if (!messages.empty()) last = now;
    // One batch can bring more than is owed, hence the >=. With nothing owed this test is skipped,
    // as it would otherwise end the run before anything could arrive.
    if (owed > 0 && got >= owed) return 0;
    const std::string counted = std::to_string(got) + " of " + std::to_string(owed) + " replies";
    if (!client.IsConnected() || now >= next_check) {
      const ServerClient::Link link = client.CheckLink();
      // When nothing was owed, a server that closes the connection has left nothing undone, so the
      // status is 0.
      if (link != ServerClient::Link::kOpen) return owed == 0 ? 0 : ConnectionEnded(io, link, counted);
      next_check = now + kServerCheckMs;
    }
    const uint64_t limit = owed == 0 ? kRawLingerMs : kRawReplyWaitMs;
    // A full second of silence is the normal end when nothing is owed; ten seconds of it with
    // replies still missing is an error.
    if (now - last >= limit) {
      if (owed == 0) return 0;
      std::fprintf(io.err, "tolvexctl: %s came; none for %llu s\n", counted.c_str(),
                   static_cast<unsigned long long>(limit / 1000));
      return 3;
    }
    // The silence so far is below the limit here, so the difference is positive; the cap serves
    // the link check, as in Watch.
    client.WaitForMessages(int(std::min(limit - (now - last), kServerCheckMs)));
  }
}

}  // namespace

// Takes the arguments without the program's name and returns the exit status. The order matters:
// help and bad usage are settled first, so they work without a server, and only then is the
// connection made that every command below shares.
int Run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const Streams io{out, err};
  if (args.empty()) return Usage(err);
  const std::string cmd = args[0];
  // Help is not in kCommands, so it must be caught before KnownCommand would refuse it.
  if (cmd == "--help" || cmd == "-h" || cmd == "help") return Usage(out, 0);
  std::vector<std::string> a(args.begin() + 1, args.end());
  if (!KnownCommand(cmd, a.size())) return Usage(err);
  // Base 0 lets the prefix choose the base: "16" and "0x10" are both 16, while "010" is 8. Text
  // that does not start with a number gives 0.
  auto num = [&a](size_t i) { return int32_t(std::strtol(a[i].c_str(), nullptr, 0)); };
  // The process id tells apart the names of clients that run at the same time.
  ServerClient client("tolvexctl " + std::to_string(getpid()));
  if (!client.Connect()) {
    std::fprintf(err, "tolvexctl: no server is running (or it is full)\n");
    return 3;
  }
  using namespace vx::server;
  // A new command needs a row in kCommands as well as a branch here: without the row it is refused
  // before connecting, and without the branch it falls through to the usage text at the end.
  if (cmd == "detect" && a.size() == 1) return AskAndPrint(io, client, kCmdDetect, num(0));
  if (cmd == "cancel" && a.size() == 1) return AskAndPrint(io, client, kCmdCancel, num(0));
  if (cmd == "devices" && a.empty()) return AskAndPrint(io, client, kCmdListDevices, 0);
  if (cmd == "remove-device" && a.size() == 1) return AskAndPrint(io, client, kCmdRemoveDevice, num(0));
  if (cmd == "find" && a.size() == 1) return AskAndPrint(io, client, kCmdFind, num(0));
  if (cmd == "close" && a.empty()) return AskAndPrint(io, client, kCmdClose, 0);
  if (cmd == "count" && a.size() == 1) return AskAndPrint(io, client, kCmdCount, num(0));
  if (cmd == "path" && a.size() == 1) return AskAndPrint(io, client, kCmdCountAndPath, num(0));
  if (cmd == "get" && a.size() == 1) {
    // The key goes with its zero byte, and the request's argument is the length with that byte: 4
    // for a key of three letters.
    std::vector<uint8_t> key = Bytes(a[0] + '\0');
    return AskAndPrint(io, client, kCmdGetSetting, int32_t(key.size()), key);
  }
  if (cmd == "set" && a.size() == 2) {
    std::vector<uint8_t> body = Bytes(a[0] + '\0' + a[1] + '\0');
    // Unlike get, the argument here counts the request header too. For key "ab" and value "c" the
    // body is 3 + 2 = 5 bytes, and the argument is 5 plus kRequestHeaderSize.
    return AskAndPrint(io, client, kCmdSetSetting, int32_t(body.size() + kRequestHeaderSize), body);
  }
  if (cmd == "delete" && a.size() == 1) {
    // The ID travels in the first four bytes of the body, not in the argument; the other four stay
    // zero.
    std::vector<uint8_t> body(8, 0);
    vx::shared::StoreI32(body.data(), num(0));
    return AskAndPrint(io, client, kCmdDelete, 0, body);
  }
  if (cmd == "config-device" && a.size() >= 3 && a.size() <= 5) {
    vx::shared::DeviceRecord d;
    d.SetPort(num(0));
    d.SetFlags(uint16_t(num(1)));
    d.SetQueue(int16_t(num(2)));
    // Texts that are not given keep what a new DeviceRecord holds.
    if (a.size() > 3) d.SetInitText(a[3]);
    if (a.size() > 4) d.SetResetText(a[4]);
    return AskAndPrint(io, client, kCmdConfigure, 0, std::vector<uint8_t>(d.Data(), d.Data() + d.Size()));
  }
  if (cmd == "schedule" && a.size() >= 2) {
    vx::shared::FaxSendRecord r;
    r.SetText(vx::shared::FaxText::kDestFax, a[0]);
    r.SetText(vx::shared::FaxText::kFileList, a[1]);
    size_t fields = 2;
    // The third argument is a name only when it has no equals sign. In "555 a.tif Bob retries=2"
    // the name is Bob and the fields start at index 3; without Bob they start at index 2.
    if (a.size() > 2 && a[2].find('=') == std::string::npos) r.SetText(vx::shared::FaxText::kDestName, a[fields++]);
    for (; fields < a.size(); ++fields) {
      std::string error;
      // The first field that is refused ends the run before anything is scheduled.
      if (!tolvexctl::ApplyJobField(a[fields], &r, &error)) {
        std::fprintf(err, "tolvexctl: %s\n", error.c_str());
        return Usage(err);
      }
    }
    return AskAndPrint(io, client, kCmdSchedule, int32_t(r.Size()), r.Bytes());
  }
  if (cmd == "update" && a.size() == 2) {
    // An update takes two requests: the record is fetched, its log value changed, and the whole
    // record sent back, so the other fields return as they were found.
    DecodedReply found;
    if (!client.Ask(kCmdFind, num(0), nullptr, 0, &found) || found.result != 1) {
      std::fprintf(err, "tolvexctl: no record %d\n", num(0));
      return 3;
    }
    vx::shared::FaxSendRecord r;
    if (vx::shared::FaxSendRecord::FromPacked(found.payload.data(), found.payload.size(), &r) !=
        vx::shared::RecordError::kOk)
      return 3;
    r.Set(vx::shared::fsr::kLog, uint16_t(num(1)));
    return AskAndPrint(io, client, kCmdLogUpdate, int32_t(r.Size()), r.Bytes());
  }
  if (cmd == "request" && (a.size() == 2 || a.size() == 3)) {
    std::vector<uint8_t> body;
    // Without the third argument the body stays empty.
    if (a.size() == 3 && !ParseHex(a[2], &body)) return Usage(err);
    // The command number is cut to 16 bits, and neither it nor the body is checked against the
    // commands known here.
    return AskAndPrint(io, client, uint16_t(num(0)), num(1), body);
  }
  // Ten seconds and no limit on events by default. Fractions work for the time: "0.5" watches for
  // 500 ms.
  if (cmd == "watch" && a.size() <= 2)
    return Watch(io, client, a.empty() ? 10.0 : std::strtod(a[0].c_str(), nullptr), a.size() > 1 ? num(1) : 0);
  if (cmd == "raw" && !a.empty()) return Raw(io, client, a);
  return Usage(err);
}

}  // namespace tolvexctl
