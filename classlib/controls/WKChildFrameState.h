// The records a workspace state is made of: one splitter row or column (CWKSplitterColRowState)
// and one MDI child frame (CWKChildFrameState: its placement, its document and classes, and its
// own splitter's rows and columns). Both travel in the framework's object encoding, schema 1.
#pragma once

#include "platform/mfc/mfc.h"

class CWKSplitterColRowState : public CObject {
  DECLARE_SERIAL(CWKSplitterColRowState)

 public:
  CWKSplitterColRowState() { Reset(); }
  void Reset();
  void Serialize(CArchive& ar) override;
  BOOL CaptureInfo(CSplitterWnd* pSplitter, int nIndex, BOOL bRow);
  // FALSE (nothing touched) for an index beyond the splitter's current rows or columns.
  BOOL ApplyInfo(CSplitterWnd* pSplitter);
  void StoreContents(CArchive& ar);
  void LoadContents(CArchive& ar);

  BOOL m_bRow;
  int m_nIndex;
  int m_nSize;
  int m_nMinSize;
  int m_nVersionRead;
};

namespace vx::classlib::workspace {

// Deletes every element of an array of owned objects and empties it.
void DeleteObArrayElements(CObArray* array);
// Empties an owned array, making it first when there is none.
void ResetObArray(CObArray*& array);
// The first child window of `frame` that is a splitter window object; NULL when none.
CSplitterWnd* FindSplitter(CWnd* frame);
// Records the rows, then the columns, of the frame's splitter into `states`; FALSE when one failed.
BOOL CaptureSplitterStates(CWnd* frame, CObArray* states);
// Applies the records to the frame's splitter and lays it out once; FALSE when one failed.
BOOL ApplySplitterStates(CWnd* frame, CObArray* states);
// Reads an object array whose elements must all be of class `element`; anything else is a
// damaged block (CArchiveException::badClass). The encoding lets a block name one object twice
// (in one array or in two); an object the block already handed out is refused
// (CArchiveException::badIndex), so no object gets two owners.
CObArray* ReadArrayOf(CArchive& ar, CRuntimeClass* element);
// The account of who owns what while a block loads: every array and element ReadArrayOf handed
// out, and what a reader took itself (Take), on this thread, so records nested in records share
// one account; the outermost scope opens it. When a damaged block ends the load, the outermost
// scope frees every object the archive made since it opened that has no owner: a record's own
// objects go with the record, and an object the encoding named twice is freed once.
class OwnedObjectsScope {
 public:
  explicit OwnedObjectsScope(CArchive& ar);
  ~OwnedObjectsScope();
  OwnedObjectsScope(const OwnedObjectsScope&) = delete;
  OwnedObjectsScope& operator=(const OwnedObjectsScope&) = delete;
  // The object has an owner now (the reader's record).
  static void Take(const CObject* object);

 private:
  CArchive& ar_;
  bool outermost_;
  size_t mark_ = 0;
  int exceptions_ = 0;
};
// The placement without its length member, as it travels in the block.
void StorePlacement(CArchive& ar, const WINDOWPLACEMENT& wp);
void LoadPlacement(CArchive& ar, WINDOWPLACEMENT& wp);
// A record's schema from the archive, refused when newer than 1.
int ReadSchema(CArchive& ar);

}  // namespace vx::classlib::workspace

class CWKChildFrameState : public CObject {
  DECLARE_SERIAL(CWKChildFrameState)

 public:
  CWKChildFrameState();
  ~CWKChildFrameState() override;
  void Reset();
  void SetKeepSplitters(BOOL keep) { m_bKeepSplitters = keep; }
  void Serialize(CArchive& ar) override;

  virtual BOOL CaptureState(CFrameWnd* pFrame);
  virtual BOOL ApplyState();
  virtual BOOL CaptureSplitters(CFrameWnd* pFrame);
  virtual BOOL ApplySplitters(CFrameWnd* pFrame);
  virtual void StoreContents(CArchive& ar);
  virtual void LoadContents(CArchive& ar);

  WINDOWPLACEMENT m_placement;
  CString m_strDocPath;
  CString m_strDocClass;
  CString m_strFrameClass;
  CString m_strViewClass;
  BOOL m_bKeepSplitters;
  CObArray* m_pSplitterStates = nullptr;
  int m_nVersionRead;
};
