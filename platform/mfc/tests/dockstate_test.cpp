// CDockState in the framework's object encoding: a hand-built block loads, store -> load -> store
// gives the same bytes, a truncated or self-contradicting block changes nothing, and the state
// travels through the application's settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/mfc.h"
#include "tools/testmain/vx_test.h"

namespace {

// Little-endian pieces of a block, written by hand (not by the class under test).
struct Bytes {
  std::string b;
  Bytes& w(uint32_t v) { return put(v, 2); }
  Bytes& d(uint32_t v) { return put(v, 4); }
  Bytes& put(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b += char((v >> (8 * i)) & 0xFF);
    return *this;
  }
  Bytes& s(const std::string& t) {
    b += t;
    return *this;
  }
};

// A top dock bar holding two tool bars in one row; the first remembers where it docked and
// floated.
Bytes Fixture(uint32_t second_id = 0xE801, uint32_t held_second = 0xE801) {
  Bytes x;
  x.w(0xFFFF).w(1).w(10).s("CDockState");
  x.w(1).d(1024).d(768).w(3);
  x.d(0xE81B).d(1 | 4 | 8).d(0).d(0).w(3).d(0xE800).d(held_second).d(0);
  x.d(0xE800).d(1 | 4 | 16).d(0).d(0).w(0).d(32767).d(0xE81B).d(0).d(0).d(200).d(28).d(0x2000).d(100).d(100);
  x.d(second_id).d(1 | 4).d(200).d(0).w(0);
  return x;
}

CDockState* Load(const std::string& bytes) {
  std::vector<BYTE> copy(bytes.begin(), bytes.end());
  CMemFile file(copy.data(), UINT(copy.size()));
  CArchive ar(&file, CArchive::load);
  return static_cast<CDockState*>(ar.ReadObject(RUNTIME_CLASS(CDockState)));
}

std::string Store(CDockState* state) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar.WriteObject(state);
    ar.Close();
  }
  UINT n = UINT(file.GetLength());
  BYTE* bytes = file.Detach();
  std::string out(reinterpret_cast<char*>(bytes), n);
  free(bytes);
  return out;
}

TEST(DockState, HandBuiltBlockLoadsAndStoresAgainByteForByte) {
  std::string block = Fixture().b;
  CDockState* state = Load(block);
  ASSERT_NE(state, nullptr);
  ASSERT_EQ(state->m_arrBarInfo.size(), 3u);
  EXPECT_EQ(state->GetScreenSize(), CSize(1024, 768));
  const CControlBarInfo& dock = *state->m_arrBarInfo[0];
  EXPECT_EQ(dock.m_nBarID, 0xE81Bu);
  EXPECT_TRUE(dock.m_bDockBar);
  EXPECT_EQ(dock.m_arrBarID, (std::vector<UINT>{0xE800, 0xE801, 0}));
  const CControlBarInfo& first = *state->m_arrBarInfo[1];
  EXPECT_TRUE(first.m_bVisible && first.m_bHorz && first.m_bDocking && !first.m_bFloating);
  EXPECT_EQ(first.m_uMRUDockID, 0xE81Bu);
  EXPECT_TRUE(first.m_rectMRUDockPos == CRect(0, 0, 200, 28));
  EXPECT_EQ(first.m_dwMRUFloatStyle, 0x2000u);
  EXPECT_TRUE(first.m_ptMRUFloatPos == CPoint(100, 100));
  EXPECT_TRUE(state->m_arrBarInfo[2]->m_pointPos == CPoint(200, 0));
  EXPECT_EQ(Store(state), block);
  CDockState* again = Load(Store(state));
  ASSERT_EQ(again->m_arrBarInfo.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(*again->m_arrBarInfo[i] == *state->m_arrBarInfo[i]);
  delete again;
  delete state;
}

TEST(DockState, BrokenBlocksFailAndChangeNothing) {
  std::string good = Fixture().b;
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::vector<Case> cases;
  for (size_t cut : {size_t(20), size_t(40), good.size() - 1}) cases.push_back({"truncated", good.substr(0, cut)});
  cases.push_back({"a bar recorded twice", Fixture(0xE800, 0xE801).b});
  cases.push_back({"a held bar without a record", Fixture(0xE801, 0xE802).b});
  cases.push_back({"a bar held twice", Fixture(0xE801, 0xE800).b});
  std::string bad_version = good;
  bad_version[16] = 2;
  cases.push_back({"unknown version", bad_version});
  std::string huge_count = good;
  huge_count[26] = char(0xFF), huge_count[27] = char(0xFF);  // 65535 records in a short block
  cases.push_back({"count beyond the block", huge_count});
  std::string unknown_flag = good;
  unknown_flag[32] = char(0x40);
  cases.push_back({"unknown flag", unknown_flag});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Loading into a state that has records leaves them as they were.
    CDockState kept;
    kept.m_arrBarInfo.push_back(new CControlBarInfo);
    kept.m_arrBarInfo[0]->m_nBarID = 0xE805;
    std::vector<BYTE> body(c.bytes.begin() + 16, c.bytes.end());  // past the class record
    CMemFile file(body.data(), UINT(body.size()));
    CArchive ar(&file, CArchive::load);
    bool failed = false;
    try {
      kept.Serialize(ar);
    } catch (CArchiveException* e) {
      failed = true;
      e->Delete();
    }
    EXPECT_TRUE(failed);
    ASSERT_EQ(kept.m_arrBarInfo.size(), 1u);
    EXPECT_EQ(kept.m_arrBarInfo[0]->m_nBarID, 0xE805u);
  }
}

TEST(DockState, TravelsThroughTheSettings) {
  CWinApp app("Brindle");
  app.SetRegistryKey("VendrixFax");
  CDockState* state = Load(Fixture().b);
  state->SaveState("Bars");
  CDockState loaded;
  ASSERT_TRUE(loaded.LoadState("Bars"));
  ASSERT_EQ(loaded.m_arrBarInfo.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(*loaded.m_arrBarInfo[i] == *state->m_arrBarInfo[i]);
  EXPECT_FALSE(loaded.LoadState("NoSuchBars"));
  EXPECT_EQ(loaded.m_arrBarInfo.size(), 3u);
  // A damaged value is refused and the state stays.
  BYTE junk[5] = {1, 0, 0, 4, 0};
  app.WriteProfileBinary("Broken", "DockState", junk, sizeof junk);
  EXPECT_FALSE(loaded.LoadState("Broken"));
  EXPECT_EQ(loaded.m_arrBarInfo.size(), 3u);
  delete state;

  // The same bytes in an INI file when there is no registry key.
  CWinApp ini_app("IniApp");
  std::string ini = vx::test::Root() + "/bars.ini";
  ini_app.m_pszProfileName = ini.c_str();
  BYTE bytes[4] = {0x00, 0x7F, 0x80, 0xFF};
  ASSERT_TRUE(ini_app.WriteProfileBinary("S", "E", bytes, 4));
  BYTE* back = nullptr;
  UINT n = 0;
  ASSERT_TRUE(ini_app.GetProfileBinary("S", "E", &back, &n));
  ASSERT_EQ(n, 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 4), std::string(reinterpret_cast<char*>(bytes), 4));
  delete[] back;
}

}  // namespace
