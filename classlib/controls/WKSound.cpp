#include "classlib/controls/WKSound.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/kernel/kernel.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/winapp.h"

IMPLEMENT_SERIAL(CWKSound, CObject, 1)

namespace {

// Every sound from construction to destruction, by the token of its current play. Tokens are
// never reused, so a notice from a play that has ended (or from a sound that is gone, whose
// address a new sound may have taken) finds nothing and is ignored.
std::mutex g_liveLock;
std::map<DWORD_PTR, CWKSound*>* g_live = nullptr;
DWORD_PTR g_lastToken = 0;

// With g_liveLock held: moves `sound` from `old_token` (0: not registered) to a fresh token.
DWORD_PTR RegisterLocked(CWKSound* sound, DWORD_PTR old_token) {
  if (!g_live) g_live = new std::map<DWORD_PTR, CWKSound*>;
  if (old_token) g_live->erase(old_token);
  const DWORD_PTR token = ++g_lastToken;
  (*g_live)[token] = sound;
  return token;
}

DWORD ReadLE32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

HGLOBAL BlockOf(const void* bytes, DWORD size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size ? size : 1);
  if (!block) return nullptr;
  if (size) std::memcpy(GlobalLock(block), bytes, size);
  else GlobalLock(block);
  GlobalUnlock(block);
  return block;
}

}  // namespace

bool FindWaveChunks(const BYTE* data, DWORD size, WAVEFORMATEX* format, const BYTE** samples, DWORD* sampleBytes) {
  if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
  // In 64 bits: a RIFF size near 4 GB (what streaming writers leave) must not wrap to nothing.
  const DWORD riffEnd = DWORD(std::min<unsigned long long>(size, ReadLE32(data + 4) + 8ull));
  bool haveFormat = false, haveData = false;
  DWORD at = 12;
  while (at + 8 <= riffEnd) {
    const BYTE* chunk = data + at;
    const DWORD length = ReadLE32(chunk + 4);
    const DWORD available = riffEnd - at - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 14 || length > available) return false;
      *format = WAVEFORMATEX{};
      std::memcpy(format, chunk + 8, std::min<DWORD>(length, sizeof(WAVEFORMATEX)));
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      *samples = chunk + 8;
      *sampleBytes = std::min(length, available);
      haveData = true;
    }
    if (haveFormat && haveData) return true;
    // Chunks are padded to an even length.
    const unsigned long long next = at + 8ull + length + (length & 1);
    if (next >= riffEnd) return false;
    at = DWORD(next);
  }
  return false;
}

CWKSound::CWKSound() {
  std::lock_guard<std::mutex> guard(g_liveLock);
  m_token = RegisterLocked(this, 0);
}

CWKSound::~CWKSound() {
  Stop();
  CloseDevice();
  FreeData();
  std::lock_guard<std::mutex> guard(g_liveLock);
  g_live->erase(m_token);
  if (g_live->empty()) {
    delete g_live;
    g_live = nullptr;
  }
}

bool CWKSound::IsLive(const CWKSound* sound) {
  std::lock_guard<std::mutex> guard(g_liveLock);
  return g_live && std::any_of(g_live->begin(), g_live->end(), [&](const auto& e) { return e.second == sound; });
}

void CWKSound::FreeData() {
  if (m_hData) {
    GlobalUnlock(m_hData);
    GlobalFree(m_hData);
  }
  m_hData = nullptr;
  m_pData = nullptr;
  m_nDataSize = 0;
}

BOOL CWKSound::TakeData(HGLOBAL block) {
  Stop();
  FreeData();
  if (!block) return FALSE;
  m_hData = block;
  m_nDataSize = DWORD(GlobalSize(block));
  m_pData = static_cast<BYTE*>(GlobalLock(block));
  return IsValid();
}

BOOL CWKSound::Create(LPCSTR path) {
  m_strFileName = path;
  if (!path) return FALSE;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  const DWORD size = GetFileSize(file, nullptr);
  std::vector<BYTE> bytes(size == INVALID_FILE_SIZE ? 0 : size);
  DWORD got = 0;
  const BOOL read = ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr) && got == bytes.size();
  CloseHandle(file);
  if (!read) return FALSE;
  m_source = kFilePath;
  m_nResourceId = 0;
  m_strPath = path;
  return TakeData(BlockOf(bytes.data(), got));
}

