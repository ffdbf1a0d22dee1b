/*
 * Keeps five replaceable functions and calls the installed one, or falls back to a neutral result
 * or a real wait when it is empty. Each lives in a function-local static that is built on first
 * use, so a setter may run before this file's other code has.
 */
#include "client/core/settings/SettingsSeams.h"

#include <utility>

#include "platform/kernel/kernel.h"

namespace {
BlockListCountSeam& BlockCount() {
  static BlockListCountSeam seam;
  return seam;
}
ManageBlockListSeam& ManageBlock() {
  static ManageBlockListSeam seam;
  return seam;
}
CoverPageSettingsSeam& CoverPage() {
  static CoverPageSettingsSeam seam;
  return seam;
}
PhoneBookStoresSeam& Stores() {
  static PhoneBookStoresSeam seam;
  return seam;
}
PauseSeam& Pause() {
  static PauseSeam seam;
  return seam;
}
}  // namespace

void SetBlockListCountSeam(BlockListCountSeam seam) { BlockCount() = std::move(seam); }
void SetManageBlockListSeam(ManageBlockListSeam seam) { ManageBlock() = std::move(seam); }
void SetCoverPageSettingsSeam(CoverPageSettingsSeam seam) { CoverPage() = std::move(seam); }
void SetPhoneBookStoresSeam(PhoneBookStoresSeam seam) { Stores() = std::move(seam); }
void SetPauseSeam(PauseSeam seam) { Pause() = std::move(seam); }

// The first parentheses fetch the stored function, the second call it.
int CountBlockListEntries() { return BlockCount() ? BlockCount()() : 0; }
void RunManageBlockDialog() {
  if (ManageBlock()) ManageBlock()();
}
void RunCoverPageSettings() {
  if (CoverPage()) CoverPage()();
}
// The default value offers no store at all.
PhoneBookStores QueryPhoneBookStores() { return Stores() ? Stores()() : PhoneBookStores{}; }
void PauseFor(DWORD milliseconds) {
  // Without an installed function the calling thread really sleeps.
  if (Pause()) Pause()(milliseconds);
  else Sleep(milliseconds);
}
