// The fax printer as the fax-file generator uses it: the user's default printer switched to
// "VendrixFax" for one print job and always put back, the document printed with the shell's
// "print" verb, and the printer's queue purged when the user cancels.
#pragma once

#include <functional>

#include "platform/mfc/cstring.h"

inline constexpr char kFaxPrinterName[] = "VendrixFax";
// The buffer the remembered default printer's name must fit, its NUL included.
inline constexpr DWORD kDefaultPrinterBufferSize = 100;

// What the generator does with printers. The real one goes through the platform's printer and
// shell calls; tests replace single members.
struct FaxPrinterAccess {
  std::function<BOOL(LPSTR buffer, DWORD* size)> getDefault;
  std::function<BOOL(LPCSTR name)> setDefault;
  // The shell's "print" verb on the document; 32 or more is success.
  std::function<INT_PTR(HWND owner, const CString& path)> print;
  // Purges the fax printer's queue; false when the printer could not be opened.
  std::function<bool()> purge;
};

FaxPrinterAccess RealFaxPrinterAccess();
FaxPrinterAccess& CurrentFaxPrinterAccess();
// Installs a test's access (its empty members fall back to the real ones); nullptr restores it.
void SetFaxPrinterAccessForTesting(const FaxPrinterAccess* access);

// Holds "VendrixFax" as the default printer while it lives. The name it replaced is written to the
// profile before the switch and removed after the restore, so a client that died meanwhile can
// put it back on its next start or conversion.
class FaxPrinterDefault {
 public:
  FaxPrinterDefault() = default;
  ~FaxPrinterDefault() { Restore(); }
  FaxPrinterDefault(const FaxPrinterDefault&) = delete;
  FaxPrinterDefault& operator=(const FaxPrinterDefault&) = delete;

  // Remembers the current default and switches. False when there is no default to come back to,
  // its name does not fit, or the switch fails: the default is left as it was.
  bool Switch();
  void Restore();
  const CString& Remembered() const { return remembered; }

 private:
  CString remembered;
  bool switched = false;
};

// Puts back a default printer that a conversion left switched (the profile's marker names it);
// true when nothing was left or it was put back.
bool RestoreRememberedDefaultPrinter();
