// The documents of a fax job and its logo settings, as the job user-data text carries them.
#pragma once

#include <vector>

#include "platform/mfc/cstring.h"

// One document of a job.
struct AttachDoc {
  AttachDoc() = default;
  AttachDoc(const CString& path, int kind) : Path(path), Kind(kind) {}

  CString Path;
  int Kind = 0;                   // 2 image, 3 has a second file, ...
  CString SecondPath;             // the second file of a kind-3 document
  CString WorkPath;
  std::vector<CString> PageFiles; // page files 000..N of an image document
  int Position = 0;               // index in the job record's file list
  int PageCount = 0;
  BYTE Flag1 = 0;
  BYTE Flag2 = 0;

  friend bool operator==(const AttachDoc&, const AttachDoc&) = default;
};

class AttachDocList {
 public:
  void Append(const AttachDoc& doc) { docs_.push_back(doc); }
  void RemoveAll() { docs_.clear(); scanned_ = 0; }
  int GetCount() const { return static_cast<int>(docs_.size()); }
  const AttachDoc& GetAt(int i) const { return docs_[static_cast<size_t>(i)]; }
  AttachDoc& GetAt(int i) { return docs_[static_cast<size_t>(i)]; }
  int GetScannedCount() const { return scanned_; }
  void SetScannedCount(int count) { scanned_ = count; }

  CString GetPathString() const;      // paths joined with "+"
  CString GetKindString() const;      // each kind followed by "+"
  CString GetFlagString() const;      // "1" or "0" per document (second flag byte) joined with "+"
  CString GetWorkPathString() const;  // work paths joined with "+"

  friend bool operator==(const AttachDocList&, const AttachDocList&) = default;

 private:
  std::vector<AttachDoc> docs_;
  int scanned_ = 0;
};

struct SLogoSettings {
  CString OriginalLogo;
  int LogoPosition = 1;
  int Center = 1;
  int Rotation = 0;
  CString Logo;

  void Reset() { *this = SLogoSettings(); }
  friend bool operator==(const SLogoSettings&, const SLogoSettings&) = default;
};
