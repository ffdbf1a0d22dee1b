// Starts the sibling programs, found by the program's prefix, and reads configuration values
// through the configuration library "<prefix>zanf". Programs start from argument vectors, never
// through a command line that something parses.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"

// Configuration values of the configuration library.
constexpr int kConfigProductKey = 10000;   // the product key name, the scan utility's last argument
constexpr int kConfigScanMode = 10001;     // the scan utility's "/M=" value
constexpr int kConfigRegistryPath = 10002;  // the registry path of the settings

class Launcher {
 public:
  // `prefix` and `programFolder` default to those of the running program.
  Launcher();
  Launcher(std::string prefix, std::string programFolder);
  virtual ~Launcher();
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // The program configured in place of a sibling: the value <stem> of section [Programs] in
  // "<machine>/<prefix>programs.ini" ("" when none is configured).
  std::string configuredProgram(const std::string& stem) const;
  // Starts the configured program, else "<program folder>/<prefix><stem>", with `arguments`,
  // without waiting.
  void launch(const std::string& stem, const std::vector<std::string>& arguments = {});
  // 1 when started. `searchPath` looks a bare program name up in PATH; `directory` is the
  // program's working folder ("" = ours).
  int runProgram(const std::vector<std::string>& argv, bool wait, bool searchPath = false,
                 const std::string& directory = "");
  // "<driver folder>/3/<prefix>kodu /M=<10001> <10000> <argument>", else the same program in
  // the system folder.
  void runScanUtility(const std::string& argument);
  // 1 with a zero-initialised global block holding the value (the caller frees it with
  // GlobalFree), else 0.
  int getConfigData(int id, int subId, HGLOBAL* buffer, DWORD* size);
  // The value as text, when there is one.
  std::optional<std::string> configText(int id);

  const std::string& prefix() const { return prefix_; }
  const std::string& programFolder() const { return programFolder_; }

 private:
  static std::string driverFolder();

  HMODULE configLibrary = nullptr;
  std::string prefix_;
  std::string programFolder_;
};
