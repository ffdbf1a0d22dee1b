#include "tools/demo/modem_conversation.h"

#include <sstream>

namespace vx::demo {

using namespace engine::testing;

namespace {

const std::string OK = "\r\nOK\r\n";
const std::string CONNECT = "\r\nCONNECT\r\n";

// T.30 frame codes as they travel (bit-reversed on the line; ModemFrame reverses them).
constexpr int kDis = 0x01, kCsi = 0x02, kCfr = 0x21, kMcf = 0x31;
constexpr int kTsi = 0xC2, kDcs = 0xC1, kEop = 0xF4, kDcn = 0xDF;

std::string Csi() {
  std::string id(kRemoteId);
  id = std::string(20 - id.size(), ' ') + id;  // right-aligned in 20, sent last character first
  return std::string(id.rbegin(), id.rend());
}

// The transcript's entries: each starts a line with "> " (host) or "< " (modem); a modem's reply
// holds line ends of its own, so entries are cut only where a new marker follows a line end.
std::vector<std::string> SplitEntries(const std::string& transcript) {
  std::vector<std::string> entries;
  size_t start = 0;
  while (start + 2 <= transcript.size()) {
    size_t next = start;
    do {
      next = transcript.find('\n', next + 1);
    } while (next != std::string::npos && transcript.compare(next + 1, 2, "> ") != 0 &&
             transcript.compare(next + 1, 2, "< ") != 0);
    size_t end = next == std::string::npos ? transcript.size() : next;
    entries.push_back(transcript.substr(start, end - start));
    if (next == std::string::npos) break;
    start = next + 1;
  }
  return entries;
}

}  // namespace

std::vector<ModemStep> OnePageSendConversation(const std::string& dialled) {
  const std::string dis_fif("\x00\x6e\xf8\x00", 4);  // V.29/V.27 ter, fine resolution, A4
  return {
      Cmd("AT", OK),
      Cmd("AT&F", OK),
      Cmd("ATE0V1", OK),
      Cmd("AT+FCLASS=1", OK),
      Cmd("AT+FTM=?", "\r\n24,48,72,73,74,96,97,98,121,122,145,146\r\n" + OK),
      Cmd("ATDT" + dialled, CONNECT + ModemFrame(kCsi, false, Csi())),
      Cmd("AT+FRH=3", CONNECT + ModemFrame(kDis, true, dis_fif)),
      Cmd("AT+FTH=3", CONNECT),
      FrameStep(kTsi, CONNECT),
      FrameStep(kDcs, OK),
      Cmd("AT+FTS=8", OK),
      Cmd("AT+FTM=96", CONNECT),
      DataStep(OK),  // the training check
      Cmd("AT+FRH=3", CONNECT + ModemFrame(kCfr, true)),
      Cmd("AT+FTM=96", CONNECT),
      DataStep(OK),  // the page
      Cmd("AT+FTS=8", OK),
      Cmd("AT+FTH=3", CONNECT),
      FrameStep(kEop, OK),
      Cmd("AT+FRH=3", CONNECT + ModemFrame(kMcf, true)),
      Cmd("AT+FTH=3", CONNECT),
      FrameStep(kDcn, OK),
      Cmd("ATH0", OK),
  };
}

std::string ExplainTranscript(const std::string& transcript) {
  struct Meaning {
    const char* prefix;
    const char* text;
  };
  // Longer prefixes first: "AT" alone must not take "AT+FCLASS=1".
  static const Meaning kCommands[] = {
      {"AT+FCLASS=1", "switch to class 1 fax"},
      {"AT+FTM=?", "which high-speed modulations are there?"},
      {"AT+FRH=3", "receive frames at 300 bps"},
      {"AT+FTH=3", "send frames at 300 bps"},
      {"AT+FTS=8", "stay silent 80 ms"},
      {"AT+FTM=96", "send at 9600 bps, V.29"},
      {"ATDT", "dial"},
      {"ATH0", "hang up"},
      {"AT&F", "factory settings, then the port's own set-up"},
      {"ATE0V1", "no echo, results in words"},
      {"AT", "is a modem there?"},
  };
  // The frames in the order this call carries them.
  static const char* kOurFrames[] = {"TSI: our station id", "DCS: the settings we chose",
                                     "EOP: that was the last page", "DCN: goodbye"};
  static const char* kTheirFrames[] = {"CSI: the far machine's station id", "DIS: what the far machine can do",
                                       "CFR: training confirmed", "MCF: page received well"};
  static const char* kData[] = {"training check (1.5 s of zeros)", "the page as Modified Huffman lines"};
  size_t ours = 0, theirs = 0, data = 0;
  std::string last_command;
  std::ostringstream out;
  for (const std::string& line : SplitEntries(transcript)) {
    const std::string body = line.substr(2);
    if (line[0] == '>' && body.rfind("[", 0) == 0) {
      // Data up to DLE ETX: after "send frames" a frame of ours, after "send at 9600" a block.
      const char* what = last_command == "AT+FTH=3" ? (ours < 4 ? kOurFrames[ours++] : "a frame")
                                                    : (data < 2 ? kData[data++] : "data");
      out << "  host  -> modem  " << body << "  " << what << "\n";
    } else if (line[0] == '>') {
      last_command = body;
      const char* meaning = "";
      for (const Meaning& m : kCommands)
        if (body.rfind(m.prefix, 0) == 0) {
          meaning = m.text;
          break;
        }
      out << "  host  -> modem  " << body << "  (" << meaning << ")\n";
    } else if (line[0] == '<') {
      // Replies may carry a frame (HDLC flag byte 0xFF) before their result words.
      std::string words;
      std::istringstream w(body);
      for (std::string t; w >> t;)
        if (t == "OK" || t == "CONNECT" || t == "ERROR" || t == "BUSY" || t == "NO" || t == "CARRIER" ||
            (t.find(',') != std::string::npos && t.find_first_not_of("0123456789,") == std::string::npos))
          words += (words.empty() ? "" : " ") + t;
      out << "  modem -> host   " << words;
      if (body.find('\xff') != std::string::npos && theirs < 4) out << "  [" << kTheirFrames[theirs++] << "]";
      out << "\n";
    }
  }
  return out.str();
}

}  // namespace vx::demo
