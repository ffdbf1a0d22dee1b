// Wave output on ALSA's default PCM: a device thread plays the queued buffers in order.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "platform/sound/mmsystem.h"
#include "platform/sound/wave_device.h"

// Plays caller-owned buffers through ALSA, with one thread for each open device. waveOutOpen
// configures the PCM, registers the handle and starts DeviceThread; waveOutWrite queues headers,
// which the thread takes from the front, writes slice by slice and hands back through the
// callback. Pause, restart and reset only change the shared state under lock and let the thread
// notice it at its next slice, except that reset also empties the PCM itself. lock and pcm_lock
// are never held together. A close succeeds only once the queue is empty.
struct HWAVEOUT__ {
  snd_pcm_t* pcm = nullptr;
  WAVEFORMATEX format{};
  LPWAVECALLBACK callback = nullptr;
  DWORD_PTR instance = 0;

  std::mutex lock;  // guards the fields below
  std::condition_variable wake;
  std::deque<WAVEHDR*> queue;
  size_t offset = 0;  // bytes of the front buffer already played
  bool paused = false, stopping = false;
  unsigned generation = 0;  // a reset makes a write in progress stale
  unsigned restarts = 0;    // a restart after a pause starts the clock anew

  std::mutex pcm_lock;  // ALSA calls on the PCM, from the device thread and from Reset
  std::thread thread;
};

namespace vx::sound {
namespace {

using Clock = std::chrono::steady_clock;

// Guards g_devices, the handles now open, against which each call checks the handle it was given.
std::mutex g_devices_lock;
std::set<HWAVEOUT> g_devices;

void Quiet(const char*, int, const char*, int, const char*, ...) {}

// The error handler belongs to the whole process, so it is set once; without it ALSA prints its
// complaints to stderr, even for a mere probe for a device.
void SilenceAlsa() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(Quiet); });
}

bool Known(HWAVEOUT device) {
  std::lock_guard<std::mutex> hold(g_devices_lock);
  return device && g_devices.count(device);
}

// Called with no lock held, so a callback may itself call waveOutWrite or another function that
// takes the device's lock.
void Notify(HWAVEOUT d, UINT message, DWORD_PTR param) {
  if (d->callback) d->callback(d, message, d->instance, param, 0);
}

// Leaves WHDR_PREPARED set, so the owner can write the same buffer again. The caller holds the
// device's lock.
void MarkDone(WAVEHDR* h) { h->dwFlags = (h->dwFlags & ~DWORD(WHDR_INQUEUE)) | WHDR_DONE; }

// Plays the queue. Writes go in slices of about 50 ms and are paced by the clock (at most 200 ms
// ahead), so a device that takes data faster than it plays (a file) still plays in real time and
// Reset and Pause take effect within a slice.
void DeviceThread(HWAVEOUT d) {
  const size_t frame = d->format.nBlockAlign;
  const size_t slice = std::max<size_t>(1, d->format.nSamplesPerSec / 20) * frame;
  const auto lead = std::chrono::milliseconds(200);
  Clock::time_point start{};
  uint64_t frames_played = 0;
  unsigned restarts = 0;
  std::unique_lock<std::mutex> hold(d->lock);
  for (;;) {
    d->wake.wait(hold, [&] { return d->stopping || (!d->paused && !d->queue.empty()); });
    if (d->stopping) return;
    // The time spent paused would otherwise make the following slices look overdue, and they would
    // all go out at once.
    if (restarts != d->restarts) {
      restarts = d->restarts;
      frames_played = 0;
    }
    WAVEHDR* h = d->queue.front();
    if (frames_played == 0) start = Clock::now();
    // Cut to whole frames. With 4-byte frames and a 10-byte buffer, 8 bytes are played; the next
    // pass gets 0, which ends the buffer and drops the last 2 bytes.
    size_t bytes = std::min(slice, size_t(h->dwBufferLength) - d->offset) / frame * frame;
    const char* data = h->lpData + d->offset;
    // Remembered while the lock is held, to tell after the write whether a reset has taken the
    // buffer away.
    unsigned generation = d->generation;
    hold.unlock();

    auto due = start + std::chrono::microseconds(frames_played * 1000000 / d->format.nSamplesPerSec);
    // At 8000 Hz a slice is 400 frames, or 50 ms. The first five, due at 0 to 200 ms, go out at
    // once, and the sixth, due at 250 ms, waits until 50 ms.
    std::this_thread::sleep_until(due - lead);
    {
      std::lock_guard<std::mutex> pcm(d->pcm_lock);
      for (size_t done = 0; done < bytes;) {
        snd_pcm_sframes_t n = snd_pcm_writei(d->pcm, data + done, (bytes - done) / frame);
        // An underrun, a suspend or an interrupted call can be recovered; n then becomes 0 and the
        // same data is tried again.
        if (n < 0) n = snd_pcm_recover(d->pcm, int(n), 1) < 0 ? -1 : 0;
        if (n < 0) break;  // the device is gone: the buffer counts as played
        done += size_t(n) * frame;
      }
    }
    frames_played += bytes / frame;

    hold.lock();
    // The header is the caller's again and offset may already serve a new queue, so neither may be
    // touched.
    if (generation != d->generation) {  // reset meanwhile: that buffer is already back
      frames_played = 0;
      continue;
    }
    d->offset += bytes;
    if (bytes == 0 || d->offset >= h->dwBufferLength) {
      d->queue.pop_front();
      d->offset = 0;
      // Marked before the lock is released, so the callback finds the buffer free to unprepare or
      // queue again.
      MarkDone(h);
      // A buffer written after a gap starts a fresh clock instead of rushing to catch up.
      if (d->queue.empty()) frames_played = 0;
      hold.unlock();
      Notify(d, WOM_DONE, DWORD_PTR(h));
      hold.lock();
    }
  }
}

}  // namespace

