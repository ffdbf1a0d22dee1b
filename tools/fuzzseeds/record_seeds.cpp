// Seeds of records and files the project writes: send records (with banner formats), template
// cover files, row journals, serial settings, object archives, window packets, BMP files and the
// registry's dialing locations.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classlib/controls/WKSerialCommConfig.h"
#include "platform/gdi/image_files.h"
#include "platform/gdi/surface.h"
#include "platform/mfc/collections.h"
#include "platform/mfc/file.h"
#include "platform/mfc/stored_bytes.h"
#include "platform/registry/registry.h"
#include "platform/rqsdb/row_journal.h"
#include "platform/rqsdb/table.h"
#include "platform/tapi/tapi.h"
#include "platform/user/crossproc/packet.h"
#include "shared/CoverFile.h"
#include "shared/FaxSendRecord.h"
#include "tools/fuzzseeds/seeds.h"

// The archive target's node class, storing what the target reads back: the class name and schema
// in the archive must be the target's.
class CFuzzNode : public CObject {
  DECLARE_SERIAL(CFuzzNode)

 public:
  // The bits choose the optional parts: 1 for m_wide, 2 for m_names, 4 for m_parent. They are
  // stored first, so a reader knows which parts follow.
  DWORD m_flags = 0;
  CString m_text;
  CStringW m_wide;
  CStringArray m_names;
  // Node pointers own nothing here: the nodes are locals of ArchiveSeeds and have to outlive the
  // archive that walks them.
  CFuzzNode* m_parent = nullptr;
  std::vector<CFuzzNode*> m_children;
  // Stores only; when loading it returns at once and reads nothing. The order of the writes is the
  // format, so it has to stay in step with the target's reader.
  void Serialize(CArchive& ar) override {
    if (!ar.IsStoring()) return;
    ar << m_flags << m_text;
    if (m_flags & 1) ar << m_wide;
    if (m_flags & 2) m_names.Serialize(ar);
    if (m_flags & 4) ar << m_parent;
    ar.WriteCount(m_children.size());
    // WriteObject calls Serialize for an object it has not met and writes a short reference for
    // one it has. That ends the loop from a child to its parent and back.
    for (CFuzzNode* child : m_children) ar.WriteObject(child);
  }
};
// Schema 2 goes into the archive beside the class name, so changing either number or name changes
// the seed's bytes.
IMPLEMENT_SERIAL(CFuzzNode, CObject, VERSIONABLE_SCHEMA | 2)

