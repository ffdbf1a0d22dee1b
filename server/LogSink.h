// The server's log: numbered categories that can be switched on and off, lines that go either to
// a log file or to the sink's own output (the log window), and one child sink per COM port that
// writes its own file with the parent's categories.
//
// Session threads log while the GUI thread does, so every operation is safe from any thread: a
// line is formatted in the caller's own buffer and written whole under the sink's lock, and no
// line is longer than kLogLineLimit bytes.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/LogSink.h"

namespace vx::server {

inline constexpr int kLogCategoryCount = 50;
// The longest line a sink writes (the work buffer of 200 bytes less its NUL).
inline constexpr size_t kLogLineLimit = 199;
inline constexpr uint32_t kDefaultLogSizeLimit = 0xFFFF;
inline constexpr int kFirstLogPort = 1;
inline constexpr int kLastLogPort = 66;

enum ServerLogCategory {
  kLogCatGeneral = 1,
  kLogCatReceivedChars = 4,
  kLogCatTransmittedChars = 5,
  kLogCatCommport = 7,
  kLogCatFaxmodem = 8,
  kLogCatFaxlist = 10,
  kLogCatTolvex = 13,
  kLogCatFaxEngine = 15,
  kLogCatServerComm = 16,
};

// Formats `text` with a category format ("%s" stands for the text, "%%" for '%'; no format means
// the text itself) and bounds the result to kLogLineLimit bytes. A line cut short keeps the line
// end its format or text ended with, so the next line still starts on its own.
std::string FormatLogLine(const std::string* format, const std::string& text);

class LogSink : public engine::LogSink {
 public:
  LogSink();
  ~LogSink() override;
  LogSink(const LogSink&) = delete;
  LogSink& operator=(const LogSink&) = delete;

  // Nothing for a category of 50 or above, unregistered or disabled. With a log file the line and
  // one line feed are appended to it; otherwise Output gets it.
  void Write(int category, const std::string& text) override;
  // One character. With a log file that has reached the size limit the file is emptied first.
  void WriteChar(char ch, int category);

  // Registers a category, disabled; false for a number outside 0-49.
  bool RegisterCategory(const std::string& name, int number, const char* format = nullptr);
  // Every registered category on or off; one category on or off (false when not registered).
  void EnableAll(bool on);
  bool Enable(int number, bool on);
  bool IsEnabled(int number) const;
  bool IsRegistered(int number) const;
  std::string CategoryName(int number) const;
  // The registered numbers, ascending.
  std::vector<int> Categories() const;

  // Opens the log file: `append` keeps an existing file below the size limit, anything else starts
  // it empty; a new or emptied file first gets Contents(). False (and no file) when it cannot be
  // opened.
  bool OpenLogFile(const std::string& path, bool append);
  void CloseLogFile();
  bool HasLogFile() const;
  // The size at which WriteChar empties the file; 0 means no limit. Returns the previous limit.
  uint32_t SetSizeLimit(uint32_t bytes);
  uint32_t SizeLimit() const;

  // The child sink of a COM port (1-66), made on first use and owned by this sink; it shares this
  // sink's categories. nullptr for another port, or when this sink is itself a child.
  LogSink* ChildSink(int port);
  // 0 for a top sink.
  int Port() const { return port_; }

 protected:
  // Where lines go while no file is open (the log window); the base drops them. Called under the
  // sink's lock, so calls never overlap.
  virtual void Output(const std::string& text, int category, uint32_t tick);
  // What to put at the start of a new log file (the window's text); the base has none.
  virtual std::string Contents() const;

 private:
  struct Category {
    bool registered = false;
    bool enabled = false;
    bool has_format = false;
    std::string name;
    std::string format;
  };
  struct Table {
    mutable std::mutex mutex;
    std::array<Category, kLogCategoryCount> categories;
  };

  LogSink(std::shared_ptr<Table> table, int port, uint32_t size_limit);
  // The category's format when it is registered and enabled (via `format`); false to skip.
  bool Accepts(int category, bool* has_format, std::string* format) const;
  void Emit(const std::string& line, int category);

  std::shared_ptr<Table> table_;
  int port_ = 0;
  mutable std::recursive_mutex mutex_;  // the file, the limit, the output and the children
  std::FILE* file_ = nullptr;
  uint32_t size_limit_ = kDefaultLogSizeLimit;
  std::map<int, std::unique_ptr<LogSink>> children_;
};

// The pieces the log window appends for one output, in order: the text is cut at each CR or LF;
// a piece that ends at a break is followed by "\r\n" (an empty piece right after a break, as the
// LF of a CR LF pair, adds nothing); pieces longer than 100 characters are appended 100 at a time;
// text after the last break is appended as it is and the next output continues its line.
std::vector<std::string> LogWindowPieces(const std::string& text);
inline constexpr size_t kLogWindowPieceLimit = 100;

// A sink whose output is kept as the log window's text (the server without a display).
class LogTextSink : public LogSink {
 public:
  std::string Text() const;
  void Clear();

 protected:
  void Output(const std::string& text, int category, uint32_t tick) override;
  std::string Contents() const override;

 private:
  mutable std::mutex text_mutex_;
  std::string text_;
};

}  // namespace vx::server
