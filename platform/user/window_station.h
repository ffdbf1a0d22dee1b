// The window station of a process: whether a person sees its windows.
#pragma once

#include "platform/kernel/types.h"

// The window station of the process, and its flags (UOI_FLAGS: a USEROBJECTFLAGS record). Its
// WSF_VISIBLE flag says whether a person sees the windows and answers them: set when they show on
// a display, or when a test hook answers the modal windows; clear on a headless desktop, where a
// modal window takes its default answer.
typedef HANDLE HWINSTA;
#define UOI_FLAGS 1
#define WSF_VISIBLE 0x0001
struct USEROBJECTFLAGS {
  BOOL fInherit;
  BOOL fReserved;
  DWORD dwFlags;
};
HWINSTA GetProcessWindowStation();
BOOL GetUserObjectInformationA(HANDLE object, int index, PVOID info, DWORD size, LPDWORD needed);
