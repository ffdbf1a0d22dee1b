#include "engine/ModemDataPath.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <set>

#include "engine/ColorPage.h"
#include "engine/T30Codec.h"
#include "platform/imaging/fax_export.h"
#include "platform/imaging/filter_options.h"
#include "platform/imaging/lbitmap.h"
#include "platform/imaging/mh_codec.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/system_root.h"

namespace vx::engine {
namespace fsr = shared::fsr;

namespace {

constexpr size_t kMaxFrame = 256;
constexpr size_t kPageBuffer = 4096;
constexpr size_t kHdlcBuffer = 4096;  // one host-framed frame with its flags

// Class 2 modems hand received page data over with the first bit in the most significant place,
// and so do the modems of sessions of no known class, which receive with the class 2 script;
// classes 1, 1.0 and 2.0 keep the line's order.
bool ReceivesBitReversed(int fax_class) { return fax_class != 1 && fax_class != 3 && fax_class != 4; }

bool EndsWithTif(const std::string& name) {
  if (name.size() < 3) return false;
  std::string ext = name.substr(name.size() - 3);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == "tif";
}

}  // namespace

ModemDataPath::ModemDataPath(FaxModem& modem)
    : modem_(modem),
      log_(modem.Seams().log),
      frames_(session_, speeds_, log_),
      dle_(modem, log_),
      receiver_(ReceivesBitReversed(modem.GetFaxRecord().Get(fsr::kFaxClass))),
      ecm_tx_(log_),
      ecm_rx_(log_),
      hdlc_tx_(kHdlcBuffer),
      hdlc_rx_([this](const uint8_t* f, size_t n, bool good) {
        host_frames_.push_back({std::vector<uint8_t>(f, f + n), good});
      }) {}

ModemDataPath::~ModemDataPath() = default;

void ModemDataPath::SyncSession() {
  auto& rec = modem_.GetFaxRecord();
  session_.local_id = rec.GetChars(fsr::kLocalID);
  session_.calling = !modem_.IsReceive();
  session_.want_fine = rec.Get(fsr::kSendRes) != 0;
  // A receiving station offers error correction unless the port turns it off; a sending one
  // uses it when its options allow and the remote's DIS offered it (the script may turn it off).
  session_.offer_ecm = modem_.IsReceive() && modem_.Seams().ecm;
  session_.offer_colour = session_.offer_ecm;
  session_.ecm_in_use = EcmInUse();
}

int32_t ModemDataPath::EngineFlag(int code) {
  return modem_.Engine() ? modem_.Engine()->EngineValue(code) : 0;
}

void ModemDataPath::SetEngineFlag(int code, int32_t value) {
  if (modem_.Engine()) modem_.Engine()->SetEngineValue(code, value);
}

bool ModemDataPath::EcmInUse() {
  int32_t v = 0;
  modem_.ReadNumber(89, &v);
  return v != 0;
}

void ModemDataPath::SetEcmState(int state) { modem_.WriteNumber(90, state); }

int ModemDataPath::TxHighSpeedData(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return kPortOk;
  return modem_.TransmitLow(bytes.data(), DWORD(bytes.size()));
}

int ModemDataPath::SendFrame(int code, int final_frame) {
  SyncSession();
  std::vector<uint8_t> wire;
  if (code == t30::kTCF) {
    LogLine("Sending TCF Frame\r");
    // A second and a half of zeros, in small writes so that the modem's flow control can hold
    // them back at any point.
    constexpr size_t kTcfPiece = 100;
    const std::vector<uint8_t> zeros(kTcfPiece, 0);
    for (size_t left = size_t(speeds_.Bps() / 8 * 3 / 2); left > 0;) {
      const size_t n = std::min(left, kTcfPiece);
      if (modem_.TransmitLow(zeros.data(), DWORD(n)) != kPortOk) {
        Log(log_, kLogScript, "Transmission aborted\r");
        return 18;
      }
      left -= n;
    }
  } else {
    std::vector<uint8_t> frame;
    if (code == t30::kFCD || code == t30::kRCP || code == t30::kPPS || code == t30::kPPR) {
      frame = BuildEcmFrame(code);
      // Nothing to send is no failure: the ECM state tells the script what comes next.
      if (frame.empty()) {
        LogLine("No data to transmit\r");
        return 1;
      }
    } else {
      frame = frames_.Build(code, final_frame != 0);
      if (frame.empty()) return 18;
    }
    if (EngineFlag(100)) return SendHostFrame(std::move(frame), final_frame != 0);
    wire.resize(frame.size() * 2);
    wire.resize(DleEncode(wire.data(), wire.size(), frame.data(), frame.size(), false));
  }
  wire.push_back(kDLE);
  wire.push_back(kETX);
  // A frame that did not go out raises the script's receive trap (the interpreter says so); the
  // training check's failure ends the script.
  if (TxHighSpeedData(wire) != kPortOk) {
    if (code == t30::kTCF) Log(log_, kLogScript, "Transmission aborted\r");
    return code == t30::kTCF ? 18 : 7;
  }
  if (code == t30::kDCS || code == t30::kCTC) {
    auto& rec = modem_.GetFaxRecord();
    rec.Set(fsr::kSpeed, speeds_.Bps());
    rec.Set(fsr::kFaxRes, int16_t(session_.fine ? 1 : 0));
  }
  return 1;
}

std::vector<uint8_t> ModemDataPath::BuildEcmFrame(int code) {
  std::vector<uint8_t> f;
  switch (code) {
    case t30::kFCD:
      if (ecm_tx_.State() != kEcmSendingFcd) SetDataTimeouts();
      f = ecm_tx_.BuildFCD();
      SetEcmState(ecm_tx_.State());
      if (ecm_tx_.Progress() > ecm_progress_posted_ + 1) {
        ecm_progress_posted_ = ecm_tx_.Progress();
        SetProgress(ecm_progress_posted_);
      }
      return f;
    case t30::kRCP:
      f = ecm_tx_.BuildRCP();
      if (!f.empty()) LogLine("Sending RCP Frame\r");
      SetEcmState(ecm_tx_.State());
      return f;
    case t30::kPPS:
      RestoreTimeouts();
      f = ecm_tx_.BuildPPS(modem_.HasNextPage() ? t30::kMPS : t30::kEOP, session_.calling);
      if (!f.empty()) LogLine("Sending PPS Frame\r");
      SetEcmState(ecm_tx_.State());
      return f;
    default:
      if (!EcmInUse()) {
        LogLine("Trying to Transmit a PPR Frame while in an invalid ECM state\r");
        return f;
      }
      LogLine("Sending PPR Frame\r");
      return ecm_rx_.BuildPPR(session_.calling);
  }
}

// A burst of FCD frames is one long write: its time limit grows with its length rather than
// being the read time-out. Class 1.0 modems take the data at the line rate.
void ModemDataPath::SetDataTimeouts() {
  if (!saved_timeouts_) saved_timeouts_ = modem_.GetWriteTimeouts();
  if (modem_.GetFaxRecord().Get(fsr::kFaxClass) == 4) {
    const int rate = dle_.LineRate() > 0 ? dle_.LineRate() : 2400;
    modem_.SetWriteTimeouts({200, DWORD(1000 / (rate / 10) + 1)});
  } else {
    modem_.SetWriteTimeouts({10000, 75});
  }
  modem_.Flush(1);  // the input side
}

void ModemDataPath::RestoreTimeouts() {
  if (!saved_timeouts_) return;
  modem_.SetWriteTimeouts(*saved_timeouts_);
  saved_timeouts_.reset();
}

// A frame in host HDLC: its FCS, bit stuffing and flags, DLE-escaped for the modem's data mode.
// The first frame of a burst starts with a quarter second of flags for the receiver to find the
// framing; a final frame sends its last partial byte and ends the data.
int ModemDataPath::SendHostFrame(std::vector<uint8_t> frame, bool final_frame) {
  uint16_t fcs = t30::FrameCheck(frame.data(), frame.size());
  frame.push_back(uint8_t(fcs >> 8));
  frame.push_back(uint8_t(fcs & 0xFF));
  int leading = 3;
  if (EngineFlag(102)) {
    hdlc_tx_ = HdlcEncoder(kHdlcBuffer);
    leading = std::max(3, speeds_.Bps() / 8 / 4);
  }
  if (!hdlc_tx_.FillFlags(leading) || !hdlc_tx_.EncodeHDLC(frame.data(), frame.size()) || !hdlc_tx_.FillFlags(3)) {
    LogLine("Ran out of room in the encode buffer\r");
    Log(log_, kLogScript, "Encode failed\r");
    hdlc_tx_ = HdlcEncoder(kHdlcBuffer);
    return 18;
  }
  std::vector<uint8_t> bits = hdlc_tx_.Take(final_frame);
  SetEngineFlag(102, final_frame ? 1 : 0);
  std::vector<uint8_t> wire(bits.size() * 2 + 2);
  wire.resize(DleEncode(wire.data(), wire.size(), bits.data(), bits.size(), false));
  if (final_frame) {
    wire.push_back(kDLE);
    wire.push_back(kETX);
  }
  if (TxHighSpeedData(wire) != kPortOk) return 7;  // the receive trap; the interpreter logs it
  return 1;
}

int ModemDataPath::ReadLine(std::string* line) { return ReadModemLine(modem_, line); }

int ModemDataPath::ReceiveFrame(int* code) {
  *code = 0;
  last_.clear();
  SyncSession();
  if (EngineFlag(100)) return ReceiveHostFrame(code);
  BYTE c;
  do {
    c = modem_.GetBufferedChar();
    if (modem_.Status() != kPortOk) return modem_.Status();
  } while (c == '\r' || c == '\n');

  if (c != 0xFF) {
    if (c < 0x20 || c >= 0x7F) return 7;
    // A modem answer: up to its CR or LF (a one-character answer such as "0" ends there too).
    last_.assign(1, char(c));
    for (;;) {
      BYTE d = modem_.GetBufferedChar();
      if (modem_.Status() == kPortTimeout) return 1;
      if (modem_.Status() != kPortOk) return modem_.Status();
      if (d == '\r' || d == '\n') return 1;
      if (last_.size() >= 200) return 6;
      last_ += char(d);
    }
  }

  std::vector<uint8_t> frame = {0xFF};
  int r = dle_.ReadToEnd([&frame](uint8_t b) {
    if (frame.size() >= kMaxFrame) return false;
    frame.push_back(b);
    return true;
  });
  if (r != kPortOk) return r;
  // The modem's verdict on the FCS follows the frame.
  std::string verdict;
  r = ReadLine(&verdict);
  if (r != 1) return r;
  if (verdict != "OK") {
    LogLine("Frame with a bad check sequence dropped\r");
    last_ = verdict;
    return 1;
  }
  // The modem passes the FCS on after the frame; the frame is read without it, so that its
  // optional fields are judged by the bytes it really has.
  if (frame.size() >= 5) frame.resize(frame.size() - 2);
  *code = frames_.HandleFrame(frame.data(), frame.size());
  AfterFrame(*code, frame.data(), frame.size());
  last_.assign(frame.begin(), frame.end());
  // A page that cannot be kept must not be confirmed: the script ends instead of sending MCF.
  return SettleReceivedPage(*code) ? 1 : kPortError;
}

// A page received without error correction is only held until the sender's next command says
// what it was: a post-page command (MPS, EOP, EOM) that we confirm makes it a page of the fax; a
// new DCS (the sender never heard our answer to its training and trains again, so what we took
// for a page was its training check) or DCN drops it, and so does a call that ends first.
bool ModemDataPath::SettleReceivedPage(int code) {
  if (!page_pending_) return true;
  if (code == t30::kMPS || code == t30::kEOP || code == t30::kEOM) {
    page_pending_ = false;
    return WriteReceivedPage() == 1;
  }
  if (code == t30::kDCS || code == t30::kDCN) DropReceivedPage();
  return true;
}

void ModemDataPath::DropReceivedPage() {
  if (!page_pending_) return;
  page_pending_ = false;
  LogLine(Format("Page dropped: no post-page command followed it (lines: %d)\r", receiver_.Lines()));
  receiver_.Start();
}

// The page about to be received is the one after those already kept.
void ModemDataPath::StartReceivedPage() {
  auto& rec = modem_.GetFaxRecord();
  const int16_t next = int16_t(rec.Get(fsr::kPagesSent) + 1);
  rec.Set(fsr::kTotalPages, next);
  rec.Set(fsr::kCurrentPage, next);
  SetProgress(0);
}

// One frame of a burst the modem receives as data at the high-speed rate. Engine flag 103 steers
// the call: without bits 1 and 4 the bit decoder's state carries over from the last call, so
// frames that shared bytes come one by one; bit 1 starts afresh, hunting for a flag; bit 4 starts
// afresh and only reads the data to its end, keeping nothing; bit 2 reads on past the frame to the
// end of the data. After the call bit 1 tells whether the data has ended. At the end of the data
// (DLE ETX) with no frame left, engine flag 101 is set and the result is "no frame".
int ModemDataPath::ReceiveHostFrame(int* code) {
  const int32_t mode = EngineFlag(103);
  if (mode & (1 | 4)) {
    hdlc_rx_.Reset();
    host_frames_.clear();
    host_data_ended_ = false;
    dle_.Reset();
  }
  const int seven_ones = hdlc_rx_.SevenOnes();
  int r = ReadHostFrame(code, (mode & 4) == 0, (mode & 2) != 0);
  if (hdlc_rx_.SevenOnes() != seven_ones) LogLine("Unknown Bit Sequence 0xFF\r");
  const bool ended = host_data_ended_ && host_frames_.empty();
  SetEngineFlag(103, ended ? (mode | 1) : (mode & ~1));
  return r;
}

// Reads until a frame is complete or the data ends; with `keep` clear nothing is kept, with
// `to_end` the data is read to its end behind the frame. The bit decoder sees all that is read.
int ModemDataPath::ReadHostFrame(int* code, bool keep, bool to_end) {
  auto read_to_end = [this]() {
    while (!host_data_ended_) {
      uint8_t b = 0;
      int kind = 0;
      if (int r = dle_.ReadModemByte(&b, &kind); r != kPortOk) return r;
      if (kind == DleReader::kEnd || kind == DleReader::kEndOfTransmission)
        host_data_ended_ = true;
      else
        hdlc_rx_.Put(&b, 1);
    }
    return int(kPortOk);
  };
  if (!keep) {
    if (int r = read_to_end(); r != kPortOk) return r;
    host_frames_.clear();
  }
  for (;;) {
    while (!host_frames_.empty()) {
      HostFrame f = std::move(host_frames_.front());
      host_frames_.pop_front();
      if (f.bytes.size() < 3) continue;
      const int fcf = t30::CanonicalCode(t30::Reverse(f.bytes[2]));
      if (!f.good) {
        // Only a data frame is worth a word: the receiver asks for it again.
        if (fcf == t30::kFCD && f.bytes.size() >= 4 && EcmInUse())
          ecm_rx_.OnFcd(f.bytes.data(), f.bytes.size(), false);
        continue;
      }
      // Data frames come by the hundred: they skip the frame handler's log lines.
      *code = fcf == t30::kFCD ? fcf : frames_.HandleFrame(f.bytes.data(), f.bytes.size());
      AfterFrame(*code, f.bytes.data(), f.bytes.size());
      last_.assign(f.bytes.begin(), f.bytes.begin() + std::min<size_t>(f.bytes.size(), 4));
      if (to_end) {
        if (int r = read_to_end(); r != kPortOk) return r;
        host_frames_.clear();
      }
      if (host_frames_.empty() && host_data_ended_) SetEngineFlag(101, 1);
      return 1;
    }
    if (host_data_ended_) {
      SetEngineFlag(101, 1);
      *code = 0;
      return 1;
    }
    uint8_t b = 0;
    int kind = 0;
    int r = dle_.ReadModemByte(&b, &kind);
    if (r != kPortOk) return r;
    if (kind == DleReader::kEnd || kind == DleReader::kEndOfTransmission)
      host_data_ended_ = true;
    else
      hdlc_rx_.Put(&b, 1);
  }
}

void ModemDataPath::AfterFrame(int code, const uint8_t* frame, size_t length) {
  auto& rec = modem_.GetFaxRecord();
  switch (code) {
    case t30::kCSI:
    case t30::kTSI:
    case t30::kCIG:
      modem_.WriteText(38, session_.remote_id);
      break;
    case t30::kDIS:
      if (!modem_.IsReceive()) {
        session_.ecm_in_use = modem_.Options().IsEcmEnabled() && session_.remote_ecm;
        modem_.WriteNumber(89, session_.ecm_in_use ? 1 : 0);
        // Colour goes only with error correction, to a remote that offered it, when asked.
        session_.colour = session_.ecm_in_use && session_.remote_colour && modem_.Options().IsColorEnabled();
      }
      rec.Set(fsr::kSpeed, speeds_.Bps());
      rec.Set(fsr::kFaxRes, int16_t(session_.fine ? 1 : 0));
      break;
    case t30::kDCS:
      if (modem_.IsReceive()) {
        // The sender's DCS decides, within what our DIS offered; its frame size is the one its
        // frames have.
        session_.ecm_in_use = session_.offer_ecm && session_.remote_ecm;
        modem_.WriteNumber(89, session_.ecm_in_use ? 1 : 0);
        ecm_rx_.SetFrameSize(session_.frame_size);
      }
      rec.Set(fsr::kSpeed, speeds_.Bps());
      rec.Set(fsr::kFaxRes, int16_t(session_.fine ? 1 : 0));
      break;
    case t30::kCTC:
      rec.Set(fsr::kSpeed, speeds_.Bps());
      rec.Set(fsr::kFaxRes, int16_t(session_.fine ? 1 : 0));
      break;
    case t30::kMCF:
      if (ecm_tx_.PageInProgress()) {
        ecm_tx_.OnMcf();
        SetEcmState(ecm_tx_.State());
        if (ecm_tx_.Progress() > ecm_progress_posted_) {
          ecm_progress_posted_ = ecm_tx_.Progress();
          SetProgress(ecm_progress_posted_);
        }
      }
      break;
    case t30::kPPR:
      ecm_tx_.OnPpr(frame + 3, length - 3);
      SetEcmState(ecm_tx_.State());
      break;
    case t30::kCTR:
      if (ecm_tx_.PageInProgress()) ecm_tx_.OnCtr();
      break;
    case t30::kFCD:
      if (!EcmInUse()) {
        LogLine("Received FCD Frame when not using ECM\r");
        break;
      }
      ecm_rx_.OnFcd(frame, length, true);
      SetEcmState(ecm_rx_.State());
      break;
    case t30::kRCP:
      ecm_rx_.OnRcp();
      SetEcmState(ecm_rx_.State());
      break;
    case t30::kPPS:
      // Class 1.0 modems may swallow RCPs, so their count does not count there.
      SetEcmState(ecm_rx_.OnPps(frame, length, rec.Get(fsr::kFaxClass) != 4));
      break;
    default:
      break;
  }
}

void ModemDataPath::SetProgress(int percent) {
  auto& rec = modem_.GetFaxRecord();
  rec.Set(fsr::kProgress, int16_t(std::clamp(percent, 0, 100)));
  modem_.PostProgress();
}

int ModemDataPath::PrepPage() {
  const auto& pages = modem_.Pages();
  auto* source = modem_.Seams().pages;
  int lpi = 0;
  if (entry_ >= pages.size() || !source ||
      !source->PageData(pages[entry_].image, page_in_file_, &page_, &lpi)) {
    LogLine("Could not read the page to send\r");
    prepared_ = false;
    return 0;
  }
  LogLine(Format("PageSize = %ld bytes\r", long(page_.size())));
  bool fine = modem_.GetFaxRecord().Get(fsr::kFaxRes) != 0;
  scan_setup_ = {};
  scan_setup_.min_bytes = speeds_.MinBytesPerLine();
  // A normal page sent fine has each line twice; a fine page sent normal every second line.
  // Pages of other resolutions go as they are: dropping lines would only make them worse.
  if (fine && lpi <= 110) {
    scan_setup_.repeat = true;
    LogLine("Repeat = 1\r");
  } else if (!fine && lpi > 110) {
    scan_setup_.skip = true;
    LogLine("Skip = 1\r");
  } else {
    LogLine("No Skip or Repeat\r");
  }
  if (EcmInUse()) {
    // The page goes into frames: no padding (the frames carry it at the line's pace), no DLE
    // escaping; the header line first, RTC last.
    scan_setup_.min_bytes = 0;
    scan_setup_.escape = false;
    std::vector<uint8_t> data = HeaderLine(false);
    scanner_.Start(page_.data(), page_.size(), scan_setup_);
    std::vector<uint8_t> body = scanner_.FillAll();
    data.insert(data.end(), body.begin(), body.end());
    SyncSession();
    const int page_index = modem_.GetFaxRecord().Get(fsr::kCurrentPage) - 1;
    ecm_tx_.StartPage(data.data(), data.size(), session_.frame_size, page_index);
    ecm_progress_posted_ = 0;
    SetEcmState(ecm_tx_.State());
    prepared_ = true;
    return 1;
  }
  scanner_.Start(page_.data(), page_.size(), scan_setup_);
  prepared_ = true;
  return 1;
}

int ModemDataPath::TxPageData() {
  if (!prepared_ && PrepPage() == 0) return 18;
  prepared_ = false;
  SetProgress(0);
  int posted = 0;
  std::vector<uint8_t> buffer;
  buffer.reserve(kPageBuffer);
  if (int r = SendHeaderLine(); r != kPortOk) return r;
  while (!scanner_.Done()) {
    buffer.clear();
    scanner_.Fill(buffer, kPageBuffer);
    int r = TxHighSpeedData(buffer);
    if (r != kPortOk) {
      LogLine(Format("Error in Send TX: status %d\r", r));
      return r;
    }
    if (scanner_.Progress() > posted + 4) {
      posted = scanner_.Progress();
      SetProgress(posted);
    }
    if (ModemSentData()) return 0;
  }
  // Class 2.0 names the page end itself: more pages follow, or this was the last.
  const bool class20 = modem_.GetFaxRecord().Get(fsr::kFaxClass) == 3;
  int r = TxHighSpeedData({kDLE, class20 ? uint8_t(modem_.HasNextPage() ? ',' : '.') : kETX});
  if (r != kPortOk) return r;
  LogLine(Format("Phase C sent: lines: %d\r", scanner_.LinesSent()));
  SetProgress(100);
  return 1;
}

// More than a stray flow-control byte from the modem in the middle of a page means it left the
// data mode (a dropped call, a class 2 modem's hang-up report): the rest of the page would only
// reach its command parser. The page stops there; what the modem said is the script's to read.
bool ModemDataPath::ModemSentData() {
  DWORD counts[2] = {0, 0};
  modem_.GetQueueCounts(counts);
  if (counts[0] <= 2) return false;
  LogLine(Format("Got %u Rx chars\r", unsigned(counts[0])));
  modem_.Flush(0);
  return true;
}

// The header line goes first, coded like the page (each EOL ending on a byte boundary, so the
// scanner finds every row and pads it to the receiver's scan time), without RTC.
int ModemDataPath::SendHeaderLine() {
  std::vector<uint8_t> coded = HeaderLine(true);
  for (size_t at = 0; at < coded.size(); at += kPageBuffer) {
    std::vector<uint8_t> piece(coded.begin() + std::ptrdiff_t(at),
                               coded.begin() + std::ptrdiff_t(std::min(coded.size(), at + kPageBuffer)));
    if (int r = TxHighSpeedData(piece); r != kPortOk) return r;
  }
  return kPortOk;
}

std::vector<uint8_t> ModemDataPath::HeaderLine(bool escape) {
  const auto& banner = modem_.Seams().banner;
  if (!banner) return {};
  std::vector<uint8_t> rows = banner(modem_.GetFaxRecord());
  constexpr size_t kStride = 1728 / 8;
  if (rows.size() < kStride) return {};
  const int count = int(rows.size() / kStride);
  std::vector<uint8_t> coded = imaging::EncodeMhPage(rows.data(), 1728, count, kStride);
  PageScanner::Setup setup;
  setup.min_bytes = escape ? speeds_.MinBytesPerLine() : 0;
  setup.repeat = scan_setup_.repeat;
  setup.rtc = false;
  setup.escape = escape;
  PageScanner header;
  header.Start(coded.data(), coded.size(), setup);
  return header.FillAll();
}

int ModemDataPath::NextPage() {
  auto& rec = modem_.GetFaxRecord();
  rec.Set(fsr::kCurrentPage, int16_t(rec.Get(fsr::kCurrentPage) + 1));
  rec.Set(fsr::kPagesSent, int16_t(rec.Get(fsr::kPagesSent) + 1));
  rec.Set(fsr::kProgress, 0);
  const auto& pages = modem_.Pages();
  ++page_in_file_;
  if (entry_ < pages.size() && page_in_file_ >= pages[entry_].pages) {
    ++entry_;
    page_in_file_ = 0;
    if (entry_ < pages.size()) rec.Set(fsr::kPagesInFile, pages[entry_].pages);
  }
  rec.Set(fsr::kPageInFile, int16_t(page_in_file_ + 1));
  prepared_ = false;
  return 1;
}

int ModemDataPath::RxSpeed(int speed_index, int scan_code, int fine) {
  speeds_.SetRxSpeed(speed_index, scan_code, fine != 0, log_);
  modem_.GetFaxRecord().Set(fsr::kSpeed, speeds_.Bps());
  return 1;
}

bool ModemDataPath::ModemSpeeds(const std::string& list) { return speeds_.ParseModemSpeeds(list); }

int ModemDataPath::FallBack() {
  if (!speeds_.FallBack()) return 0;
  modem_.GetFaxRecord().Set(fsr::kSpeed, speeds_.Bps());
  LogLine(Format("Falling back to %d bps\r", speeds_.Bps()));
  return 1;
}

int ModemDataPath::CheckTCF(int* verdict) {
  DropReceivedPage();
  *verdict = 0;
  LogLine("Waiting for TCF Data\r");
  const long needed = long(speeds_.Bps() / 8) * 127 / 100;
  long run = 0, longest = 0;
  int status = dle_.ReadToEnd([&](uint8_t b) {
    run = b == 0 ? run + 1 : 0;
    longest = std::max(longest, run);
    return true;
  });
  if (status != kPortOk) return status;
  LogLine(Format("Max Consecutive Zeros Recvd: %ld, Needed %ld\r", longest, needed));
  *verdict = longest >= needed ? 1 : 0;
  std::string line;
  int r = ReadLine(&line);  // NO CARRIER
  return r == 1 || r == kPortTimeout ? 1 : r;
}

std::string ModemDataPath::MakeRxFileName(const std::string& folder, const std::string& extension) {
  static std::mutex mutex;
  static std::set<std::string> taken;
  static unsigned counter = GetTickCount() & 0xFFFF;
  std::lock_guard<std::mutex> lock(mutex);
  for (int tries = 0; tries < 65536; ++tries) {
    std::string name = folder + "tx" + std::to_string(counter++ & 0xFFFF) + "." + extension;
    if (taken.count(name) || GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    taken.insert(name);
    return name;
  }
  return {};
}

std::string ModemDataPath::ReceiveFolder() const {
  std::string folder = modem_.Seams().receive_path;
  if (folder.empty()) folder = kernel::RootPath(kernel::RootArea::User, "received", true);
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

bool ModemDataPath::OpenRxTiff() {
  auto& rec = modem_.GetFaxRecord();
  std::string list(rec.Text(shared::FaxText::kFileList));
  size_t plus = list.rfind('+');
  std::string last = plus == std::string::npos ? list : list.substr(plus + 1);
  if (!last.empty() && EndsWithTif(last)) {
    rx_file_ = last;
    return true;
  }
  std::string name = MakeRxFileName(ReceiveFolder(), "tif");
  if (name.empty()) {
    LogLine("Could not get a TIFF filename\r");
    return false;
  }
  LogLine(Format("Adding Rx FileName: %s\r", name.c_str()));
  AddRxFileName(name);
  rx_file_ = name;
  return true;
}

void ModemDataPath::AddRxFileName(const std::string& name) {
  auto& rec = modem_.GetFaxRecord();
  std::string list(rec.Text(shared::FaxText::kFileList));
  rec.SetText(shared::FaxText::kFileList, list.empty() ? name : list + "+" + name);
}

void ModemDataPath::ReplaceRxFileName(const std::string& name, size_t offset) {
  auto& rec = modem_.GetFaxRecord();
  std::string list(rec.Text(shared::FaxText::kFileList));
  rec.SetText(shared::FaxText::kFileList, list.substr(0, std::min(offset, list.size())) + name);
}

int ModemDataPath::ReceivePage() {
  DropReceivedPage();
  StartReceivedPage();
  receiver_.Start();
  for (;;) {
    BYTE c = modem_.GetBufferedChar();
    // A failure in mid page leaves the file as it was: the page is only written once confirmed.
    if (modem_.Status() != kPortOk) return modem_.Status();
    if (receiver_.Put(c) == PageReceiver::Step::kPageEnd) break;
  }
  if (receiver_.Overflows()) LogLine("Rx Buffer Overflow!\r");
  if (receiver_.OddDleSequences()) LogLine("Weird DLE char\r");
  LogLine(Format("Phase C data received: lines: %d\r", receiver_.Lines()));
  if (HoldsReceivedPages()) {
    page_pending_ = true;
  } else if (int r = WriteReceivedPage(); r != 1) {
    return r;
  }
  return AfterReceivedPage();
}

int ModemDataPath::SaveEcmPage() {
  if (ecm_rx_.Repeated()) {
    LogLine("The page was kept at the first PPS already\r");
    return 1;
  }
  std::vector<uint8_t> page = ecm_rx_.TakePage();
  if (page.empty()) {
    LogLine("No data available for the current page\r");
    return 0;
  }
  StartReceivedPage();
  if (session_.remote_colour) return SaveColorPage(page);
  receiver_.Start();
  receiver_.PutUnescaped(page.data(), page.size());
  LogLine(Format("Phase C data received: lines: %d\r", receiver_.Lines()));
  return WriteReceivedPage();
}

// A receive cancelled in the middle of a page (status 23, result 14) keeps what arrived of it: the
// user stopped the call, and the lines already received are worth more than nothing. Any other
// ending leaves the file as it was.
int ModemDataPath::SavePartialPage() {
  const auto& rec = modem_.GetFaxRecord();
  if (!modem_.IsReceive() || rec.Get(fsr::kFs) != 23 || rec.Get(fsr::kFe) != 14) return 18;
  if (EcmInUse() && !session_.remote_colour) {
    std::vector<uint8_t> part = ecm_rx_.TakePartial();
    if (part.empty()) return 18;
    receiver_.Start();
    receiver_.PutUnescaped(part.data(), part.size());
  }
  if (receiver_.Lines() == 0) return 18;
  page_pending_ = false;
  LogLine(Format("Keeping the partial page: lines: %d\r", receiver_.Lines()));
  return WriteReceivedPage() == 1 ? 0 : 18;
}

// A colour page is the JPEG file as it came. The next colour page of the call takes the next
// number of the same name; the record's list keeps the last one, which tells the count.
int ModemDataPath::SaveColorPage(const std::vector<uint8_t>& jpeg) {
  auto& rec = modem_.GetFaxRecord();
  std::string list(rec.Text(shared::FaxText::kFileList));
  size_t plus = list.rfind('+');
  const size_t last_at = plus == std::string::npos ? 0 : plus + 1;
  std::string name = NextColorPageName(list.substr(last_at));
  const bool added = name.empty();
  if (added) {
    name = MakeRxFileName(ReceiveFolder(), "000");
    if (name.empty()) {
      LogLine("Could not get a filename\r");
      return 0;
    }
    LogLine(Format("Adding Rx FileName: %s\r", name.c_str()));
  } else {
    LogLine(Format("Rx FileName: %s\r", name.c_str()));
  }
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) {
    LogLine("Error opening file to write\r");
    return 0;
  }
  const bool written = std::fwrite(jpeg.data(), 1, jpeg.size(), f) == jpeg.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    LogLine("Error writing file\r");
    std::remove(name.c_str());
    return 0;
  }
  if (added) AddRxFileName(name);
  else ReplaceRxFileName(name, last_at);
  // A colour page received is a page received, as a black-and-white one is.
  rec.Set(fsr::kPagesSent, int16_t(rec.Get(fsr::kPagesSent) + 1));
  SetProgress(100);
  return 1;
}

// Opcode 91: with error correction, the page the frames carry. In black and white that is what
// PrepPage stored (header line, page, RTC); in colour it is the page's JPEG file.
int ModemDataPath::TxColorPage() {
  if (!EcmInUse()) return 0;
  SetProgress(0);
  if (!session_.colour) return 1;
  std::string temp = modem_.MakeTempFile("TCP");
  if (temp.empty()) {
    LogLine("No temporary file for the colour page\r");
    return 18;
  }
  std::vector<uint8_t> jpeg;
  if (MakeColorJpeg(temp)) {
    color_temp_ = temp;
    color_file_ = std::fopen(temp.c_str(), "rb");
    while (size_t n = ReadColorChunk()) jpeg.insert(jpeg.end(), color_chunk_.begin(), color_chunk_.begin() + n);
    if (jpeg.empty()) LogLine(Format("JPEG File not opened.\r%s\r", temp.c_str()));
  }
  if (color_file_) std::fclose(color_file_);
  color_file_ = nullptr;
  color_temp_.clear();
  DeleteFileA(temp.c_str());
  if (jpeg.empty()) return 18;
  PatchColorJpeg(jpeg);
  const int page_index = modem_.GetFaxRecord().Get(fsr::kCurrentPage) - 1;
  ecm_tx_.StartPage(jpeg.data(), jpeg.size(), session_.frame_size, page_index);
  ecm_progress_posted_ = 0;
  SetEcmState(ecm_tx_.State());
  return 1;
}

size_t ModemDataPath::ReadColorChunk() {
  if (!color_file_) return 0;
  color_chunk_.resize(4096);
  const size_t n = std::fread(color_chunk_.data(), 1, color_chunk_.size(), color_file_);
  if (n < color_chunk_.size()) {
    std::fclose(color_file_);
    color_file_ = nullptr;
    DeleteFileA(color_temp_.c_str());
    color_temp_.clear();
  }
  return n;
}

bool ModemDataPath::MakeColorJpeg(const std::string& temp) {
  auto& rec = modem_.GetFaxRecord();
  const int current = rec.Get(fsr::kCurrentPage);
  const bool cover = modem_.CoverPresent();
  std::string source;
  if (cover && current == 1) {
    // The rendered cover page goes in colour too, as a JPEG of its own.
    LBitmapBase page;
    if (page.Load(modem_.CoverPath().c_str(), 24) != IMG_SUCCESS ||
        page.Save(temp.c_str(), IMG_FILE_JFIF, 24, 2) != IMG_SUCCESS) {
      LogLine("Could not make the colour cover page\r");
      return false;
    }
    source = temp;
  } else {
    // The client's list may name fewer colour pages than the fax has: that page fails.
    const int index = current - (cover ? 2 : 1);
    const auto& options = modem_.Options();
    if (index < 0 || size_t(index) >= options.GetPageCount()) {
      LogLine(Format("Colour page %d is not in the option list (%zu pages)\r", index + 1, options.GetPageCount()));
      return false;
    }
    source = options.GetPageName(size_t(index));
  }
  if (std::string(rec.Text(shared::FaxText::kBannerText)).empty()) {
    LBitmapBase page;
    if (page.Load(source.c_str(), 24) != IMG_SUCCESS) {
      LogLine(Format("Could not load the colour page %s\r", source.c_str()));
      return false;
    }
    page.ColorRes(16, IMG_CRF_FIXEDPALETTE | IMG_CRF_FLOYDSTEINDITHERING);
    return page.Save(temp.c_str(), IMG_FILE_JFIF_LAB, 24, 2) == IMG_SUCCESS;
  }
  const auto& compose = modem_.Seams().compose_color_page;
  if (!compose || !compose(rec, source, session_.fine, temp)) {
    LogLine(Format("Could not compose the colour page %s with its header line\r", source.c_str()));
    return false;
  }
  return true;
}

int ModemDataPath::WriteReceivedPage() {
  auto& rec = modem_.GetFaxRecord();
  if (!OpenRxTiff()) return 18;

  // A 1-bit description with its two palette entries: black ink on white.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = 1728;
  info.header.biHeight = 0;
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  info.header.biCompression = BI_RGB;
  info.header.biXPelsPerMeter = 7873;
  info.header.biYPelsPerMeter = rec.Get(fsr::kFaxRes) != 0 ? 7559 : 3779;
  info.colors[1] = {255, 255, 255, 0};
  auto options = imaging::MakeOptionBlock("COMPRESS = ON\rSAVE = TIFF\r");
  std::string error;
  auto page = imaging::FaxExportPage::Begin(rx_file_, reinterpret_cast<const BITMAPINFO*>(&info), options.data(), &error);
  const auto& coded = receiver_.Coded();
  if (!page || !page->WriteLines(coded.data(), coded.size(), 0) || !page->Commit(&error)) {
    LogLine(Format("Could not write the received page: %s\r", error.c_str()));
    return 18;
  }
  rec.Set(fsr::kPagesSent, int16_t(rec.Get(fsr::kPagesSent) + 1));
  receiver_.Start();  // written: nothing of it is left to keep at the end of the call
  SetProgress(100);
  return 1;
}

int ModemDataPath::AfterReceivedPage() {
  std::string line;
  int r = ReadLine(&line);  // NO CARRIER
  return r == 1 || r == kPortTimeout ? 1 : r;
}

int ModemDataPath::RxDle(char pair[2]) {
  pair[0] = char(modem_.GetBufferedChar());
  if (modem_.Status() != kPortOk) return modem_.Status();
  pair[1] = char(modem_.GetBufferedChar());
  return modem_.Status();
}

}  // namespace vx::engine
