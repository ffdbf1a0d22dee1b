// "Sending"/"Retry" and "Sending"/"Wait" as the send record and the settings page take them. A
// stored number outside what the settings page offers (a settings file edited by hand or
// damaged) counts as the default: taken as it stands, it made the server refuse every job.
#pragma once

inline constexpr int kDefaultRetryCount = 3;
inline constexpr int kMaxRetryCount = 5;
inline constexpr int kDefaultWaitMinutes = 3;
inline constexpr int kMaxWaitMinutes = 10;

// Retries after a failed call, 0 to 5.
int StoredRetryCount();
// Minutes between the retries, 1 to 10.
int StoredWaitMinutes();
