#include "client/sending/RetrySettings.h"

#include "platform/mfc/winapp.h"

namespace {

int StoredInRange(const char* entry, int fallback, int low, int high) {
  CWinApp* app = AfxGetApp();
  if (!app) return fallback;
  // Read as unsigned: a negative number stored as a dword is as far out of range as a huge one.
  const UINT stored = app->GetProfileInt("Sending", entry, fallback);
  return stored >= UINT(low) && stored <= UINT(high) ? int(stored) : fallback;
}

}  // namespace

int StoredRetryCount() { return StoredInRange("Retry", kDefaultRetryCount, 0, kMaxRetryCount); }
int StoredWaitMinutes() { return StoredInRange("Wait", kDefaultWaitMinutes, 1, kMaxWaitMinutes); }
