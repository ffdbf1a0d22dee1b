// Wave output and PlaySound against ALSA's default PCM, which an asoundrc in the test's root routes
// to a WAVE file; libsndfile reads what came out and the fixtures it was made from.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/sound/mmsystem.h"
#include "tools/testmain/vx_test.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Checks the waveOut calls and PlaySoundA end to end by comparing samples. A test makes a chirp
// with MakeWave, plays it, and expects Played to return the samples libsndfile read from the
// source file. The Sound fixture redirects ALSA's default PCM before each test, and Notices
// collects what the device reports through its callback, so a test can wait for buffers to finish.
// A device must be closed before Played is called, because closing drains the PCM and completes
// the file. The last test stands outside the fixture, since it needs a default PCM that cannot be
// opened.
struct Fixture {
  std::string path;
  int channels, rate;
  std::vector<int16_t> samples;  // as libsndfile reads the file
};

// A chirp in a WAVE file of the given sample format.
Fixture MakeWave(const std::string& name, int format, int channels, int rate, double seconds) {
  Fixture f{vx::test::Root() + "/tmp/" + name, channels, rate, {}};
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | format;
  SNDFILE* out = sf_open(f.path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(out, nullptr) << sf_strerror(nullptr);
  std::vector<int16_t> frames;
  int n = int(rate * seconds);
  // The rising pitch makes stretches of the sound differ, so a lost, repeated or misplaced slice
  // shows up in the comparison. Each channel is shifted by one radian, so swapped channels show up
  // too. The peak of 12000 fits int16_t.
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < channels; ++c)
      frames.push_back(int16_t(12000 * std::sin(i * (0.05 + 0.0001 * i) + c)));
  sf_writef_short(out, frames.data(), n);
  sf_close(out);
  // The expected samples are read back rather than taken from frames, because an 8-bit file keeps
  // only part of each 16-bit value.
  SF_INFO back{};
  SNDFILE* in = sf_open(f.path.c_str(), SFM_READ, &back);
  f.samples.resize(size_t(back.frames * back.channels));
  sf_readf_short(in, f.samples.data(), back.frames);
  sf_close(in);
  return f;
}

// A file that cannot be opened gives an empty vector and leaves channels and rate as they were.
std::vector<int16_t> ReadSamples(const std::string& path, int* channels = nullptr, int* rate = nullptr) {
  SF_INFO info{};
  SNDFILE* in = sf_open(path.c_str(), SFM_READ, &info);
  if (!in) return {};
  std::vector<int16_t> out(size_t(info.frames * info.channels));
  // Shrinks the vector to the frames really read, in case the header promises more than the file
  // holds.
  out.resize(size_t(sf_readf_short(in, out.data(), info.frames) * info.channels));
  sf_close(in);
  if (channels) *channels = info.channels;
  if (rate) *rate = info.samplerate;
  return out;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Sound : public ::testing::Test {
 protected:
  // ALSA's standard configuration loads .asoundrc from HOME. ALSA_CONFIG_PATH would put another
  // configuration in its place, so it is cleared.
  void SetUp() override {
    home_ = vx::test::Root() + "/tmp/home";
    out_ = vx::test::Root() + "/tmp/played.wav";
    fs::create_directories(home_);
    setenv("HOME", home_.c_str(), 1);
    unsetenv("ALSA_CONFIG_PATH");
    // The null slave takes data as fast as it is given, so any real-time behaviour the tests see
    // comes from the pacing in the device thread. The exclamation mark replaces an existing
    // default PCM instead of merging with it.
    std::ofstream(home_ + "/.asoundrc") << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" << out_
                                        << "\"\n  format \"wav\"\n}\n";
  }
  // What the last play left in the file, then the file goes (the next open writes it anew).
  std::vector<int16_t> Played(int* channels = nullptr, int* rate = nullptr) {
    auto samples = ReadSamples(out_, channels, rate);
    // Without the removal, a later play that wrote nothing could pass on the samples of the one
    // before.
    fs::remove(out_);
    return samples;
  }
  std::string home_, out_;
};

// What the callback saw: each done buffer with the thread it came from.
struct Notices {
  // Guards both vectors: WOM_OPEN and WOM_CLOSE arrive on the thread that opens or closes, while
  // finished buffers arrive from the device thread, or from the caller of waveOutReset.
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<UINT, DWORD_PTR>> messages;
  std::vector<std::thread::id> threads;
  // Static, because the device takes a plain function pointer; the Notices object travels as the
  // instance value given to waveOutOpen.
  static void Callback(HWAVEOUT, UINT message, DWORD_PTR self, DWORD_PTR param, DWORD_PTR) {
    auto* n = reinterpret_cast<Notices*>(self);
    std::lock_guard<std::mutex> hold(n->lock);
    n->messages.push_back({message, param});
    n->threads.push_back(std::this_thread::get_id());
    n->changed.notify_all();
  }
  // Counts only WOM_DONE, so WOM_OPEN does not satisfy the wait. Messages that came before the
  // call count as well, and the result is false if fewer than count have arrived after ms
  // milliseconds.
  bool WaitDone(size_t count, int ms) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, std::chrono::milliseconds(ms), [&] {
      size_t done = 0;
      for (auto& m : messages) done += m.first == WOM_DONE;
      return done >= count;
    });
  }
};

