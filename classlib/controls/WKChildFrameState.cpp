/*
 * Records a child frame's window placement, document path, class names and splitter sizes, and
 * later opens a document and frame to match. CaptureState fills a record from a live frame,
 * Serialize moves it through an archive, and ApplyState picks a document template by class name,
 * gets a frame from it, then sets placement and splitters. Loading goes through ReadArrayOf, which
 * shares one thread-local set of owned objects with any enclosing OwnedObjectsScope, so that a
 * failed load can tell which objects still need freeing. Each child frame record owns its splitter
 * array and the elements in it.
 */
#include "classlib/controls/WKChildFrameState.h"

#include <cstring>
#include <exception>
#include <set>

IMPLEMENT_SERIAL(CWKSplitterColRowState, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CWKChildFrameState, CObject, VERSIONABLE_SCHEMA | 1)

namespace vx::classlib::workspace {

// Null is accepted. The array object itself survives, so an owner that is going away deletes it
// separately afterwards.
void DeleteObArrayElements(CObArray* array) {
  if (!array) return;
  for (INT_PTR i = 0; i < array->GetSize(); ++i) {
    delete array->GetAt(i);
    array->SetAt(i, nullptr);
  }
  array->SetSize(0);
}

// Taken by reference because a null pointer is replaced with a new array that the caller then
// owns; the first Reset, from the constructor, relies on this.
void ResetObArray(CObArray*& array) {
  if (array)
    DeleteObArrayElements(array);
  else
    array = new CObArray;
}

CSplitterWnd* FindSplitter(CWnd* frame) {
  if (!frame || !frame->m_hWnd) return nullptr;
  for (HWND child = ::GetWindow(frame->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    // The permanent map yields just windows that already have a C++ object, so IsKindOf tests the
    // real class and no temporary wrapper is made.
    CWnd* wnd = CWnd::FromHandlePermanent(child);
    if (wnd && wnd->IsKindOf(RUNTIME_CLASS(CSplitterWnd))) return static_cast<CSplitterWnd*>(wnd);
  }
  return nullptr;
}

// A frame without a splitter counts as success. Records are appended, so old ones must be cleared
// first, as CaptureState does. Two rows and one column give row 0, row 1, column 0.
BOOL CaptureSplitterStates(CWnd* frame, CObArray* states) {
  CSplitterWnd* splitter = FindSplitter(frame);
  if (!splitter) return TRUE;
  BOOL ok = TRUE;
  for (int pass = 0; pass < 2; ++pass) {
    BOOL row = pass == 0;
    int count = row ? splitter->GetRowCount() : splitter->GetColumnCount();
    for (int i = 0; i < count; ++i) {
      auto* state = new CWKSplitterColRowState;
      if (state->CaptureInfo(splitter, i, row)) {
        states->Add(state);
      } else {
        // The record was not added to the array, so nothing else would free it. The loop still
        // goes on to the remaining rows and columns.
        delete state;
        ok = FALSE;
      }
    }
  }
  return ok;
}

BOOL ApplySplitterStates(CWnd* frame, CObArray* states) {
  CSplitterWnd* splitter = FindSplitter(frame);
  if (!splitter) return TRUE;
  BOOL ok = TRUE;
  for (INT_PTR i = 0; i < states->GetSize(); ++i) {
    CObject* object = states->GetAt(i);
    // Null elements and objects of another class are skipped without counting as failures; a
    // record that does not fit this splitter does count, but the others are still applied.
    if (object && object->IsKindOf(RUNTIME_CLASS(CWKSplitterColRowState)) &&
        !static_cast<CWKSplitterColRowState*>(object)->ApplyInfo(splitter))
      ok = FALSE;
  }
  // Setting row and column info just stores the sizes; this call moves the panes.
  splitter->RecalcLayout();
  return ok;
}

namespace {
// Non-null while an outermost scope is open on this thread, which is also how a new scope finds
// out that it is nested.
thread_local std::set<const CObject*>* t_owned = nullptr;
}  // namespace

OwnedObjectsScope::OwnedObjectsScope(CArchive& ar) : ar_(ar), outermost_(t_owned == nullptr) {
  if (!outermost_) return;
  t_owned = new std::set<const CObject*>;
  mark_ = ar.GetLoadMark();
  // Taken at entry because a scope can be opened while another exception is already unwinding; a
  // rise above this count means that this load threw.
  exceptions_ = std::uncaught_exceptions();
}

OwnedObjectsScope::~OwnedObjectsScope() {
  if (!outermost_) return;
  if (std::uncaught_exceptions() > exceptions_) {
    // The load failed: what has an owner goes with it (a record frees its own arrays), the rest
    // would be lost.
    for (CObject* object : ar_.GetObjectsMadeSince(mark_))
      if (!t_owned->count(object)) delete object;
  }
  // Kept until the loop above has consulted it. Clearing the pointer lets the next load on this
  // thread open a fresh account.
  delete t_owned;
  t_owned = nullptr;
}

void OwnedObjectsScope::Take(const CObject* object) {
  if (t_owned && object) t_owned->insert(object);
}

// The caller owns the returned array and its elements; the result is not null. Elements A, B, A
// are refused at the third, because its insert into `mine` fails.
CObArray* ReadArrayOf(CArchive& ar, CRuntimeClass* element) {
  // Opened before the read, so that the mark of an outermost scope lies before the array and its
  // elements.
  OwnedObjectsScope scope(ar);
  auto* array = static_cast<CObArray*>(ar.ReadObject(RUNTIME_CLASS(CObArray)));
  if (!array) return new CObArray;
  if (t_owned->count(array)) AfxThrowArchiveException(CArchiveException::badIndex);  // someone else's
  std::set<const CObject*> mine;
  for (INT_PTR i = 0; i < array->GetSize(); ++i) {
    CObject* object = array->GetAt(i);
    if (!object || !object->IsKindOf(element)) AfxThrowArchiveException(CArchiveException::badClass);
    if (t_owned->count(object) || !mine.insert(object).second)
      AfxThrowArchiveException(CArchiveException::badIndex);
  }
  // Registered after the whole array has passed. An exception in the loop leaves array and
  // elements without an owner, and the outermost scope then frees them.
  t_owned->insert(array);
  t_owned->insert(mine.begin(), mine.end());
  return array;
}

// Ten 4-byte values in the order LoadPlacement reads them; both functions must change together.
void StorePlacement(CArchive& ar, const WINDOWPLACEMENT& wp) {
  ar << DWORD(wp.flags) << DWORD(wp.showCmd) << int(wp.ptMinPosition.x) << int(wp.ptMinPosition.y)
     << int(wp.ptMaxPosition.x) << int(wp.ptMaxPosition.y) << int(wp.rcNormalPosition.left)
     << int(wp.rcNormalPosition.top) << int(wp.rcNormalPosition.right) << int(wp.rcNormalPosition.bottom);
}

void LoadPlacement(CArchive& ar, WINDOWPLACEMENT& wp) {
  DWORD flags, show;
  int v[8];
  ar >> flags >> show;
  for (int& x : v) ar >> x;
  // The length is not in the block, and the window placement calls need it filled in.
  wp.length = sizeof(WINDOWPLACEMENT);
  wp.flags = flags;
  wp.showCmd = show;
  wp.ptMinPosition = {v[0], v[1]};
  wp.ptMaxPosition = {v[2], v[3]};
  wp.rcNormalPosition = {v[4], v[5], v[6], v[7]};
}

int ReadSchema(CArchive& ar) {
  UINT schema = ar.GetObjectSchema();
  // The comparison is unsigned, so a schema of UINT(-1) is refused as well.
  if (schema > 1) AfxThrowArchiveException(CArchiveException::badSchema);
  return static_cast<int>(schema);
}

}  // namespace vx::classlib::workspace

using namespace vx::classlib::workspace;

// ---- one splitter row or column ---------------------------------------------------------------

void CWKSplitterColRowState::Reset() {
  m_bRow = TRUE;
  m_nIndex = 0;
  m_nSize = 0;
  m_nMinSize = 0;
  // -1 means not loaded from an archive; a load sets 0 or 1.
  m_nVersionRead = -1;
}

void CWKSplitterColRowState::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    StoreContents(ar);
  } else {
    m_nVersionRead = ReadSchema(ar);
    LoadContents(ar);
  }
}