namespace fuzzseeds {

namespace {

namespace fs = std::filesystem;
using vx::shared::FaxText;

// The process id comes after the whole name, so two runs do not collide. Within a run the same
// name gives the same path, which callers clear after use.
std::string TempPath(const std::string& name) { return (fs::temp_directory_path() / name).string() + std::to_string(getpid()); }

void SendRecordSeeds(SeedWriter& out) {
  vx::shared::FaxSendRecord r = JobRecord();
  const std::vector<uint8_t>& packed = r.Bytes();
  out.Put("shared/fuzz/corpus/fuzz_send_record", "job", packed);
  const char* formats[] = {"%r|%u|Page %c of %p", "FROM US|%c|END", "%d %t|%s|%p/%n"};
  int i = 0;
  for (const char* format : formats) {
    // A fresh copy for each format keeps one banner text from carrying over into the next seed.
    vx::shared::FaxSendRecord with = r;
    with.SetText(FaxText::kBannerText, format);
    std::vector<uint8_t> seed(format, format + std::char_traits<char>::length(format));
    // The length above leaves out the terminator, so this zero is what parts the format from the
    // record. The record holds the same format as its banner text.
    seed.push_back(0);
    // Both iterators must belong to one vector, so this relies on Bytes() giving a reference and
    // not a copy.
    seed.insert(seed.end(), with.Bytes().begin(), with.Bytes().end());
    out.Put("server/fuzz/corpus/fuzz_banner_text", "banner-" + std::to_string(i++), seed);
  }
}

void CoverSeeds(SeedWriter& out) {
  using namespace vx::shared;
  CoverPage page;
  page.records.push_back(CoverFont{"Arial", 240, 700, 0, 0});
  page.records.push_back(CoverRect{100, 100, 1600, 400, 0x000000, 1, 0xC0C0C0, 20, 0});
  page.records.push_back(CoverLine{100, 500, 1600, 500, 15, 0, 0});
  page.records.push_back(CoverText{120, 120, 1500, 380, 0, 0x25, "%r"});
  page.records.push_back(CoverFont{"Courier New", 200, 400, 1, 1});
  page.records.push_back(CoverText{120, 520, 1500, 700, 0, 0, "Fax from %s, %d"});
  page.records.push_back(CoverText{120, 720, 1500, 900, 0x0000FF, 0x10, "Plain words of the cover"});
  CoverLogo logo;
  logo.path = "logo.tif";
  page.records.push_back(logo);
  std::vector<uint8_t> bytes;
  // One serialized page serves three targets; if it cannot be serialized, no cover seed is written
  // at all, the logo-first one included.
  if (SerializeCoverPage(page, &bytes)) {
    out.Put("server/fuzz/corpus/fuzz_template_cover", "all-records.pg", bytes);
    out.Put("shared/fuzz/corpus/fuzz_cover_file", "all-records.pg", bytes);
    out.Put("shared/fuzz/corpus/fuzz_cover_logo", "logo-last.pg", bytes);
    // The client's logo dialog puts the logo record first, where the readers look for it.
    const std::string plain = TempPath("fuzzseeds-cover"), with_logo = TempPath("fuzzseeds-logo");
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before WriteLogoRecord opens it.
    std::ofstream(plain, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (WriteLogoRecord(plain, with_logo, "C:\\Vendrix\\coverpgs\\logo.bmp") == kLogoWritten)
      out.Put("shared/fuzz/corpus/fuzz_cover_logo", "logo-first.pg", ReadFile(with_logo));
    fs::remove(plain);
    // Runs whether or not the logo was written; removing a file that does not exist is no error
    // here.
    fs::remove(with_logo);
  }
}

// Journals beside a table of the row journal target's shape (39-byte rows): the change that
// died (stamp 0: the target puts in the table's), an entry already completed, and a row number
// past the table.
void JournalSeeds(SeedWriter& out) {
  std::string dir = TempPath("fuzzseeds-journal");
  fs::create_directories(dir);
  std::string table = dir + "/t.dbf";
  struct Entry { const char* name; uint32_t stamp; int32_t recno; };
  const Entry entries[] = {{"torn-row", 0, 2}, {"completed", 77, 1}, {"past-end", 0, 9}};
  // The widths add up to the 39 bytes of a row: 1 for the deletion mark (a space means a live
  // row), 10 for the right-aligned number, 7 + 13 for the padded text, 8 for the date.
  const std::string row = std::string(" ") + "         2" + "ROW TWO" + std::string(13, ' ') + "20261212";
  for (const Entry& e : entries) {
    vx::rqsdb::RowJournal journal;
    std::string error;
    // Write is tried only once Open has succeeded; a failure of either skips this entry and goes
    // on to the next.
    if (!journal.Open(table, error) || !journal.Write(e.stamp, e.recno, row.data(), row.size())) continue;
    out.Put("platform/rqsdb/fuzz/corpus/fuzz_row_journal", e.name, ReadFile(vx::rqsdb::RowJournal::PathFor(table)));
  }
  fs::remove_all(dir);
}

void SerialSeeds(SeedWriter& out) {
  CWKSerialCommConfig plain;
  out.Put("classlib/controls/fuzz/corpus/fuzz_serial_config", "defaults", StoredBytes(plain));
  CWKSerialCommConfig fast;
  fast.m_nPort = 2;
  // 115200 is 0x1C200: the low half is 0xC200 (49664) and the high half 1, so a reader that lost
  // the high half would see 49664.
  fast.m_dwBaudRate = 115200;  // above 65535: bits kept in the high halves
  fast.m_dwFlowControl = CWKSerialCommConfig::flowHardware;
  fast.m_nParity = 2;
  fast.m_nStopBits = 2;
  out.Put("classlib/controls/fuzz/corpus/fuzz_serial_config", "115200-hardware", StoredBytes(fast));
  CWKSerialCommConfig highest;
  highest.m_dwBaudRate = CWKSerialCommConfig::kMaxArchivedBaudRate;
  highest.m_dwFlowControl = CWKSerialCommConfig::flowXonXoff;
  out.Put("classlib/controls/fuzz/corpus/fuzz_serial_config", "highest-rate", StoredBytes(highest));
}

void ArchiveSeeds(SeedWriter& out) {
  CFuzzNode root, child, grandchild, second, third, fourth;
  root.m_flags = 1 | 2;
  root.m_text = "root";
  root.m_wide = CStringW(u"wide text");
  root.m_names.Add("first");
  root.m_names.Add("second");
  child.m_flags = 4;
  child.m_text = "child";
  child.m_parent = &root;  // a back-reference to an object already stored
  grandchild.m_flags = 4;
  grandchild.m_text = "grandchild";
  grandchild.m_parent = &child;
  child.m_children = {&grandchild};
  // Only the first of the two runs child's Serialize, but the count stored is still 2.
  root.m_children = {&child, &child};  // the same object twice
  second.m_text = "second";
  third.m_text = "third";
  fourth.m_text = std::string(300, 'x').c_str();  // a text past the one-byte length
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    // Four objects at the top level; child and grandchild are written inside root, so a reader
    // asks for four and gets six nodes.
    for (CFuzzNode* n : {&root, &second, &third, &fourth}) ar.WriteObject(n);
    // Closing flushes what the archive still buffers; without it the length taken below could miss
    // the end of the data.
    ar.Close();
  }
  std::vector<uint8_t> bytes(size_t(file.GetLength()));
  // Storing left the position at the end of the file, where a read would return nothing.
  file.SeekToBegin();
  file.Read(bytes.data(), UINT(bytes.size()));
  out.Put("platform/mfc/fuzz/corpus/fuzz_archive", "tree", bytes);
}

void PacketSeeds(SeedWriter& out) {
  using namespace vx::user::wire;
  Packet send;
  send.seq = 7;
  send.hwnd = 0x10002;
  send.msg = 0x004A;  // WM_COPYDATA
  send.sender_pid = 4242;
  send.sender_tid = 4243;
  send.has_copydata = true;
  send.copydata_data = 3;
  send.payload = {'j', 'o', 'b', ' ', '4', '2', 0};
  out.Put("platform/user/fuzz/corpus/fuzz_wndpacket", "copydata", Encode(send));
  Packet post;
  post.kind = Kind::Post;
  post.seq = 8;
  post.hwnd = 0x10004;
  post.msg = 0x0400 + 12;
  post.wparam = 1;
  post.lparam = 0xFFFFFFFF;
  out.Put("platform/user/fuzz/corpus/fuzz_wndpacket", "post", Encode(post));
  Packet reply;
  reply.kind = Kind::Reply;
  // The same number as the WM_COPYDATA packet above, so in the joined stream the reply pairs with
  // its request.
  reply.seq = 7;
  reply.result = 1;
  std::vector<uint8_t> both = Encode(reply);
  out.Put("platform/user/fuzz/corpus/fuzz_wndpacket", "reply", both);
  // Two packets back to back with nothing between them: a reader has to find where the first ends
  // from the packet itself.
  std::vector<uint8_t> stream = Encode(send);
  stream.insert(stream.end(), both.begin(), both.end());
  out.Put("platform/user/fuzz/corpus/fuzz_wndpacket", "stream", stream);
}

void BmpSeeds(SeedWriter& out) {
  for (int bpp : {1, 4, 8, 24, 32}) {
    // Nine pixels make rows that need padding to BMP's four-byte boundary: 2 bytes become 4 at 1
    // bit, 5 become 8 at 4 bits, 27 become 28 at 24 bits. At 32 bits the 36 bytes need none.
    auto s = vx::gdi::MakeSurface(9, 5, bpp, false);
    if (!s) continue;
    // The table has to be in place before ColorToPixel below, which turns a colour into a pixel
    // value for this surface. 24 and 32 bits hold colours directly.
    if (bpp <= 8) s->colors = vx::gdi::DefaultColorTable(bpp);
    vx::gdi::SetDefaultMasks(*s);
    // The largest components are 8 * 28 = 224, 4 * 60 = 240 and 12 * 18 = 216, so none passes 255.
    for (int y = 0; y < s->height; ++y)
      for (int x = 0; x < s->width; ++x) s->Set(x, y, s->ColorToPixel(RGB(x * 28, y * 60, (x + y) * 18)));
    std::string path = TempPath("fuzzseeds-bmp");
    if (vx::gdi::WriteBmp(*s, path.c_str()))
      out.Put("platform/gdi/fuzz/corpus/fuzz_bmp", std::to_string(bpp) + "bpp.bmp", ReadFile(path));
    fs::remove(path);
  }
}

// Locations as a client stores them, then read back from the registry value by value in the
// target's line layout.
void LocationSeeds(SeedWriter& out) {
  struct Value { const char* key; const char* name; DWORD type; std::string data; };
  auto dword = [](DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  // The added zero counts in the string's size, as REG_SZ data is stored with its terminator.
  auto text = [](const char* s) { return std::string(s) + '\0'; };
  const Value values[] = {
      {"", "CurrentID", REG_DWORD, dword(2)},
      {"1", "ID", REG_DWORD, dword(1)}, {"1", "Name", REG_SZ, text("Office")},
      {"1", "AreaCode", REG_SZ, text("212")}, {"1", "CountryCode", REG_DWORD, dword(1)},
      {"1", "LocalAccess", REG_SZ, text("9")}, {"1", "LongDistanceAccess", REG_SZ, text("8")},
      {"1", "TollPrefixes", REG_SZ, text("976,900")}, {"1", "CancelCallWaiting", REG_SZ, text("*70,")},
      {"2", "ID", REG_DWORD, dword(2)}, {"2", "Name", REG_SZ, text("London")},
      {"2", "AreaCode", REG_SZ, text("20")}, {"2", "CountryCode", REG_DWORD, dword(44)},
      {"2", "Options", REG_DWORD, dword(1)}, {"2", "PreferredCardID", REG_SZ, text("3")},
  };
  for (const Value& v : values) {
    // An empty key means the locations key itself, where CurrentID lives; "1" and "2" name subkeys
    // under it.
    std::string key = std::string(vx::tapi::kLocationsKey) + (*v.key ? std::string("\\") + v.key : "");
    HKEY k;
    // Creating a key that exists just opens it, so each value can do this without tracking which
    // keys are there.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != 0)
      continue;
    RegSetValueExA(k, v.name, 0, v.type, reinterpret_cast<const BYTE*>(v.data.data()), DWORD(v.data.size()));
    RegCloseKey(k);
  }
  std::string lines;
  auto dump = [&lines](const std::string& sub) {
    std::string key = std::string(vx::tapi::kLocationsKey) + (sub.empty() ? "" : "\\" + sub);
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != 0) return;
    for (DWORD i = 0;; ++i) {
      char name[256];
      BYTE data[1024];
      // The call overwrites both sizes with what it returned, so they are set back to the full
      // buffers on every pass.
      DWORD name_size = sizeof name, data_size = sizeof data, type = 0;
      if (RegEnumValueA(k, i, name, &name_size, nullptr, &type, data, &data_size) != 0) break;
      char letter = type == REG_DWORD ? 'd' : type == REG_BINARY ? 'b' : 's';
      // Data goes in raw: on a little-endian machine CurrentID becomes an empty key, tab, name,
      // tab, d, tab, then bytes 02 00 00 00 and a newline.
      lines += sub + "\t" + std::string(name, name_size) + "\t" + letter + "\t" +
               std::string(reinterpret_cast<char*>(data), data_size) + "\n";
    }
    RegCloseKey(k);
  };
  // This list has to name every key used in the values above, or those values would be stored but
  // left out of the seed.
  for (const char* sub : {"", "1", "2"}) dump(sub);
  out.Put("server/fuzz/corpus/fuzz_dial_locations", "two-locations", lines);
}

}  // namespace

vx::shared::FaxSendRecord JobRecord() {
  vx::shared::FaxSendRecord r;
  // Two files joined by a plus sign, in agreement with the total of 2 pages set below.
  r.SetText(FaxText::kFileList, "p000.tif+p001.tif");
  r.SetText(FaxText::kDestName, "Ann Example");
  r.SetText(FaxText::kDestFax, "+1 (212) 555-0100");
  r.SetText(FaxText::kFromLine, "Bo Sender");
  r.SetChars(vx::shared::fsr::kLocalID, "+1 212 555 0199");
  r.Set(vx::shared::fsr::kTotalPages, int16_t(2));
  r.Set(vx::shared::fsr::kPort, int16_t(1));
  return r;
}

void RecordSeeds(SeedWriter& out) {
  SendRecordSeeds(out);
  CoverSeeds(out);
  JournalSeeds(out);
  SerialSeeds(out);
  ArchiveSeeds(out);
  PacketSeeds(out);
  BmpSeeds(out);
  // The location keys are not deleted afterwards, so later steps of the same run find them in the
  // registry.
  LocationSeeds(out);
}

}  // namespace fuzzseeds
