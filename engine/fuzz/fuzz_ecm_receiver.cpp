// Frames from a remote sender in any order and shape (FCD, RCP, PPS), and PPRs from a remote
// receiver: the store must never write outside itself, and a PPR never names a frame past the
// block's declared end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/EcmReceiver.h"
#include "engine/EcmSender.h"
#include "engine/T30Codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vx::engine;
  EcmReceiver rx(nullptr);
  EcmSender tx(nullptr);
  uint8_t page[3000];
  for (size_t i = 0; i < sizeof page; ++i) page[i] = uint8_t(i);
  size_t pos = 0;
  if (size > 0) rx.SetFrameSize(data[pos++] & 1 ? 64 : 256);
  tx.StartPage(page, sizeof page, 64, 0);
  // Records: one kind byte, one length byte, then that many bytes.
  while (pos + 2 <= size) {
    int kind = data[pos] % 6;
    size_t n = data[pos + 1];
    pos += 2;
    if (n > size - pos) n = size - pos;
    const uint8_t* f = data + pos;
    pos += n;
    switch (kind) {
      case 0: rx.OnFcd(f, n, true); break;
      case 1: rx.OnFcd(f, n, false); break;
      case 2: rx.OnRcp(); break;
      case 3: {
        int state = rx.OnPps(f, n);
        if (state == kEcmBadBlock) {
          auto ppr = rx.BuildPPR(true);
          if (ppr.size() != 35) abort();
          // Frames past the count this PPS declared are never asked for.
          if (n >= 7)
            for (int i = f[6] + 1; i < 256; ++i)
              if ((ppr[3 + i / 8] >> (i % 8)) & 1) abort();
        }
        if (rx.PageReady()) rx.TakePage();
        break;
      }
      case 4:
        tx.OnPpr(f, n);
        while (true) {
          auto fcd = tx.BuildFCD();
          if (fcd.empty()) break;
          if (fcd.size() > 4 + 256) abort();
        }
        break;
      default:
        tx.OnMcf();
        if (!tx.PageInProgress()) tx.StartPage(page, sizeof page, 256, 1);
        break;
    }
  }
  return 0;
}
