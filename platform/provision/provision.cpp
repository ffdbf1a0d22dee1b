#include "platform/provision/provision.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/kernel/install_layout.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/system_root.h"
#include "platform/wab/provision.h"
#include "shared/MonitorMessages.h"

namespace vx::provision {

namespace fs = std::filesystem;

namespace {

void PutLE(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

// A short tone of our own as a RIFF wave: 8 kHz, 8-bit mono, fading out at its end.
std::string ToneWave(double hertz, int milliseconds) {
  const uint32_t rate = 8000;
  const uint32_t samples = rate * uint32_t(milliseconds) / 1000;
  std::string data;
  for (uint32_t i = 0; i < samples; ++i) {
    const double fade = 1.0 - double(i) / samples;
    data += char(uint8_t(128 + 90 * fade * std::sin(2 * M_PI * hertz * i / rate)));
  }
  std::string wave = "RIFF";
  PutLE(wave, uint32_t(36 + data.size()), 4);
  wave += "WAVEfmt ";
  PutLE(wave, 16, 4);
  PutLE(wave, 1, 2);     // PCM
  PutLE(wave, 1, 2);     // mono
  PutLE(wave, rate, 4);
  PutLE(wave, rate, 4);  // bytes a second
  PutLE(wave, 1, 2);     // block align
  PutLE(wave, 8, 2);     // bits
  wave += "data";
  PutLE(wave, uint32_t(data.size()), 4);
  return wave + data;
}

// The event sounds of the fax client's sound scheme, in the Windows folder's "media" folder where
// a scheme's bare file names are looked up.
bool ProvisionEventSounds(std::string* error) {
  const fs::path media = fs::path(kernel::RootDir(kernel::RootArea::Machine)) / "media";
  std::error_code ec;
  fs::create_directories(media, ec);
  const struct {
    const char* name;
    double hertz;
    int ms;
  } sounds[] = {{"Answer.wav", 660, 200}, {"SendS.wav", 880, 150}, {"RecS.wav", 520, 150},
                {"Busy.wav", 440, 250},   {"Ring.wav", 740, 300}};
  for (const auto& s : sounds) {
    const fs::path path = media / s.name;
    if (fs::exists(path, ec)) continue;
    std::ofstream out(path, std::ios::binary);
    out << ToneWave(s.hertz, s.ms);
    if (!out) {
      if (error) *error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

// The scanner source manager: programs check that the file exists in the Windows folder before
// they load it from there.
bool ProvisionScanning(std::string* error) {
  const fs::path twain = fs::path(kernel::RootDir(kernel::RootArea::Machine)) / "TWAIN_32.DLL";
  std::error_code ec;
  if (fs::exists(fs::symlink_status(twain, ec))) return true;
  const std::string module = kernel::FindModuleFile("TWAIN_32");
  if (module.empty()) return true;  // no scanner support installed: programs find no manager
  fs::create_symlink(fs::absolute(module, ec), twain, ec);
  if (ec && error) *error = "cannot link " + twain.string() + ": " + ec.message();
  return !ec;
}

// The address book: its library where the client looks for it, and its window program, which
// lies beside the programs.
bool ProvisionAddressBookOfRoot(std::string* error) {
  const std::string module = kernel::FindModuleFile("libvx_wab");
  if (module.empty()) return true;  // no address book installed
  char self[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
  const fs::path program = fs::path(std::string(self, length)).parent_path() / "wab_browse_view";
  std::error_code ec;
  return wab::ProvisionAddressBook(fs::absolute(module, ec).string(),
                                   fs::exists(program, ec) ? program.string() : std::string(), error);
}

// The stock cover pages an installation ships, in the fax client's all-users data folder, which a
// user's first start of the client copies into the user's own. A page already there is kept: an
// administrator may have replaced it.
bool ProvisionStockCoverPages(std::string* error) {
  const std::string installed = kernel::InstalledDataFolder();
  if (installed.empty()) return true;  // a build's programs: its tests place the pages themselves
  std::error_code ec;
  const fs::path from = fs::path(installed) / "coverpgs";
  if (!fs::is_directory(from, ec)) return true;
  const fs::path to = fs::path(kernel::RootDir(kernel::RootArea::Machine)) /
                      shared::monitor::kClientDataRootName / "coverpgs";
  fs::create_directories(to, ec);
  std::error_code walk;
  for (fs::directory_iterator page(from, walk), end; !walk && page != end; page.increment(walk)) {
    if (!page->is_regular_file(ec)) continue;
    const fs::path target = to / page->path().filename();
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    if (!fs::copy_file(page->path(), target, ec)) {
      if (error) *error = "cannot copy " + page->path().string() + " to " + target.string() + ": " + ec.message();
      return false;
    }
  }
  if (walk && error) *error = "cannot read " + from.string() + ": " + walk.message();
  return !walk;
}

}  // namespace

bool ProvisionRoot(std::string* error) {
  // Each part is tried whatever became of the others: one that cannot be made leaves only itself
  // missing. The first reason is reported.
  bool all = true;
  for (bool (*part)(std::string*) :
       {ProvisionEventSounds, ProvisionScanning, ProvisionAddressBookOfRoot, ProvisionStockCoverPages}) {
    std::string reason;
    if (part(&reason)) continue;
    if (all && error) *error = reason;
    all = false;
  }
  return all;
}

}  // namespace vx::provision
