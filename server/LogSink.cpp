/*
 * Filters log text by category and sends it to a log file or, when none is open, to the virtual
 * Output. Write and WriteChar first ask Accepts, which reads a category table shared by a parent
 * sink and its children, so enabling a category on one affects them all. The file and size limit
 * belong to the single sink and are guarded by its own recursive mutex, while the table has a
 * separate one. LogTextSink keeps the output in memory and supplies it through Contents when a log
 * file is started afresh.
 */
#include "server/LogSink.h"

#include "platform/kernel/kernel.h"

namespace vx::server {

// A null format passes the text through. Otherwise the first "%s" takes the text, "%%" gives one
// percent sign, and everything else is copied literally: "%s: 5%% %s" with "ok" gives "ok: 5% %s".
std::string FormatLogLine(const std::string* format, const std::string& text) {
  std::string line;
  if (!format) {
    line = text;
  } else {
    bool substituted = false;
    for (size_t i = 0; i < format->size(); ++i) {
      char c = (*format)[i];
      if (c == '%' && i + 1 < format->size()) {
        char next = (*format)[i + 1];
        if (next == '%') {
          line += '%';
          ++i;
          continue;
        }
        if (next == 's' && !substituted) {
          line += text;
          substituted = true;
          ++i;
          continue;
        }
      }
      line += c;
    }
  }
  if (line.size() <= kLogLineLimit) return line;
  // A cut line keeps its final line break by giving up the last character that would have fitted.
  char end = line.back();
  line.resize(kLogLineLimit);
  if (end == '\r' || end == '\n') line.back() = end;
  return line;
}

LogSink::LogSink() : table_(std::make_shared<Table>()) {}

LogSink::LogSink(std::shared_ptr<Table> table, int port, uint32_t size_limit)
    : table_(std::move(table)), port_(port), size_limit_(size_limit) {}

LogSink::~LogSink() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Destroying the children here ends the life of every pointer ChildSink gave out.
  children_.clear();
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool LogSink::Accepts(int category, bool* has_format, std::string* format) const {
  if (category < 0 || category >= kLogCategoryCount) return false;
  std::lock_guard<std::mutex> lock(table_->mutex);
  const Category& c = table_->categories[size_t(category)];
  if (!c.registered || !c.enabled) return false;
  *has_format = c.has_format;
  // The format is copied out so that the caller can use it after the table lock is released.
  if (c.has_format) *format = c.format;
  return true;
}

void LogSink::Write(int category, const std::string& text) {
  bool has_format = false;
  std::string format;
  if (!Accepts(category, &has_format, &format)) return;
  Emit(FormatLogLine(has_format ? &format : nullptr, text), category);
}

void LogSink::Emit(const std::string& line, int category) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (file_) {
    std::fwrite(line.data(), 1, line.size(), file_);
    // The line break is added for the file alone; Output gets the line without one. Flushing each
    // line hands it to the system before the next is written.
    std::fputc('\n', file_);
    std::fflush(file_);
    return;
  }
  Output(line, category, GetTickCount());
}

void LogSink::WriteChar(char ch, int category) {
  bool has_format = false;
  std::string format;
  // Accepts serves only as the gate here; a category's format is not applied to single characters.
  if (!Accepts(category, &has_format, &format)) return;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!file_) {
    Output(std::string(1, ch), category, GetTickCount());
    return;
  }
  long length = std::ftell(file_);
  // A limit of 0 means no limit, and a failed ftell skips the test. The length is tested before
  // the character is written, so the file may reach the limit exactly.
  if (size_limit_ != 0 && length >= 0 && uint64_t(length) >= size_limit_) {
    // Reopening in write mode empties the file and keeps the same path.
    std::FILE* emptied = std::freopen(nullptr, "wb", file_);
    // freopen closes the old stream even when it fails, so the result must replace the pointer,
    // null included.
    file_ = emptied;
    if (!file_) return;
  }
  std::fputc(ch, file_);
  std::fflush(file_);
}

// Registering a number again replaces its name and format and leaves it disabled until it is
// enabled once more.
bool LogSink::RegisterCategory(const std::string& name, int number, const char* format) {
  if (number < 0 || number >= kLogCategoryCount) return false;
  std::lock_guard<std::mutex> lock(table_->mutex);
  Category& c = table_->categories[size_t(number)];
  c.registered = true;
  c.enabled = false;
  c.name = name;
  // Kept apart from the text because an empty format differs from none: it produces an empty line,
  // while no format passes the text through.
  c.has_format = format != nullptr;
  c.format = format ? format : "";
  return true;
}

void LogSink::EnableAll(bool on) {
  std::lock_guard<std::mutex> lock(table_->mutex);
  for (Category& c : table_->categories)
    if (c.registered) c.enabled = on;
}

bool LogSink::Enable(int number, bool on) {
  if (number < 0 || number >= kLogCategoryCount) return false;
  std::lock_guard<std::mutex> lock(table_->mutex);
  Category& c = table_->categories[size_t(number)];
  if (!c.registered) return false;
  c.enabled = on;
  return true;
}

