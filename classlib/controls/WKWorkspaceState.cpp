/*
 * Records the application's window layout, passes it through an MFC archive and puts it back on
 * the live windows. CaptureState fills the members and ApplyState uses them. File, byte array and
 * registry storage all write through Serialize. Loads go through LoadWhole, which fills a second
 * object and swaps it in only after a complete read, so a bad block changes neither the object nor
 * the windows. The object owns its docking state and both record arrays, and each keep flag gates
 * both capture and apply of its part.
 */
#include "classlib/controls/WKWorkspaceState.h"

#include <algorithm>
#include <cstring>
#include <memory>

IMPLEMENT_DYNCREATE(CWKWorkspaceState, CObject)

using namespace vx::classlib::workspace;

namespace {

// Yields null unless the application has a main window with a live handle, so callers need to test
// only one pointer.
CWnd* MainWindow() {
  CWinApp* app = AfxGetApp();
  CWnd* main = app ? app->m_pMainWnd : nullptr;
  return main && main->m_hWnd ? main : nullptr;
}

// A main window that is itself a frame and not a child is used directly; otherwise MFC looks up
// the parent chain for the top-level frame.
CFrameWnd* TopFrame() {
  CWnd* main = MainWindow();
  if (!main) return nullptr;
  if (main->IsKindOf(RUNTIME_CLASS(CFrameWnd)) && !(main->GetStyle() & WS_CHILD)) return static_cast<CFrameWnd*>(main);
  return main->GetTopLevelFrame();
}

// Frees the old array with its elements and hands over the new one. The caller's pointer then
// refers to an empty array, so its later delete does not free what the member now holds.
void ReplaceArray(CObArray*& mine, CObArray*& theirs) {
  DeleteObArrayElements(mine);
  delete mine;
  mine = theirs;
  theirs = new CObArray;
}

}  // namespace

// Reset tests the owned pointers before allocating, so it depends on the null initialisers in the
// class declaration.
CWKWorkspaceState::CWKWorkspaceState() { Reset(); }

// A CObArray does not own the objects it points to, so the elements have to be freed before the
// arrays.
CWKWorkspaceState::~CWKWorkspaceState() {
  DeleteObArrayElements(m_pChildFrameStates);
  delete m_pChildFrameStates;
  DeleteObArrayElements(m_pSplitterStates);
  delete m_pSplitterStates;
  delete m_pDockState;
}

