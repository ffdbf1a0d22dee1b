// PlaySound: a WAVE file or memory image decoded with libsndfile and played through wave output.
#include <sndfile.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sound/mmsystem.h"

namespace vx::sound {
namespace {

// A memory image for libsndfile's virtual I/O.
struct Memory {
  const unsigned char* data;
  sf_count_t size, at = 0;
};

sf_count_t MemLength(void* user) { return static_cast<Memory*>(user)->size; }
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<Memory*>(user);
  sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->at + offset : m->size + offset;
  // Seeking exactly to the end is allowed, and the next read then returns 0. Keeping the position
  // within 0 and size is what stops the count in MemRead from going negative.
  if (to < 0 || to > m->size) return -1;
  return m->at = to;
}
sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
  auto* m = static_cast<Memory*>(user);
  sf_count_t n = std::min(count, m->size - m->at);
  std::memcpy(ptr, m->data + m->at, size_t(n));
  m->at += n;
  return n;
}
sf_count_t MemWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t MemTell(void* user) { return static_cast<Memory*>(user)->at; }

// 16-bit samples of any PCM wave; 8-bit data widens exactly (a byte v becomes (v - 128) * 256).
struct Sound {
  WAVEFORMATEX format{};
  std::vector<int16_t> samples;
};

// Takes over the handle and closes it whether or not decoding succeeds; a null handle from a
// failed open is simply a failure.
bool Decode(SNDFILE* f, const SF_INFO& info, Sound* out) {
  if (!f) return false;
  // These limits also keep the byte count in Play within a DWORD: (2^28 - 1) frames of 8 channels
  // at 2 bytes is 4294967280, just under 2^32.
  bool ok = info.channels > 0 && info.channels <= 8 && info.frames > 0 && info.frames < (1LL << 28);
  if (ok) {
    out->samples.resize(size_t(info.frames) * size_t(info.channels));
    // Counts frames, not single samples, and a file that ends early is refused. Stereo at 44100 Hz
    // then gets a block of 4 bytes and 176400 bytes per second.
    ok = sf_readf_short(f, out->samples.data(), info.frames) == info.frames;
    out->format = {WAVE_FORMAT_PCM, WORD(info.channels), DWORD(info.samplerate),
                   DWORD(info.samplerate * info.channels * 2), WORD(info.channels * 2), 16, 0};
  }
  sf_close(f);
  return ok;
}

bool LoadFile(const char* path, Sound* out) {
  SF_INFO info{};
  // Decode takes info by reference, so it sees the values that sf_open writes while the arguments
  // are evaluated.
  return Decode(sf_open(path, SFM_READ, &info), info, out);
}

// The image's length is what its RIFF header says (the caller gives no size).
bool LoadMemory(const unsigned char* data, Sound* out) {
  if (std::memcmp(data, "RIFF", 4) != 0) return false;
  uint32_t riff = uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 | uint32_t(data[7]) << 24;
  if (riff < 4 || riff > (1u << 30)) return false;
  // The RIFF size leaves out the 4-byte tag and the size field itself, hence the 8: a stored 2084
  // means an image of 2092 bytes.
  Memory m{data, sf_count_t(riff) + 8};
  SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
  SF_INFO info{};
  return Decode(sf_open_virtual(&io, SFM_READ, &info, &m), info, out);
}

