/*
 * Turns an error object's code into text for logs, with the Win32 variant asking the system for
 * its wording.
 */
#include "devicemonitor/Common/Exception.h"

#include "platform/kernel/kernel.h"

std::string Exception::describe() const {
  return code_ == 0 ? std::string() : std::to_string(code_);
}

std::string Win32Exception::describe() const {
  const int code = getCode();
  if (code == 0) return {};
  char text[256] = {};
  std::string system;
  // Ignoring inserts matters because no arguments are passed for placeholders such as %1 that some
  // system messages contain.
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(code), 1033, text, sizeof text, nullptr) != 0) {
    for (const char* p = text; *p; ++p)
      if (*p != '\r' && *p != '\n') system += *p;
  } else {
    system = "Error getting message:" + std::to_string(GetLastError());
  }
  return "Win32(" + std::to_string(code) + system;
}