// The index is not checked here. CaptureSplitterStates keeps it below the splitter's row or column
// count.
BOOL CWKSplitterColRowState::CaptureInfo(CSplitterWnd* pSplitter, int nIndex, BOOL bRow) {
  if (!pSplitter) return FALSE;
  m_nIndex = nIndex;
  m_bRow = bRow;
  if (bRow)
    pSplitter->GetRowInfo(nIndex, m_nSize, m_nMinSize);
  else
    pSplitter->GetColumnInfo(nIndex, m_nSize, m_nMinSize);
  return TRUE;
}

BOOL CWKSplitterColRowState::ApplyInfo(CSplitterWnd* pSplitter) {
  if (!pSplitter || m_nIndex < 0) return FALSE;
  // A record from a splitter with more rows or columns than this one has no place here.
  if (m_nIndex >= (m_bRow ? pSplitter->GetRowCount() : pSplitter->GetColumnCount())) return FALSE;
  if (m_bRow)
    pSplitter->SetRowInfo(m_nIndex, m_nSize, m_nMinSize);
  else
    pSplitter->SetColumnInfo(m_nIndex, m_nSize, m_nMinSize);
  return TRUE;
}

void CWKSplitterColRowState::StoreContents(CArchive& ar) { ar << int(m_bRow) << m_nIndex << m_nSize << m_nMinSize; }