// The one sound playing at a time.
class Player {
 public:
  // A thread still joinable when its std::thread is destroyed ends the process, so the sound is
  // stopped and joined first.
  ~Player() { Stop(); }
  bool Busy() {
    std::lock_guard<std::mutex> hold(lock_);
    // A background thread that has played out stays joinable until the next Stop, so finished_
    // tells it from one still playing.
    return thread_.joinable() && !finished_;
  }
  void Stop() {
    HWAVEOUT device;
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
      device = device_;
    }
    // Outside the lock: the reset hands the buffer back through Done, which takes it.
    if (device) waveOutReset(device);
    if (thread_.joinable()) thread_.join();
  }
  bool Start(std::unique_ptr<Sound> sound, bool loop, bool wait) {
    // Joins the previous thread before the shared flags are reset and thread_ is assigned;
    // assigning over a joinable thread would terminate the process. The old sound is therefore
    // gone even if the device then fails to open.
    Stop();
    HWAVEOUT device = nullptr;
    if (waveOutOpen(&device, WAVE_MAPPER, &sound->format, DWORD_PTR(&Player::Done), DWORD_PTR(this),
                    CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
      return false;
    {
      std::lock_guard<std::mutex> hold(lock_);
      device_ = device;
      stop_ = finished_ = false;
    }
    thread_ = std::thread(&Player::Play, this, std::move(sound), loop);
    // After this join the thread is no longer joinable, so Busy reports false.
    if (wait) thread_.join();
    return true;
  }

 private:
  static void Done(HWAVEOUT, UINT message, DWORD_PTR self, DWORD_PTR, DWORD_PTR) {
    if (message != WOM_DONE) return;
    auto* p = reinterpret_cast<Player*>(self);
    std::lock_guard<std::mutex> hold(p->lock_);
    p->buffer_done_ = true;
    p->done_.notify_all();
  }
  void Play(std::unique_ptr<Sound> sound, bool loop) {
    WAVEHDR h{};
    h.lpData = reinterpret_cast<LPSTR>(sound->samples.data());
    h.dwBufferLength = DWORD(sound->samples.size() * sizeof(int16_t));
    waveOutPrepareHeader(device_, &h, sizeof h);
    std::unique_lock<std::mutex> hold(lock_);
    while (!stop_) {
      // Cleared before the write, so a completion that arrives before the wait below is still seen
      // by its predicate.
      buffer_done_ = false;
      // Released for the write so that Done and Stop can take the lock meanwhile; stop_ is checked
      // again afterwards.
      hold.unlock();
      waveOutWrite(device_, &h, sizeof h);
      hold.lock();
      if (stop_) {  // stopped before the buffer was queued: its reset found nothing to end
        hold.unlock();
        waveOutReset(device_);
        hold.lock();
      }
      done_.wait(hold, [&] { return buffer_done_; });
      if (!loop) break;
    }
    HWAVEOUT device = device_;
    // Cleared before closing, so a later Stop finds no device and only joins the thread.
    device_ = nullptr;
    hold.unlock();
    waveOutUnprepareHeader(device, &h, sizeof h);
    waveOutClose(device);
    hold.lock();
    finished_ = true;
  }

  std::mutex lock_;
  std::condition_variable done_;
  HWAVEOUT device_ = nullptr;
  bool stop_ = false, finished_ = false, buffer_done_ = false;
  std::thread thread_;
};

Player& ThePlayer() {
  static Player player;
  return player;
}

}  // namespace
}  // namespace vx::sound

BOOL PlaySoundA(LPCSTR sound, HMODULE, DWORD flags) {
  using namespace vx::sound;
  Player& player = ThePlayer();
  if (!sound) {
    player.Stop();
    return TRUE;
  }
  if ((flags & SND_NOSTOP) && player.Busy()) return FALSE;
  auto decoded = std::make_unique<Sound>();
  bool loaded = (flags & SND_MEMORY) ? LoadMemory(reinterpret_cast<const unsigned char*>(sound), decoded.get())
                                     : LoadFile(sound, decoded.get());
  // Decoding comes before Start, so an unreadable sound leaves the current one playing.
  if (!loaded) return FALSE;
  // SND_LOOP alone also plays in the background, since waiting for an endless loop would block the
  // caller.
  bool async = flags & (SND_ASYNC | SND_LOOP);
  return player.Start(std::move(decoded), (flags & SND_LOOP) && async, !async) ? TRUE : FALSE;
}
