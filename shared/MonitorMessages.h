// What the monitor and the fax client say to each other over the channel stream, without the
// server's framing: the monitor's messages, each opened by a 12-byte header, and the client's
// answer to a file-name request (bare bytes: a path and its NUL).
//
//   header   u32 magic 0x32664, u32 total length (header included), u32 type
//   type 0   file-name request: the client name "Corvane" and its NUL
//   type 1   job done: the 132-byte JobDoneRecord (total 144)
//   record   u16 pages, char path[128] (NUL-terminated), u16 flags (4: colour, the pages are PNG
//            files; 0: the TIFF at the path holds every page; 0x8000: the document that was to
//            come to the path failed and left no file, and pages holds the system error code)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vx::shared::monitor {

inline constexpr char kClientName[] = "Corvane";
// The fax client's data root in the user's application data folder. The monitor takes targets
// only below it; the client names (and reserves) them in its "printer" folder there.
inline constexpr char kClientDataRootName[] = "Halvyn";
// The monitor's own endpoint window (class "QVPR2FAX_<client>", title "<client>") and the
// client's ("FAXDLL_<client>" titled "TXClient_<client>", given as "class,title").
inline constexpr char kOwnWindowClass[] = "QVPR2FAX_Corvane";
inline constexpr char kOwnWindowTitle[] = "Corvane";
inline constexpr char kClientWindowClass[] = "FAXDLL_Corvane";
inline constexpr char kClientWindowTitle[] = "TXClient_Corvane";
inline constexpr char kClientAddress[] = "FAXDLL_Corvane,TXClient_Corvane";
// Command words the client is started with, and the named events it sets in answer.
inline constexpr char16_t kInvokeForeGround[] = u"InvokeForeGround";
inline constexpr char16_t kInvokeFromMonitor[] = u"InvokeAppFromPrnMon";
inline constexpr char16_t kForeGroundEvent[] = u"Corvane3in1ForeGround";
inline constexpr char16_t kIdleEvent[] = u"Corvane3in1IdleEvent";

inline constexpr uint32_t kMonitorMagic = 0x32664;
inline constexpr size_t kMonitorHeaderSize = 12;
inline constexpr uint32_t kFileNameRequest = 0;
inline constexpr uint32_t kJobDone = 1;
inline constexpr size_t kJobDoneRecordSize = 132;
inline constexpr size_t kJobDonePathSize = 128;
inline constexpr uint16_t kJobDoneColour = 4;
// The document never became fax pages: the client, which named the file and waits for it, hears
// why (the error code in the record's page count) instead of waiting on.
inline constexpr uint16_t kJobDoneFailed = 0x8000;

struct MonitorMessageHeader {
  uint32_t magic = kMonitorMagic;
  uint32_t total = 0;
  uint32_t type = 0;
};

struct JobDoneRecord {
  uint16_t pages = 0;
  std::string path;  // at most 127 bytes
  uint16_t flags = 0;
};

std::vector<uint8_t> EncodeHeader(const MonitorMessageHeader& header);
// The request's body: the client name and its NUL.
std::vector<uint8_t> FileNameRequestBody();
// FALSE when the path does not fit the record's field with its NUL (it is never cut: a cut path
// names another file).
bool EncodeJobDoneRecord(const JobDoneRecord& record, std::vector<uint8_t>& out);

// Reads monitor messages from the bytes a client received, in any pieces. A message is taken
// whole or not at all; a wrong magic, a length other than its type's, or an unknown type makes
// the reader fail for good (the stream can no longer be trusted).
class MonitorMessageReader {
 public:
  struct Message {
    uint32_t type = 0;
    std::string client_name;  // type 0
    JobDoneRecord job_done;   // type 1
  };

  void Append(const uint8_t* data, size_t size);
  // The next whole message: true with `out` filled; false when more bytes are needed or the
  // stream failed (failed() then says so).
  bool Next(Message& out);
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  bool Fail(std::string why);
  std::vector<uint8_t> buffer_;
  std::string error_;
};

}  // namespace vx::shared::monitor
