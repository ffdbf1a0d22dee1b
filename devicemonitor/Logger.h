// The device monitor's diagnostic log: one process-wide logger appending lines to a text file
// shared by every process that logs under the same name, filtered per category and level.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "devicemonitor/Common/CriticalSection.h"
#include "devicemonitor/Common/Mutex.h"
#include "devicemonitor/Common/Security.h"
#include "devicemonitor/Common/SettingsStore.h"

// Level bits of a mask.
constexpr int kLogError = 1;  // always written
constexpr int kLogTrace = 2;  // scope entry and exit
constexpr int kLogInfo = 8;

class LogCategory {
 public:
  LogCategory(std::string name, int defaultMask) : name_(std::move(name)), mask_(defaultMask) {}
  virtual ~LogCategory() = default;
  virtual const std::string& name() const { return name_; }
  virtual void setDefaultMask(int mask) { mask_ = mask; }
  virtual int getDefaultMask() const { return mask_; }

 private:
  std::string name_;
  int mask_;
};

// The program's categories.
extern LogCategory LogAll;  // "All": the global mask, default -1
extern LogCategory LogDDS;
extern LogCategory LogDRS;
extern LogCategory LogSCW;  // the heading line of a logged scan message
extern LogCategory LogMON;  // the monitor

class BasicLogger {
 public:
  // A name without a folder is placed in the root of the system's drive (the system root's
  // machine area here).
  explicit BasicLogger(const std::string& fileName);
  virtual ~BasicLogger();
  BasicLogger(const BasicLogger&) = delete;
  BasicLogger& operator=(const BasicLogger&) = delete;

  // The process's logger; throws Win32Exception "BasicLogger::getInstance()" when there is none.
  static BasicLogger& getInstance();
  static bool hasInstance();
  static void setInstance(std::unique_ptr<BasicLogger> logger);
  static void destroyInstance();

  bool isEnabled(const LogCategory& category, int level);
  virtual void log(const LogCategory& category, int level, const std::string& text);
  virtual void writeLine(const LogCategory& category, int level, const std::string& text);
  virtual void deleteFile();
  virtual int getOption(const std::string& name, int defaultValue);
  virtual void onFileMissing() {}
  virtual std::string linePrefix(const LogCategory&, int, const std::string&) { return {}; }
  virtual std::string lineSuffix(const LogCategory&, int, const std::string&) { return {}; }

  const std::string& logFilePath() const { return filePath; }
  bool broken() const { return broken_; }

  // Trace depth of the calling thread, moved by LogScope.
  int depth();
  void addDepth(int delta);

  // How long a writer waits for another process's hold on the log before it drops its line.
  static constexpr DWORD kLockWaitMs = 2000;

 private:
  void setFile(const std::string& fileName);
  void appendToFile(const std::string& line);

  std::unique_ptr<Mutex> lock;
  std::string filePath;
  int categoryWidth = 25;
  CriticalSection depthLock;
  std::map<DWORD, int> depths;
  SecurityEveryone fileSecurity;
  bool broken_ = false;
  // Lines dropped because the log stayed locked; said once in the next line written.
  CriticalSection droppedLock_;
  int dropped_ = 0;
};

// The monitor's logger: "<prefix>scan.log", options from the registry key
// <configPath>\<product>\Scan\logger when both configuration values are known.
class ScanLogger : public BasicLogger {
 public:
  ScanLogger(const std::string& prefix, const std::string* configPath, const std::string* product);
  ~ScanLogger() override;
  int getOption(const std::string& name, int defaultValue) override;

 private:
  std::unique_ptr<SettingsStore> store_;
};

// A trace scope: "+name" on entry and "-name" (with " rc=" and a result when one was set) on
// exit, the lines between indented one blank deeper on the calling thread.
class LogScope {
 public:
  LogScope(BasicLogger& logger, const LogCategory& category, std::string name, int level);
  ~LogScope();
  LogScope(const LogScope&) = delete;
  LogScope& operator=(const LogScope&) = delete;

  void setResult(int result) { setResult(std::to_string(result)); }
  void setResult(const std::string& result) {
    result_ = result;
    resultSet_ = true;
  }

 private:
  BasicLogger& logger_;
  const LogCategory& category_;
  std::string name_;
  int level_;
  bool entered_ = false;
  std::string result_;
  bool resultSet_ = false;
};

class LogText {
 public:
  LogText& append(const std::string& text) {
    text_ += text;
    return *this;
  }
  LogText& append(const char* text) {
    if (text) text_ += text;
    return *this;
  }
  LogText& append(long long value) {
    text_ += std::to_string(value);
    return *this;
  }
  LogText& append(unsigned long long value) {
    text_ += std::to_string(value);
    return *this;
  }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// Two lower-case hexadecimal digits per byte, each followed by a blank when `blank` is set.
std::string hexDump(const void* bytes, size_t length, bool blank);
