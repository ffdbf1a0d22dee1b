/*
 * Checks the wave chunk walker and the life of a CWKSound: playing, looping, refusal, deletion and
 * archiving. The wave data is put together byte by byte by small helpers, so that sizes can be
 * made wrong on purpose. For playback, the fixture sends the default ALSA device to a file and
 * creates an owner window that counts the notices it gets. Those notices are window messages, so a
 * test has to pump the queue before it can see them. Archive tests write to memory, rewind and
 * load again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "classlib/controls/WKSound.h"
#include "platform/mfc/winapp.h"
#include "platform/user/user.h"
#include "platform/sound/tests/alsa_to_file.h"
#include "tools/testmain/vx_test.h"

namespace {

namespace fs = std::filesystem;

// Appends the low n bytes of v, lowest first, as RIFF stores numbers: 8000 is 0x1F40 and becomes
// 40 1F 00 00 in four bytes.
void PutLE(std::string& s, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) s += char((v >> (8 * i)) & 0xFF);
}

std::string Chunk(const std::string& id, const std::string& body) {
  std::string c = id;
  PutLE(c, uint32_t(body.size()), 4);
  c += body;
  // A chunk of odd length gets a padding byte that its size field does not count: "abc" says 3 but
  // takes 12 bytes with its header. A reader that ignores this looks for the next chunk one byte
  // early.
  if (body.size() & 1) c += '\0';
  return c;
}

// The 16-byte format block without the trailing cbSize: PCM, one channel, 8000 samples a second,
// 16000 bytes a second, 2 bytes a frame, 16 bits.
std::string Fmt() {
  std::string f;
  for (uint32_t v : {1u, 1u}) PutLE(f, v, 2);
  PutLE(f, 8000, 4);
  PutLE(f, 16000, 4);
  PutLE(f, 2, 2);
  PutLE(f, 16, 2);
  return f;
}

std::string Riff(const std::string& chunks) {
  std::string r = "RIFF";
  // The size counts "WAVE" and the chunks, but not the 8 bytes of "RIFF" and the field itself.
  PutLE(r, uint32_t(4 + chunks.size()), 4);
  return r + "WAVE" + chunks;
}

std::string WithRiffSize(std::string riff, uint32_t size) {
  std::string field;
  PutLE(field, size, 4);
  // Overwrites bytes 4 to 7, the size field, and leaves the length of the block as it was.
  return riff.replace(4, 4, field);
}

// A chunk whose size field says `claimed` whatever its body holds.
std::string ChunkClaiming(const std::string& id, const std::string& body, uint32_t claimed) {
  // Unlike Chunk this adds no padding, so an even body is needed if another chunk is to follow.
  std::string c = id;
  PutLE(c, claimed, 4);
  return c + body;
}

TEST(WaveChunks, WalkFindsFormatAndDataPastPaddedChunks) {
  const std::string samples(1600, '\x10');
  // In the case that cuts off the data, 4 + 24 covers "WAVE" and the format chunk (8 of header, 16
  // of body), so the walk ends just before the data. In the one near 4 GB, 0xFFFFFFF8 plus the
  // 8-byte header is 0 in 32 bits, which would bring a wrapping walk back to the same chunk.
  struct {
    const char* name;
    std::string bytes;
    bool found;
  } cases[] = {{"plain", Riff(Chunk("fmt ", Fmt()) + Chunk("data", samples)), true},
               {"odd chunk padded", Riff(Chunk("LIST", "abc") + Chunk("fmt ", Fmt()) + Chunk("data", samples)), true},
               {"no data", Riff(Chunk("fmt ", Fmt()) + Chunk("LIST", "abcd")), false},
               {"short format", Riff(Chunk("fmt ", Fmt().substr(0, 12)) + Chunk("data", samples)), false},
               {"format of 16 bytes", Riff(Chunk("fmt ", Fmt()) + Chunk("data", samples)), true},
               {"not riff", "RIFX" + Riff("").substr(4), false},
               // Forged sizes: nothing is read outside the block, and a size near 4 GB does not wrap.
               {"riff size of 4 GB", WithRiffSize(Riff(Chunk("fmt ", Fmt()) + Chunk("data", samples)), 0xFFFFFFFFu),
                true},
               {"riff size past the block", WithRiffSize(Riff(Chunk("fmt ", Fmt()) + Chunk("data", samples)), 1u << 20),
                true},
               {"riff size cutting off the data", WithRiffSize(Riff(Chunk("fmt ", Fmt()) + Chunk("data", samples)), 4 + 24),
                false},
               {"chunk size near 4 GB", Riff(ChunkClaiming("LIST", "abcd", 0xFFFFFFF8u) + Chunk("fmt ", Fmt()) +
                                             Chunk("data", samples)),
                false},
               {"format past the end", Riff(ChunkClaiming("fmt ", Fmt(), 4000)), false},
               {"data longer than the block", Riff(Chunk("fmt ", Fmt()) + ChunkClaiming("data", samples, 1u << 30)),
                true}};
  for (const auto& c : cases) {
    WAVEFORMATEX format{};
    const BYTE* data = nullptr;
    DWORD size = 0;
    EXPECT_EQ(FindWaveChunks(reinterpret_cast<const BYTE*>(c.bytes.data()), DWORD(c.bytes.size()), &format, &data, &size),
              c.found)
        << c.name;
    if (c.found) {
      EXPECT_EQ(format.nSamplesPerSec, 8000u) << c.name;
      EXPECT_EQ(format.wBitsPerSample, 16u) << c.name;
      EXPECT_EQ(format.cbSize, 0u) << c.name << ": the bytes past a 16-byte format are zero";
      // This also holds where the data chunk claims 1 GB: the size reported is cut to the 1600
      // bytes that are there.
      EXPECT_EQ(size, samples.size()) << c.name;
      EXPECT_GE(data, reinterpret_cast<const BYTE*>(c.bytes.data()));
      EXPECT_LE(data + size, reinterpret_cast<const BYTE*>(c.bytes.data() + c.bytes.size())) << c.name;
    }
  }
}

// Stores `sound` in an archive and loads `into` from it.
void Reload(CWKSound& sound, CWKSound& into) {
  CMemFile memory;
  {
    // The inner scope closes the storing archive, which flushes its buffer into the memory file.
    // Rewinding before that could leave nothing to load.
    CArchive out(&memory, CArchive::store);
    sound.Serialize(out);
  }
  memory.SeekToBegin();
  CArchive in(&memory, CArchive::load);
  into.Serialize(in);
}

class SoundOnDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = vx::test::Root() + "/tmp/played.wav";
    // Done before any sound opens the device, so that what is played ends up in the file.
    vx::sound::testing::RouteAlsaDefaultToFile(vx::test::Root() + "/tmp/home", out_);
    wave_ = vx::test::Root() + "/tmp/tone.wav";
    // 3200 bytes at 16000 a second make a tone of 0.2 seconds; the waits in the tests are measured
    // against that. The temporary stream closes the file at the end of the statement.
    std::ofstream(wave_, std::ios::binary) << Riff(Chunk("fmt ", Fmt()) + Chunk("data", std::string(3200, '\x20')));
    WNDCLASSA wc{};
    wc.lpfnWndProc = &OwnerProc;
    wc.lpszClassName = "SoundOwner";
    // The result is not checked, since the class may still be registered from an earlier test.
    RegisterClassA(&wc);
    owner_ = CreateWindowExA(0, "SoundOwner", "owner", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // The counters are static because the window procedure has no fixture object to reach, so they
    // outlive a test and must be reset for the next one.
    done_ = loops_ = asked_ = 0;
    refuse_ = 0;
  }
  void TearDown() override { DestroyWindow(owner_); }
  static LRESULT CALLBACK OwnerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WKSOUND_DONE) ++done_;
    if (m == WKSOUND_LOOP) ++loops_;
    if (m == WKSOUND_ABOUT_TO_PLAY) {
      ++asked_;
      // Zero lets the sound play, and anything else refuses it.
      return refuse_;
    }
    return DefWindowProcA(w, m, wp, lp);
  }
  // Pumps until the condition holds or five seconds have passed, so a notice that fails to come
  // ends in a failed test and not in a hang. The condition is tested after each pump, when new
  // messages have been counted.
  bool PumpUntil(const std::function<bool()>& done) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5); std::chrono::steady_clock::now() < end;) {
      vx::user::PumpPendingMessages();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::string out_, wave_;
  HWND owner_ = nullptr;
  static inline int done_ = 0;
  static inline int loops_ = 0;
  static inline int asked_ = 0;
  static inline LRESULT refuse_ = 0;
};

TEST_F(SoundOnDevice, PlaysOnceAndTellsTheOwner) {
  CWKSound sound;
  sound.SetOwner(owner_);
  ASSERT_TRUE(sound.Create(wave_.c_str()));
  ASSERT_TRUE(sound.Play());
  EXPECT_TRUE(PumpUntil([&] { return done_ == 1; }));
  EXPECT_FALSE(sound.IsPlaying());
  // 44 is the header of a plain wave file: 12 for RIFF, 24 for the format chunk, 8 for the data
  // header. The file is polled because the device may write the last samples after the notice.
  EXPECT_TRUE(PumpUntil([&] { return fs::exists(out_) && fs::file_size(out_) >= 44 + 3200; }))
      << "the samples reach the device";
}

TEST_F(SoundOnDevice, ASoundDeletedWhilePlayingIsForgotten) {
  auto* sound = new CWKSound;
  sound->SetOwner(owner_);
  ASSERT_TRUE(sound->Create(wave_.c_str()));
  ASSERT_TRUE(sound->Play());
  delete sound;
  // Longer than the 0.2 seconds of the tone, so an end notice would be waiting by now. Pumping it
  // must neither reach the deleted object nor tell the owner.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  vx::user::PumpPendingMessages();
  EXPECT_EQ(done_, 0);
}

TEST_F(SoundOnDevice, ANoticeOfAnEarlierPlayIsIgnored) {
  const std::string long_wave = vx::test::Root() + "/tmp/long.wav";
  // 64000 bytes last 4 seconds, long enough for the second play to be still running when it is
  // checked.
  std::ofstream(long_wave, std::ios::binary) << Riff(Chunk("fmt ", Fmt()) + Chunk("data", std::string(64000, '\x20')));
  CWKSound sound;
  sound.SetOwner(owner_);
  ASSERT_TRUE(sound.Create(long_wave.c_str()));
  ASSERT_TRUE(sound.Play());
  // The token tells one play from the next. It is taken while the first play is current, to be
  // sent later as a notice that arrives too late.
  const DWORD_PTR first = sound.GetPlayToken();
  sound.Stop();
  ASSERT_TRUE(sound.Play());
  EXPECT_NE(sound.GetPlayToken(), first);
  ::PostMessageA(CWKSoundWnd::Get().GetSafeHwnd(), WKSOUND_BUFFER_DONE, WPARAM(first), 0);
  vx::user::PumpPendingMessages();
  EXPECT_TRUE(sound.IsPlaying()) << "the second play goes on";
  // Neither the late notice nor stopping a play that was not a loop counts as done for the owner.
  EXPECT_EQ(done_, 0);
  sound.Stop();
}

TEST_F(SoundOnDevice, ALoopTellsEachEndAndEndsOnlyWhenStopped) {
  CWKSound sound;
  sound.SetOwner(owner_);
  ASSERT_TRUE(sound.Create(wave_.c_str()));
  ASSERT_TRUE(sound.Play(TRUE));
  EXPECT_TRUE(PumpUntil([&] { return loops_ >= 2; }));
  EXPECT_TRUE(sound.IsPlaying());
  EXPECT_EQ(done_, 0);
  // Two repeats have been seen, and with the question before the first play that makes at least
  // three.
  EXPECT_GE(asked_, 3) << "asked before the first play and before each repeat";
  sound.Stop();
  EXPECT_FALSE(sound.IsPlaying());
  EXPECT_TRUE(PumpUntil([&] { return done_ == 1; })) << "the stop ends the loop for its owner";
  // Waits for more than one pass of the tone, so that a second done notice or a further repeat
  // would have time to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  vx::user::PumpPendingMessages();
  EXPECT_EQ(done_, 1) << "once";
  EXPECT_FALSE(sound.IsPlaying());
}

TEST_F(SoundOnDevice, TheOwnerMayRefuseThePlay) {
  refuse_ = 1;
  CWKSound sound;
  sound.SetOwner(owner_);
  ASSERT_TRUE(sound.Create(wave_.c_str()));
  EXPECT_FALSE(sound.Play());
  // The owner was asked once, and its refusal ended the matter without a retry.
  EXPECT_EQ(asked_, 1);
  EXPECT_FALSE(sound.IsPlaying());
}

// The four fields whatever the kind, the module written as 0 and never trusted on loading: what
// follows a sound in the archive is read where it was written.
TEST(SoundArchive, FourFieldsForEveryKindAndNoModuleHandle) {
  const std::string wave = vx::test::Root() + "/tmp/archived.wav";
  std::ofstream(wave, std::ios::binary) << Riff(Chunk("fmt ", Fmt()) + Chunk("data", std::string(320, '\x20')));
  CMemFile memory;
  {
    CArchive out(&memory, CArchive::store);
    CWKSound from_path;
    from_path.Create(wave.c_str());  // kind 0 whether or not a device exists to make it valid
    from_path.Serialize(out);
    CFile file(wave.c_str(), CFile::modeRead);
    CWKSound from_file;
    from_file.Create(file);
    from_file.Serialize(out);
    // A kind 2 record as another run left it: a module handle of that run, resource 7.
    out << DWORD(2) << DWORD(0x7F001234) << DWORD(7) << CString("");
    // A marker behind the three records. It reads back intact only if every sound has taken
    // exactly its own bytes.
    out << DWORD(0xC0FFEE);
  }
  memory.SeekToBegin();
  {
    CArchive in(&memory, CArchive::load);
    // Starting values that differ from the expected ones, so a field left unread cannot pass as
    // correct.
    DWORD kind = 9, module = 9, id = 9;
    CString path;
    in >> kind >> module >> id >> path;
    EXPECT_EQ(kind, 0u);
    EXPECT_EQ(module, 0u) << "no handle of this run is stored";
    EXPECT_EQ(std::string(path), wave);
    in >> kind >> module >> id >> path;
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(module, 0u);
  }
  // The first pass read the raw fields; this one goes through Serialize over the same bytes.
  memory.SeekToBegin();
  CArchive in(&memory, CArchive::load);
  CWKSound path_sound, file_sound, resource_sound;
  path_sound.Serialize(in);
  file_sound.Serialize(in);
  resource_sound.Serialize(in);  // the stale handle is not used: no resource 7 anywhere, nothing loaded
  DWORD marker = 0;
  in >> marker;
  EXPECT_EQ(marker, 0xC0FFEEu);
  EXPECT_FALSE(resource_sound.IsValid());
}

// A sound from the resources: stored without its module, it comes back from the program's
// resource library.
TEST_F(SoundOnDevice, ASoundFromTheResourcesComesBackFromTheResourceLibrary) {
  // Set before LoadLibraryA, which needs it to find the bundle by its bare name.
  setenv("VX_MODULE_PATH", vx::test::BuildPath("classlib/controls/sound-bundles").c_str(), 1);
  HMODULE bundle = LoadLibraryA("vxsoundtest");
  ASSERT_NE(bundle, nullptr);
  // The archive holds no module, so a loaded sound looks for its resource through this handle.
  // Without it, resource 7 would not be found again.
  AfxSetResourceHandle(bundle);
  CWKSound sound;
  ASSERT_TRUE(sound.Create(7, bundle));
  EXPECT_FALSE(sound.Create(8, bundle)) << "no such resource";
  // Set to 7 once more, so that what is stored does not depend on the state a failed Create leaves
  // behind.
  ASSERT_TRUE(sound.Create(7, bundle));
  CWKSound loaded;
  Reload(sound, loaded);
  EXPECT_TRUE(loaded.IsValid());
  sound.SetOwner(owner_);
  ASSERT_TRUE(sound.Play());
  EXPECT_TRUE(PumpUntil([&] { return done_ == 1; }));
  // Just the one Play asks the owner; creating, storing and loading do not.
  EXPECT_EQ(asked_, 1) << "asked once before it played";
}

TEST_F(SoundOnDevice, SerializedSoundLoadsItsFileAgain) {
  CWKSound sound;
  ASSERT_TRUE(sound.Create(wave_.c_str()));
  CWKSound loaded;
  Reload(sound, loaded);
  // The archive holds the path and not the samples, so the wave file must still exist when the
  // sound is loaded.
  EXPECT_TRUE(loaded.IsValid());
  EXPECT_EQ(loaded.GetFormat().nSamplesPerSec, 0u) << "the format is read when it plays";
}

}  // namespace
