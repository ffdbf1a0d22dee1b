/*
 * Turns a scan-button report into fields and converts the resulting message to and from its fixed
 * binary record. Resolution and paper size arrive as small codes packed in one report byte;
 * resolutionOfCode and paperExtents translate them into dots per inch and dots. toBytes and
 * fromBytes share one set of offsets, so a change to one must be made in the other.
 */
#include "devicemonitor/ScanMessage.h"

#include <cstring>

namespace {

struct Paper {
  float width, height;  // inches, single precision as the devices' tables hold them
};
// Indexed by paper code. Entries of 0 by 0 give an empty scan area.
constexpr Paper kPapers[16] = {{0, 0},           {8.5f, 11},         {7.1653f, 10.1181f}, {8.2677f, 11.6929f},
                               {5.8268f, 8.2677f}, {4.13385f, 5.8268f}, {2.5f, 3.5f},       {3, 5},
                               {4, 6},           {5, 7},             {8, 10},            {3.504f, 5},
                               {5, 7},           {0, 0},             {0, 0},             {0, 0}};

void putU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t getU32(const uint8_t* at) {
  // The top byte is widened to unsigned first, because shifting a value of 128 or more by 24 would
  // overflow a signed int.
  return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

}  // namespace

int resolutionOfCode(int code) {
  switch (code) {
    case 1: return 75;
    case 2: return 150;
    case 3: return 300;
    case 4: return 600;
    default: return 0;
  }
}

void paperExtents(int paperCode, uint32_t dpiX, uint32_t dpiY, uint32_t* xExtent, uint32_t* yExtent) {
  // The mask keeps the index inside the 16 entries. Code 1 at 300 dpi gives 2550 by 3300 dots;
  // code 2 is 2149.59 dots wide, cut to 2149.
  const Paper& paper = kPapers[paperCode & 15];
  *xExtent = static_cast<uint32_t>(static_cast<float>(dpiX) * paper.width);
  *yExtent = static_cast<uint32_t>(static_cast<float>(dpiY) * paper.height);
}

void fillScanMsgFromReport(const uint8_t* report, ButtonReport* out) {
  *out = ButtonReport{};
  out->reportId = report[0];
  out->mode = report[1];
  // Byte 2 holds the resolution in its low three bits and the paper in its high four: 0x13 means
  // code 3, 300 dpi, and paper 1, 8.5 by 11 inches.
  out->dpiX = out->dpiY = resolutionOfCode(report[2] & 7);
  out->paperCode = report[2] >> 4;
  out->byte3 = report[3];
  out->byte5 = report[5];
  out->buttonCode = report[6];
  out->appIndex = report[7];
}

int decodeScanReport(int* buttonCode, ButtonReport* out, const uint8_t* report) {
  if (!report) return 0;
  // Another report id leaves both outputs untouched.
  if (report[0] != kScanReportId) return 1;
  fillScanMsgFromReport(report, out);
  *buttonCode = out->buttonCode;
  return 0;
}

std::array<uint8_t, kScanMessageSize> ScanMessage::toBytes() const {
  std::array<uint8_t, kScanMessageSize> bytes{};
  putU32(&bytes[0], Request);
  // Copying at most 259 bytes into the zeroed 260-byte field leaves the terminating NUL that
  // fromBytes looks for.
  std::memcpy(&bytes[4], FriendlyName.data(), std::min(FriendlyName.size(), kFriendlyNameSize - 1));
  putU32(&bytes[264], TransportType);
  putU32(&bytes[272], dpiX);
  putU32(&bytes[276], dpiY);
  putU32(&bytes[280], xPos);
  putU32(&bytes[284], yPos);
  putU32(&bytes[288], xExtent);
  putU32(&bytes[292], yExtent);
  putU32(&bytes[296], ColorMode);
  putU32(&bytes[300], Content);
  putU32(&bytes[304], ButtonID);
  putU32(&bytes[308], AppIndex);
  return bytes;
}

std::optional<ScanMessage> ScanMessage::fromBytes(const uint8_t* bytes, size_t size) {
  if (!bytes || size != kScanMessageSize) return std::nullopt;
  // The search stops at the end of the name field, so an unterminated name cannot run into the
  // numbers at offset 264.
  const void* end = std::memchr(bytes + 4, 0, kFriendlyNameSize);
  if (!end) return std::nullopt;
  ScanMessage m;
  m.Request = getU32(bytes);
  m.FriendlyName.assign(reinterpret_cast<const char*>(bytes + 4), static_cast<const uint8_t*>(end) - (bytes + 4));
  m.TransportType = getU32(bytes + 264);
  m.dpiX = getU32(bytes + 272);
  m.dpiY = getU32(bytes + 276);
  m.xPos = getU32(bytes + 280);
  m.yPos = getU32(bytes + 284);
  m.xExtent = getU32(bytes + 288);
  m.yExtent = getU32(bytes + 292);
  m.ColorMode = getU32(bytes + 296);
  m.Content = getU32(bytes + 300);
  m.ButtonID = getU32(bytes + 304);
  m.AppIndex = getU32(bytes + 308);
  return m;
}
