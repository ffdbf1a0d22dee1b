// Files of the class framework: CFile on a file descriptor, CMemFile in memory, CStdioFile with
// text lines. Failures throw CFileException, except Open, which reports through its argument.
#pragma once

#include <cstdio>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/object.h"

class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)

 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };
  static constexpr int hFileNull = -1;

  CFile();
  CFile(LPCTSTR file_name, UINT flags);  // throws CFileException when the open fails
  ~CFile() override;

  virtual BOOL Open(LPCTSTR file_name, UINT flags, CFileException* error = nullptr);
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual void SetLength(ULONGLONG length);
  virtual void Flush();
  virtual void Close();
  virtual void Abort();  // closes without throwing
  virtual CString GetFilePath() const { return m_strFileName; }
  virtual CString GetFileName() const;
  BOOL IsOpen() const { return m_fd != hFileNull; }

 protected:
  [[noreturn]] void ThrowErrno(int error) const;
  int m_fd = hFileNull;
  CString m_strFileName;
};

// A file in a growing memory block (grown in steps of `grow_bytes`), or over a caller's buffer
// given by Attach (fixed unless a grow step is given).
class CMemFile : public CFile {
  DECLARE_DYNAMIC(CMemFile)

 public:
  explicit CMemFile(UINT grow_bytes = 1024);
  CMemFile(BYTE* buffer, UINT size, UINT grow_bytes = 0);
  ~CMemFile() override;

  void Attach(BYTE* buffer, UINT size, UINT grow_bytes = 0);
  // Hands the block to the caller (who frees it with free()) and empties the file.
  BYTE* Detach();

  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetPosition() const override { return m_nPosition; }
  ULONGLONG GetLength() const override { return m_nFileSize; }
  void SetLength(ULONGLONG length) override;
  void Flush() override {}
  void Close() override;
  void Abort() override { Close(); }

 private:
  void GrowTo(size_t size);
  BYTE* m_lpBuffer = nullptr;
  size_t m_nBufferSize = 0;
  size_t m_nFileSize = 0;
  size_t m_nPosition = 0;
  UINT m_nGrowBytes;
  bool m_bAutoDelete = true;  // the block is ours to free
};

// A file read and written as lines. In text mode a line ends with "\n" (a "\r\n" read is taken as
// one end); ReadString keeps the "\n" in the buffer form and drops it in the CString form.
class CStdioFile : public CFile {
  DECLARE_DYNAMIC(CStdioFile)

 public:
  CStdioFile() = default;
  CStdioFile(LPCTSTR file_name, UINT flags) : CFile(file_name, flags) {}

  virtual LPTSTR ReadString(LPTSTR buffer, UINT max);
  virtual BOOL ReadString(CString& line);
  virtual void WriteString(LPCTSTR text);
};
