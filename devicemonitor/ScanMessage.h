// A scan-button press: the device's 8-byte report, its decoded `ButtonReport`, and the 312-byte
// `ScanMessage` that the monitor hands to the scan handler as a binary registry value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

constexpr size_t kScanReportSize = 8;
constexpr size_t kScanMessageSize = 312;
constexpr size_t kFriendlyNameSize = 260;

constexpr int kScanReportId = 1;
constexpr int kButtonEndSession = 153;
constexpr int kButtonColor = 2;  // the one button that scans in ColorMode 1
constexpr int kButtonStartUtility = 7;

struct ButtonReport {
  int32_t unused = 0;
  int32_t reportId = 0;
  int32_t mode = 0;
  int32_t dpiX = 0;
  int32_t dpiY = 0;
  int32_t paperCode = 0;
  int32_t byte3 = 0;
  int32_t byte5 = 0;
  int32_t buttonCode = 0;
  int32_t appIndex = 0;
  uint8_t reserved[1024] = {};
};

enum ScanRequestKind : uint32_t { SCAN_TO_APP = 0, SEND_APPLIST = 1 };
enum ScanTransport : uint32_t { SC_TRANSPORT_LOCAL = 0, SC_TRANSPORT_NETWORK = 1 };

struct ScanMessage {
  uint32_t Request = 0;
  std::string FriendlyName;  // at most 259 bytes; the record keeps a NUL
  uint32_t TransportType = 0;
  uint32_t dpiX = 0, dpiY = 0;
  uint32_t xPos = 0, yPos = 0, xExtent = 0, yExtent = 0;
  uint32_t ColorMode = 0;
  uint32_t Content = 0;
  uint32_t ButtonID = 0;
  uint32_t AppIndex = 0;

  // The little-endian record, every byte not named zero.
  std::array<uint8_t, kScanMessageSize> toBytes() const;
  // The record read back; nullopt when the size is not 312 or the name has no NUL.
  static std::optional<ScanMessage> fromBytes(const uint8_t* bytes, size_t size);
};

// The report's fields, from its first 8 bytes.
void fillScanMsgFromReport(const uint8_t* report, ButtonReport* out);
// 0 with the button code and report filled for a scan-button report; 1 for another report id;
// 0 with nothing filled when `report` is null.
int decodeScanReport(int* buttonCode, ButtonReport* out, const uint8_t* report);
// The dots per inch of a resolution code (0 for none).
int resolutionOfCode(int code);
// The scan area of a paper code at the given resolution, truncated toward zero.
void paperExtents(int paperCode, uint32_t dpiX, uint32_t dpiY, uint32_t* xExtent, uint32_t* yExtent);
