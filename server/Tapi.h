// The telephony line wrapper: turns a number into the dialable string of the user's current
// dialing location through a fax-capable line. Calls are never placed through it (the engine
// dials with modem commands), and on a machine without line devices every translation yields ""
// so the caller dials the number as it prepared it.
#pragma once

#include "faxservices/TapiBuffer.h"
#include "platform/kernel/types.h"
#include "platform/mfc/cstring.h"
#include "platform/tapi/tapi.h"

namespace vx::server {

class CTapi {
 public:
  // Zeroes the handles and counts and becomes the process's current CTapi.
  CTapi();
  ~CTapi();
  CTapi(const CTapi&) = delete;
  CTapi& operator=(const CTapi&) = delete;

  static CTapi* Current();

  BOOL Init(HINSTANCE instance);
  BOOL Shutdown();
  BOOL FindFaxLine();
  // The dialable string into `out`, which holds `out_size` bytes (cut to fit, always terminated).
  BOOL TranslateAddress(const char* address, char* out, size_t out_size);
  // 1 for 0, else 0 with a debug text for the codes it knows; REINIT shuts the object down.
  BOOL HandleError(LONG code);
  // A zero-filled block of at least `size` bytes (the old one reused or freed) with dwTotalSize
  // set, or NULL.
  static void* CheckAndReAllocBuffer(void* block, DWORD size) { return server::CheckAndReAllocBuffer(block, size); }

  // Construct, Init, FindFaxLine, TranslateAddress into 52 bytes, Shutdown: the result or "".
  static CString TranslateDialString(CString number);

  DWORD DeviceCount() const { return num_devices_; }
  DWORD DeviceID() const { return device_id_; }
  const char* LineName() const { return line_name_; }

 private:
  HLINEAPP app_ = nullptr;
  HLINEAPP app_second_ = nullptr;
  DWORD api_version_ = 0;
  DWORD num_devices_ = 0;
  HINSTANCE instance_ = nullptr;
  DWORD device_id_ = 0;
  BOOL shutting_down_ = FALSE;
  char line_name_[256] = {};
};

}  // namespace vx::server
