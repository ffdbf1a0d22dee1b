/*
 * Uses TAPI to turn a phone number into the string to dial under the user's dialing rules. Init
 * opens the TAPI session, FindFaxLine picks the first suitable line and keeps its ID and API
 * version, and TranslateAddress needs both, so they must run in that order; Shutdown ends the
 * session. TranslateDialString does the whole sequence with a temporary object. Failures go
 * through HandleError, which writes to the debug output and may itself shut the session down.
 */
#include "server/Tapi.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/kernel.h"

namespace vx::server {
namespace {

// The most recently constructed object; the destructor clears it only if it still points to the
// object being destroyed.
CTapi* g_current = nullptr;

// lineInitialize is given this callback, but the calls made here return their results directly, so
// its messages can be dropped.
void LineCallback(DWORD, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  OutputDebugStringA("lineCallbackFunc message ignored\n");
}

}  // namespace

CTapi::CTapi() { g_current = this; }

CTapi::~CTapi() {
  Shutdown();
  if (g_current == this) g_current = nullptr;
}

CTapi* CTapi::Current() { return g_current; }

BOOL CTapi::Init(HINSTANCE instance) {
  // A session that is already open is kept, and the instance passed in is ignored.
  if (app_) return TRUE;
  instance_ = instance;
  LONG code = lineInitialize(&app_, instance, LineCallback, "CTapi", &num_devices_);
  if (code == 0 && num_devices_ == 0) return FALSE;
  if (code != 0) {
    HandleError(code);
    OutputDebugStringA("lineInitalize unhandled error\n");
    return FALSE;
  }
  OutputDebugStringA("Tapi initialized\n");
  return TRUE;
}

BOOL CTapi::Shutdown() {
  // HandleError calls Shutdown on LINEERR_REINIT, so a failing lineShutdown would come back in
  // here; the flag stops that recursion.
  if (!app_ || shutting_down_) return TRUE;
  shutting_down_ = TRUE;
  LONG code = lineShutdown(app_);
  if (code != 0) {
    HandleError(code);
    OutputDebugStringA("lineShutdown unhandled error\n");
  }
  // The handles are dropped even if lineShutdown failed, so a later Init opens a new session.
  app_ = nullptr;
  app_second_ = nullptr;
  shutting_down_ = FALSE;
  OutputDebugStringA("TAPI uninitialized\n");
  return TRUE;
}

BOOL CTapi::FindFaxLine() {
  auto* caps = static_cast<LINEDEVCAPS*>(CheckAndReAllocBuffer(nullptr, 1264));
  for (DWORD id = 0; caps && id < num_devices_; ++id) {
    DWORD version = 0, extension = 0;
    // The lowest and highest version are the same, so only a device that agrees to exactly this
    // one is considered.
    if (lineNegotiateAPIVersion(app_, id, 0x10004, 0x10004, &version, &extension) != 0 || version == 0) continue;
    LONG code = 0;
    caps = static_cast<LINEDEVCAPS*>(CheckAndReAllocBuffer(caps, caps->dwTotalSize));
    // TAPI fills in what fits and reports the size it needs. With a total of 1264 and a need of
    // 1500, the buffer grows to 1500 and the second call ends the loop.
    while (caps && (code = lineGetDevCaps(app_, id, version, 0, caps)) == 0 && caps->dwTotalSize < caps->dwNeededSize)
      caps = static_cast<LINEDEVCAPS*>(CheckAndReAllocBuffer(caps, caps->dwNeededSize));
    if (!caps) break;
    if (code != 0) {
      HandleError(code);
      OutputDebugStringA("lineGetDevCaps unhandled error\n");
      // The next device starts with a new buffer; if that allocation fails, the loop condition
      // ends the search.
      LocalFree(caps);
      caps = static_cast<LINEDEVCAPS*>(CheckAndReAllocBuffer(nullptr, 1264));
      continue;
    }
    // The line must carry voice calls, support a data modem and be able to make a call now.
    if (!(caps->dwBearerModes & LINEBEARERMODE_VOICE) || !(caps->dwMediaModes & LINEMEDIAMODE_DATAMODEM) ||
        !(caps->dwLineFeatures & LINEFEATURE_MAKECALL))
      continue;
    const char* name = "Line Unnamed";
    size_t name_size = strlen(name);
    // The name is used only if it is ASCII and lies inside the structure; otherwise the line still
    // counts, under the placeholder name.
    if (caps->dwLineNameSize && caps->dwLineNameOffset && caps->dwStringFormat == STRINGFORMAT_ASCII &&
        size_t(caps->dwLineNameOffset) + caps->dwLineNameSize <= caps->dwTotalSize) {
      name = reinterpret_cast<const char*>(caps) + caps->dwLineNameOffset;
      // The name need not end in a NUL within its stated size.
      name_size = strnlen(name, caps->dwLineNameSize);
    }
    name_size = std::min(name_size, sizeof line_name_ - 1);
    memcpy(line_name_, name, name_size);
    line_name_[name_size] = '\0';
    device_id_ = id;
    api_version_ = version;
    LocalFree(caps);
    return TRUE;
  }
  if (caps) LocalFree(caps);
  return FALSE;
}

// Repeats the translation with a larger buffer until the whole result fits. The result is TRUE
// with an empty string if the dialable string lies outside the structure.
BOOL CTapi::TranslateAddress(const char* address, char* out, size_t out_size) {
  auto* output = static_cast<LINETRANSLATEOUTPUT*>(CheckAndReAllocBuffer(nullptr, 1064));
  while (output) {
    LONG code = lineTranslateAddress(app_, device_id_, api_version_, address, 0,
                                     LINETRANSLATEOPTION_CANCELCALLWAITING, output);
    if (code != 0) {
      HandleError(code);
      OutputDebugStringA("lineTranslateOutput unhandled err\n");
      LocalFree(output);
      return FALSE;
    }
    if (output->dwTotalSize >= output->dwNeededSize) break;
    output = static_cast<LINETRANSLATEOUTPUT*>(CheckAndReAllocBuffer(output, output->dwNeededSize));
  }
  if (!output) return FALSE;
  // The dialable string, cut to the caller's buffer rather than past it.
  size_t n = 0;
  if (out_size && size_t(output->dwDialableStringOffset) + output->dwDialableStringSize <= output->dwTotalSize) {
    const char* text = reinterpret_cast<const char*>(output) + output->dwDialableStringOffset;
    // One byte is kept for the NUL: with a 52-byte buffer, a 60-character string is cut to 51.
    n = std::min(strnlen(text, output->dwDialableStringSize), out_size - 1);
    memcpy(out, text, n);
  }
  // A zero-sized buffer is not written to at all.
  if (out_size) out[n] = '\0';
  LocalFree(output);
  return TRUE;
}

// Only code 0 gives TRUE; a code without a case gives FALSE and no message.
BOOL CTapi::HandleError(LONG code) {
  switch (DWORD(code)) {
    case 0:
      return TRUE;
    case LINEERR_INIFILECORRUPT:
    case LINEERR_INVALCARD:
    case LINEERR_INVALLOCATION:
      OutputDebugStringA("The values in the INI file are invalid\n");
      break;
    case LINEERR_NODRIVER:
      OutputDebugStringA("There is a problem witch your Telephoney device driver\n");
      break;
    case LINEERR_NOMEM:
      OutputDebugStringA("Out of memory. Cancelling action\n");
      break;
    case LINEERR_OPERATIONFAILED:
      OutputDebugStringA("The TAPI operation failed\n");
      break;
    case LINEERR_RESOURCEUNAVAIL:
      OutputDebugStringA("A TAPI resource is unavailable at this time\n");
      break;
    case LINEERR_REINIT:
      // TAPI demands that the session be closed before it can be initialized again. Afterwards
      // app_ is null, so a caller needs a new Init before further line calls.
      Shutdown();
      break;
    case LINEERR_NOMULTIPLEINSTANCE:
      OutputDebugStringA("Remove one of your copies of your Telephony diriver\n");
      break;
    default:
      break;
  }
  return FALSE;
}

CString CTapi::TranslateDialString(CString number) {
  CTapi tapi;
  char out[52] = {};
  CString result;
  // Each step runs only if the one before it succeeded; after a failure the result stays empty.
  if (tapi.Init(nullptr) && tapi.FindFaxLine() && tapi.TranslateAddress(number, out, sizeof out)) result = out;
  // The destructor calls Shutdown again, which then finds app_ null and does nothing.
  tapi.Shutdown();
  return result;
}

}  // namespace vx::server
