// Both sides of a round, the side that goes first alternating from round to round: a side that
// always went first met the caches, the clock speed and the other processes as the other side
// never did.
#pragma once

namespace vx::bench {

template <typename Ours, typename Theirs>
void InTurn(int round, Ours&& ours, Theirs&& theirs) {
  if (round % 2 == 0) {
    ours();
    theirs();
  } else {
    theirs();
    ours();
  }
}

}  // namespace vx::bench
