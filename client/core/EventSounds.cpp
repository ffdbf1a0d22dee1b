/*
 * Finds an event's sound file in the current user's registry and plays it through one shared sound
 * object, made on first use and kept until ReleaseEventSound.
 */
#include "client/core/EventSounds.h"

#include "classlib/controls/WKSound.h"
#include "platform/kernel/kernel.h"
#include "platform/mfc/winapp.h"
#include "platform/registry/registry.h"

namespace {
CWKSound* g_sound = nullptr;
}  // namespace

CString GetEventSoundFile(LPCSTR eventKey) {
  HKEY key = nullptr;
  const CString path = CString(kSoundSchemeKey) + eventKey;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return CString();
  char value[MAX_PATH] = {};
  // One byte is held back so that the zeroed buffer stays terminated even if the stored text is
  // not; a longer value fails the query and gives an empty name.
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  const LONG result = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || !value[0]) return CString();
  CString file = value;
  // With Windows in C:\Windows, "ring.wav" becomes C:\Windows\media\ring.wav, while
  // "sounds\ring.wav" is kept as it is.
  if (file.FindOneOf("\\/") < 0) {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    file = CString(windows) + "\\media\\" + file;
  }
  return file;
}

BOOL PlayEventSound(LPCSTR eventKey, HWND window) {
  CWinApp* app = AfxGetApp();
  if (app && app->GetProfileInt("Receiving", "Notification", 0)) return FALSE;
  if (!g_sound) g_sound = new CWKSound;
  g_sound->SetOwner(window);
  const CString file = GetEventSoundFile(eventKey);
  if (file.IsEmpty() || !g_sound->Create(file)) return FALSE;
  return g_sound->Play(FALSE, TRUE);
}

void ReleaseEventSound() {
  delete g_sound;
  g_sound = nullptr;
}
