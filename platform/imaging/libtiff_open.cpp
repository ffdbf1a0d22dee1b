/*
 * Prepares libtiff's open options so that messages land in strings the caller owns, which must
 * outlive their use by libtiff.
 */
#include "platform/imaging/libtiff_open.h"

#include <cstdarg>
#include <cstdio>

#include "platform/imaging/tiff_pages.h"

namespace vx::imaging {
namespace {

int CaptureMessage(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  // A null sink drops the message; a filled one keeps its first.
  if (auto* out = static_cast<std::string*>(user); out && out->empty()) {
    char buf[256];
    vsnprintf(buf, sizeof buf, fmt, ap);
    *out = std::string(module ? module : "tiff") + ": " + buf;
  }
  // Nonzero marks the message as handled, so libtiff does not pass it on to its global handler.
  return 1;
}

}  // namespace

LibtiffOpenOptions::LibtiffOpenOptions(std::string* error_sink, std::string* warning_sink)
    : options_(TIFFOpenOptionsAlloc()) {
  TIFFOpenOptionsSetErrorHandlerExtR(options_, CaptureMessage, error_sink);
  TIFFOpenOptionsSetWarningHandlerExtR(options_, CaptureMessage, warning_sink);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options_, static_cast<tmsize_t>(kMaxPagePixels));
}

LibtiffOpenOptions::~LibtiffOpenOptions() { TIFFOpenOptionsFree(options_); }

}  // namespace vx::imaging