bool HasDefaultDevice() {
  SilenceAlsa();
  snd_pcm_t* pcm = nullptr;
  // Non-blocking, so a device in use elsewhere fails at once instead of making the caller wait.
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
  snd_pcm_close(pcm);
  return true;
}

}  // namespace vx::sound

using namespace vx::sound;

UINT waveOutGetNumDevs() { return HasDefaultDevice() ? 1 : 0; }

MMRESULT waveOutOpen(LPHWAVEOUT device, UINT device_id, LPCWAVEFORMATEX f, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
  if (device_id != WAVE_MAPPER && device_id != 0) return MMSYSERR_BADDEVICEID;
  if (!f || (!device && !(flags & WAVE_FORMAT_QUERY))) return MMSYSERR_INVALPARAM;
  DWORD kind = flags & CALLBACK_TYPEMASK;
  if (kind != CALLBACK_NULL && kind != CALLBACK_FUNCTION) return MMSYSERR_INVALFLAG;
  // The block size must follow from the other fields, because the device thread uses it as its
  // frame size: 2 channels of 16 bits need 4.
  if (f->wFormatTag != WAVE_FORMAT_PCM || f->nChannels < 1 || f->nChannels > 8 ||
      (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) || f->nSamplesPerSec < 1000 ||
      f->nSamplesPerSec > 192000 || f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8)
    return WAVERR_BADFORMAT;
  SilenceAlsa();
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return MMSYSERR_NODRIVER;
  snd_pcm_format_t format = f->wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
  if (snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, f->nChannels, f->nSamplesPerSec, 1,
                         200000) < 0) {
    snd_pcm_close(pcm);
    return WAVERR_BADFORMAT;
  }
  // A query gets this far so that ALSA itself has accepted the format.
  if (flags & WAVE_FORMAT_QUERY) {
    snd_pcm_close(pcm);
    return MMSYSERR_NOERROR;
  }
  auto* d = new HWAVEOUT__;
  d->pcm = pcm;
  d->format = *f;
  d->callback = kind == CALLBACK_FUNCTION ? reinterpret_cast<LPWAVECALLBACK>(callback) : nullptr;
  d->instance = instance;
  {
    // Registered before the thread starts and WOM_OPEN is sent, so a callback can already use the
    // handle.
    std::lock_guard<std::mutex> hold(g_devices_lock);
    g_devices.insert(d);
  }
  // The PCM, format, callback and instance are read without the lock, so they must be set before
  // the thread starts.
  d->thread = std::thread(DeviceThread, d);
  *device = d;
  Notify(d, WOM_OPEN, 0);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR h, UINT size) {
  if (!Known(device)) return MMSYSERR_INVALHANDLE;
  if (!h || size < sizeof(WAVEHDR) || !h->lpData) return MMSYSERR_INVALPARAM;
  h->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR h, UINT size) {
  if (!Known(device)) return MMSYSERR_INVALHANDLE;
  if (!h || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> hold(device->lock);
  if (h->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  h->dwFlags &= ~DWORD(WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR h, UINT size) {
  if (!Known(device)) return MMSYSERR_INVALHANDLE;
  if (!h || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  if (!(h->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  std::lock_guard<std::mutex> hold(device->lock);
  if (h->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  h->dwFlags = (h->dwFlags & ~DWORD(WHDR_DONE)) | WHDR_INQUEUE;
  device->queue.push_back(h);
  device->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT device) {
  if (!Known(device)) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> hold(device->lock);
  device->paused = true;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT device) {
  if (!Known(device)) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> hold(device->lock);
  // Counted only after a real pause; a restart of a device that is playing leaves its clock alone.
  if (device->paused) ++device->restarts;
  device->paused = false;
  device->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT device) {
  if (!Known(device)) return MMSYSERR_INVALHANDLE;
  std::deque<WAVEHDR*> returned;
  {
    std::lock_guard<std::mutex> hold(device->lock);
    returned.swap(device->queue);
    device->offset = 0;
    device->paused = false;
    // Tells a device thread that is between taking a slice and finishing it that its buffer is
    // gone.
    ++device->generation;
    for (WAVEHDR* h : returned) MarkDone(h);
  }
  {
    // Waits for a slice being written. Dropping discards what ALSA still holds, and preparing
    // makes the PCM writable again.
    std::lock_guard<std::mutex> pcm(device->pcm_lock);
    snd_pcm_drop(device->pcm);
    snd_pcm_prepare(device->pcm);
  }
  for (WAVEHDR* h : returned) Notify(device, WOM_DONE, DWORD_PTR(h));
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) {
  if (!Known(device)) return MMSYSERR_INVALHANDLE;
  // From the device's own callback the thread cannot end under itself.
  if (device->thread.get_id() == std::this_thread::get_id()) return MMSYSERR_ERROR;
  {
    std::lock_guard<std::mutex> hold(device->lock);
    if (!device->queue.empty()) return WAVERR_STILLPLAYING;
    device->stopping = true;
    device->wake.notify_all();
  }
  // Joined without the lock, which the thread needs in order to wake and see stopping.
  device->thread.join();
  {
    std::lock_guard<std::mutex> hold(g_devices_lock);
    g_devices.erase(device);
  }
  // Plays out what ALSA still holds, since buffers count as done up to 200 ms before they are
  // heard.
  snd_pcm_drain(device->pcm);
  snd_pcm_close(device->pcm);
  // Sent while the device still exists, but after its removal from g_devices, so calls with this
  // handle from the callback are refused.
  Notify(device, WOM_CLOSE, 0);
  delete device;
  return MMSYSERR_NOERROR;
}
