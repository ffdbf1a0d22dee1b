/*
 * Builds argument vectors for sibling programs and hands them to the session layer to start. An
 * entry in the programs file takes precedence over the path made from folder, prefix and stem. The
 * scan utility also gets arguments read from a configuration library, which is loaded at the first
 * request and kept until the launcher is destroyed.
 */
#include "devicemonitor/Launcher.h"

#include "devicemonitor/ModulePrefix.h"
#include "platform/gdi/print.h"
#include "platform/kernel/system_root.h"
#include "platform/session/session.h"

namespace {

typedef int (*GetConfigDataFunction)(void* reserved, int id, int subId, char* buffer, DWORD* size);
constexpr int kConfigSizeAnswer = 3;  // the size query's answer when a value exists

}  // namespace

Launcher::Launcher() : Launcher(getModulePrefix(), getModuleFolder()) {}

Launcher::Launcher(std::string prefix, std::string programFolder)
    : prefix_(std::move(prefix)), programFolder_(std::move(programFolder)) {}

Launcher::~Launcher() {
  if (configLibrary) FreeLibrary(configLibrary);
}

std::string Launcher::configuredProgram(const std::string& stem) const {
  std::string file = vx::kernel::RootPath(vx::kernel::RootArea::Machine, prefix_ + "programs.ini");
  char path[MAX_PATH] = {};
  // The empty default makes a missing file, section or entry all come back as "", which callers
  // take as "not configured".
  GetPrivateProfileStringA("Programs", stem.c_str(), "", path, sizeof path, file.c_str());
  return path;
}

void Launcher::launch(const std::string& stem, const std::vector<std::string>& arguments) {
  std::string program = configuredProgram(stem);
  // A configured program needs no program folder; only when both are missing is there no path to
  // start, and the call does nothing.
  if (program.empty() && programFolder_.empty()) return;
  std::vector<std::string> argv{program.empty() ? programFolder_ + "/" + prefix_ + stem : program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  runProgram(argv, false);
}

int Launcher::runProgram(const std::vector<std::string>& argv, bool wait, bool searchPath,
                         const std::string& directory) {
  vx::session::SpawnOptions options;
  options.directory = directory;
  options.search_path = searchPath;
  options.wait = wait;
  return vx::session::Spawn(argv, options) ? 1 : 0;
}

std::string Launcher::driverFolder() {
  char folder[MAX_PATH] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed))
    return {};
  return folder;
}

void Launcher::runScanUtility(const std::string& argument) {
  // A missing value becomes empty text rather than being left out, so the vector keeps four
  // entries and `argument` stays last.
  std::string mode = configText(kConfigScanMode).value_or("");
  std::string product = configText(kConfigProductKey).value_or("");
  std::vector<std::string> argv{driverFolder() + "/3/" + prefix_ + "kodu", "/M=" + mode, product, argument};
  std::string configured = configuredProgram("kodu");
  if (!configured.empty()) argv[0] = configured;
  // The system folder is tried only after a failed start, and also stands in for a configured
  // program that did not start.
  if (runProgram(argv, false)) return;
  char system[MAX_PATH] = {};
  if (!GetSystemDirectoryA(system, sizeof system)) return;
  argv[0] = std::string(system) + "/" + prefix_ + "kodu";
  runProgram(argv, false);
}

int Launcher::getConfigData(int id, int subId, HGLOBAL* buffer, DWORD* size) {
  if (!buffer || !size) return 0;
  *buffer = nullptr;
  *size = 0;
  // When neither place yields the library the handle stays null, so the next call tries both
  // again.
  if (!configLibrary) {
    configLibrary = LoadLibraryA((prefix_ + "zanf").c_str());
    if (!configLibrary) configLibrary = LoadLibraryA((driverFolder() + "/3/" + prefix_ + "zanf").c_str());
    if (!configLibrary) return 0;
  }
  FARPROC found = GetProcAddress(configLibrary, "GetConfigData");
  if (!found) return 0;
  auto get = reinterpret_cast<GetConfigDataFunction>(reinterpret_cast<void*>(found));
  DWORD needed = 0;
  // The first call passes no buffer and only asks for the size. It must answer 3 with a size above
  // zero, while the second call, which fills the block, signals success with 0.
  if (get(nullptr, id, subId, nullptr, &needed) != kConfigSizeAnswer || needed == 0) return 0;
  HGLOBAL block = GlobalAlloc(GPTR, needed);
  if (!block) return 0;
  // Goes in as the block's capacity and comes back as the length reported to the caller. The
  // outputs are set only after success, so a failed call leaves null and 0.
  DWORD given = needed;
  if (get(nullptr, id, subId, static_cast<char*>(block), &given) != 0) {
    GlobalFree(block);
    return 0;
  }
  *buffer = block;
  *size = given;
  return 1;
}

std::optional<std::string> Launcher::configText(int id) {
  HGLOBAL block = nullptr;
  DWORD size = 0;
  if (!getConfigData(id, 0, &block, &size)) return std::nullopt;
  // At most 260 bytes of the value, as every reader keeps it in a 260-byte text.
  const char* bytes = static_cast<const char*>(block);
  std::string text(bytes, std::min<DWORD>(size, 260));
  // Cuts at the first zero byte: four bytes "abc\0" give "abc". Without a zero, find returns npos
  // and the whole text stays.
  text = text.substr(0, text.find('\0'));
  GlobalFree(block);
  return text;
}