// Serves both a new object and one in use: an existing docking state is cleared and kept, a
// missing one is created.
void CWKWorkspaceState::Reset() {
  m_sizeScreen = CSize(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  m_bKeepPlacement = TRUE;
  std::memset(&m_placement, 0, sizeof m_placement);
  m_bKeepDockState = TRUE;
  if (m_pDockState)
    m_pDockState->Clear();
  else
    m_pDockState = new CDockState;
  m_bKeepChildFrames = TRUE;
  ResetObArray(m_pChildFrameStates);
  m_bKeepSplitters = TRUE;
  ResetObArray(m_pSplitterStates);
  // -1 means that no block has been read yet; Serialize replaces it with the version it finds.
  m_nVersionRead = -1;
}

// ---- the block --------------------------------------------------------------------------------

void CWKWorkspaceState::Serialize(CArchive& ar) {
  // The magic number and version stand before the contents, so a reader can reject a foreign block
  // before it builds any object.
  if (ar.IsStoring()) {
    ar << DWORD(WKWORKSPACE_MAGIC) << DWORD(WKWORKSPACE_VERSION);
    StoreContents(ar);
    return;
  }
  DWORD magic = 0, version = 0;
  ar >> magic >> version;
  // Older versions pass and newer ones are refused: with the current version 1, a block marked 0
  // or 1 is read and one marked 2 throws.
  if (magic != WKWORKSPACE_MAGIC || version > WKWORKSPACE_VERSION)
    AfxThrowArchiveException(CArchiveException::badSchema);
  // Set before the contents are read, so that an overriding LoadContents can branch on the
  // version.
  m_nVersionRead = static_cast<int>(version);
  LoadContents(ar);
}

// The archive carries no field names, so LoadContents must read the same items in the same order
// and width. A change here needs the matching change there, and a new version if old blocks are
// still to be read.
void CWKWorkspaceState::StoreContents(CArchive& ar) {
  ar << int(m_sizeScreen.cx) << int(m_sizeScreen.cy) << int(m_bKeepPlacement);
  StorePlacement(ar, m_placement);
  ar << int(m_bKeepDockState) << static_cast<CObject*>(m_pDockState);
  // The splitter flag is written here and again on the next line. Dropping either copy would shift
  // everything the reader takes after it.
  ar << int(m_bKeepChildFrames) << int(m_bKeepSplitters) << static_cast<CObject*>(m_pChildFrameStates);
  ar << int(m_bKeepSplitters) << static_cast<CObject*>(m_pSplitterStates);
}

void CWKWorkspaceState::LoadContents(CArchive& ar) {
  OwnedObjectsScope owned(ar);
  int cx, cy, keep;
  ar >> cx >> cy >> keep;
  m_sizeScreen = CSize(cx, cy);
  m_bKeepPlacement = keep != 0;
  LoadPlacement(ar, m_placement);
  ar >> keep;
  m_bKeepDockState = keep != 0;
  auto* dock = static_cast<CDockState*>(ar.ReadObject(RUNTIME_CLASS(CDockState)));
  OwnedObjectsScope::Take(dock);
  // The old docking state goes only after ReadObject has returned, because that call throws on a
  // damaged block. A null object in the archive becomes an empty state, since capture and apply
  // dereference the member without a test.
  delete m_pDockState;
  m_pDockState = dock ? dock : new CDockState;
  ar >> keep;
  m_bKeepChildFrames = keep != 0;
  ar >> keep;  // the first copy of keep-splitters; the one after the child frames wins
  CObArray* frames = ReadArrayOf(ar, RUNTIME_CLASS(CWKChildFrameState));
  ReplaceArray(m_pChildFrameStates, frames);
  delete frames;
  ar >> keep;
  m_bKeepSplitters = keep != 0;
  CObArray* splitters = ReadArrayOf(ar, RUNTIME_CLASS(CWKSplitterColRowState));
  ReplaceArray(m_pSplitterStates, splitters);
  delete splitters;
}

// Plain values are copied and owned pointers swapped, so the other object ends up with the old
// arrays and docking state and frees them in its destructor. A member added to the class must be
// added here too, or LoadWhole will not bring it across.
void CWKWorkspaceState::TakeContents(CWKWorkspaceState& other) {
  m_sizeScreen = other.m_sizeScreen;
  m_bKeepPlacement = other.m_bKeepPlacement;
  m_placement = other.m_placement;
  m_bKeepDockState = other.m_bKeepDockState;
  std::swap(m_pDockState, other.m_pDockState);
  m_bKeepChildFrames = other.m_bKeepChildFrames;
  std::swap(m_pChildFrameStates, other.m_pChildFrameStates);
  m_bKeepSplitters = other.m_bKeepSplitters;
  std::swap(m_pSplitterStates, other.m_pSplitterStates);
  m_nVersionRead = other.m_nVersionRead;
}

void CWKWorkspaceState::LoadWhole(CArchive& ar) {
  // A block that fails half way would otherwise leave a half-updated object that the next store
  // writes out again.
  std::unique_ptr<CObject> made(GetRuntimeClass()->CreateObject());
  // Creating through the runtime class gives an object of the derived kind, so its own
  // LoadContents override reads the block. If the runtime class cannot create one, a plain base
  // object is used instead.
  auto* fresh = dynamic_cast<CWKWorkspaceState*>(made.get());
  std::unique_ptr<CWKWorkspaceState> plain;
  if (!fresh) {
    plain = std::make_unique<CWKWorkspaceState>();
    fresh = plain.get();
  }
  // An exception leaves from here, before TakeContents, and the smart pointers free the partly
  // filled object.
  fresh->Serialize(ar);
  TakeContents(*fresh);
}

// ---- capture and apply ------------------------------------------------------------------------

BOOL CWKWorkspaceState::CaptureState() {
  CWnd* main = MainWindow();
  CFrameWnd* frame = TopFrame();
  // Clearing first means that a block stored with placement switched off, or without a main
  // window, holds zeros and not an earlier position.
  std::memset(&m_placement, 0, sizeof m_placement);
  if (m_bKeepPlacement && main) {
    // GetWindowPlacement needs the length filled in before the call.
    m_placement.length = sizeof m_placement;
    main->GetWindowPlacement(&m_placement);
  }
  if (m_bKeepDockState && frame) frame->GetDockState(*m_pDockState);
  // Old records are dropped before the flag is tested, so switching a part off also removes its
  // records from the next stored block.
  DeleteObArrayElements(m_pSplitterStates);
  if (m_bKeepSplitters) CaptureSplitters(frame);
  DeleteObArrayElements(m_pChildFrameStates);
  if (m_bKeepChildFrames) CaptureChildFrames();
  return TRUE;
}

RECT CWKWorkspaceState::FitIntoWorkArea(const RECT& rect) {
  // The full screen size stands in if the work area cannot be queried. The work area is that of
  // the primary monitor, so a window saved on another monitor is moved onto the primary one.
  RECT work = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  const int ww = work.right - work.left, wh = work.bottom - work.top;
  // Size is limited before position, which keeps the upper clamp bound from falling below the
  // lower one. In a work area of 1920 by 1040 at 0,0, a rectangle from 1800,100 to 2600,900 keeps
  // its 800 by 800 size; left is clamped to 1120 and top stays 100, giving 1120,100 to 1920,900.
  const int w = std::min<int>(rect.right - rect.left, ww), h = std::min<int>(rect.bottom - rect.top, wh);
  const int x = std::clamp<int>(rect.left, work.left, work.right - w);
  const int y = std::clamp<int>(rect.top, work.top, work.bottom - h);
  return RECT{x, y, x + w, y + h};
}

BOOL CWKWorkspaceState::ApplyState() {
  CWnd* main = MainWindow();
  CFrameWnd* frame = TopFrame();
  if (m_bKeepPlacement && main) {
    // Works on a copy, so the adjusted rectangle and show command do not replace the stored ones.
    WINDOWPLACEMENT wp = m_placement;
    wp.length = sizeof wp;
    wp.rcNormalPosition = FitIntoWorkArea(wp.rcNormalPosition);
    // The startup command is taken before the next line can overwrite showCmd. A window not yet
    // visible stays hidden while its placement is set, and m_nCmdShow carries the saved state to
    // the application's first ShowWindow. A saved maximized window thus gets SW_HIDE now and
    // SW_SHOWMAXIMIZED later, while a minimized one starts up normal.
    UINT startup = wp.showCmd == SW_SHOWMINIMIZED ? SW_SHOWNORMAL : wp.showCmd;
    if (!main->IsWindowVisible()) wp.showCmd = SW_HIDE;
    main->SetWindowPlacement(&wp);
    if (CWinApp* app = AfxGetApp()) app->m_nCmdShow = static_cast<int>(startup);
  }
  if (m_bKeepDockState && frame) ApplyDockState(frame, *m_pDockState);
  if (m_bKeepSplitters) ApplySplitters(frame);
  if (m_bKeepChildFrames) ApplyChildFrames();
  return TRUE;
}

void CWKWorkspaceState::ApplyDockState(CFrameWnd* frame, CDockState& state) {
  // Applying the docking state rebuilds the bars' layout from styles the flat look would
  // confuse; flat tool bars get their look back afterwards.
  std::vector<CToolBar*> flat;
  for (CControlBarInfo* info : state.m_arrBarInfo) {
    // The stored state knows bars only by ID, so each entry is bound to the bar this frame has
    // now. An ID without a bar gives null, which the downcast passes on as null.
    info->m_pBar = frame->GetControlBar(info->m_nBarID);
    auto* bar = DYNAMIC_DOWNCAST(CToolBar, info->m_pBar);
    // Only bars that are flat at this moment are noted, so the closing loop does not give the
    // style to a bar that lacked it.
    if (bar && (bar->GetStyle() & TBSTYLE_FLAT) && std::find(flat.begin(), flat.end(), bar) == flat.end()) {
      flat.push_back(bar);
      bar->ModifyStyle(TBSTYLE_FLAT, 0);
    }
  }
  frame->SetDockState(state);
  for (CToolBar* bar : flat) bar->ModifyStyle(0, TBSTYLE_FLAT);
}

BOOL CWKWorkspaceState::CaptureSplitters(CFrameWnd* pFrame) { return CaptureSplitterStates(pFrame, m_pSplitterStates); }

BOOL CWKWorkspaceState::ApplySplitters(CFrameWnd* pFrame) { return ApplySplitterStates(pFrame, m_pSplitterStates); }

BOOL CWKWorkspaceState::CaptureChildFrames() {
  auto* mdi = DYNAMIC_DOWNCAST(CMDIFrameWnd, MainWindow());
  // A main window that is no MDI frame has no child frames to record, which counts as success.
  if (!mdi || !mdi->m_hWndMDIClient) return TRUE;
  BOOL ok = TRUE;
  // The walk follows the Z order from the top, so record 0 is the topmost child. It stops at the
  // first window that is not a permanent MDI child object or that has an owner.
  for (HWND h = ::GetWindow(mdi->m_hWndMDIClient, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    CWnd* wnd = CWnd::FromHandlePermanent(h);
    if (!wnd || !wnd->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)) || ::GetWindow(h, GW_OWNER)) break;
    auto* record = new CWKChildFrameState;
    // The record has to know the splitter setting before its capture runs.
    record->SetKeepSplitters(m_bKeepSplitters);
    // The array owns a record once it is added. A record that fails is deleted here, and the walk
    // goes on with the next child.
    if (record->CaptureState(static_cast<CFrameWnd*>(wnd))) {
      m_pChildFrameStates->Add(record);
    } else {
      delete record;
      ok = FALSE;
    }
  }
  return ok;
}

