// The job records of the windows' sample contents in test mode: zeroed records dated
// 1999-01-01 01:01:01 with a job ID, a log state, a session status and a session result.
#pragma once

#include "platform/kernel/types.h"

// A user-data text whose deleted flag is set.
inline constexpr char kDeletedSampleUserData[] = "1,1,0,0,,0,0,,,1,1,0,,1899,12,30,0,0,0,,,-1,";

// A new record block; the caller frees it with FreeFaxRecord.
LPVOID MakeSampleFaxRecord(int32_t id, int log, int fs = 0, int fe = 0);
