/*
 * Implements files over a POSIX descriptor, over a memory block, and as text lines on top of the
 * descriptor. CFile holds m_fd, with hFileNull for closed, and its calls turn errno into a thrown
 * CFileException, while Open fills the caller's error object and returns FALSE. CMemFile replaces
 * reading, writing and seeking with work on its block, keeping position, file size and block size
 * apart; growth goes through GrowTo. CStdioFile builds lines by calling Read for one character at
 * a time, so the file position stays just after the line.
 */
#include "platform/mfc/file.h"
#include "platform/mfc/read_line.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CMemFile, CFile)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)

CFile::CFile() = default;

CFile::CFile(LPCTSTR file_name, UINT flags) {
  CFileException error;
  if (!Open(file_name, flags, &error))
    AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile() {
  // Closes directly rather than through Close, whose throw would end the program from a
  // destructor.
  if (m_fd != hFileNull) ::close(m_fd);
}

BOOL CFile::Open(LPCTSTR file_name, UINT flags, CFileException* error) {
  if (m_fd != hFileNull) Close();
  m_strFileName = file_name ? file_name : "";
  int mode = flags & 3;
  int oflags = mode == modeWrite ? O_WRONLY : mode == modeReadWrite ? O_RDWR : O_RDONLY;
  if (flags & modeCreate) oflags |= O_CREAT | ((flags & modeNoTruncate) ? 0 : O_TRUNC);
  oflags |= O_CLOEXEC;
  // A path in the system's own form (".../Application Data\Halvyn\x.csv") names the same file as the
  // kernel's file functions open, not one whose name holds backslashes.
  std::string path = file_name ? file_name : "";
  std::replace(path.begin(), path.end(), '\\', '/');
  int fd = file_name ? ::open(path.c_str(), oflags, 0666) : -1;
  // errno is taken at once, before flock or close can change it; it matters only if the open
  // failed.
  int os_error = file_name ? errno : ENOENT;
  if (fd >= 0) {
    // Exclusive and deny-write sharing become an advisory lock that other openers of ours honour.
    int share = flags & 0x70;
    if (share == shareExclusive || share == shareDenyWrite || share == shareDenyRead) {
      // A reader that denies writing takes a shared lock, so several such readers can coexist; the
      // other cases take an exclusive one. LOCK_NB makes a refusal immediate instead of waiting.
      int lock = (share == shareDenyWrite && mode == modeRead) ? LOCK_SH : LOCK_EX;
      if (::flock(fd, lock | LOCK_NB) != 0) {
        ::close(fd);
        fd = -1;
        os_error = EBUSY;
      }
    }
  }
  if (fd < 0) {
    if (error) {
      error->m_cause = CFileException::OsErrorToException(os_error);
      error->m_lOsError = os_error;
      error->m_strFileName = m_strFileName;
    }
    return FALSE;
  }
  m_fd = fd;
  return TRUE;
}

void CFile::ThrowErrno(int error) const {
  AfxThrowFileException(CFileException::OsErrorToException(error), error, m_strFileName);
}

// Repeats short reads until count bytes are in or the file ends, so a result below count means end
// of file. A zero count returns before the open check and does not throw.
UINT CFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  if (m_fd == hFileNull) AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::read(m_fd, static_cast<char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno(errno);
    if (n == 0) break;
    done += size_t(n);
  }
  return UINT(done);
}

void CFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  if (m_fd == hFileNull) AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(m_fd, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno(errno);
    done += size_t(n);
  }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
  off_t at = ::lseek(m_fd, offset, whence);
  if (at < 0) AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
  return ULONGLONG(at);
}

ULONGLONG CFile::GetPosition() const {
  off_t at = ::lseek(m_fd, 0, SEEK_CUR);
  if (at < 0) ThrowErrno(errno);
  return ULONGLONG(at);
}

ULONGLONG CFile::GetLength() const {
  struct stat st;
  if (::fstat(m_fd, &st) != 0) ThrowErrno(errno);
  return ULONGLONG(st.st_size);
}

// Moves only the end: the position stays where it was, unlike CMemFile::SetLength, which pulls it
// back.
void CFile::SetLength(ULONGLONG length) {
  if (::ftruncate(m_fd, off_t(length)) != 0) ThrowErrno(errno);
}

void CFile::Flush() {}  // writes go straight to the file

void CFile::Close() {
  if (m_fd != hFileNull) {
    int fd = m_fd;
    // Cleared before the close, so that if it throws neither the destructor nor a second Close
    // tries the same descriptor again.
    m_fd = hFileNull;
    if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno);
  }
}

void CFile::Abort() {
  if (m_fd != hFileNull) ::close(m_fd);
  m_fd = hFileNull;
}

