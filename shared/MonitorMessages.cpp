/*
 * Builds the parts of the monitor's messages and takes whole messages apart again. The reader
 * collects bytes through Append; Next checks a header as soon as its 12 bytes are there, waits for
 * the body, then removes exactly that message. The first error is kept and ends all further
 * reading.
 */
#include "shared/MonitorMessages.h"

#include <algorithm>
#include <cstring>

#include "shared/ByteOrder.h"

namespace vx::shared::monitor {

using vx::shared::LoadU16;
using vx::shared::LoadU32;
using vx::shared::StoreU16;
using vx::shared::StoreU32;

namespace {

// The longest request body we read: the client name has a few characters.
constexpr size_t kMaxRequestBody = 256;

}  // namespace

// The total is written as given: the caller must have counted the 12 header bytes, for example 20
// for a file-name request with its 8-byte body.
std::vector<uint8_t> EncodeHeader(const MonitorMessageHeader& header) {
  std::vector<uint8_t> out(kMonitorHeaderSize);
  StoreU32(out.data(), header.magic);
  StoreU32(out.data() + 4, header.total);
  StoreU32(out.data() + 8, header.type);
  return out;
}

std::vector<uint8_t> FileNameRequestBody() {
  return std::vector<uint8_t>(kClientName, kClientName + sizeof(kClientName));
}

// A NUL inside the path is refused too, because the reader ends the path at the first one. On
// refusal out is unchanged.
bool EncodeJobDoneRecord(const JobDoneRecord& record, std::vector<uint8_t>& out) {
  if (record.path.size() >= kJobDonePathSize || record.path.find('\0') != std::string::npos) return false;
  // Zero filling supplies the path's NUL and padding; pages sit at offset 0, the path at 2 and
  // flags at 130.
  out.assign(kJobDoneRecordSize, 0);
  StoreU16(out.data(), record.pages);
  std::memcpy(out.data() + 2, record.path.data(), record.path.size());
  StoreU16(out.data() + 2 + kJobDonePathSize, record.flags);
  return true;
}

bool MonitorMessageReader::Fail(std::string why) {
  if (error_.empty()) error_ = std::move(why);
  buffer_.clear();
  return false;
}

void MonitorMessageReader::Append(const uint8_t* data, size_t size) {
  if (failed() || !data) return;
  buffer_.insert(buffer_.end(), data, data + size);
}

bool MonitorMessageReader::Next(Message& out) {
  if (failed() || buffer_.size() < kMonitorHeaderSize) return false;
  const uint32_t magic = LoadU32(buffer_.data());
  const uint32_t total = LoadU32(buffer_.data() + 4);
  const uint32_t type = LoadU32(buffer_.data() + 8);
  if (magic != kMonitorMagic) return Fail("a message without the monitor's magic");
  if (type == kFileNameRequest) {
    // Tested before the body arrives, so a wrong length fails at once instead of waiting for more
    // bytes; a request may total 13 to 268.
    if (total <= kMonitorHeaderSize || total > kMonitorHeaderSize + kMaxRequestBody)
      return Fail("a file-name request of " + std::to_string(total) + " bytes");
  } else if (type == kJobDone) {
    if (total != kMonitorHeaderSize + kJobDoneRecordSize)
      return Fail("a job-done notice of " + std::to_string(total) + " bytes");
  } else {
    return Fail("a message of unknown type " + std::to_string(type));
  }
  if (buffer_.size() < total) return false;
  const uint8_t* body = buffer_.data() + kMonitorHeaderSize;
  const size_t body_size = total - kMonitorHeaderSize;
  out = Message{};
  out.type = type;
  if (type == kFileNameRequest) {
    // The assign below stops at the first NUL; requiring one in the last byte keeps it inside the
    // body.
    if (body[body_size - 1] != 0) return Fail("a file-name request without its NUL");
    out.client_name.assign(reinterpret_cast<const char*>(body));
  } else {
    const uint8_t* path = body + 2;
    const uint8_t* nul = std::find(path, path + kJobDonePathSize, uint8_t(0));
    if (nul == path + kJobDonePathSize) return Fail("a job-done notice whose path has no NUL");
    out.job_done.pages = LoadU16(body);
    out.job_done.path.assign(reinterpret_cast<const char*>(path), size_t(nul - path));
    out.job_done.flags = LoadU16(body + 2 + kJobDonePathSize);
  }
  // Bytes of a following message stay buffered, so one Append may be followed by several
  // successful calls.
  buffer_.erase(buffer_.begin(), buffer_.begin() + total);
  return true;
}

}  // namespace vx::shared::monitor
