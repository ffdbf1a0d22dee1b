// The documents of a fax job: what the user attached, scanned or printed, the fax file made from
// each, and the colour page files. The list travels by value between the wizard, the converter,
// the job record and the send launcher.
#pragma once

#include <vector>

#include "platform/mfc/cstring.h"

class GeneratingFaxFilesIF;

// How a document came into the job.
enum AttachDocKind : int {
  kDocConverted = 0,   // its fax file already exists
  kDocUserFile = 1,    // added by the user, not yet printed
  kDocPrinted = 2,     // its work file came from printing
  kDocScanned = 3,     // scanned by the program; its source file belongs to the job
  kDocEarlierFax = 4,  // the pages of an earlier fax job
  kDocNoKind = 5,
};

class AttachDoc {
 public:
  AttachDoc() = default;
  AttachDoc(const CString& sourcePath, int documentKind) : path(sourcePath), kind(documentKind) {}
  virtual ~AttachDoc() = default;
  AttachDoc(const AttachDoc&) = default;
  AttachDoc& operator=(const AttachDoc&) = default;

  CString path;
  int kind = kDocNoKind;
  CString workPath;               // the 1-bit fax file made from the source; empty until converted
  std::vector<CString> pageFiles; // colour page files, or the page files of a printed job
  BYTE needsConversion = 1;
  BYTE isColour = 0;
  UINT colourPageCount = 0;

  friend bool operator==(const AttachDoc&, const AttachDoc&) = default;
};

class AttachDocList {
 public:
  AttachDocList() = default;
  virtual ~AttachDocList() = default;
  AttachDocList(const AttachDocList&) = default;
  AttachDocList& operator=(const AttachDocList&) = default;

  int AddDocument(const CString& path, int kind);
  int Append(const AttachDoc& doc);
  AttachDoc GetAt(int index) const { return documents[static_cast<size_t>(index)]; }
  int GetCount() const { return static_cast<int>(documents.size()); }
  // Deletes the document's files first (by its kind, only where no other job uses them and only
  // inside the data folders) unless keepFiles is 1.
  void RemoveAt(int index, LONG jobId, int keepFiles);
  void RemoveAll(BOOL deleteFiles);
  void SetNeedsConversion(int index, BYTE value) { documents[static_cast<size_t>(index)].needsConversion = value; }
  void SwapDocuments(int a, int b);
  int GetPageFileCount() const;
  ULONGLONG GetTotalPageFileSize() const;
  bool HasColourDocument() const;
  int GetScannedCount() const { return scannedCount; }

  // Fields of the job's user data text.
  CString GetFlagString() const;      // "1"/"0" per document, joined with "+"
  CString GetWorkPathString() const;  // joined with "+"
  CString GetPathString() const;      // joined with "+"
  CString GetKindString() const;      // each kind followed by "+"

  // Takes over every field of the matching document of `other`: the same path if there is one,
  // otherwise the first whose path differs only in letter case.
  void UpdateFrom(const AttachDocList& other);
  void ResetConversions();

  // Makes the fax file of every document that needs one, in order, each with the fax-file
  // generation dialog; stops at the first that fails (it stays flagged). The main window, when
  // given, is told while this runs. True when every conversion succeeded.
  bool ConvertDocuments(GeneratingFaxFilesIF* mainWindow, LONG jobId);
  // Renders every document's fax file again with the current graphics settings.
  void RerenderDocuments();

  friend bool operator==(const AttachDocList&, const AttachDocList&) = default;

 private:
  std::vector<AttachDoc> documents;
  int scannedCount = 0;
};