void CWKSplitterColRowState::LoadContents(CArchive& ar) {
  int row;
  ar >> row >> m_nIndex >> m_nSize >> m_nMinSize;
  m_bRow = row != 0;
}

// ---- one child frame --------------------------------------------------------------------------

CWKChildFrameState::CWKChildFrameState() { Reset(); }

CWKChildFrameState::~CWKChildFrameState() {
  DeleteObArrayElements(m_pSplitterStates);
  delete m_pSplitterStates;
}

void CWKChildFrameState::Reset() {
  std::memset(&m_placement, 0, sizeof m_placement);
  m_bKeepSplitters = TRUE;
  ResetObArray(m_pSplitterStates);
  m_nVersionRead = -1;
}

void CWKChildFrameState::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    StoreContents(ar);
  } else {
    m_nVersionRead = ReadSchema(ar);
    LoadContents(ar);
  }
}

void CWKChildFrameState::StoreContents(CArchive& ar) {
  StorePlacement(ar, m_placement);
  ar << m_strDocPath << m_strDocClass << m_strFrameClass << m_strViewClass << int(m_bKeepSplitters);
  // The cast selects the operator that writes an object with its class, which is the form
  // ReadObject expects.
  ar << static_cast<CObject*>(m_pSplitterStates);
}

void CWKChildFrameState::LoadContents(CArchive& ar) {
  std::memset(&m_placement, 0, sizeof m_placement);
  LoadPlacement(ar, m_placement);
  int keep;
  ar >> m_strDocPath >> m_strDocClass >> m_strFrameClass >> m_strViewClass >> keep;
  m_bKeepSplitters = keep != 0;
  // Read before the old array is deleted: if this throws, the record still owns a valid old array
  // for its destructor to free.
  CObArray* states = ReadArrayOf(ar, RUNTIME_CLASS(CWKSplitterColRowState));
  DeleteObArrayElements(m_pSplitterStates);
  delete m_pSplitterStates;
  m_pSplitterStates = states;
}

BOOL CWKChildFrameState::CaptureSplitters(CFrameWnd* pFrame) {
  return CaptureSplitterStates(pFrame, m_pSplitterStates);
}

BOOL CWKChildFrameState::ApplySplitters(CFrameWnd* pFrame) { return ApplySplitterStates(pFrame, m_pSplitterStates); }

