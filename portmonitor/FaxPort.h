// One fax port of the monitor: its name, the program that receives its faxes, and the state of
// the document being printed to it.
//
// Registry: HKEY_LOCAL_MACHINE "SOFTWARE\TolvexPorts\<port name>", with a subkey "Application"
// whose default value (REG_SZ) is the application path ("" when none is set).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/kernel/folder_claim.h"
#include "platform/kernel/types.h"
#include "portmonitor/PageImageSink.h"
#include "portmonitor/RasterStreamParser.h"
#include "shared/ChannelEndpoint.h"

namespace peltrane {

extern const char16_t kPortsKey[];  // u"SOFTWARE\\TolvexPorts"

class FaxPort {
 public:
  enum State : INT { kOpen = 0, kInDocument = 1, kClosed = 2 };

  // A port of that name; a non-empty name opens or creates its registry keys (a new
  // "Application" key gets the empty path) and reads its application. `keys_ok` (optional) says
  // whether the keys could be opened or made.
  explicit FaxPort(const std::u16string& name, bool* keys_ok = nullptr);
  // Tells a client it still talks to that the stream ends.
  ~FaxPort();
  FaxPort(const FaxPort&) = delete;
  FaxPort& operator=(const FaxPort&) = delete;

  const std::u16string& name() const { return name_; }
  const std::u16string& application() const { return application_; }

  // Stores a new application path (registry first, then the port). FALSE while the port is in a
  // document, or when the registry refuses.
  bool StoreApplication(const std::u16string& path);
  // Removes the port's keys, so the port does not come back with the next monitor. A registry
  // result code (ERROR_SUCCESS, also when the keys were gone already).
  LONG DeleteKeys();

  // Serialises the entries that reach this port (document, application, state).
  std::mutex lock;
  INT state = kClosed;
  DWORD job_id = 0;
  HANDLE printer = nullptr;
  std::string target_path;
  // The client that named target_path, by its window and that window's process: only that
  // client waits for the file, so only it is told when the document fails. A client started
  // later never heard of the path.
  HWND naming_client = nullptr;
  DWORD naming_client_process = 0;
  // The folder of target_path, claimed while the document's pages may still be taken: a client
  // that starts meanwhile (EndDocPort starts one when none runs) must not sweep them away.
  std::unique_ptr<vx::kernel::FolderClaim> target_folder;
  // The stream to the fax client, only while an entry talks to it (FaxClientLink.h).
  std::unique_ptr<vx::shared::ChannelEndpoint> stream;
  PageImageSink sink;
  RasterStreamParser parser{&sink};

 private:
  std::u16string KeyPath() const;

  std::u16string name_;
  std::u16string application_;
};

// A name a port may have: 1 to 255 characters (the longest registry key name), none of them a
// backslash (which would make a nested key that comes back as another port) or a control
// character. A longer name is refused, never cut: a cut name would be another port.
bool IsValidPortName(const std::u16string& name);

}  // namespace peltrane