bool LogSink::IsEnabled(int number) const {
  if (number < 0 || number >= kLogCategoryCount) return false;
  std::lock_guard<std::mutex> lock(table_->mutex);
  const Category& c = table_->categories[size_t(number)];
  return c.registered && c.enabled;
}

bool LogSink::IsRegistered(int number) const {
  if (number < 0 || number >= kLogCategoryCount) return false;
  std::lock_guard<std::mutex> lock(table_->mutex);
  return table_->categories[size_t(number)].registered;
}

std::string LogSink::CategoryName(int number) const {
  if (number < 0 || number >= kLogCategoryCount) return {};
  std::lock_guard<std::mutex> lock(table_->mutex);
  return table_->categories[size_t(number)].name;
}

std::vector<int> LogSink::Categories() const {
  std::vector<int> numbers;
  std::lock_guard<std::mutex> lock(table_->mutex);
  for (int i = 0; i < kLogCategoryCount; ++i)
    if (table_->categories[size_t(i)].registered) numbers.push_back(i);
  return numbers;
}

// Any earlier file is closed first, so a failed open leaves the sink without one and later lines
// go to Output.
bool LogSink::OpenLogFile(const std::string& path, bool append) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (append) {
    std::FILE* existing = std::fopen(path.c_str(), "ab");
    if (existing) {
      // The position in a newly opened append stream need not be the end, so seek there before
      // measuring.
      std::fseek(existing, 0, SEEK_END);
      long length = std::ftell(existing);
      // With a limit of 1000, a file of 999 bytes is continued and one of 1000 is started over. An
      // empty file, including one that append mode has just created, also falls through to be
      // started afresh with Contents.
      if (length > 0 && (size_limit_ == 0 || uint64_t(length) < size_limit_)) {
        file_ = existing;
        return true;
      }
      std::fclose(existing);
    }
  }
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  std::string contents = Contents();
  if (!contents.empty()) {
    std::fwrite(contents.data(), 1, contents.size(), file_);
    std::fflush(file_);
  }
  return true;
}

void LogSink::CloseLogFile() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool LogSink::HasLogFile() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return file_ != nullptr;
}

uint32_t LogSink::SetSizeLimit(uint32_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  uint32_t previous = size_limit_;
  size_limit_ = bytes;
  return previous;
}

uint32_t LogSink::SizeLimit() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return size_limit_;
}

// Children go one level deep, since a sink with a port of its own gives none. The child is made on
// first request, returned again afterwards and owned by this sink. It starts with the default size
// limit, not the parent's.
LogSink* LogSink::ChildSink(int port) {
  if (port_ != 0 || port < kFirstLogPort || port > kLastLogPort) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto& child = children_[port];
  if (!child) child.reset(new LogSink(table_, port, kDefaultLogSizeLimit));
  return child.get();
}

// The base sink drops text when no file is open, and its empty Contents adds nothing to a new
// file.
void LogSink::Output(const std::string&, int, uint32_t) {}

std::string LogSink::Contents() const { return {}; }

std::vector<std::string> LogWindowPieces(const std::string& text) {
  std::vector<std::string> pieces;
  // Stores full-length pieces and returns the remainder, which is at most the limit long; a piece
  // of exactly the limit is not split.
  auto append_long = [&pieces](std::string_view piece) {
    while (piece.size() > kLogWindowPieceLimit) {
      pieces.emplace_back(piece.substr(0, kLogWindowPieceLimit));
      piece.remove_prefix(kLogWindowPieceLimit);
    }
    return piece;
  };
  std::string_view rest(text);
  bool after_break = false;
  for (;;) {
    size_t cut = rest.find_first_of("\r\n");
    if (cut == std::string_view::npos) break;
    std::string_view piece = rest.substr(0, cut);
    // An empty piece after a break is dropped, so "\r\n" counts as one break and blank lines
    // collapse: "a\r\n\r\nb" gives "a\r\n" and "b". A break at the very start is kept.
    if (!(piece.empty() && after_break)) {
      piece = append_long(piece);
      pieces.push_back(std::string(piece) + "\r\n");
    }
    after_break = true;
    rest.remove_prefix(cut + 1);
  }
  rest = append_long(rest);
  if (!rest.empty()) pieces.emplace_back(rest);
  return pieces;
}

std::string LogTextSink::Text() const {
  std::lock_guard<std::mutex> lock(text_mutex_);
  return text_;
}

void LogTextSink::Clear() {
  std::lock_guard<std::mutex> lock(text_mutex_);
  text_.clear();
}

// Emit and WriteChar call this with the sink's mutex held, so the order is that mutex first, then
// text_mutex_. Code holding text_mutex_ must not call Text or Contents, which lock it again.
void LogTextSink::Output(const std::string& text, int, uint32_t) {
  std::lock_guard<std::mutex> lock(text_mutex_);
  for (const std::string& piece : LogWindowPieces(text)) text_ += piece;
}

std::string LogTextSink::Contents() const { return Text(); }

}  // namespace vx::server