BOOL CWKWorkspaceState::ApplyChildFrames() {
  BOOL ok = TRUE;
  // Runs backwards, so the child captured on top is applied last: three records are applied as 2,
  // 1, 0. A failing record turns the result to FALSE without stopping the others.
  for (INT_PTR i = m_pChildFrameStates->GetSize() - 1; i >= 0; --i) {
    CObject* object = m_pChildFrameStates->GetAt(i);
    if (object && object->IsKindOf(RUNTIME_CLASS(CWKChildFrameState)) &&
        !static_cast<CWKChildFrameState*>(object)->ApplyState())
      ok = FALSE;
  }
  return ok;
}

// ---- files, bytes and the registry ------------------------------------------------------------

void CWKWorkspaceState::SerializeFile(LPCTSTR lpszFileName, BOOL bStore) {
  CFile file;
  CFileException error;
  UINT flags = bStore ? (CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive)
                      : (CFile::modeRead | CFile::shareDenyWrite);
  if (!file.Open(lpszFileName, flags, &error)) AfxThrowFileException(error.m_cause, error.m_lOsError, lpszFileName);
  {
    // The inner block ends the archive before the file is closed. The explicit Close flushes the
    // buffer, so a write error surfaces there as an exception.
    CArchive ar(&file, bStore ? CArchive::store : CArchive::load, 4096);
    if (bStore)
      Serialize(ar);
    else
      LoadWhole(ar);
    ar.Close();
  }
  file.Close();
}

