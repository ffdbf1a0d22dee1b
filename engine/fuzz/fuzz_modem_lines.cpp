// Bytes from a modem: the line reader, block matching and SCAN over whatever arrives, until the
// port reports its end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/FaxEngine.h"
#include "engine/tests/support/EngineFakes.h"

namespace {

const char kScript[] = R"(
ENTRY 0
    TIMEOUTMS 1
    SETTIMEOUT late
again:
    RXBLOCK "OK", "CONNECT", "+FCSI:", "+FHNG:", ""
    RXCASE
      ENDRXCASE
    RXCASE
      BREAK
    RXCASE
      SCAN "%*[^\"]\"%[^\"]", S5, S2
      COPY REMOTEID, S2
      ENDRXCASE
    RXCASE
      SCAN "+FHNG:%d", S5, HANGCODE
      ENDRXCASE
    RXCASE
      FORMAT S3, "%s/%d\t", S5, N1
      ENDRXCASE
    ENDRXBLOCK
    GOTO again
late:
    EXIT 2
ENDSCRIPT
)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> script = vx::engine::testing::AssembleOrDie(kScript);
  vx::engine::testing::FakeSession session;
  session.io.Feed(std::string(reinterpret_cast<const char*>(data), size));
  session.io.SetDead(true);  // once the bytes are read, the line is gone
  vx::engine::FaxEngine engine(script.data(), script.size(), &session, nullptr);
  engine.Start(0);
  int r = engine.Run();
  if (r != 18 && r != 2) __builtin_trap();  // only a dead port or a time-out may end it
  return 0;
}
