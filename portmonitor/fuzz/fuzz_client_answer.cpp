// The fax client's answer as the monitor reads it, in pieces the fuzzer chooses, then the target
// checks on a complete path; and the same bytes through the client's reader of monitor messages.
// Neither may read out of bounds, take more than one field's worth, or call a bad path good.
#include <cstdint>
#include <cstring>
#include <string>

#include "portmonitor/ClientAnswer.h"
#include "portmonitor/MonitorMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte sets the piece size, so answers arrive cut everywhere.
  const size_t piece = (data[0] % 16) + 1;
  ++data;
  --size;
  peltrane::AnswerReader answer;
  peltrane::MonitorMessageReader messages;
  for (size_t at = 0; at < size; at += piece) {
    const size_t n = std::min(piece, size - at);
    answer.Take(data + at, n);
    messages.Append(data + at, n);
    peltrane::MonitorMessageReader::Message m;
    while (messages.Next(m)) {
      if (m.type == peltrane::kJobDone && m.job_done.path.size() >= peltrane::kJobDonePathSize) __builtin_trap();
    }
  }
  if (answer.status() == peltrane::AnswerReader::kComplete) {
    const std::string& path = answer.path();
    if (path.empty() || path.size() >= peltrane::kTargetFieldSize) __builtin_trap();
    const std::string folder = "/nonexistent/vx-fuzz/Corvane";
    if (peltrane::CheckTargetPath(path, folder).empty()) __builtin_trap();  // the folder does not exist
  }
  return 0;
}
