/*
 * Turns a job's document list into parallel texts with '+' between the pieces; an empty piece
 * keeps its place, so equal positions belong to the same document.
 */
#include "client/core/JobDocuments.h"

namespace {

template <class Piece>
CString Join(const std::vector<AttachDoc>& docs, Piece piece) {
  CString out;
  for (size_t i = 0; i < docs.size(); ++i) {
    if (i) out += '+';
    out += piece(docs[i]);
  }
  return out;
}

}  // namespace

CString AttachDocList::GetPathString() const {
  return Join(docs_, [](const AttachDoc& d) { return d.Path; });
}

CString AttachDocList::GetKindString() const {
  CString out;
  for (const AttachDoc& d : docs_) {
    CString kind;
    // The last kind gets its '+' too: kinds 2 and 0 give "2+0+".
    kind.Format("%d+", d.Kind);
    out += kind;
  }
  return out;
}

CString AttachDocList::GetFlagString() const {
  return Join(docs_, [](const AttachDoc& d) { return CString(d.Flag2 ? "1" : "0"); });
}

CString AttachDocList::GetWorkPathString() const {
  return Join(docs_, [](const AttachDoc& d) { return d.WorkPath; });
}
