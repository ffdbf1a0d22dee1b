/*
 * Builds the texts of the framework's exceptions and throws them. Each AfxThrow function allocates
 * with new and throws the pointer, so ownership passes to the catcher; the catch macros' guard
 * then calls Delete, which frees the object only while m_bAutoDelete is set. The GetErrorMessage
 * methods fetch or assemble a text and pass it through CopyMessage, which cuts it to the caller's
 * buffer. OsErrorToException turns an errno value into the cause that later picks the text.
 */
#include "platform/mfc/exceptions.h"

#include <cerrno>
#include <cstring>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {
// Copies at most max - 1 characters to leave room for the terminator: with max 5, "Out of memory."
// arrives as "Out " and a 0. A cut text still returns TRUE; FALSE means there was no buffer to
// fill.
BOOL CopyMessage(const CString& message, LPTSTR text, UINT max) {
  if (!text || max == 0) return FALSE;
  size_t n = std::min<size_t>(message.GetLength(), max - 1);
  std::memcpy(text, message.GetString(), n);
  text[n] = '\0';
  return TRUE;
}
}  // namespace

// The object may be gone on return, so the caller must not touch it afterwards. A local exception
// also has m_bAutoDelete TRUE by default, so this must not be called on one.
void CException::Delete() {
  if (m_bAutoDelete) delete this;
}

BOOL CException::GetErrorMessage(LPTSTR text, UINT max, PUINT help_context) const {
  if (help_context) *help_context = 0;
  CopyMessage("An unknown error has occurred.", text, max);
  return FALSE;  // no message of its own
}

int CException::ReportError(UINT, UINT) const {
  // The dialog-side report lives with the message box; without it the caller learns "no answer".
  return 0;
}

BOOL CMemoryException::GetErrorMessage(LPTSTR text, UINT max, PUINT help_context) const {
  if (help_context) *help_context = 0;
  return CopyMessage("Out of memory.", text, max);
}

BOOL CResourceException::GetErrorMessage(LPTSTR text, UINT max, PUINT help_context) const {
  if (help_context) *help_context = 0;
  return CopyMessage("A required resource was unavailable.", text, max);
}

BOOL CFileException::GetErrorMessage(LPTSTR text, UINT max, PUINT help_context) const {
  static const char* const kCauses[] = {
      "No error occurred",
      "An unspecified error occurred while accessing",
      "was not found",
      "contains an invalid path",
      "could not be opened because there are too many open files",
      "Access to the file was denied:",
      "An invalid file handle was associated with",
      "could not be removed because it is the current directory",
      "could not be created because the directory is full",
      "Seek failed on",
      "A hardware I/O error was reported while accessing",
      "A sharing violation occurred while accessing",
      "A locking violation occurred while accessing",
      "Disk full while accessing",
      "An attempt was made to access beyond the end of",
  };
  if (help_context) *help_context = 0;
  // m_cause is a public int used as an index, so a value outside 0..14 falls back to
  // genericException. The table must keep the enum's order: cause 13 with "a.csv" gives "Disk full
  // while accessing a.csv."
  int cause = (m_cause >= 0 && m_cause <= endOfFile) ? m_cause : genericException;
  CString message;
  message.Format("%s %s.", kCauses[cause], m_strFileName.IsEmpty() ? "the file" : m_strFileName.GetString());
  return CopyMessage(message, text, max);
}

// CFile::Open reports a refused lock as EBUSY, which becomes sharingViolation here. An unlisted
// value, such as the default -1, gives genericException.
int CFileException::OsErrorToException(LONG os_error) {
  switch (os_error) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR: case ENAMETOOLONG: return badPath;
    case EMFILE: case ENFILE: return tooManyOpenFiles;
    case EACCES: case EPERM: case EROFS: return accessDenied;
    case EBADF: return invalidFile;
    case ESPIPE: case EINVAL: return badSeek;
    case EIO: return hardIO;
    case EBUSY: case ETXTBSY: return sharingViolation;
    case EAGAIN: return lockViolation;
    case ENOSPC: case EFBIG: return diskFull;
    default: return genericException;
  }
}

BOOL CArchiveException::GetErrorMessage(LPTSTR text, UINT max, PUINT help_context) const {
  static const char* const kCauses[] = {
      "No error occurred",
      "An unexpected error occurred while reading",
      "An attempt was made to write to the archive being read",
      "An unexpected end of file was found while reading",
      "An attempt was made to read from the archive being written",
      "The archive has an invalid format",
      "An unexpected object was found while reading",
      "An object of an unsupported version was found while reading",
  };
  if (help_context) *help_context = 0;
  // The same rule as for files: the table follows the enum, and an index outside 0..7 becomes
  // genericException.
  int cause = (m_cause >= 0 && m_cause <= badSchema) ? m_cause : genericException;
  CString message = kCauses[cause];
  if (!m_strFileName.IsEmpty()) message += " " + m_strFileName;
  message += ".";
  return CopyMessage(message, text, max);
}

void AfxThrowMemoryException() { throw new CMemoryException; }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowUserException() { throw new CUserException; }
void AfxThrowResourceException() { throw new CResourceException; }
void AfxThrowFileException(int cause, LONG os_error, LPCTSTR file_name) {
  throw new CFileException(cause, os_error, file_name);
}
void AfxThrowArchiveException(int cause, LPCTSTR file_name) {
  throw new CArchiveException(cause, file_name);
}
