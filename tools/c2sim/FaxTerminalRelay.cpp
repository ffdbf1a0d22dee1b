/*
 * Runs a whole fax call inside one process by swapping audio between two spandsp terminals, a
 * 160-sample block each way per turn. No clock paces the loop, so the processor sets its speed.
 * Each terminal's phase E handler marks its Side, the loop stops once both are marked, and the
 * result is read from the receiving terminal.
 */
#include "tools/c2sim/FaxTerminalRelay.h"

#include <spandsp.h>

namespace c2sim {
namespace {

constexpr int kBlock = 160;                    // 20 ms of audio at 8 kHz
// This comes to 4,800,000 samples / 160 = 30,000 turns, and it ends a call in which a terminal
// never reaches phase E.
constexpr long kMaxBlocks = 8000L * 600 / kBlock;  // ten minutes of line time

struct Side {
  fax_state_t* fax = nullptr;
  bool done = false;
  int completion = -1;
};

void OnPhaseE(t30_state_t*, void* user, int completion) {
  Side* side = static_cast<Side*>(user);
  side->done = true;
  side->completion = completion;
}

void Configure(Side& side) {
  t30_state_t* t30 = fax_get_t30_state(side.fax);
  t30_set_supported_modems(t30, T30_SUPPORT_V27TER | T30_SUPPORT_V29 | T30_SUPPORT_V17);
  t30_set_supported_compressions(t30, T30_SUPPORT_T4_1D_COMPRESSION);
  t30_set_ecm_capability(t30, 0);
  // The handler gets this address back during the call, so the Side must stay where it is until
  // its terminal is freed.
  t30_set_phase_e_handler(t30, OnPhaseE, &side);
  fax_set_transmit_on_idle(side.fax, 1);
}

}  // namespace

RelayResult RelayFax(const std::string& tx_tiff, const std::string& rx_tiff, const std::string& sender_id) {
  Side tx, rx;
  tx.fax = fax_init(nullptr, 1);
  rx.fax = fax_init(nullptr, 0);
  Configure(tx);
  Configure(rx);
  t30_state_t* tx30 = fax_get_t30_state(tx.fax);
  t30_state_t* rx30 = fax_get_t30_state(rx.fax);
  t30_set_tx_ident(tx30, sender_id.c_str());
  t30_set_tx_file(tx30, tx_tiff.c_str(), -1, -1);
  t30_set_rx_file(rx30, rx_tiff.c_str(), -1);
  t30_set_rx_encoding(rx30, T4_COMPRESSION_ITU_T4_1D);

  int16_t a[kBlock], b[kBlock];
  for (long i = 0; i < kMaxBlocks && !(tx.done && rx.done); ++i) {
    int n = fax_tx(tx.fax, a, kBlock);
    // The peer is fed 160 samples whatever fax_tx made: with n = 100, the last 60 become silence
    // instead of leftovers from the previous turn.
    for (int k = n; k < kBlock; ++k) a[k] = 0;
    int m = fax_tx(rx.fax, b, kBlock);
    for (int k = m; k < kBlock; ++k) b[k] = 0;
    fax_rx(rx.fax, a, kBlock);
    fax_rx(tx.fax, b, kBlock);
  }
  RelayResult result;
  result.completion = rx.done ? rx.completion : -1;
  t30_stats_t stats;
  t30_get_transfer_statistics(rx30, &stats);
  result.pages = stats.pages_rx;
  // The identity belongs to the terminal, so it is copied before fax_free.
  if (const char* id = t30_get_rx_ident(rx30)) result.remote_id = id;
  fax_free(tx.fax);
  fax_free(rx.fax);
  return result;
}

}  // namespace c2sim
