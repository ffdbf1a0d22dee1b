// Seeds of bytes a neighbour hands over on the print and scan side: the port records the port
// monitor's EnumPorts fills in (both entry tables), the device URIs CUPS passes the backend for
// those ports, win.ini's device entry for the fax queue, and the device monitor's configuration
// file.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/print.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"
#include "platform/spooler/spooler.h"
#include "portmonitor/EightBitEntries.h"
#include "portmonitor/MonitorEntries.h"
#include "tools/fuzzseeds/seeds.h"

namespace fuzzseeds {

namespace {

namespace fs = std::filesystem;

// The port names of a machine with the fax queue's port (vendrix-print-setup's FAX1), a second
// line, and one that only a URI's %-encoding can carry.
const char16_t* const kPorts[] = {u"FAX1", u"FAX2", u"Büro Fax"};

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// One EnumPorts call's records as the port records target takes them: the level and width, the
// size asked for, the count, each string pointer as its offset from the buffer's start (three a
// record), then the buffer's bytes.
template <typename Info1, typename Info2, typename Enumerate>
std::vector<uint8_t> PortRecordSeed(bool wide, DWORD level, Enumerate enumerate) {
  DWORD needed = 0, returned = 0;
  enumerate(level, nullptr, 0, &needed, &returned);
  std::vector<BYTE> buffer(needed);
  if (needed == 0 || !enumerate(level, buffer.data(), needed, &needed, &returned)) return {};
  std::vector<uint8_t> seed = {uint8_t((level == 2 ? 1 : 0) | (wide ? 2 : 0)), uint8_t(needed), uint8_t(needed >> 8),
                               uint8_t(returned)};
  const size_t record = level == 1 ? sizeof(Info1) : sizeof(Info2), fields = level == 1 ? 1 : 3;
  std::vector<uint16_t> offsets(24, 0);
  for (size_t r = 0; r < returned && r < 8; ++r)
    for (size_t f = 0; f < fields; ++f) {
      const BYTE* text;
      std::memcpy(&text, buffer.data() + r * record + f * sizeof(text), sizeof text);
      offsets[r * 3 + f] = uint16_t(text - buffer.data());
    }
  for (uint16_t o : offsets) seed.insert(seed.end(), {uint8_t(o), uint8_t(o >> 8)});
  seed.insert(seed.end(), buffer.begin(), buffer.end());
  return seed;
}

void PortRecordSeeds(SeedWriter& out) {
  const char* target = "platform/spooler/fuzz/corpus/fuzz_port_records";
  MONITORINIT init{};
  init.cbSize = sizeof init;
  init.bLocal = TRUE;
  HANDLE monitor = nullptr;
  MONITOR2* table = peltrane::InitializeMonitor2(&init, &monitor);
  if (!table) {
    std::fprintf(stderr, "fuzzseeds: the port monitor did not start; no port record seeds\n");
    return;
  }
  // The ports as an administrator adds them (portadmin, through the monitor's Xcv commands).
  HANDLE xcv = nullptr;
  if (table->pfnXcvOpenPort(monitor, nullptr, SERVER_ALL_ACCESS, &xcv)) {
    for (const char16_t* port : kPorts) {
      const std::u16string name(port);
      std::vector<BYTE> input(reinterpret_cast<const BYTE*>(name.c_str()),
                              reinterpret_cast<const BYTE*>(name.c_str() + name.size() + 1));
      DWORD needed = 0;
      table->pfnXcvDataPort(xcv, u"AddPort", input.data(), DWORD(input.size()), nullptr, 0, &needed);
    }
    table->pfnXcvClosePort(xcv);
  }
  auto wide = [&](DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
    return table->pfnEnumPorts(monitor, nullptr, level, buffer, size, needed, returned);
  };
  out.Put(target, "wide-level1", PortRecordSeed<PORT_INFO_1W, PORT_INFO_2W>(true, 1, wide));
  out.Put(target, "wide-level2", PortRecordSeed<PORT_INFO_1W, PORT_INFO_2W>(true, 2, wide));
  table->pfnShutdown(monitor);
  // The 8-bit build's table over the same ports.
  MONITOR narrow{};
  if (!peltrane::InitializeMonitorEx(nullptr, &narrow)) {
    std::fprintf(stderr, "fuzzseeds: the 8-bit port monitor did not start; no 8-bit port record seeds\n");
    return;
  }
  auto eight_bit = [&](DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
    return narrow.pfnEnumPorts(nullptr, level, buffer, size, needed, returned);
  };
  out.Put(target, "narrow-level1", PortRecordSeed<PORT_INFO_1A, PORT_INFO_2A>(false, 1, eight_bit));
  out.Put(target, "narrow-level2", PortRecordSeed<PORT_INFO_1A, PORT_INFO_2A>(false, 2, eight_bit));
}

// A port's name as a URI carries it: every byte outside the URI's unreserved characters %-encoded.
std::string UriEncoded(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : name)
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
      encoded += char(c);
    else
      encoded += {'%', kHex[c >> 4], kHex[c & 15]};
  return encoded;
}

void DeviceUriSeeds(SeedWriter& out) {
  // What vendrix-print-setup gives lpadmin and the backend lists ("peltrane:/<port>"), and a port
  // name %-encoded as CUPS passes a URI it has normalised.
  const char* target = "platform/spooler/fuzz/corpus/fuzz_device_uri";
  int n = 0;
  for (const char16_t* port : kPorts) {
    const std::string name = vx::kernel::Utf16ToUtf8(port), seed = "port" + std::to_string(++n);
    out.Put(target, seed, "peltrane:/" + name);
    if (UriEncoded(name) != name) out.Put(target, seed + "-encoded", "peltrane:/" + UriEncoded(name));
  }
}

void DeviceEntrySeeds(const std::string& source_dir, SeedWriter& out) {
  // The fax queue as vendrix-print-setup makes it: CUPS's make and model is its PPD's NickName.
  const std::string ppd = ReadText(source_dir + "/tools/faxqueue/VendrixFax.ppd");
  const size_t at = ppd.find("*NickName: \"");
  vx::gdi::PrinterInfo queue;
  queue.name = "VendrixFax";
  queue.description = at == std::string::npos ? "" : ppd.substr(at + 12, ppd.find('"', at + 12) - at - 12);
  queue.device_uri = "peltrane:/FAX1";
  const std::string fields = std::string(1, '\0') + queue.name + '\0' + queue.description + '\0' + queue.device_uri;
  const char* target = "platform/gdi/fuzz/corpus/fuzz_win_ini";
  // The entry the platform writes for the queue, and one as a program of the original platform
  // writes it (its spooler's driver and port names).
  out.Put(target, "fax-queue", vx::gdi::DeviceEntryOf(queue) + fields);
  out.Put(target, "program-entry", "VendrixFax,winspool,FAX1:" + fields);
}

void ConfigFileSeeds(SeedWriter& out) {
  // The device monitor's file with the values the monitor asks (product key, scan mode, settings
  // path), as scripts/try and the monitor's tests have them, written by the profile writer; the
  // target's first two bytes are the value asked for.
  const std::string file = (fs::temp_directory_path() / "fuzzseeds-kestzanf.ini").string();
  fs::remove(file);
  const struct { int id; const char* value; const char* seed; } values[] = {
      {10000, "R88", "product-key"}, {10001, "K31", "scan-mode"}, {10002, "SOFTWARE\\Vendrix\\Vorn", "settings-path"}};
  for (const auto& v : values) WritePrivateProfileStringA("Config", std::to_string(v.id).c_str(), v.value, file.c_str());
  const std::string written = ReadText(file);
  fs::remove(file);
  const char* target = "devicemonitor/fuzz/corpus/fuzz_config_data";
  for (const auto& v : values) out.Put(target, v.seed, std::string{char(v.id & 0xFF), char(v.id >> 8)} + written);
}

}  // namespace

void PeerSeeds(const std::string& source_dir, SeedWriter& out) {
  PortRecordSeeds(out);
  DeviceUriSeeds(out);
  DeviceEntrySeeds(source_dir, out);
  ConfigFileSeeds(out);
}

}  // namespace fuzzseeds
