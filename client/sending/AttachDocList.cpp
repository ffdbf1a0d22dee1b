/*
 * Keeps the documents of a fax job in order and deletes the files that belong to them when they
 * leave. What may be deleted depends on a document's kind, and RemoveAt also asks whether another
 * job uses the file. The text fields are built from the same order, so that entry n of each
 * belongs to document n.
 */
#include "client/sending/AttachDocList.h"

#include <utility>

#include "client/core/FaxRecordServices.h"

namespace {

// The separator goes between pieces even when one is empty, so positions hold: "a", "" and "c"
// give "a++c".
template <class Piece>
CString Join(const std::vector<AttachDoc>& docs, Piece piece) {
  CString out;
  for (size_t i = 0; i < docs.size(); ++i) {
    if (i) out += '+';
    out += piece(docs[i]);
  }
  return out;
}

void DeleteIfUnused(const CString& file, LONG jobId) {
  if (!file.IsEmpty() && IsFileUnusedByOtherJobs(file, jobId)) DeleteIfInDataFolder(file);
}

}  // namespace

int AttachDocList::AddDocument(const CString& path, int kind) {
  return Append(AttachDoc(path, kind));
}

// Returns the new count, so the added document's index is one less.
int AttachDocList::Append(const AttachDoc& doc) {
  documents.push_back(doc);
  if (doc.kind == kDocScanned) ++scannedCount;
  return GetCount();
}

// The index must be valid; it is not checked. Files go before the erase, which ends the life of
// what doc refers to.
void AttachDocList::RemoveAt(int index, LONG jobId, int keepFiles) {
  AttachDoc& doc = documents[static_cast<size_t>(index)];
  if (keepFiles != 1) {
    switch (doc.kind) {
      case kDocScanned:
        --scannedCount;
        DeleteIfUnused(doc.path, jobId);
        DeleteUnusedJobFiles(doc.pageFiles, jobId);
        break;
      case kDocConverted:
      case kDocPrinted:
        if (!doc.workPath.IsEmpty()) DeleteUnusedJobFiles({doc.workPath}, jobId);
        DeleteUnusedJobFiles(doc.pageFiles, jobId);
        break;
      // The path is the user's own file and stays; what was made from it goes.
      case kDocUserFile:
        DeleteIfUnused(doc.workPath, jobId);
        DeleteUnusedJobFiles(doc.pageFiles, jobId);
        break;
      default:  // earlier faxes and documents without a kind own no files
        break;
    }
  }
  documents.erase(documents.begin() + index);
}

// With FALSE the entries are forgotten and their files stay on disk.
void AttachDocList::RemoveAll(BOOL deleteFiles) {
  if (deleteFiles)
    for (const AttachDoc& doc : documents)
      if (doc.kind != kDocConverted && !doc.workPath.IsEmpty()) DeleteIfInDataFolder(doc.workPath);
  documents.clear();
  scannedCount = 0;
}

void AttachDocList::SwapDocuments(int a, int b) {
  std::swap(documents[static_cast<size_t>(a)], documents[static_cast<size_t>(b)]);
}

int AttachDocList::GetPageFileCount() const {
  int count = 0;
  for (const AttachDoc& doc : documents) count += static_cast<int>(doc.pageFiles.size());
  return count;
}

ULONGLONG AttachDocList::GetTotalPageFileSize() const {
  ULONGLONG total = 0;
  for (const AttachDoc& doc : documents)
    for (const CString& file : doc.pageFiles) total += GetFileLength(file);
  return total;
}

bool AttachDocList::HasColourDocument() const {
  for (const AttachDoc& doc : documents)
    if (doc.isColour) return true;
  return false;
}

CString AttachDocList::GetFlagString() const {
  return Join(documents, [](const AttachDoc& d) { return CString(d.isColour ? "1" : "0"); });
}

CString AttachDocList::GetWorkPathString() const {
  return Join(documents, [](const AttachDoc& d) { return d.workPath; });
}

CString AttachDocList::GetPathString() const {
  return Join(documents, [](const AttachDoc& d) { return d.path; });
}

CString AttachDocList::GetKindString() const {
  CString out;
  for (const AttachDoc& d : documents) {
    CString kind;
    kind.Format("%d+", d.kind);
    out += kind;
  }
  return out;
}

// The exact search runs to its end first: for "a.tif", a later "a.tif" beats an earlier "A.TIF".
// Documents without a match stay as they are.
void AttachDocList::UpdateFrom(const AttachDocList& other) {
  for (AttachDoc& doc : documents) {
    const AttachDoc* match = nullptr;
    for (const AttachDoc& candidate : other.documents)
      if (candidate.path == doc.path) {
        match = &candidate;
        break;
      }
    if (!match)
      for (const AttachDoc& candidate : other.documents)
        if (candidate.path.CompareNoCase(doc.path) == 0) {
          match = &candidate;
          break;
        }
    if (match) doc = *match;
  }
}

// Forgets the results without deleting files or touching needsConversion. A converted document
// without colour keeps its fax file.
void AttachDocList::ResetConversions() {
  for (AttachDoc& doc : documents)
    if (doc.kind != kDocConverted || doc.isColour) {
      doc.workPath.Empty();
      doc.pageFiles.clear();
    }
}
