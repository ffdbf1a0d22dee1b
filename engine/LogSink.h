// Where the engine's log lines go. The server supplies its log (by category); tests collect
// lines. A null sink logs nothing.
#pragma once

#include <string>

namespace vx::engine {

// Log categories the engine writes.
enum LogCategory {
  kLogGeneral = 1,
  kLogTrace = 2,
  kLogRxChars = 4,
  kLogTxChars = 5,
  kLogCommPort = 7,
  kLogFaxModem = 8,
  kLogScript = 15,
};

class LogSink {
 public:
  virtual ~LogSink() = default;
  // One line, ending in "\r" as the engine writes it.
  virtual void Write(int category, const std::string& text) = 0;
};

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

inline void Log(LogSink* sink, int category, const std::string& text) {
  if (sink) sink->Write(category, text);
}

}  // namespace vx::engine