void CWKWorkspaceState::SaveDocuments(BOOL bMarkUnmodified) {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  app->SaveAllModified();
  if (!bMarkUnmodified || !app->m_pDocManager) return;
  for (POSITION tp = app->GetFirstDocTemplatePosition(); tp;) {
    CDocTemplate* t = app->GetNextDocTemplate(tp);
    // Clears the flag on every open document of each template, including any the user declined to
    // save, so that closing them does not ask again.
    for (POSITION dp = t->GetFirstDocPosition(); dp;) t->GetNextDoc(dp)->SetModifiedFlag(FALSE);
  }
}

BOOL CWKWorkspaceState::StoreToFile(LPCTSTR lpszFileName, BOOL bSaveDocuments, BOOL bCapture, BOOL bMarkUnmodified) {
  if (bSaveDocuments) SaveDocuments(bMarkUnmodified);
  if (bCapture) CaptureState();
  try {
    SerializeFile(lpszFileName, TRUE);
  } catch (CException* e) {
    // MFC throws these exceptions by pointer, and Delete is the way to release them.
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

BOOL CWKWorkspaceState::LoadFromFile(LPCTSTR lpszFileName, BOOL bApply) {
  try {
    SerializeFile(lpszFileName, FALSE);
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  // Reached only after a complete load, so a failed one leaves the windows untouched.
  if (bApply) ApplyState();
  return TRUE;
}

BOOL CWKWorkspaceState::StoreToBytes(CByteArray& bytes) {
  try {
    CMemFile file(1024);
    {
      CArchive ar(&file, CArchive::store, 4096);
      Serialize(ar);
      // Close pushes the archive's buffered bytes into the memory file; the length taken below
      // would fall short without it.
      ar.Close();
    }
    const UINT length = static_cast<UINT>(file.GetLength());
    bytes.SetSize(length);
    file.SeekToBegin();
    if (length) file.Read(bytes.GetData(), length);
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

BOOL CWKWorkspaceState::LoadFromBytes(const CByteArray& bytes) {
  try {
    CMemFile file(1024);
    // Writing copies the bytes into the file's own memory and leaves the position at the end,
    // hence the seek before reading. Empty input makes the first read throw, so the result is
    // FALSE.
    if (bytes.GetSize()) file.Write(bytes.GetData(), static_cast<UINT>(bytes.GetSize()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load, 4096);
    LoadWhole(ar);
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

// An empty string counts as not given, just like null. The company falls back to the application's
// registry key, so without SetRegistryKey the caller must name a company or both registry
// functions return FALSE.
BOOL CWKWorkspaceState::RegistryNames(LPCTSTR value, LPCTSTR company, LPCTSTR application, CString& v, CString& c,
                                      CString& a) {
  CWinApp* app = AfxGetApp();
  v = value && *value ? value : "Main";
  c = company && *company ? company : (app && app->m_pszRegistryKey ? app->m_pszRegistryKey : "");
  // The application's key: its profile name, else (as the framework's own settings use) its name.
  LPCSTR own = app ? (app->m_pszProfileName ? app->m_pszProfileName : app->m_pszAppName) : nullptr;
  a = application && *application ? application : (own ? own : "");
  return !c.IsEmpty();
}

BOOL CWKWorkspaceState::StoreToRegistry(LPCTSTR lpszValueName, LPCTSTR lpszCompany, LPCTSTR lpszApplication,
                                        HKEY hRoot, BOOL bSaveDocuments, BOOL bCapture, BOOL bMarkUnmodified) {
  if (bSaveDocuments) SaveDocuments(bMarkUnmodified);
  if (bCapture) CaptureState();
  CString v, c, a;
  if (!RegistryNames(lpszValueName, lpszCompany, lpszApplication, v, c, a)) return FALSE;
  CByteArray bytes;
  if (!StoreToBytes(bytes)) return FALSE;
  return TransferRegistryValue(TRUE, v, c, a, hRoot, bytes);
}

BOOL CWKWorkspaceState::LoadFromRegistry(LPCTSTR lpszValueName, LPCTSTR lpszCompany, LPCTSTR lpszApplication,
                                         HKEY hRoot, BOOL bApply) {
  CString v, c, a;
  if (!RegistryNames(lpszValueName, lpszCompany, lpszApplication, v, c, a)) return FALSE;
  CByteArray bytes;
  // The bytes are parsed only if the value was read, and the layout is applied only if both steps
  // succeeded.
  BOOL ok = TransferRegistryValue(FALSE, v, c, a, hRoot, bytes) && LoadFromBytes(bytes);
  if (ok && bApply) ApplyState();
  return ok;
}

BOOL CWKWorkspaceState::TransferRegistryValue(BOOL bStore, LPCTSTR lpszValueName, LPCTSTR lpszCompany,
                                              LPCTSTR lpszApplication, HKEY hRoot, CByteArray& bytes) {
  const REGSAM access = bStore ? (KEY_READ | KEY_WRITE) : KEY_READ;
  // "Software" exists on every installed system; a fresh system root may still lack it. The path
  // is made also when reading, so the keys above the value need the right to add keys.
  HKEY key = hRoot;
  LPCTSTR path[] = {"Software", lpszCompany, lpszApplication, "WorkspaceState"};
  for (LPCTSTR name : path) {
    HKEY sub = nullptr;
    DWORD disposition = 0;
    // Compares pointers, not text, to single out the last entry, the key that holds the value.
    // Only there is read access enough when loading.
    const REGSAM wanted = name == path[3] ? access : (KEY_READ | KEY_WRITE);
    LONG rc = ::RegCreateKeyExA(key, name, 0, nullptr, REG_OPTION_NON_VOLATILE, wanted, nullptr, &sub, &disposition);
    // Each parent is closed once its child has been tried, whether or not that worked, so one
    // opened key at most is held after each pass. The root belongs to the caller and stays open.
    if (key != hRoot) ::RegCloseKey(key);
    key = rc == ERROR_SUCCESS ? sub : nullptr;
    if (!key) break;
  }
  if (!key) {
    if (!bStore) bytes.RemoveAll();
    return FALSE;
  }
  LONG rc;
  if (bStore) {
    rc = ::RegSetValueExA(key, lpszValueName, 0, REG_BINARY, bytes.GetData(), static_cast<DWORD>(bytes.GetSize()));
  } else {
    DWORD size = 0;
    // The first query fetches only the size, the second the data. A failure in either empties the
    // array, so the caller does not mistake its old content for the value.
    rc = ::RegQueryValueExA(key, lpszValueName, nullptr, nullptr, nullptr, &size);
    if (rc == ERROR_SUCCESS) {
      bytes.SetSize(size);
      rc = ::RegQueryValueExA(key, lpszValueName, nullptr, nullptr, size ? bytes.GetData() : nullptr, &size);
    }
    if (rc != ERROR_SUCCESS) bytes.RemoveAll();
  }
  ::RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}
