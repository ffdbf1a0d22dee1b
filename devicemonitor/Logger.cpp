/*
 * Filters diagnostic lines by category and level and appends them to a file that several processes
 * can share, under a named lock. Filtering and writing are separate steps: log and writeLine do
 * not consult the masks, so callers ask isEnabled first. Options come through the virtual
 * getOption, answered from the log file's existence in the base class and from the settings store
 * in the scan logger. Trace scopes raise a per-thread depth that indents the lines composed until
 * they end.
 */
#include "devicemonitor/Logger.h"

#include <cstdio>

#include "devicemonitor/Common/Exception.h"
#include "platform/kernel/kernel.h"

// With all bits set, this mask lets every non-zero level through for every category once logging
// is on. A trace line (2) would fail against a category's own 8, but passes against 8 | -1.
LogCategory LogAll("All", -1);
LogCategory LogDDS("DDS", kLogInfo);
LogCategory LogDRS("DRS", kLogInfo);
LogCategory LogSCW("SCW", kLogInfo);
LogCategory LogMON("MON", kLogInfo);

namespace {

// A function-local static is built at first use, so it does not depend on the order in which
// globals of other source files are initialised.
std::unique_ptr<BasicLogger>& Instance() {
  static std::unique_ptr<BasicLogger> instance;
  return instance;
}

// The text after the last folder separator.
std::string BaseName(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string Hex4(DWORD value) {
  char text[16];
  // Four is a minimum width: 0x1a gives "001a", while 0x12345 keeps its five digits.
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

// A lock release that failed in a destructor ends up here, and from here in the log.
void NoteReleaseFailure(const std::string& text) {
  if (!BasicLogger::hasInstance()) return;
  BasicLogger& logger = BasicLogger::getInstance();
  logger.writeLine(LogMON, kLogError, "log lock release failed: " + text);
}

}  // namespace

BasicLogger::BasicLogger(const std::string& fileName) : fileSecurity(false) {
  setFile(fileName);
  // The observer looks up the process-wide instance, not this object, so failures are noted only
  // once a logger has been set.
  InterProcessLock::setReleaseFailureObserver(&NoteReleaseFailure);
}

BasicLogger::~BasicLogger() = default;

void BasicLogger::setFile(const std::string& fileName) {
  try {
    // Only the base name enters the lock's name, so writers giving different paths to the same
    // file meet on one lock; equally named files in different folders share it too.
    lock = std::make_unique<Mutex>(false, "QVLOG_" + BaseName(fileName), true);
    if (fileName.find_first_of("\\/") != std::string::npos) {
      filePath = fileName;
      return;
    }
    char windows[MAX_PATH + 1] = {};
    const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
    // The call returns 0 on failure and the needed size when the buffer is too small.
    if (length == 0 || length > MAX_PATH)
      THROW_WIN32("BasicLogger::setFile()", static_cast<int>(GetLastError()));
    // The machine area stands for the drive that holds the system folder.
    filePath = std::string(windows) + "/" + fileName;
  } catch (const Win32Exception&) {
    // The constructor still completes. The flag then makes isEnabled answer false and writeLine do
    // nothing, so a log that cannot be set up does not stop the program.
    broken_ = true;
  }
}

BasicLogger& BasicLogger::getInstance() {
  if (!Instance()) throw Win32Exception("BasicLogger::getInstance()", 1, "", 0);
  return *Instance();
}

bool BasicLogger::hasInstance() { return Instance() != nullptr; }

// Replacing the logger destroys the previous one. LogScope keeps a reference, so none may be alive
// on the old logger at that moment.
void BasicLogger::setInstance(std::unique_ptr<BasicLogger> logger) { Instance() = std::move(logger); }

void BasicLogger::destroyInstance() { Instance().reset(); }

bool BasicLogger::isEnabled(const LogCategory& category, int level) {
  if (broken_) return false;
  // Errors pass before any option is read, even with startLog at 0.
  if (level & kLogError) return true;
  if (getOption("startLog", 0) == 0) return false;
  const int global = getOption(LogAll.name(), LogAll.getDefaultMask());
  const int mask = getOption(category.name(), category.getDefaultMask());
  return (level & (global | mask)) != 0;
}

void BasicLogger::log(const LogCategory& category, int level, const std::string& text) {
  writeLine(category, level, text);
}

int BasicLogger::getOption(const std::string& name, int defaultValue) {
  if (name != "startLog") return defaultValue;
  HANDLE file = CreateFileA(filePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  // The file itself is the switch: present gives -1, absent gives 0. An error line creates the
  // file when it is appended, and so turns the other levels on as well.
  if (file == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(file);
  return -1;
}

int BasicLogger::depth() {
  ScopedCriticalSection hold(depthLock);
  auto found = depths.find(GetCurrentThreadId());
  return found == depths.end() ? 0 : found->second;
}

void BasicLogger::addDepth(int delta) {
  ScopedCriticalSection hold(depthLock);
  int& depth = depths[GetCurrentThreadId()];
  depth += delta;
  // Dropping the entry at zero keeps finished threads out of the map. The reference `depth` is
  // invalid after the erase.
  if (depth <= 0) depths.erase(GetCurrentThreadId());
}

void BasicLogger::writeLine(const LogCategory& category, int level, const std::string& text) {
  if (broken_) return;
  const bool clock = getOption("Clocktime_In_Header", 1) != 0;
  const bool processId = getOption("Proc_Id_In_Header", 0) != 0;
  const bool threadId = getOption("Thread_Id_In_Header", 0) != 0;

  // Composed before the lock is taken: only the append is serialised.
  auto compose = [&](const LogCategory& lineCategory, int lineLevel, const std::string& body) {
    std::string line = linePrefix(lineCategory, lineLevel, body);
    if (clock) {
      SYSTEMTIME now;
      GetLocalTime(&now);
      char stamp[64];
      std::snprintf(stamp, sizeof stamp, "%04u/%02u/%02u-%02u:%02u:%02u.%03u ", now.wYear,
                    now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
      line += stamp;
    }
    if (processId) line += "pid=" + Hex4(GetCurrentProcessId()) + " ";
    if (threadId) line += "tid=" + Hex4(GetCurrentThreadId()) + " ";
    std::string name = lineCategory.name();
    // Pads but never cuts: "MON" gets 22 blanks to reach 25, and a longer name pushes the text to
    // the right.
    if (name.size() < static_cast<size_t>(categoryWidth)) name.resize(categoryWidth, ' ');
    line += name + " " + std::string(static_cast<size_t>(depth()), ' ') + body;
    line += lineSuffix(lineCategory, lineLevel, body);
    line += "\n";
    return line;
  };
  std::string line = compose(category, level, text);

  InterProcessLock hold(*lock, kLockWaitMs);
  if (!hold.held()) {
    // Another process holds the log (or has stopped while holding it): this line is dropped
    // rather than freezing the caller; the next line that gets through says how many were lost.
    ScopedCriticalSection count(droppedLock_);
    ++dropped_;
    return;
  }
  {
    ScopedCriticalSection count(droppedLock_);
    if (dropped_ > 0) {
      // The notice and the caller's line form one string and go out in one append, so no other
      // process's line falls between them.
      line = compose(LogMON, kLogError,
                     std::to_string(dropped_) + " line(s) not logged: the log stayed locked") +
             line;
      dropped_ = 0;
    }
  }
  appendToFile(line);
}

void BasicLogger::appendToFile(const std::string& line) {
  // This first open only finds out whether the file can be opened, so that onFileMissing runs
  // before the second open creates it.
  HANDLE file = CreateFileA(filePath.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, fileSecurity.attributes(),
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    onFileMissing();
  } else {
    CloseHandle(file);
  }
  file = CreateFileA(filePath.c_str(), GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, fileSecurity.attributes(), OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  // The position belongs to this handle and others may have appended since; the lock held by
  // writeLine keeps the end from moving between seek and write.
  SetFilePointer(file, 0, nullptr, FILE_END);
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

void BasicLogger::deleteFile() {
  InterProcessLock hold(*lock, kLockWaitMs);
  if (hold.held()) DeleteFileA(filePath.c_str());
}

ScanLogger::ScanLogger(const std::string& prefix, const std::string* configPath,
                       const std::string* product)
    : BasicLogger(prefix + "scan.log") {
  // Without both values there is no store and getOption returns its defaults. startLog then reads
  // as 0, so isEnabled passes only errors.
  if (configPath && product)
    store_ = std::make_unique<SettingsStore>(*configPath + "\\" + *product + "\\Scan", "");
}

ScanLogger::~ScanLogger() = default;

int ScanLogger::getOption(const std::string& name, int defaultValue) {
  if (!store_) return defaultValue;
  DWORD value = 0;
  // The result can be ignored because a failed read still assigns the default. A successful first
  // read stores the default, so the option appears in the registry. A mask of -1 survives the trip
  // through DWORD unchanged.
  store_->getDwordWithDefault("logger", name, value, static_cast<DWORD>(defaultValue), 0);
  return static_cast<int>(value);
}

LogScope::LogScope(BasicLogger& logger, const LogCategory& category, std::string name, int level)
    : logger_(logger), category_(category), name_(std::move(name)), level_(level) {
  // The filter is asked once, at entry. The destructor follows `entered_`, so each entry line gets
  // its exit line and the depth balances even if the options change in between.
  if (!logger_.isEnabled(category_, level_)) return;
  logger_.writeLine(category_, level_, "+" + name_);
  logger_.addDepth(1);
  entered_ = true;
}

LogScope::~LogScope() {
  if (!entered_) return;
  // Lowered before the exit line is written, just as the entry line was written before raising it,
  // so both stand in the same column.
  logger_.addDepth(-1);
  std::string line = "-" + name_;
  if (resultSet_) line += " rc=" + result_;
  logger_.writeLine(category_, level_, line);
}

std::string hexDump(const void* bytes, size_t length, bool blank) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  const auto* p = static_cast<const unsigned char*>(bytes);
  // A null pointer gives an empty text whatever the length.
  for (size_t i = 0; p && i < length; ++i) {
    text += kDigits[p[i] >> 4];
    text += kDigits[p[i] & 15];
    if (blank) text += ' ';
  }
  return text;
}