namespace {

// The frame's first-pane view when there is one, else its active view.
CView* ViewOf(CFrameWnd* frame) {
  if (!frame) return nullptr;
  CWnd* pane = frame->GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
  if (pane && pane->IsKindOf(RUNTIME_CLASS(CView))) return static_cast<CView*>(pane);
  return frame->GetActiveView();
}

}  // namespace

BOOL CWKChildFrameState::CaptureState(CFrameWnd* pFrame) {
  std::memset(&m_placement, 0, sizeof m_placement);
  m_placement.length = sizeof m_placement;
  if (pFrame) {
    pFrame->GetWindowPlacement(&m_placement);
    // GetWindowPlacement reports normal, minimised or maximised even for a hidden window, so
    // hiding is recorded separately.
    if (!pFrame->IsWindowVisible()) m_placement.showCmd = SW_HIDE;
  }
  CView* view = ViewOf(pFrame);
  CDocument* doc = view ? view->GetDocument() : nullptr;
  if (!pFrame || !view || !doc) return FALSE;
  m_strDocPath = doc->GetPathName();
  m_strDocClass = doc->GetRuntimeClass()->m_lpszClassName;
  m_strFrameClass = pFrame->GetRuntimeClass()->m_lpszClassName;
  m_strViewClass = view->GetRuntimeClass()->m_lpszClassName;
  // Emptied even when splitters are not kept, so records from an earlier capture are not stored
  // with this frame.
  DeleteObArrayElements(m_pSplitterStates);
  if (m_bKeepSplitters) CaptureSplitters(pFrame);
  return TRUE;
}

BOOL CWKChildFrameState::ApplyState() {
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  auto named = [](CRuntimeClass* cls, const CString& name) { return cls && name == cls->m_lpszClassName; };
  CDocTemplate* chosen = nullptr;
  for (POSITION pos = app->GetFirstDocTemplatePosition(); pos && !chosen;) {
    CDocTemplate* t = app->GetNextDocTemplate(pos);
    if (named(t->m_pDocClass, m_strDocClass) && named(t->m_pFrameClass, m_strFrameClass) &&
        named(t->m_pViewClass, m_strViewClass))
      chosen = t;
  }
  // No template matched all three classes, so the first with the right document class is taken;
  // its frame and view classes may differ from the recorded ones.
  for (POSITION pos = app->GetFirstDocTemplatePosition(); pos && !chosen;) {
    CDocTemplate* t = app->GetNextDocTemplate(pos);
    if (named(t->m_pDocClass, m_strDocClass)) chosen = t;
  }
  if (!chosen) return FALSE;

  CDocument* open = nullptr;
  if (!m_strDocPath.IsEmpty()) {
    for (POSITION pos = app->GetFirstDocTemplatePosition(); pos && !open;) {
      CDocument* match = nullptr;
      if (app->GetNextDocTemplate(pos)->MatchDocType(m_strDocPath, match) == CDocTemplate::yesAlreadyOpen)
        open = match;
    }
  }
  CFrameWnd* frame = nullptr;
  if (open) {
    // An open document gets an additional frame. CreateNewFrame does not send the views their
    // initial update, hence the separate call below.
    frame = chosen->CreateNewFrame(open, nullptr);
    if (!frame) return FALSE;
    chosen->InitialUpdateFrame(frame, open, TRUE);
  } else {
    // A null path makes the template create a new, untitled document.
    CDocument* doc = chosen->OpenDocumentFile(m_strDocPath.IsEmpty() ? nullptr : static_cast<LPCSTR>(m_strDocPath), TRUE);
    if (!doc) return FALSE;
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = pos ? doc->GetNextView(pos) : nullptr;
    frame = view ? view->GetParentFrame() : nullptr;
    if (!frame) return FALSE;
  }
  WINDOWPLACEMENT wp = m_placement;
  wp.length = sizeof wp;
  frame->SetWindowPlacement(&wp);
  // Done after the placement, so that the panes are laid out in the frame's restored size.
  if (m_bKeepSplitters) ApplySplitters(frame);
  return TRUE;
}
