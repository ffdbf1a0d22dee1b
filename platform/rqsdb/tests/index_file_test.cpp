// The compound index's B+ trees against an ordered set: long keys make deep trees quickly, so
// splits, emptied pages and parent key updates all happen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "platform/rqsdb/cdx_page.h"
#include "platform/rqsdb/index_file.h"
#include "tools/testmain/vx_test.h"

namespace vx::rqsdb {
namespace {

using Entries = std::set<std::pair<std::string, uint32_t>>;

// Walks a tag from one end to the other and returns its entries in ascending order either way, so
// both directions can be compared with the same list. An empty tag is no error: First and Last
// succeed and leave the position invalid.
std::vector<std::pair<std::string, uint32_t>> Scan(IndexFile& ix, size_t tag, bool backward) {
  std::vector<std::pair<std::string, uint32_t>> out;
  IndexPos pos;
  std::string err;
  EXPECT_TRUE(backward ? ix.Last(tag, pos, err) : ix.First(tag, pos, err)) << err;
  while (pos.valid) {
    const CdxEntry* e = ix.At(tag, pos, err);
    EXPECT_NE(e, nullptr) << err;
    if (!e) break;
    out.emplace_back(e->key, e->recno);
    EXPECT_TRUE(backward ? ix.Prev(tag, pos, err) : ix.Next(tag, pos, err)) << err;
  }
  if (backward) std::reverse(out.begin(), out.end());
  return out;
}

// The set orders by key and then record number, the order the index must keep. Comparing
// std::string goes by unsigned bytes, so keys starting at 0x80 sort as they do in the pages.
TEST(IndexFile, RandomInsertsAndRemovesMatchAnOrderedSet) {
  std::string path = vx::test::Root() + "/user/t.cdx";
  TagSpec wide;
  wide.name = "WIDE";
  wide.key_expr = "NAME";
  wide.key_len = 120;  // four entries per inner page
  wide.fill = ' ';
  TagSpec num;
  num.name = "NUM";
  num.key_expr = "N";
  num.key_len = 8;
  num.fill = '\0';
  IndexFile ix;
  std::string err;
  ASSERT_TRUE(ix.Create(path, {wide, num}, 1, err)) << err;
  ix.SetFill(0, '\0');  // tags come back sorted by name: NUM, WIDE
  ix.SetFill(1, ' ');
  Entries model[2];
  // A fixed seed makes each run perform the same operations, so a failure can be repeated.
  std::mt19937 rng(99);
  auto key_for = [&](size_t tag) {
    if (tag == 0) {
      // Only 4 times 256, or 1024, different keys are possible here, so many entries share a key
      // and differ by record number alone.
      std::string k(8, '\0');
      k[0] = char(0x80 | (rng() % 4));
      k[1] = char(rng() % 256);
      return k;
    }
    // Shared prefixes and trailing blanks exercise both kinds of compression.
    std::string k = std::string(rng() % 40, 'p') + std::to_string(rng() % 500);
    // The longest text is 39 letters and 3 digits, so at least 78 of the 120 bytes are trailing
    // blanks.
    k.resize(120, ' ');
    return k;
  };
  uint32_t stamp = 1;
  for (int round = 0; round < 6; ++round) {
    for (int op = 0; op < 1500; ++op) {
      size_t tag = rng() % 2;
      // Two operations in three insert, so the trees grow overall. An empty model always inserts,
      // as there is nothing to pick for removal and the modulo below would divide by zero.
      if (model[tag].empty() || rng() % 3 != 0) {
        std::string k = key_for(tag);
        uint32_t r = 1 + rng() % 100000;
        ASSERT_TRUE(ix.Insert(tag, k, r, err)) << err;
        model[tag].insert({k, r});
      } else {
        auto it = model[tag].begin();
        std::advance(it, long(rng() % model[tag].size()));
        ASSERT_TRUE(ix.Remove(tag, it->first, it->second, err)) << err;
        // The erase comes after Remove, which still reads the key and record number through the
        // iterator.
        model[tag].erase(it);
      }
    }
    if (round == 4) {
      // Empty one tag completely, then refill a little.
      for (auto& e : model[1]) ASSERT_TRUE(ix.Remove(1, e.first, e.second, err)) << err;
      // Cleared only after the loop, which walks this same set. The last round then inserts into a
      // tree that has been emptied.
      model[1].clear();
      EXPECT_TRUE(Scan(ix, 1, false).empty());
    }
    // The stamp starts at the 1 given to Create and rises with each commit, so the six rounds
    // write 2 to 7 and the reader must see the latest.
    ASSERT_TRUE(ix.Commit(++stamp, false, err)) << err;
    // A second handle reads what the first wrote.
    IndexFile reader;
    ASSERT_TRUE(reader.Open(path, true, err)) << err;
    // The new handle is given the same fill bytes before it reads any keys.
    reader.SetFill(0, '\0');
    reader.SetFill(1, ' ');
    EXPECT_EQ(reader.stamp(), stamp);
    for (size_t tag = 0; tag < 2; ++tag) {
      std::vector<std::pair<std::string, uint32_t>> want(model[tag].begin(), model[tag].end());
      ASSERT_EQ(Scan(reader, tag, false), want) << "tag " << tag << " round " << round;
      ASSERT_EQ(Scan(reader, tag, true), want) << "tag " << tag << " round " << round;
      for (int probe = 0; probe < 50; ++probe) {
        std::string k = key_for(tag);
        // Record numbers start at 1, so searching with 0 finds the first entry of an equal key, or
        // else the next larger key. Past the last entry the position must be invalid, just as the
        // set gives end().
        auto it = model[tag].lower_bound({k, 0});
        IndexPos pos;
        ASSERT_TRUE(reader.LowerBound(tag, k, 0, pos, err)) << err;
        ASSERT_EQ(pos.valid, it != model[tag].end());
        if (pos.valid) {
          EXPECT_EQ(reader.At(tag, pos, err)->recno, it->second);
        }
      }
    }
  }
}

TEST(CdxPage, LeafRoundTripAndDamage) {
  CdxNode leaf;
  leaf.attr = kNodeLeaf;
  const char* keys[] = {"ab      ", "ab  c   ", "abc     ", "abcdefgh", "b       "};
  uint32_t r = 1;
  // Record numbers run from 70000 to 350000, more than 16 bits can hold.
  for (const char* k : keys) leaf.entries.push_back({k, r++ * 70000, 0});
  uint8_t page[kCdxPage];
  ASSERT_TRUE(EncodeNode(leaf, 8, ' ', page));
  CdxNode back;
  std::string err;
  ASSERT_TRUE(DecodeNode(page, 8, ' ', back, err)) << err;
  ASSERT_EQ(back.entries.size(), leaf.entries.size());
  for (size_t i = 0; i < back.entries.size(); ++i) {
    EXPECT_EQ(back.entries[i].key, leaf.entries[i].key);
    EXPECT_EQ(back.entries[i].recno, leaf.entries[i].recno);
  }
  // Damaged pages are refused with a reason.
  struct Damage { size_t at; uint8_t value; };
  const Damage damages[] = {{2, 0xFF}, {23, 0}, {23, 9}, {20, 40}, {0, 7}};
  for (const Damage& d : damages) {
    uint8_t bad[kCdxPage];
    // Each damage is applied to a fresh copy, so every refusal is due to that one change.
    std::memcpy(bad, page, sizeof bad);
    bad[d.at] = d.value;
    // The entry count takes two bytes; with both at 0xFF the page claims 65535 entries.
    if (d.at == 2) bad[3] = 0xFF;
    CdxNode n;
    // Cleared so that the reason checked below must come from this call.
    err.clear();
    EXPECT_FALSE(DecodeNode(bad, 8, ' ', n, err)) << d.at;
    EXPECT_FALSE(err.empty());
  }
  // An interior page claiming more entries than fit.
  CdxNode inner;
  inner.attr = 0;
  ASSERT_TRUE(EncodeNode(inner, 8, ' ', page));
  // 200 keys of 8 bytes would need 1600 bytes before counting their record numbers and page links.
  page[2] = 200;
  CdxNode n;
  EXPECT_FALSE(DecodeNode(page, 8, ' ', n, err));
}

}  // namespace
}  // namespace vx::rqsdb