// Derives the byte rate and block size: 2 channels at 22050 Hz and 16 bits give 88200 bytes per
// second and blocks of 4. Nothing is checked, so a test can also build a format that must be
// refused.
WAVEFORMATEX FormatOf(int channels, int rate, int bits) {
  return {WAVE_FORMAT_PCM, WORD(channels), DWORD(rate), DWORD(rate * channels * bits / 8),
          WORD(channels * bits / 8), WORD(bits), 0};
}

TEST_F(Sound, WaveOutPlaysBuffersInOrderOnADeviceThread) {
  ASSERT_EQ(waveOutGetNumDevs(), 1u);
  Fixture f = MakeWave("stereo16.wav", SF_FORMAT_PCM_16, 2, 22050, 0.6);
  WAVEFORMATEX format = FormatOf(2, 22050, 16);
  Notices notices;
  HWAVEOUT device = nullptr;
  ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, DWORD_PTR(&Notices::Callback), DWORD_PTR(&notices),
                        CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  // Two halves, each a whole number of frames.
  size_t half = f.samples.size() / 4 * 2;
  // 13230 stereo frames are 26460 samples, so half is 13230 samples, or 6615 frames, and each
  // header covers 26460 bytes.
  WAVEHDR first{}, second{};
  first.lpData = reinterpret_cast<LPSTR>(f.samples.data());
  first.dwBufferLength = DWORD(half * 2);
  second.lpData = reinterpret_cast<LPSTR>(f.samples.data() + half);
  second.dwBufferLength = DWORD((f.samples.size() - half) * 2);
  // Only waveOutPrepareHeader sets the flag that waveOutWrite asks for, so this write is refused
  // and queues nothing.
  EXPECT_EQ(waveOutWrite(device, &first, sizeof first), WAVERR_UNPREPARED);
  for (WAVEHDR* h : {&first, &second}) {
    ASSERT_EQ(waveOutPrepareHeader(device, h, sizeof *h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, h, sizeof *h), MMSYSERR_NOERROR);
  }
  // A buffer stays in the queue until its last slice is written, and 0.6 seconds of sound outlasts
  // the 200 ms lead, so the close is refused and the device stays usable.
  EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);
  ASSERT_TRUE(notices.WaitDone(2, 10000));
  EXPECT_EQ(waveOutUnprepareHeader(device, &first, sizeof first), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);

  std::vector<std::pair<UINT, DWORD_PTR>> expected{
      {WOM_OPEN, 0}, {WOM_DONE, DWORD_PTR(&first)}, {WOM_DONE, DWORD_PTR(&second)}, {WOM_CLOSE, 0}};
  // Read without the lock, which is fine here: waveOutClose has joined the device thread and sent
  // WOM_CLOSE before returning.
  EXPECT_EQ(notices.messages, expected);
  // Index 0 is WOM_OPEN, sent on this thread; 1 and 2 are the finished buffers.
  EXPECT_NE(notices.threads[1], std::this_thread::get_id());
  EXPECT_EQ(notices.threads[1], notices.threads[2]);
  EXPECT_TRUE(first.dwFlags & WHDR_DONE);
  EXPECT_FALSE(second.dwFlags & WHDR_INQUEUE);
  int channels = 0, rate = 0;
  EXPECT_EQ(Played(&channels, &rate), f.samples);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, 22050);
}

