// What the emulated modem and the fax machine at the far end of its line do. Every field has a
// default that completes a call without fault, so a test sets only what its case is about.
#pragma once

#include <string>
#include <vector>

namespace c2sim {

// Page results as the modem reports them (+FPTS / +FPS): the far machine's post-page answer.
enum PageResult { kMcf = 1, kRtn = 2, kRtp = 3, kPin = 4, kPip = 5 };

// One exchange of a scripted dialogue: the host's command (a prefix, case ignored) and, when not
// empty, the modem's reply in place of the one it would give.
struct Exchange {
  std::string command;
  std::string reply;
};

struct FarMachine {
  // The modem itself.
  std::string class_answer = "0,2,2.0";  // the reply to AT+FCLASS=?
  bool xon_after_connect_class2 = true;  // class 2 modems send XON when ready for page data
  // Class 2 delivers received page data most significant bit first and takes sent data least
  // significant bit first, as early class 2 modems did; class 2.0 follows +FBO.
  bool class2_rx_reversed = true;
  bool class2_tx_reversed = false;

  // Placing a call: empty connects, else the result text ("BUSY", "NO ANSWER", ...).
  std::string dial_result;
  std::string csi = "C2SIM REMOTE";
  std::string dis = "1,5,0,2,0,0,0,0";   // the far machine's capabilities (+FDIS / +FIS)
  std::string dcs = "1,5,0,2,0,0,0,0";   // the session parameters (+FDCS / +FCS)
  // Per page (from page 1); pages beyond the list are confirmed (MCF).
  std::vector<int> page_results;
  // The hang-up code at the end of the call, and an optional abort: after page
  // `hangup_after_page` (1-based, 0 never), sent or received, the call ends with `abort_code` in
  // place of the page's status.
  int hangup_code = 0;
  int hangup_after_page = 0;
  int abort_code = 50;
  // The call drops in the middle of sent page `drop_in_page` (1-based, 0 never), after
  // `drop_after_bytes` of its data: the modem reports abort_code and is back in command mode.
  int drop_in_page = 0;
  int drop_after_bytes = 2000;

  // Flow control while the host sends a page: after this many bytes of each page the modem sends
  // XOFF, holds it for xoff_ms, then sends XON. Bytes arriving later than xoff_grace_ms into the
  // pause are counted as sent against XOFF. 0 disables.
  int xoff_after_bytes = 0;
  int xoff_ms = 800;
  int xoff_grace_ms = 250;

  // Answering a call: the far machine's identity and its pages (T.4 data in line order, least
  // significant bit first). `ring_ms` paces RING while a call is offered.
  std::string tsi = "C2SIM CALLER";
  std::vector<std::string> rx_pages;
  int ring_ms = 1000;

  // Store and forward through a spandsp fax terminal (empty: off). The pages the host sends are
  // kept in relay_dir/host-sent.tif and, when the host ends its last page, sent by a terminal
  // identifying as our local id to the far terminal, which stores them in relay_dir/far-received.tif.
  // When far_tx_tiff is set, answering a call first relays that file from the far terminal into
  // relay_dir/modem-received.tif, and its pages are what the host receives (in place of rx_pages).
  std::string relay_dir;
  std::string far_tx_tiff;

  // Scripted mode: when not empty, each command the host sends must match the next exchange.
  std::vector<Exchange> script;
};

}  // namespace c2sim
