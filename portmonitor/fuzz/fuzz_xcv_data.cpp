// Sends arbitrary Xcv commands to the monitor: the command, the handle's access and object, the
// output size and the input all come from the fuzzer. Whatever the sizes, the monitor must not
// read past the input nor write past the output, and must answer with one of its codes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/kernel/errors.h"
#include "portmonitor/MonitorEntries.h"

namespace {

MONITOR2* g_table = nullptr;
HANDLE g_monitor = nullptr;

const char16_t* const kCommands[] = {u"MonitorUI", u"AddPort", u"DeletePort", u"PortExists",
                                     u"SetPortApplication", u"GetPortApplication", u"Nonsense"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MONITORINIT init{};
  init.bLocal = TRUE;
  g_table = peltrane::InitializeMonitor2(&init, &g_monitor);
  if (!g_table) std::abort();
  HANDLE xcv = nullptr;
  g_table->pfnXcvOpenPort(g_monitor, nullptr, SERVER_ALL_ACCESS, &xcv);
  const char16_t name[] = u"Fax";
  DWORD needed = 0;
  g_table->pfnXcvDataPort(xcv, u"AddPort", reinterpret_cast<PBYTE>(const_cast<char16_t*>(name)),
                          sizeof name, nullptr, 0, &needed);
  g_table->pfnXcvClosePort(xcv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const char16_t* command = kCommands[data[0] % 7];
  const ACCESS_MASK access = data[1] & 1 ? SERVER_ALL_ACCESS : 0;
  const char16_t* object = data[1] & 2 ? u"Fax" : nullptr;
  const DWORD output_size = static_cast<DWORD>(data[2] | ((data[3] & 3) << 8));
  // Exact-size heap copies, so that any read or write past them is caught.
  std::vector<BYTE> input(data + 4, data + size);
  BYTE* in = input.empty() ? nullptr : new BYTE[input.size()];
  if (in) std::memcpy(in, input.data(), input.size());
  BYTE* out = output_size ? new BYTE[output_size] : nullptr;
  HANDLE xcv = nullptr;
  if (!g_table->pfnXcvOpenPort(g_monitor, object, access, &xcv)) std::abort();
  DWORD needed = 0;
  const DWORD code = g_table->pfnXcvDataPort(xcv, command, in, static_cast<DWORD>(input.size()), out,
                                             output_size, &needed);
  if (code != 0 && code != ERROR_ACCESS_DENIED && code != ERROR_INVALID_PARAMETER &&
      code != ERROR_INSUFFICIENT_BUFFER && code != ERROR_ALREADY_EXISTS)
    std::abort();
  // Keep the registry small: a port the fuzzer added goes again.
  if (code == 0 && command == kCommands[1]) {
    DWORD ignored = 0;
    g_table->pfnXcvDataPort(xcv, u"DeletePort", in, static_cast<DWORD>(input.size()), nullptr, 0, &ignored);
  }
  g_table->pfnXcvClosePort(xcv);
  delete[] in;
  delete[] out;
  return 0;
}
