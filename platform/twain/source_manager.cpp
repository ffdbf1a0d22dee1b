// The source manager: SANE's devices as TWAIN sources.
#include <sane/sane.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "platform/kernel/system_root.h"
#include "platform/twain/twain.h"

namespace vx::twain {
namespace {

// The manager's session: one program opens it for one window at a time.
struct Session {
  bool open = false;
  std::vector<Source> sources;  // the snapshot GETFIRST took
  size_t next = 0;
  // Holds the last failure until DAT_STATUS fetches it or a successful open or close replaces the
  // session; other calls that succeed leave it alone.
  TW_UINT16 condition = TWCC_SUCCESS;
};
Session g_session;

// A string of blanks alone finds no first character, which is tested before the length is computed
// from the two positions.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The file is read again on each listing, so an edit shows at the next one. A file that cannot be
// opened reads as empty text and gives an empty table.
std::map<std::string, std::string> NameTable() {
  std::ifstream in(kernel::RootPath(kernel::RootArea::Machine, "twain-sources.conf"));
  return ReadSourceNames(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// A device the table does not name is called by its model and its SANE device, so two scanners
// of one model (or SANE's test devices) can be told apart; the device part is kept whole when the
// name must be cut to 33 bytes.
std::string UnnamedProduct(const std::string& model, const std::string& device) {
  // For "test:0" the suffix " (test:0)" takes 9 of the 33 bytes and leaves 24 for the model.
  const std::string suffix = " (" + device + ")";
  const size_t room = sizeof(TW_STR32) - 1;
  // A suffix of 32 bytes or more, from a device name of 29 or more, would leave the model at most
  // one byte, so the device stands alone.
  if (suffix.size() + 1 >= room) return device;
  std::string head = model.substr(0, room - suffix.size());
  // If the first byte cut off continues a UTF-8 character, the cut fell inside that character, and
  // its leading bytes are dropped too.
  while (!head.empty() && head.size() < model.size() && (static_cast<unsigned char>(model[head.size()]) & 0xC0) == 0x80)
    head.pop_back();
  head = Trim(head);
  return head.empty() ? device : head + suffix;
}

// Works with no session open as well, so a program whose MSG_OPENDSM failed can still ask
// DAT_STATUS why.
TW_UINT16 Fail(TW_UINT16 condition) {
  g_session.condition = condition;
  return TWRC_FAILURE;
}

void FillIdentity(const Source& s, TW_UINT32 id, TW_IDENTITY* out) {
  std::memset(out, 0, sizeof *out);
  out->Id = id;
  out->Version.MajorNum = 1;
  out->Version.Language = 2;  // English
  out->Version.Country = 1;
  CopyStr32(s.device, out->Version.Info);
  out->ProtocolMajor = 1;
  out->ProtocolMinor = 9;
  out->SupportedGroups = DG_CONTROL | DG_IMAGE;
  CopyStr32(s.vendor, out->Manufacturer);
  CopyStr32(s.type, out->ProductFamily);
  CopyStr32(s.product_name, out->ProductName);
}

}  // namespace

// The first '=' splits a line, so a name may contain one: "test:0 = Desk = left" names test:0
// "Desk = left". A device given twice keeps its last name.
std::map<std::string, std::string> ReadSourceNames(const std::string& text) {
  std::map<std::string, std::string> names;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string device = Trim(line.substr(0, eq)), name = Trim(line.substr(eq + 1));
    if (!device.empty() && !name.empty()) names[device] = name;
  }
  return names;
}

// Copies at most 33 bytes and fills the rest with zeros, which ends the string. The cut backs up
// to the start of a UTF-8 character: if a two-byte one sits at bytes 32 and 33, only 32 bytes are
// copied.
void CopyStr32(const std::string& text, TW_STR32 out) {
  size_t n = std::min<size_t>(text.size(), 33);
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memset(out, 0, sizeof(TW_STR32));
  std::memcpy(out, text.data(), n);
}

// sane_init runs on the first call only, and its result is kept: after a failure, later opens in
// this process fail too.
bool InitSane() {
  static const bool ready = sane_init(nullptr, nullptr) == SANE_STATUS_GOOD;
  return ready;
}

std::vector<Source> ListSources() {
  std::vector<Source> out;
  const SANE_Device** devices = nullptr;
  if (sane_get_devices(&devices, SANE_TRUE) != SANE_STATUS_GOOD || !devices) return out;
  // The table's keys are a device ("test:0") or a device and one of its settings ("test:0 source").
  std::map<std::string, std::string> table = NameTable();
  for (const SANE_Device** d = devices; *d; ++d) {
    Source s;
    s.device = (*d)->name ? (*d)->name : "";
    s.vendor = (*d)->vendor ? (*d)->vendor : "";
    s.model = (*d)->model ? (*d)->model : "";
    s.type = (*d)->type ? (*d)->type : "";
    auto named = table.find(s.device);
    s.product_name = named != table.end() ? named->second : UnnamedProduct(Trim(s.model), s.device);
    auto source = table.find(s.device + " source");
    s.feeder = source != table.end() && source->second == "feeder";
    // The name is cut just as FillIdentity cuts it, so the ProductName a program hands back still
    // matches in FindSource.
    TW_STR32 cut;
    CopyStr32(s.product_name, cut);
    s.product_name = cut;
    out.push_back(std::move(s));
  }
  return out;
}

// Lists the devices afresh instead of using the session's snapshot, so it needs no MSG_GETFIRST
// before it. When nothing matches, `out` is left as it was.
bool FindSource(const std::string& product_name, Source* out) {
  bool found = false;
  for (Source& s : ListSources())
    if (s.product_name == product_name) {
      *out = s;  // the later of equal names wins
      found = true;
    }
  return found;
}

}  // namespace vx::twain

using namespace vx::twain;

extern "C" TW_UINT16 DSM_Entry(pTW_IDENTITY origin, pTW_IDENTITY, TW_UINT32 group, TW_UINT16 type,
                               TW_UINT16 message, TW_MEMREF data) {
  if (!origin) return Fail(TWCC_BADVALUE);
  if (group != DG_CONTROL) return Fail(TWCC_BADPROTOCOL);
  switch (type) {
    case DAT_PARENT:
      if (message == MSG_OPENDSM) {
        if (g_session.open) return Fail(TWCC_SEQERROR);
        if (!data || !*static_cast<HWND*>(data)) return Fail(TWCC_BADVALUE);
        // SANE is started before the session is marked open, so a failure here leaves it closed
        // and the program may try again.
        if (!InitSane()) return Fail(TWCC_BUMMER);
        g_session = Session{};
        g_session.open = true;
        return TWRC_SUCCESS;
      }
      if (message == MSG_CLOSEDSM) {
        if (!g_session.open) return Fail(TWCC_SEQERROR);
        g_session = Session{};
        return TWRC_SUCCESS;
      }
      return Fail(TWCC_BADPROTOCOL);
    case DAT_IDENTITY: {
      if (!g_session.open) return Fail(TWCC_SEQERROR);
      if (!data) return Fail(TWCC_BADVALUE);
      if (message == MSG_GETFIRST) {
        g_session.sources = ListSources();
        g_session.next = 0;
      } else if (message != MSG_GETNEXT) {
        return Fail(TWCC_BADPROTOCOL);
      }
      if (g_session.next >= g_session.sources.size()) {
        // With no devices MSG_GETFIRST fails with TWCC_NODS, while MSG_GETNEXT, even without a
        // MSG_GETFIRST before it, just reports the end of the list.
        if (g_session.sources.empty() && message == MSG_GETFIRST) return Fail(TWCC_NODS);
        return TWRC_ENDOFLIST;
      }
      // Ids are positions in the snapshot plus one: with two sources, MSG_GETFIRST gives 1,
      // MSG_GETNEXT gives 2, and the next MSG_GETNEXT gives TWRC_ENDOFLIST.
      size_t i = g_session.next++;
      FillIdentity(g_session.sources[i], TW_UINT32(i + 1), static_cast<TW_IDENTITY*>(data));
      return TWRC_SUCCESS;
    }
    case DAT_STATUS:
      if (message != MSG_GET || !data) return Fail(TWCC_BADVALUE);
      static_cast<TW_STATUS*>(data)->ConditionCode = g_session.condition;
      static_cast<TW_STATUS*>(data)->Reserved = 0;
      // Fetching the condition clears it, so a second request reports TWCC_SUCCESS.
      g_session.condition = TWCC_SUCCESS;
      return TWRC_SUCCESS;
  }
  return Fail(TWCC_BADPROTOCOL);
}
