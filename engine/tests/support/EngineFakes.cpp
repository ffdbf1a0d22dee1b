/*
 * Lets scripts run against a modem held in memory. Text the engine sends is matched against prefix
 * rules, the replies go into one byte queue, and reads take from that queue or wait until a feed,
 * a cancel or a dead port wakes them. With a modem attached, the data path feeds the same queue as
 * it sends a frame or page, so a script meets CONNECT or OK through its ordinary reads. Matching
 * happens at the moment of sending, so rules have to be added first.
 */
#include "engine/tests/support/EngineFakes.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tools/fasm/Assembler.h"

namespace vx::engine::testing {

void CollectingLog::Write(int category, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.push_back(text);
  // The category shows up only in this echo; the stored line holds the text alone.
  if (getenv("VX_ENGINE_LOG")) fprintf(stderr, "[%d] %s\n", category, text.c_str());
}

bool CollectingLog::Contains(const std::string& text) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& l : lines_)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

std::vector<std::string> CollectingLog::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

void ScriptedIo::AddRule(const std::string& prefix, const std::string& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Rules are tried in the order added and the first match wins: with "AT" added before "ATD", the
  // second never answers.
  rules_.emplace_back(prefix, reply);
}

void ScriptedIo::Feed(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  cv_.notify_all();
}

void ScriptedIo::SetDead(bool dead) {
  std::lock_guard<std::mutex> lock(mutex_);
  dead_ = dead;
  // Wakes a waiting read so that it can end with the port error; bytes already queued are still
  // handed out first.
  cv_.notify_all();
}

std::vector<std::string> ScriptedIo::Sent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sent_;
}

void ScriptedIo::Cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  cancel_ = true;
  cv_.notify_all();
}

void ScriptedIo::ClearCancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  cancel_ = false;
}

int ScriptedIo::SendString(const char* text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (dead_) return status_ = kPortError;
  std::string t(text);
  sent_.push_back(t);
  for (const auto& [prefix, reply] : rules_)
    if (t.rfind(prefix, 0) == 0) {
      pending_.insert(pending_.end(), reply.begin(), reply.end());
      break;
    }
  cv_.notify_all();
  return status_ = kPortOk;
}

int ScriptedIo::TransmitLow(const BYTE* data, DWORD length) {
  return SendString(std::string(reinterpret_cast<const char*>(data), length).c_str());
}

BYTE ScriptedIo::GetBufferedChar() {
  std::unique_lock<std::mutex> lock(mutex_);
  auto ready = [&] { return !pending_.empty() || dead_ || cancel_; };
  // A time-out of 0 means wait without limit.
  if (timeout_) {
    if (!cv_.wait_for(lock, std::chrono::milliseconds(timeout_), ready)) {
      status_ = kPortTimeout;
      return 0;
    }
  } else {
    cv_.wait(lock, ready);
  }
  // Tested before the queue, so a cancel wins over waiting bytes, which stay there for the next
  // read.
  if (cancel_) {
    cancel_ = false;  // the wait that sees the cancel consumes it
    status_ = kPortCancelled;
    return 0;
  }
  if (!pending_.empty()) {
    char c = pending_.front();
    pending_.pop_front();
    status_ = kPortOk;
    return BYTE(c);
  }
  status_ = kPortError;
  return 0;
}

int ScriptedIo::Flush(int side) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (side == 1) pending_.clear();
  return 0;
}

DWORD ScriptedIo::SetReadTimeout(DWORD ms) {
  DWORD old = timeout_;
  timeout_ = ms;
  return old;
}

int FakeDataPath::SendFrame(int code, int final_frame) {
  // With fcd_per_block at 2, two calls set the state to 2 and are recorded; the third sets 4 and
  // records nothing.
  if (code == 96 && ecm_state) {  // FCD: the next frame of the block, or none left
    if (fcd_in_block >= fcd_per_block) {
      *ecm_state = 4;
      return 1;
    }
    ++fcd_in_block;
    *ecm_state = 2;
    sent_frames.push_back(code);
    return send_frame_result;
  }
  sent_frames.push_back(code);
  if (modem && (code != 97 || final_frame)) modem->Feed(final_frame ? "\r\nOK\r\n" : "\r\nCONNECT\r\n");
  return send_frame_result;
}

int FakeDataPath::ReceiveFrame(int* code) {
  if (frames.empty()) {
    *code = 0;
    return kPortTimeout;
  }
  auto [r, c] = frames.front();
  frames.pop_front();
  *code = c;
  // Rewinding the counter lets the same number of FCD frames go out again.
  if (ecm_state && c == 61) {  // PPR: the block again
    fcd_in_block = 0;
    *ecm_state = 1;
  } else if (ecm_state && c == 49) {  // MCF: the page is done
    *ecm_state = 0;
  }
  return r;
}

int FakeDataPath::TxPageData() {
  ++tx_pages;
  if (modem) modem->Feed(page_reply);
  return tx_page_result;
}

int FakeDataPath::PrepPage() {
  if (ecm_state) {
    *ecm_state = 1;
    fcd_in_block = 0;
  }
  return prep_page_result;
}

bool FakeDataPath::ModemSpeeds(const std::string& list) {
  // Digits and commas only: "24,48" passes, "24, 48" fails on its space.
  return !list.empty() && list.find_first_not_of("0123456789,") == std::string::npos;
}

int FakeDataPath::CheckTCF(int* verdict) {
  *verdict = 1;
  return check_tcf_result;
}

int FakeDataPath::RxDle(char pair[2]) {
  // DLE ETX straight away, so received data ends at the first pair.
  pair[0] = 0x10;
  pair[1] = 0x03;
  return 1;
}

bool FakeSession::ReadNumber(int code, int32_t* value) {
  auto it = numbers.find(code);
  if (it == numbers.end()) return false;
  *value = it->second;
  return true;
}

bool FakeSession::WriteNumber(int code, int32_t value) {
  auto it = numbers.find(code);
  if (it == numbers.end()) return false;
  // These three codes keep 16 bits, so writing 65535 reads back as -1.
  it->second = code == 39 || code == 54 || code == 59 ? int16_t(value) : value;
  return true;
}

bool FakeSession::ReadText(int code, std::string* value) {
  auto it = texts.find(code);
  if (it == texts.end()) return false;
  *value = it->second;
  return true;
}

bool FakeSession::WriteText(int code, const std::string& value) {
  if (code != 36 && code != 38) return false;
  texts[code] = value.substr(0, 20);
  return true;
}

int FakeSession::CancelFax() {
  ++cancels;
  // The engine gets the request before the read is woken, so it is already there when the read
  // reports the cancel.
  if (engine) engine->RequestCancel();
  io.Cancel();
  return 0;
}

std::vector<uint8_t> AssembleOrDie(const std::string& source) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!fasm::Assemble(source, &bytes, &error)) {
    // Ends the whole test program, so callers can use the returned bytes without a check.
    fprintf(stderr, "assembly failed: %s\n", error.c_str());
    abort();
  }
  return bytes;
}

}  // namespace vx::engine::testing