CString CFile::GetFileName() const {
  // With no separator both searches give -1, so Mid(0) returns the whole name.
  int slash = std::max(m_strFileName.ReverseFind('/'), m_strFileName.ReverseFind('\\'));
  return m_strFileName.Mid(slash + 1);
}

// ---- CMemFile ----------------------------------------------------------------------------------

CMemFile::CMemFile(UINT grow_bytes) : m_nGrowBytes(grow_bytes ? grow_bytes : 1024) {}

CMemFile::CMemFile(BYTE* buffer, UINT size, UINT grow_bytes) : m_nGrowBytes(grow_bytes) {
  Attach(buffer, size, grow_bytes);
}

CMemFile::~CMemFile() { Close(); }

void CMemFile::Attach(BYTE* buffer, UINT size, UINT grow_bytes) {
  Close();
  m_lpBuffer = buffer;
  m_nBufferSize = size;
  // A fixed buffer holds data to read; a growable one starts empty, to be written.
  m_nFileSize = grow_bytes == 0 ? size : 0;
  m_nPosition = 0;
  m_nGrowBytes = grow_bytes;
  m_bAutoDelete = false;
}

// The caller also gets back a block it attached itself, and null when there was no block. The grow
// step stays as it was.
BYTE* CMemFile::Detach() {
  BYTE* block = m_lpBuffer;
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  m_bAutoDelete = true;
  return block;
}

void CMemFile::Close() {
  if (m_bAutoDelete) std::free(m_lpBuffer);
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  m_bAutoDelete = true;
}

void CMemFile::GrowTo(size_t size) {
  if (size <= m_nBufferSize) return;
  if (m_nGrowBytes == 0) AfxThrowMemoryException();  // a fixed caller buffer
  // Grows in whole steps: from 0 with a step of 1024, a request for 1500 gives 2048.
  size_t grown = m_nBufferSize;
  while (grown < size) grown += m_nGrowBytes;
  if (!m_bAutoDelete) {
    // A caller's block is not ours to realloc: move the contents into a block of our own.
    BYTE* block = static_cast<BYTE*>(std::malloc(grown));
    if (!block) AfxThrowMemoryException();
    if (m_nFileSize) std::memcpy(block, m_lpBuffer, m_nFileSize);
    m_lpBuffer = block;
    m_bAutoDelete = true;
  } else {
    BYTE* block = static_cast<BYTE*>(std::realloc(m_lpBuffer, grown));
    // A failed realloc leaves the old block valid and still in m_lpBuffer, so the file keeps its
    // contents.
    if (!block) AfxThrowMemoryException();
    m_lpBuffer = block;
  }
  m_nBufferSize = grown;
}

UINT CMemFile::Read(void* buffer, UINT count) {
  if (m_nPosition >= m_nFileSize) return 0;
  size_t n = std::min<size_t>(count, m_nFileSize - m_nPosition);
  std::memcpy(buffer, m_lpBuffer + m_nPosition, n);
  m_nPosition += n;
  return UINT(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  size_t end = m_nPosition + count;
  GrowTo(end);
  // Seek may have gone past the end, and the gap is zeroed. With 10 bytes held, a seek to 20 and a
  // write of 5 clear bytes 10 to 19 and make the size 25.
  if (m_nPosition > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
  std::memcpy(m_lpBuffer + m_nPosition, buffer, count);
  m_nPosition = end;
  m_nFileSize = std::max(m_nFileSize, end);
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
  LONGLONG base = from == current ? LONGLONG(m_nPosition) : from == end ? LONGLONG(m_nFileSize) : 0;
  LONGLONG at = base + offset;
  if (at < 0) AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName);
  m_nPosition = size_t(at);
  return ULONGLONG(at);
}

void CMemFile::SetLength(ULONGLONG length) {
  GrowTo(size_t(length));
  if (length > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, size_t(length) - m_nFileSize);
  m_nFileSize = size_t(length);
  m_nPosition = std::min(m_nPosition, m_nFileSize);
}

// ---- CStdioFile --------------------------------------------------------------------------------

LPTSTR CStdioFile::ReadString(LPTSTR buffer, UINT max) {
  if (!buffer || max == 0) return nullptr;
  UINT n = 0;
  char ch;
  // With max 4 and the text a, b, CR, LF, the CR is dropped and the buffer gets a, b, LF and the
  // 0. A longer line continues in the next call.
  while (n + 1 < max && Read(&ch, 1) == 1) {
    if (ch == '\r') continue;
    buffer[n++] = ch;
    if (ch == '\n') break;
  }
  buffer[n] = '\0';
  return n ? buffer : nullptr;
}

BOOL CStdioFile::ReadString(CString& line) {
  return vx::mfc::ReadTextLine(line, [this](char& ch) { return Read(&ch, 1) == 1; });
}

void CStdioFile::WriteString(LPCTSTR text) {
  if (text) Write(text, UINT(std::strlen(text)));
}