BOOL CWKSound::Create(CFile& file) {
  const ULONGLONG position = file.GetPosition();
  const ULONGLONG length = file.GetLength();
  if (length <= position) return FALSE;
  const DWORD size = DWORD(length - position);
  std::vector<BYTE> bytes(size);
  if (file.Read(bytes.data(), size) != size) return FALSE;
  m_source = kFileObject;
  m_nResourceId = 0;
  return TakeData(BlockOf(bytes.data(), size));
}

BOOL CWKSound::Create(UINT resourceId, HMODULE module) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(resourceId), "WAVE");
  if (!found) return FALSE;
  HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return FALSE;
  m_source = kResource;
  m_hModule = module;
  m_nSourceId = resourceId;
  m_nResourceId = resourceId;
  return TakeData(BlockOf(bytes, SizeofResource(module, found)));
}

BOOL CWKSound::IsValid() const {
  WAVEFORMATEX format;
  const BYTE* samples = nullptr;
  DWORD bytes = 0;
  return waveOutGetNumDevs() > 0 && m_pData && FindWaveChunks(m_pData, m_nDataSize, &format, &samples, &bytes);
}

void CWKSound::CloseDevice() {
  if (m_hDevice) {
    waveOutReset(m_hDevice);
    if (m_hHeader) {
      waveOutUnprepareHeader(m_hDevice, static_cast<LPWAVEHDR>(GlobalLock(m_hHeader)), sizeof(WAVEHDR));
      GlobalUnlock(m_hHeader);
    }
    waveOutClose(m_hDevice);
    m_hDevice = nullptr;
  }
  for (HGLOBAL* block : {&m_hHeader, &m_hSamples}) {
    if (*block) GlobalFree(*block);
    *block = nullptr;
  }
  m_bStarted = FALSE;
}

// On the device's thread: only the play's token travels; the sink decides on its own thread.
void CWKSound::DeviceCallback(HWAVEOUT, UINT message, DWORD_PTR token, DWORD_PTR, DWORD_PTR) {
  if (message != WOM_DONE || !token) return;
  ::PostMessageA(CWKSoundWnd::Get().GetSafeHwnd(), WKSOUND_BUFFER_DONE, WPARAM(token), 0);
}

BOOL CWKSound::StartOnDevice() {
  if (m_hOwner && ::SendMessageA(m_hOwner, WKSOUND_ABOUT_TO_PLAY, 0, reinterpret_cast<LPARAM>(this))) return FALSE;
  CloseDevice();
  const BYTE* samples = nullptr;
  DWORD bytes = 0;
  if (!FindWaveChunks(m_pData, m_nDataSize, &m_format, &samples, &bytes)) return FALSE;
  CWKSoundWnd::Get();  // the sink exists before the first notice can come
  m_bStopNotice = FALSE;
  {
    std::lock_guard<std::mutex> guard(g_liveLock);
    m_token = RegisterLocked(this, m_token);
  }
  m_mmLast = waveOutOpen(&m_hDevice, WAVE_MAPPER, &m_format, reinterpret_cast<DWORD_PTR>(&DeviceCallback), m_token,
                         CALLBACK_FUNCTION);
  if (m_mmLast != 0) {
    m_hDevice = nullptr;
    return FALSE;
  }
  m_hHeader = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(WAVEHDR));
  m_hSamples = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes + 1);
  if (!m_hHeader || !m_hSamples) return FALSE;
  auto* header = static_cast<LPWAVEHDR>(GlobalLock(m_hHeader));
  auto* copy = static_cast<BYTE*>(GlobalLock(m_hSamples));
  std::memcpy(copy, samples, bytes);
  header->lpData = reinterpret_cast<LPSTR>(copy);
  header->dwBufferLength = bytes;
  header->dwUser = m_token;
  m_mmLast = waveOutPrepareHeader(m_hDevice, header, sizeof(WAVEHDR));
  if (m_mmLast != 0) return FALSE;
  m_bPlaying = TRUE;
  m_bStarted = TRUE;
  m_mmLast = waveOutWrite(m_hDevice, header, sizeof(WAVEHDR));
  if (m_mmLast != 0) {
    m_bPlaying = FALSE;
    CloseDevice();
    return FALSE;
  }
  return TRUE;
}

