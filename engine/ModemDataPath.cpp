#include "engine/ModemDataPath.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>

#include "engine/T30Codec.h"
#include "platform/imaging/fax_export.h"
#include "platform/imaging/filter_options.h"
#include "platform/imaging/mh_codec.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/system_root.h"

namespace vx::engine {
namespace fsr = shared::fsr;

namespace {

constexpr size_t kMaxFrame = 256;
constexpr size_t kPageBuffer = 4096;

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
      receiver_(modem.GetFaxRecord().Get(fsr::kFaxClass) == 2) {}

ModemDataPath::~ModemDataPath() = default;

void ModemDataPath::SyncSession() {
  auto& rec = modem_.GetFaxRecord();
  session_.local_id = rec.GetChars(fsr::kLocalID);
  session_.calling = !modem_.IsReceive();
  session_.want_fine = rec.Get(fsr::kSendRes) != 0;
  session_.ecm_in_use = false;
}

int ModemDataPath::SendBytes(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return kPortOk;
  return modem_.Transmit(bytes.data(), DWORD(bytes.size()));
}

int ModemDataPath::SendFrame(int code, int final_frame) {
  SyncSession();
  std::vector<uint8_t> wire;
  if (code == t30::kTCF) {
    LogLine("Sending TCF Frame\r");
    wire.assign(size_t(speeds_.Bps() / 8 * 3 / 2), 0);
  } else {
    std::vector<uint8_t> frame = frames_.Build(code, final_frame != 0);
    if (frame.empty()) return 18;
    wire.resize(frame.size() * 2);
    wire.resize(DleEncode(wire.data(), wire.size(), frame.data(), frame.size(), false));
  }
  wire.push_back(kDLE);
  wire.push_back(kETX);
  if (SendBytes(wire) != kPortOk) {
    Log(log_, kLogScript, "Transmission aborted\r");
    return code == t30::kTCF ? 18 : 7;
  }
  if (code == t30::kDCS || code == t30::kCTC) {
    auto& rec = modem_.GetFaxRecord();
    rec.Set(fsr::kSpeed, speeds_.Bps());
    rec.Set(fsr::kFaxRes, int16_t(session_.fine ? 1 : 0));
  }
  return 1;
}

int ModemDataPath::ReadLine(std::string* line) { return ReadModemLine(modem_, line); }

int ModemDataPath::ReceiveFrame(int* code) {
  *code = 0;
  last_.clear();
  SyncSession();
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
  *code = frames_.Handle(frame.data(), frame.size());
  auto& rec = modem_.GetFaxRecord();
  switch (*code) {
    case t30::kCSI:
    case t30::kTSI:
    case t30::kCIG:
      modem_.WriteText(38, session_.remote_id);
      break;
    case t30::kDIS:
    case t30::kDCS:
    case t30::kCTC:
      rec.Set(fsr::kSpeed, speeds_.Bps());
      rec.Set(fsr::kFaxRes, int16_t(session_.fine ? 1 : 0));
      break;
    default:
      break;
  }
  last_.assign(frame.begin(), frame.end());
  return 1;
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
  scanner_.Start(page_.data(), page_.size(), scan_setup_);
  prepared_ = true;
  return 1;
}

int ModemDataPath::TxPage() {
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
    int r = SendBytes(buffer);
    if (r != kPortOk) {
      LogLine(Format("Error in Send TX: status %d\r", r));
      return r;
    }
    if (scanner_.Progress() > posted + 4) {
      posted = scanner_.Progress();
      SetProgress(posted);
    }
    if (ModemLeftDataMode()) return 1;  // what it said is the script's to read
  }
  // Class 2.0 names the page end itself: more pages follow, or this was the last.
  const bool class20 = modem_.GetFaxRecord().Get(fsr::kFaxClass) == 3;
  int r = SendBytes({kDLE, class20 ? uint8_t(modem_.HasNextPage() ? ',' : '.') : kETX});
  if (r != kPortOk) return r;
  LogLine(Format("Phase C sent: lines: %d\r", scanner_.LinesSent()));
  SetProgress(100);
  return 1;
}

// The header line goes first, coded like the page (each EOL ending on a byte boundary, so the
// scanner finds every row and pads it to the receiver's scan time), without RTC.
int ModemDataPath::SendHeaderLine() {
  const auto& banner = modem_.Seams().banner;
  if (!banner) return kPortOk;
  std::vector<uint8_t> rows = banner(modem_.GetFaxRecord());
  constexpr size_t kStride = 1728 / 8;
  if (rows.size() < kStride) return kPortOk;
  const int count = int(rows.size() / kStride);
  std::vector<uint8_t> coded = imaging::EncodeMhPage(rows.data(), 1728, count, kStride);
  PageScanner::Setup setup;
  setup.min_bytes = speeds_.MinBytesPerLine();
  setup.repeat = scan_setup_.repeat;
  setup.rtc = false;
  PageScanner header;
  header.Start(coded.data(), coded.size(), setup);
  std::vector<uint8_t> buffer;
  while (!header.Done()) {
    buffer.clear();
    header.Fill(buffer, kPageBuffer);
    if (int r = SendBytes(buffer); r != kPortOk) return r;
  }
  return kPortOk;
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
  speeds_.SetRx(speed_index, scan_code, fine != 0, log_);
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

int ModemDataPath::CheckTcf(int* verdict) {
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

bool ModemDataPath::OpenRxPage() {
  auto& rec = modem_.GetFaxRecord();
  std::string list(rec.Text(shared::FaxText::kFileList));
  size_t plus = list.rfind('+');
  std::string last = plus == std::string::npos ? list : list.substr(plus + 1);
  if (!last.empty() && EndsWithTif(last)) {
    rx_file_ = last;
    return true;
  }
  std::string folder = modem_.Seams().receive_path;
  if (folder.empty()) folder = kernel::RootPath(kernel::RootArea::User, "received", true);
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  std::string name = MakeRxFileName(folder, "tif");
  if (name.empty()) {
    LogLine("Could not get a TIFF filename\r");
    return false;
  }
  LogLine(Format("Adding Rx FileName: %s\r", name.c_str()));
  rec.SetText(shared::FaxText::kFileList, list.empty() ? name : list + "+" + name);
  rx_file_ = name;
  return true;
}

int ModemDataPath::RxPage() {
  auto& rec = modem_.GetFaxRecord();
  rec.Set(fsr::kTotalPages, int16_t(rec.Get(fsr::kTotalPages) + 1));
  rec.Set(fsr::kCurrentPage, int16_t(rec.Get(fsr::kCurrentPage) + 1));
  SetProgress(0);
  if (!OpenRxPage()) return 7;
  receiver_.Start();
  for (;;) {
    BYTE c = modem_.GetBufferedChar();
    // A failure in mid page leaves the file as it was: the page is only written once whole.
    if (modem_.Status() != kPortOk) return modem_.Status();
    if (receiver_.Put(c) == PageReceiver::Step::kPageEnd) break;
  }
  if (receiver_.Overflows()) LogLine("Rx Buffer Overflow!\r");
  if (receiver_.OddDleSequences()) LogLine("Weird DLE char\r");
  LogLine(Format("Phase C data received: lines: %d\r", receiver_.Lines()));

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
  SetProgress(100);
  return AfterReceivedPage();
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

int ModemDataPath::TxHighSpeed(const BYTE* data, DWORD length) { return modem_.Transmit(data, length); }

}  // namespace vx::engine
