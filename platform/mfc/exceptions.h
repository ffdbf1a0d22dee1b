// Exceptions of the class framework. They are thrown as pointers (throw new CFileException...)
// and caught as pointers; the TRY/CATCH macros delete a caught exception when its handler ends
// unless the handler passes it on with THROW_LAST.
#pragma once

#include <exception>

#include "platform/mfc/cstring.h"
#include "platform/mfc/object.h"

class CException : public CObject {
  DECLARE_DYNAMIC(CException)

 public:
  explicit CException(BOOL auto_delete = TRUE) : m_bAutoDelete(auto_delete) {}
  // Frees a heap exception that was thrown to be deleted by its catcher.
  void Delete();
  virtual BOOL GetErrorMessage(LPTSTR text, UINT max, PUINT help_context = nullptr) const;
  virtual int ReportError(UINT type = 0x10 /*MB_ICONERROR*/, UINT message_id = 0) const;

  BOOL m_bAutoDelete;
};

class CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)
 public:
  BOOL GetErrorMessage(LPTSTR text, UINT max, PUINT help_context = nullptr) const override;
};

class CNotSupportedException : public CException {
  DECLARE_DYNAMIC(CNotSupportedException)
};

class CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)
};

class CResourceException : public CException {
  DECLARE_DYNAMIC(CResourceException)
 public:
  BOOL GetErrorMessage(LPTSTR text, UINT max, PUINT help_context = nullptr) const override;
};

class CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  enum {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };
  explicit CFileException(int cause = none, LONG os_error = -1, LPCTSTR file_name = nullptr)
      : m_cause(cause), m_lOsError(os_error), m_strFileName(file_name ? file_name : "") {}
  BOOL GetErrorMessage(LPTSTR text, UINT max, PUINT help_context = nullptr) const override;
  // The cause for a POSIX errno value.
  static int OsErrorToException(LONG os_error);

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

class CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
 public:
  enum {
    none = 0,
    genericException = 1,
    readOnly = 2,
    endOfFile = 3,
    writeOnly = 4,
    badIndex = 5,
    badClass = 6,
    badSchema = 7,
  };
  explicit CArchiveException(int cause = none, LPCTSTR file_name = nullptr)
      : m_cause(cause), m_strFileName(file_name ? file_name : "") {}
  BOOL GetErrorMessage(LPTSTR text, UINT max, PUINT help_context = nullptr) const override;

  int m_cause;
  CString m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowFileException(int cause, LONG os_error = -1, LPCTSTR file_name = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, LPCTSTR file_name = nullptr);

namespace vx::mfc {
// Deletes the caught exception when the handler's scope ends, unless the handler rethrew it.
class CatchGuard {
 public:
  explicit CatchGuard(CException* e) : e_(e), pending_(std::uncaught_exceptions()) {}
  ~CatchGuard() {
    if (e_ && std::uncaught_exceptions() <= pending_) e_->Delete();
  }
  CatchGuard(const CatchGuard&) = delete;
  CatchGuard& operator=(const CatchGuard&) = delete;

 private:
  CException* e_;
  int pending_;
};
}  // namespace vx::mfc

#define TRY try {
#define CATCH(class_name, e) \
  }                          \
  catch (class_name * e) {   \
    ::vx::mfc::CatchGuard vx_catch_guard_(e);
#define AND_CATCH(class_name, e) CATCH(class_name, e)
#define END_CATCH }
#define CATCH_ALL(e) CATCH(CException, e)
#define AND_CATCH_ALL(e) CATCH(CException, e)
#define END_CATCH_ALL }
#define END_TRY }
#define THROW(e) throw e
#define THROW_LAST() throw