TEST_F(Sound, EightBitSoundsComeOutWithTheirOwnSamples) {
  Fixture f = MakeWave("mono8.wav", SF_FORMAT_PCM_U8, 1, 8000, 0.5);
  // Through wave output, as bytes.
  std::string riff = Slurp(f.path);
  size_t data = riff.find("data");
  ASSERT_NE(data, std::string::npos);
  // The samples start 8 bytes after the chunk's name: 4 for the name itself and 4 for the chunk's
  // size.
  std::vector<uint8_t> bytes(riff.begin() + long(data) + 8, riff.end());
  WAVEFORMATEX format = FormatOf(1, 8000, 8);
  Notices notices;
  HWAVEOUT device = nullptr;
  ASSERT_EQ(waveOutOpen(&device, 0, &format, DWORD_PTR(&Notices::Callback), DWORD_PTR(&notices), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  WAVEHDR h{};
  h.lpData = reinterpret_cast<LPSTR>(bytes.data());
  h.dwBufferLength = DWORD(bytes.size());
  waveOutPrepareHeader(device, &h, sizeof h);
  ASSERT_EQ(waveOutWrite(device, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_TRUE(notices.WaitDone(1, 10000));
  waveOutUnprepareHeader(device, &h, sizeof h);
  ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  // Both sides are 8-bit files that libsndfile widens to 16 bits in the same way, so equal vectors
  // mean equal bytes.
  EXPECT_EQ(Played(), f.samples);

  // Through PlaySound, from the file and from memory, waiting for the end.
  EXPECT_TRUE(PlaySoundA(f.path.c_str(), nullptr, SND_FILENAME | SND_SYNC));
  EXPECT_EQ(Played(), f.samples);
  EXPECT_TRUE(PlaySoundA(riff.data(), nullptr, SND_MEMORY | SND_SYNC | SND_NODEFAULT));
  EXPECT_EQ(Played(), f.samples);
}

TEST_F(Sound, SixteenBitSoundsThroughPlaySound) {
  Fixture f = MakeWave("stereo16.wav", SF_FORMAT_PCM_16, 2, 11025, 0.4);
  EXPECT_TRUE(PlaySoundA(f.path.c_str(), nullptr, SND_FILENAME | SND_SYNC));
  EXPECT_EQ(Played(), f.samples);
  std::string riff = Slurp(f.path);
  // No SND_ASYNC is given, so the call is expected to return only after the sound has ended;
  // Played reads the file straight afterwards.
  EXPECT_TRUE(PlaySoundA(riff.data(), nullptr, SND_MEMORY));
  EXPECT_EQ(Played(), f.samples);
}

TEST_F(Sound, ResetAndStopEndALongSoundEarly) {
  Fixture f = MakeWave("long.wav", SF_FORMAT_PCM_16, 1, 8000, 10.0);
  WAVEFORMATEX format = FormatOf(1, 8000, 16);
  Notices notices;
  HWAVEOUT device = nullptr;
  ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, DWORD_PTR(&Notices::Callback), DWORD_PTR(&notices),
                        CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  WAVEHDR h{}, queued{};
  h.lpData = reinterpret_cast<LPSTR>(f.samples.data());
  h.dwBufferLength = DWORD(f.samples.size() * 2);
  // Copied before either header is prepared, so the second has clean flags of its own while
  // sharing the 80000 samples. Together they would play for 20 seconds.
  queued = h;
  waveOutPrepareHeader(device, &h, sizeof h);
  waveOutPrepareHeader(device, &queued, sizeof queued);
  auto start = Clock::now();
  waveOutWrite(device, &h, sizeof h);
  waveOutWrite(device, &queued, sizeof queued);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(h.dwFlags & WHDR_DONE);  // still playing: the device keeps real time
  ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
  ASSERT_TRUE(notices.WaitDone(2, 2000));  // the pending buffer comes back done too
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(queued.dwFlags & WHDR_DONE);
  ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  size_t played = Played().size();
  EXPECT_GT(played, 0u);
  // After 500 ms, plus the 200 ms the device may run ahead, roughly 6000 of the 80000 samples are
  // written; the limit of 40000 leaves room for a slow machine.
  EXPECT_LT(played, f.samples.size() / 2);

  // PlaySound in the background returns at once; a null sound stops it.
  start = Clock::now();
  EXPECT_TRUE(PlaySoundA(f.path.c_str(), nullptr, SND_FILENAME | SND_ASYNC));
  // SND_NOSTOP must fail here, because the sound started just before is still playing and may not
  // be interrupted.
  EXPECT_FALSE(PlaySoundA(f.path.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NOSTOP));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(PlaySoundA(nullptr, nullptr, 0));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  played = Played().size();
  EXPECT_LT(played, f.samples.size() / 2);
}

TEST_F(Sound, PauseHoldsTheSoundAndRestartPlaysTheRest) {
  Fixture f = MakeWave("short.wav", SF_FORMAT_PCM_16, 1, 8000, 1.0);
  WAVEFORMATEX format = FormatOf(1, 8000, 16);
  Notices notices;
  HWAVEOUT device = nullptr;
  ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, DWORD_PTR(&Notices::Callback), DWORD_PTR(&notices),
                        CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  WAVEHDR h{};
  h.lpData = reinterpret_cast<LPSTR>(f.samples.data());
  h.dwBufferLength = DWORD(f.samples.size() * 2);
  waveOutPrepareHeader(device, &h, sizeof h);
  // Paused before the buffer is written, so that not even a first slice can slip out.
  ASSERT_EQ(waveOutPause(device), MMSYSERR_NOERROR);
  waveOutWrite(device, &h, sizeof h);
  EXPECT_FALSE(notices.WaitDone(1, 2000));  // twice its length, and nothing played
  auto restarted = Clock::now();
  ASSERT_EQ(waveOutRestart(device), MMSYSERR_NOERROR);
  ASSERT_TRUE(notices.WaitDone(1, 10000));
  // The second of sound is 20 slices of 400 frames. The last is due at 950 ms and goes out 200 ms
  // early, so the buffer cannot be done before about 750 ms.
  EXPECT_GT(Clock::now() - restarted, std::chrono::milliseconds(500));  // played in real time
  ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  EXPECT_EQ(Played(), f.samples);
}

TEST_F(Sound, BadRequestsAreRefused) {
  WAVEFORMATEX format = FormatOf(1, 8000, 16);
  HWAVEOUT device = nullptr;
  // Each row differs from an acceptable request in one respect, except the last, which is a valid
  // query. In the block size row, 2 channels of 16 bits need blocks of 4, not 2.
  struct Case {
    WAVEFORMATEX format;
    UINT id;
    DWORD flags;
    MMRESULT expected;
  } cases[] = {
      {FormatOf(1, 8000, 12), WAVE_MAPPER, 0, WAVERR_BADFORMAT},
      {{2, 1, 8000, 16000, 2, 16, 0}, WAVE_MAPPER, 0, WAVERR_BADFORMAT},  // not PCM
      {{1, 2, 8000, 16000, 2, 16, 0}, WAVE_MAPPER, 0, WAVERR_BADFORMAT},  // block size wrong
      {format, 3, 0, MMSYSERR_BADDEVICEID},
      {format, WAVE_MAPPER, 0x00010000 /* a window */, MMSYSERR_INVALFLAG},
      {format, WAVE_MAPPER, WAVE_FORMAT_QUERY, MMSYSERR_NOERROR},
  };
  // No row leaves a device open: the refused ones fail, and the query closes its PCM again without
  // storing a handle.
  for (const Case& c : cases) EXPECT_EQ(waveOutOpen(&device, c.id, &c.format, 0, 0, c.flags), c.expected);
  // The handle is only looked up by its address among the open devices, so a pointer to something
  // else is refused without being read as a device.
  EXPECT_EQ(waveOutClose(reinterpret_cast<HWAVEOUT>(&format)), MMSYSERR_INVALHANDLE);
  EXPECT_FALSE(PlaySoundA((vx::test::Root() + "/tmp/none.wav").c_str(), nullptr, SND_FILENAME | SND_SYNC));
  const char not_riff[] = "RIFX\0\0\0\0WAVEfmt ";
  EXPECT_FALSE(PlaySoundA(not_riff, nullptr, SND_MEMORY | SND_SYNC));
  const std::string text = vx::test::Root() + "/tmp/text.wav";
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // PlaySoundA opens it.
  std::ofstream(text) << "not a sound";
  EXPECT_FALSE(PlaySoundA(text.c_str(), nullptr, SND_FILENAME | SND_SYNC));
}

TEST(SoundWithoutDevice, NoDefaultPcmMeansNoDevice) {
  const std::string home = vx::test::Root() + "/tmp/home";
  fs::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  // Overwrites any asoundrc a fixture test left at this path with a default PCM on a card number
  // the machine is not expected to have.
  std::ofstream(home + "/.asoundrc") << "pcm.!default {\n  type hw\n  card 97\n}\n";
  EXPECT_EQ(waveOutGetNumDevs(), 0u);
  WAVEFORMATEX format = FormatOf(1, 8000, 16);
  HWAVEOUT device = nullptr;
  EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, 0), MMSYSERR_NODRIVER);
  const std::string wav = vx::test::Root() + "/tmp/s.wav";
  // The sound file is valid and in place, so the failure below comes from the device and not from
  // the file.
  MakeWave("s.wav", SF_FORMAT_PCM_16, 1, 8000, 0.1);
  EXPECT_FALSE(PlaySoundA(wav.c_str(), nullptr, SND_FILENAME | SND_SYNC));
}

}  // namespace
