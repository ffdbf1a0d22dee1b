// The device monitor's error type: a failed call's message, its system code and where it failed.
#pragma once

#include <string>

class Exception {
 public:
  Exception(std::string message, int code, std::string sourceFile, int line)
      : message_(std::move(message)), code_(code), sourceFile_(std::move(sourceFile)), line_(line) {}
  virtual ~Exception() = default;

  // The code in decimal, or an empty text for code 0.
  virtual std::string describe() const;
  virtual int getCode() const { return code_; }
  virtual std::string getMessage() const { return message_; }

  const std::string& sourceFile() const { return sourceFile_; }
  int line() const { return line_; }

 private:
  std::string message_;
  int code_;
  std::string sourceFile_;
  int line_;
};

class Win32Exception : public Exception {
 public:
  using Exception::Exception;
  // "Win32(" + the code + the system's text for it, with no line breaks; empty for code 0.
  std::string describe() const override;
};

// Throws a Win32Exception for the calling source file and line.
#define THROW_WIN32(message, code) throw Win32Exception((message), (code), __FILE__, __LINE__)
