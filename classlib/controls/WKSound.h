// CWKSound: a wave sound (from a file, a file object or a "WAVE" resource) held in memory and
// played once or in a loop, through the wave-out device with notices to an owner window, or from
// memory through the simple play call. The device's completion notices reach the sounds through
// CWKSoundWnd, the one hidden window of the program, on the thread that owns it.
#pragma once

#include "platform/mfc/archive.h"
#include "platform/mfc/file.h"
#include "platform/mfc/object.h"
#include "platform/mfc/wnd.h"
#include "platform/sound/mmsystem.h"

// Messages to the owner (lParam = the sound) and to the sink window (wParam = the sound).
inline constexpr UINT WKSOUND_DONE = 0x8098;
inline constexpr UINT WKSOUND_LOOP = 0x8099;
inline constexpr UINT WKSOUND_ABOUT_TO_PLAY = 0x809A;  // sent; non-zero cancels the play
inline constexpr UINT WKSOUND_BUFFER_DONE = 0x809B;

class CWKSound : public CObject {
  DECLARE_SERIAL(CWKSound)

 public:
  enum Source { kFilePath = 0, kFileObject = 1, kResource = 2, kNone = 3 };

  CWKSound();
  ~CWKSound() override;
  CWKSound(const CWKSound&) = delete;
  CWKSound& operator=(const CWKSound&) = delete;

  void SetOwner(CWnd* owner) { m_hOwner = owner ? owner->GetSafeHwnd() : nullptr; }
  void SetOwner(HWND owner) { m_hOwner = owner; }
  HWND GetOwner() const { return m_hOwner; }

  BOOL Create(LPCSTR path);
  BOOL Create(CFile& file);
  BOOL Create(UINT resourceId, HMODULE module);
  // A wave-out device exists, there is data, and it holds a format and samples.
  BOOL IsValid() const;

  BOOL Play(BOOL loop = FALSE, BOOL throughDevice = TRUE);
  void Stop();
  BOOL IsPlaying() const { return m_bPlaying; }
  MMRESULT GetLastResult() const { return m_mmLast; }
  const WAVEFORMATEX& GetFormat() const { return m_format; }

  void Serialize(CArchive& ar) override;

  // The sink's handling of a finished buffer (for the sink window). The device thread never
  // touches a sound: it posts the token of the play it finished, and only a token that still
  // names a playing sound is acted on.
  static void OnBufferDone(DWORD_PTR token);
  static bool IsLive(const CWKSound* sound);
  // The token of the sound's current play (a new one for each start on the device).
  DWORD_PTR GetPlayToken() const { return m_token; }

 private:
  BOOL TakeData(HGLOBAL block);
  void FreeData();
  void CloseDevice();
  BOOL StartOnDevice();
  static void DeviceCallback(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR);

  HWND m_hOwner = nullptr;
  UINT m_nResourceId = 0;
  CString m_strFileName;
  HGLOBAL m_hData = nullptr;
  BYTE* m_pData = nullptr;
  DWORD m_nDataSize = 0;
  BOOL m_bPlaying = FALSE;
  BOOL m_bStarted = FALSE;
  BOOL m_bLoop = FALSE;
  MMRESULT m_mmLast = 0;
  HGLOBAL m_hSamples = nullptr;
  HGLOBAL m_hHeader = nullptr;
  HWAVEOUT m_hDevice = nullptr;
  WAVEFORMATEX m_format{};
  Source m_source = kNone;
  HMODULE m_hModule = nullptr;
  UINT m_nSourceId = 0;
  CString m_strPath;
  DWORD_PTR m_token = 0;  // the key of this sound in the live-sound registry
  BOOL m_bStopNotice = FALSE;  // stopped on the device: the owner is still to hear that it ended
};

// Finds the format and the samples of RIFF wave data; false when either is missing. Every size is
// checked against the block: a RIFF size past it is cut to it, a "data" chunk longer than what
// is left gives what is there, a "fmt " chunk past the end (or under 14 bytes) fails, and one
// shorter than the format is copied as far as it goes with the rest zero.
bool FindWaveChunks(const BYTE* data, DWORD size, WAVEFORMATEX* format, const BYTE** samples, DWORD* sampleBytes);

class CWKSoundWnd : public CWnd {
 public:
  // The program's sink window, created on first need (a resource exception when it cannot be).
  static CWKSoundWnd& Get();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