BOOL CWKSound::Play(BOOL loop, BOOL throughDevice) {
  Stop();
  if (!m_pData) return FALSE;
  if (!throughDevice) return PlaySoundA(reinterpret_cast<LPCSTR>(m_pData), nullptr, SND_MEMORY | SND_SYNC);
  m_bLoop = loop;
  return StartOnDevice();
}

// A play stopped on the device ends as one that ran out does: its owner hears 0x8098 from the
// sink. The device's own notices of the stopped play are stale from here on.
void CWKSound::Stop() {
  if (!m_bPlaying) return;
  m_bPlaying = FALSE;
  const bool on_device = m_hDevice != nullptr;
  if (m_hDevice) {
    waveOutPause(m_hDevice);
    CloseDevice();
  }
  PlaySoundA(nullptr, nullptr, 0);
  if (on_device && m_hOwner) {
    {
      std::lock_guard<std::mutex> guard(g_liveLock);
      m_token = RegisterLocked(this, m_token);
    }
    m_bStopNotice = TRUE;
    ::PostMessageA(CWKSoundWnd::Get().GetSafeHwnd(), WKSOUND_BUFFER_DONE, WPARAM(m_token), 0);
  }
}

void CWKSound::OnBufferDone(DWORD_PTR token) {
  CWKSound* sound = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_liveLock);
    if (!g_live) return;
    auto it = g_live->find(token);
    if (it == g_live->end()) return;
    sound = it->second;
  }
  // Sounds are made and destroyed on this thread, so the one found stays until we return to the
  // message loop, unless the owner deletes it from one of the messages sent below.
  if (!sound->m_bPlaying) {
    if (sound->m_bStopNotice) {
      sound->m_bStopNotice = FALSE;
      if (sound->m_hOwner) ::SendMessageA(sound->m_hOwner, WKSOUND_DONE, 0, reinterpret_cast<LPARAM>(sound));
    }
    return;
  }
  if (sound->m_hDevice && sound->m_hHeader) {
    waveOutUnprepareHeader(sound->m_hDevice, static_cast<LPWAVEHDR>(GlobalLock(sound->m_hHeader)), sizeof(WAVEHDR));
    GlobalUnlock(sound->m_hHeader);
    waveOutReset(sound->m_hDevice);
  }
  if (sound->m_bLoop) {
    if (sound->m_hOwner) ::SendMessageA(sound->m_hOwner, WKSOUND_LOOP, 0, reinterpret_cast<LPARAM>(sound));
    if (!IsLive(sound)) return;
    if (sound->m_bPlaying && sound->StartOnDevice()) return;
  }
  if (!IsLive(sound)) return;
  sound->CloseDevice();
  sound->m_bPlaying = FALSE;
  if (sound->m_hOwner) ::SendMessageA(sound->m_hOwner, WKSOUND_DONE, 0, reinterpret_cast<LPARAM>(sound));
}

// Four fields whatever the kind: kind, module, resource id (u32 each) and the path. The module is
// always written as 0 and read as "the program's resources" whatever it holds: a module handle is
// an address of one run and means nothing in the next.
void CWKSound::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << DWORD(m_source) << DWORD(0) << DWORD(m_nSourceId);
    ar << m_strPath;
    return;
  }
  DWORD source = 0, module = 0, id = 0;
  CString path;
  ar >> source >> module >> id >> path;
  if (source == kFilePath) {
    Create(path);
  } else if (source == kResource) {
    // The resource library first, then the program itself.
    HMODULE resources = AfxGetResourceHandle();
    if (!(resources && Create(id, resources))) Create(id, GetModuleHandleA(nullptr));
  }
}

CWKSoundWnd& CWKSoundWnd::Get() {
  static CWKSoundWnd* sink = [] {
    auto* wnd = new CWKSoundWnd;
    if (!wnd->CreateEx(0, AfxRegisterWndClass(0), "CWKSoundWnd Notification Sink", WS_POPUP, 0, 0, 0, 0, nullptr,
                       nullptr)) {
      delete wnd;
      AfxThrowResourceException();
    }
    return wnd;
  }();
  return *sink;
}

LRESULT CWKSoundWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WKSOUND_BUFFER_DONE) {
    CWKSound::OnBufferDone(DWORD_PTR(wParam));
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
