#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "classlib/controls/WKSound.h"
#include "platform/user/user.h"
#include "platform/sound/tests/alsa_to_file.h"
#include "tools/testmain/vx_test.h"

namespace {

namespace fs = std::filesystem;

void PutLE(std::string& s, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) s += char((v >> (8 * i)) & 0xFF);
}

std::string Chunk(const std::string& id, const std::string& body) {
  std::string c = id;
  PutLE(c, uint32_t(body.size()), 4);
  c += body;
  if (body.size() & 1) c += '\0';
  return c;
}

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
  PutLE(r, uint32_t(4 + chunks.size()), 4);
  return r + "WAVE" + chunks;
}

TEST(WaveChunks, WalkFindsFormatAndDataPastPaddedChunks) {
  const std::string samples(1600, '\x10');
  struct {
    const char* name;
    std::string bytes;
    bool found;
  } cases[] = {{"plain", Riff(Chunk("fmt ", Fmt()) + Chunk("data", samples)), true},
               {"odd chunk padded", Riff(Chunk("LIST", "abc") + Chunk("fmt ", Fmt()) + Chunk("data", samples)), true},
               {"no data", Riff(Chunk("fmt ", Fmt()) + Chunk("LIST", "abcd")), false},
               {"short format", Riff(Chunk("fmt ", Fmt().substr(0, 12)) + Chunk("data", samples)), false},
               {"not riff", "RIFX" + Riff("").substr(4), false}};
  for (const auto& c : cases) {
    WAVEFORMATEX format{};
    const BYTE* data = nullptr;
    DWORD size = 0;
    EXPECT_EQ(FindWaveChunks(reinterpret_cast<const BYTE*>(c.bytes.data()), DWORD(c.bytes.size()), &format, &data, &size),
              c.found)
        << c.name;
    if (c.found) {
      EXPECT_EQ(format.nSamplesPerSec, 8000u) << c.name;
      EXPECT_EQ(size, samples.size()) << c.name;
    }
  }
}

class SoundOnDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = vx::test::Root() + "/tmp/played.wav";
    vx::sound::testing::RouteAlsaDefaultToFile(vx::test::Root() + "/tmp/home", out_);
    wave_ = vx::test::Root() + "/tmp/tone.wav";
    std::ofstream(wave_, std::ios::binary) << Riff(Chunk("fmt ", Fmt()) + Chunk("data", std::string(3200, '\x20')));
    WNDCLASSA wc{};
    wc.lpfnWndProc = &OwnerProc;
    wc.lpszClassName = "SoundOwner";
    RegisterClassA(&wc);
    owner_ = CreateWindowExA(0, "SoundOwner", "owner", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    done_ = 0;
  }
  void TearDown() override { DestroyWindow(owner_); }
  static LRESULT CALLBACK OwnerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WKSOUND_DONE) ++done_;
    return DefWindowProcA(w, m, wp, lp);
  }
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
};

TEST_F(SoundOnDevice, PlaysOnceAndTellsTheOwner) {
  CWKSound sound;
  sound.SetOwner(owner_);
  ASSERT_TRUE(sound.Create(wave_.c_str()));
  ASSERT_TRUE(sound.Play());
  EXPECT_TRUE(PumpUntil([&] { return done_ == 1; }));
  EXPECT_FALSE(sound.IsPlaying());
  EXPECT_TRUE(PumpUntil([&] { return fs::exists(out_) && fs::file_size(out_) >= 44 + 3200; }))
      << "the samples reach the device";
}

TEST_F(SoundOnDevice, ASoundDeletedWhilePlayingIsForgotten) {
  auto* sound = new CWKSound;
  sound->SetOwner(owner_);
  ASSERT_TRUE(sound->Create(wave_.c_str()));
  ASSERT_TRUE(sound->Play());
  delete sound;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  vx::user::PumpPendingMessages();
  EXPECT_EQ(done_, 0);
}

TEST_F(SoundOnDevice, SerializedSoundLoadsItsFileAgain) {
  CWKSound sound;
  ASSERT_TRUE(sound.Create(wave_.c_str()));
  CMemFile memory;
  {
    CArchive out(&memory, CArchive::store);
    sound.Serialize(out);
  }
  memory.SeekToBegin();
  CArchive in(&memory, CArchive::load);
  CWKSound loaded;
  loaded.Serialize(in);
  EXPECT_TRUE(loaded.IsValid());
  EXPECT_EQ(loaded.GetFormat().nSamplesPerSec, 0u) << "the format is read when it plays";
}

}  // namespace
