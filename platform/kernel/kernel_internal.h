// Pieces the kernel's own files share; not for use outside platform/kernel.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

#include "platform/kernel/handle_table.h"

namespace vx::kernel {

// The system error code for an errno value.
DWORD ErrorFromErrno(int err);
// Sets the last error from errno (or from `err`) and returns FALSE, for one-line failure returns.
BOOL FailWithErrno();
BOOL FailWithErrno(int err);
inline BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// True while the process exists and has not ended (a zombie counts as ended).
bool ProcessAlive(pid_t pid);

// The object behind the current thread (created on first use for threads we did not start).
std::shared_ptr<WaitableObject> CurrentThreadObject();
std::shared_ptr<WaitableObject> CurrentProcessObject();

// Mutexes remember their owner thread so that its end abandons them.
class OwnedMutex : public WaitableObject {
 public:
  // Called on the owner thread as it ends: release the mutex as abandoned.
  virtual void AbandonByExitingThread(DWORD tid) = 0;
};
void NoteMutexOwned(const std::shared_ptr<OwnedMutex>& mutex);
void NoteMutexReleased(const OwnedMutex* mutex);
// Runs on every thread's end (ours and foreign ones): abandons what it still owns.
void AbandonMutexesOfThisThread();

// Paths from callers: '\\' becomes '/'.
std::string NormalizePath(const char* path);
std::string NormalizePath(const std::string& path);

// UTF-16 <-> UTF-8 for the W forms; a null pointer gives an empty string and *is_null.
std::string Narrow(const char16_t* text);
std::u16string Widen(const std::string& text);

// Copies `text` to a caller's buffer of `size` units with a terminator, cut at a character
// boundary; returns the units copied (without the terminator).
DWORD CopyOutA(const std::string& text, char* buffer, DWORD size);
DWORD CopyOutW(const std::u16string& text, char16_t* buffer, DWORD size);

// A locale name of the environment ("de_DE.UTF-8", "en_GB") as a language id; US English for
// names of no language we know. `NamesALanguage` is false for unset, "C" and "POSIX".
LANGID LanguageOfLocaleName(const char* text);
bool NamesALanguage(const char* text);
// The language SetLanguageForTesting fixed, 0 when none.
LANGID LanguageFixedForTesting();

}  // namespace vx::kernel
