// Store and forward through a spandsp fax terminal: the pages pass a complete T.30 call between
// two spandsp terminals, so the far end's copy is made by an implementation independent of ours.
// The call runs unpaced (simulated time), so it takes a fraction of a real call's time.
#pragma once

#include <string>

namespace c2sim {

struct RelayResult {
  int completion = -1;  // the receiving terminal's T.30 completion code (0 done)
  int pages = 0;        // pages the receiving terminal stored
  std::string remote_id;  // the identity the receiver saw
  bool Ok() const { return completion == 0; }
};

// Sends every page of tx_tiff from a terminal identifying as `sender_id` to one that stores
// them in rx_tiff (MH coded).
RelayResult RelayFax(const std::string& tx_tiff, const std::string& rx_tiff, const std::string& sender_id);

}  // namespace c2sim
