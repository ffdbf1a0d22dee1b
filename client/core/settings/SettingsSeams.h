// What the settings pages open or ask that other parts of the client build: each is reached
// through one replaceable entry. Until the real thing is installed the stand-in stays in place;
// tests install recording ones. Installing an empty seam puts the stand-in back.
#pragma once

#include <functional>

#include "platform/kernel/types.h"

// Which phone book stores this machine offers.
struct PhoneBookStores {
  bool addressBookAvailable = false;
  int outlookRegistered = 0;  // 1: a contacts client registered under the store's name
  bool outlookOpen = false;
};

using BlockListCountSeam = std::function<int()>;
using ManageBlockListSeam = std::function<void()>;
using CoverPageSettingsSeam = std::function<void()>;
using PhoneBookStoresSeam = std::function<PhoneBookStores()>;
// Waits that the modem page makes; tests answer them on a virtual clock.
using PauseSeam = std::function<void(DWORD milliseconds)>;

void SetBlockListCountSeam(BlockListCountSeam seam);
void SetManageBlockListSeam(ManageBlockListSeam seam);
void SetCoverPageSettingsSeam(CoverPageSettingsSeam seam);
void SetPhoneBookStoresSeam(PhoneBookStoresSeam seam);
void SetPauseSeam(PauseSeam seam);

// The stand-ins: no block list (0 entries, nothing to manage), no cover page settings, no store.
int CountBlockListEntries();
void RunManageBlockDialog();
void RunCoverPageSettings();
PhoneBookStores QueryPhoneBookStores();
void PauseFor(DWORD milliseconds);
