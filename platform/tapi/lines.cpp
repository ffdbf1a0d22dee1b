// Line applications without line devices: initialising works, so callers take the "no lines"
// path they already have, and every device call fails as for an unknown device.
#include <mutex>
#include <set>

#include "platform/tapi/tapi.h"

namespace {

std::mutex g_lock;
std::set<uintptr_t> g_apps;
uintptr_t g_next_app = 1;

bool Live(HLINEAPP app) {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_apps.count(reinterpret_cast<uintptr_t>(app)) != 0;
}

}  // namespace

LONG lineInitialize(HLINEAPP* app, HINSTANCE, LINECALLBACK, LPCSTR, LPDWORD num_devices) {
  if (!app || !num_devices) return LONG(LINEERR_INVALPOINTER);
  std::lock_guard<std::mutex> hold(g_lock);
  uintptr_t id = g_next_app++;
  g_apps.insert(id);
  *app = reinterpret_cast<HLINEAPP>(id);
  *num_devices = 0;
  return 0;
}

LONG lineShutdown(HLINEAPP app) {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_apps.erase(reinterpret_cast<uintptr_t>(app)) ? 0 : LONG(LINEERR_INVALAPPHANDLE);
}

LONG lineNegotiateAPIVersion(HLINEAPP app, DWORD, DWORD, DWORD, LPDWORD, LPDWORD) {
  return Live(app) ? LONG(LINEERR_BADDEVICEID) : LONG(LINEERR_INVALAPPHANDLE);
}

LONG lineGetDevCaps(HLINEAPP app, DWORD, DWORD, DWORD, LINEDEVCAPS*) {
  return Live(app) ? LONG(LINEERR_BADDEVICEID) : LONG(LINEERR_INVALAPPHANDLE);
}

LONG lineTranslateAddress(HLINEAPP app, DWORD, DWORD, LPCSTR, DWORD, DWORD, LINETRANSLATEOUTPUT*) {
  return Live(app) ? LONG(LINEERR_BADDEVICEID) : LONG(LINEERR_INVALAPPHANDLE);
}

