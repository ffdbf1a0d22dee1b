// Documents' life with their templates: opening, saving, closing; the multi-document template and
// the application's list of templates.
#include <algorithm>
#include <string>

#include "platform/mfc/archive.h"
#include "platform/mfc/docview.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/file.h"
#include "platform/mfc/file_dialog.h"
#include "platform/user/icons.h"

IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)
IMPLEMENT_DYNAMIC(CDocManager, CObject)

// ---- Documents -------------------------------------------------------------------------------

void CDocument::OnChangedViewList() {
  // Losing the last view closes a document that deletes itself, so the caller must not touch it
  // afterwards. Methods below switch m_bAutoDelete off for a while to prevent this.
  if (m_viewList.IsEmpty() && m_bAutoDelete) OnCloseDocument();
}

// The title becomes what follows the last slash of either kind, so C:\docs/a.txt gives a.txt. A
// null path clears both the path and the title.
void CDocument::SetPathName(LPCSTR path, BOOL) {
  m_strPathName = path ? path : "";
  CString name = m_strPathName;
  int slash = std::max(name.ReverseFind('/'), name.ReverseFind('\\'));
  SetTitle(slash >= 0 ? name.Mid(slash + 1) : name);
}

namespace {
// Runs the document's Serialize over `path` (loading or storing); tells the user when it fails.
bool SerializeFile(CDocument* doc, LPCSTR path, UINT archive_mode) {
  bool load = archive_mode == CArchive::load;
  CFile file;
  // While loading, others may read the file but not write it; while storing, nobody else may open
  // it.
  UINT open = load ? CFile::modeRead | CFile::shareDenyWrite : CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive;
  bool ok = file.Open(path, open) != FALSE;
  if (ok) {
    try {
      CArchive ar(&file, archive_mode);
      doc->Serialize(ar);
      // Closing inside the try block means that an error while flushing the last data also counts
      // as a failure.
      ar.Close();
    } catch (CException* e) {
      e->Delete();
      ok = false;
    }
  }
  // A file that did not open and an exception from Serialize both end here, so the user gets one
  // message and the callers need only pass the result on.
  if (!ok) {
    CString text;
    text.Format(load ? "The document %s could not be read." : "The document %s could not be saved.", path);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  }
  return ok;
}
}  // namespace

BOOL CDocument::OnOpenDocument(LPCSTR path) {
  // Serialize must start from an empty document. The old contents are gone before the file is
  // opened, so a failed load leaves an empty document and not the former one.
  DeleteContents();
  SetModifiedFlag(TRUE);  // a read that fails half-way leaves a document that needs a decision
  if (!SerializeFile(this, path, CArchive::load)) {
    DeleteContents();
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR path) {
  // After a failed save the document stays modified, so closing it will ask again.
  if (!SerializeFile(this, path, CArchive::store)) return FALSE;
  SetModifiedFlag(FALSE);
  return TRUE;
}

// Saves under the present path, asking for one only if there is none. The new path is taken over
// after the file has been written, so a failed save does not rename the document.
BOOL CDocument::DoFileSave() {
  CString path = m_strPathName;
  if (path.IsEmpty()) {
    CFileDialog dlg(FALSE, nullptr, m_strTitle);
    if (dlg.DoModal() != IDOK) return FALSE;
    path = dlg.GetPathName();
  }
  if (!OnSaveDocument(path)) return FALSE;
  if (path != m_strPathName) SetPathName(path);
  return TRUE;
}

// The result says whether the caller may go on, not whether anything was saved. Answering No
// returns TRUE. After Yes, cancelling the file dialog or failing to write returns FALSE and so
// stops the closing as well.
BOOL CDocument::SaveModified() {
  if (!IsModified()) return TRUE;
  CString text;
  text.Format("Save changes to %s?", m_strTitle.IsEmpty() ? "the document" : m_strTitle.GetString());
  switch (AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoFileSave();
    default: return TRUE;
  }
}

// Asks about changes only when no other frame shows the document. While another one does, closing
// this frame loses nothing and is allowed at once.
BOOL CDocument::CanCloseFrame(CFrameWnd* frame) {
  for (POSITION p = GetFirstViewPosition(); p;) {
    CView* v = GetNextView(p);
    if (CFrameWnd* other = v->GetParentFrame(); other && other != frame) return TRUE;
  }
  return SaveModified();
}

// Takes down the document's frames, then its contents, and finally the object itself if
// m_bAutoDelete was set. A caller may use the document afterwards only if it knows that the flag
// was off.
void CDocument::OnCloseDocument() {
  // Destroying the last frame would close the document again: it waits until the frames are gone.
  BOOL auto_delete = m_bAutoDelete;
  m_bAutoDelete = FALSE;
  // Each round starts again at the head of the list, because destroying one frame can take several
  // views with it and would spoil a saved position. A view without a live frame is removed by
  // hand, or the loop would not end.
  while (POSITION p = GetFirstViewPosition()) {
    CView* v = GetNextView(p);
    CFrameWnd* frame = v->GetParentFrame();
    if (frame && frame->m_hWnd) {
      frame->DestroyWindow();
    } else {
      RemoveView(v);
    }
  }
  // The flag is put back only now that the views are gone, so the deletion happens once, below.
  m_bAutoDelete = auto_delete;
  DeleteContents();
  SetModifiedFlag(FALSE);
  if (m_bAutoDelete) delete this;
}

// ---- Templates -------------------------------------------------------------------------------

CDocTemplate::~CDocTemplate() {
  if (m_hMenuShared) ::DestroyMenu(m_hMenuShared);
}

// The string resource holds several fields separated by newlines, and index counts them from zero.
// From "a\nb\n\nd", index 1 gives b, while index 2 finds an empty field and returns FALSE, just as
// a missing field does. The resource is loaded on the first call and kept, even when it came out
// empty.
BOOL CDocTemplate::GetDocString(CString& out, DocStringIndex index) const {
  if (!doc_strings_loaded_) {
    char text[1024] = {};
    ::LoadStringA(AfxGetResourceHandle(), m_nIDResource, text, sizeof text);
    doc_strings_ = text;
    doc_strings_loaded_ = TRUE;
  }
  std::string all = doc_strings_.GetString();
  size_t start = 0;
  for (int i = 0; i < int(index); ++i) {
    start = all.find('\n', start);
    if (start == std::string::npos) {
      out.Empty();
      return FALSE;
    }
    ++start;
  }
  size_t end = all.find('\n', start);
  out = all.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str();
  return !out.IsEmpty();
}

// The base class only sets the link back to the template. Derived templates extend both methods to
// keep track of their documents.
void CDocTemplate::AddDocument(CDocument* doc) { doc->m_pDocTemplate = this; }
void CDocTemplate::RemoveDocument(CDocument* doc) { doc->m_pDocTemplate = nullptr; }

namespace {
// A document that has no path yet matches nothing.
bool SamePath(const CString& a, LPCSTR b) { return !a.IsEmpty() && a == CString(b); }

// Compares the end of the path without regard to case: with .txt as the extension, the last four
// characters of report.TXT match. An empty extension matches no path.
bool HasExtension(LPCSTR path, const CString& ext) {
  if (ext.IsEmpty()) return false;
  std::string p = path, e = ext.GetString();
  if (e.size() > p.size()) return false;
  return CString(p.substr(p.size() - e.size()).c_str()).CompareNoCase(e.c_str()) == 0;
}
}  // namespace

// Looks first for an open document with this path, then at the extension. A template that fits
// neither way still answers yesAttemptForeign, so any template can serve as a last resort. The
// match is set only for yesAlreadyOpen.
CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCSTR path, CDocument*& match) {
  match = nullptr;
  for (POSITION p = GetFirstDocPosition(); p;) {
    CDocument* doc = GetNextDoc(p);
    if (SamePath(doc->GetPathName(), path)) {
      match = doc;
      return yesAlreadyOpen;
    }
  }
  CString ext;
  if (GetDocString(ext, filterExt) && HasExtension(path, ext)) return yesAttemptNative;
  return yesAttemptForeign;
}

CDocument* CDocTemplate::CreateNewDocument() {
  CObject* made = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
  // The class may create something other than a document. The cast then gives null and the stray
  // object is deleted.
  auto* doc = DYNAMIC_DOWNCAST(CDocument, made);
  if (!doc) {
    delete made;
    return nullptr;
  }
  AddDocument(doc);
  return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd* other) {
  CCreateContext context;
  context.m_pCurrentFrame = other;
  context.m_pCurrentDoc = doc;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  // When another frame is given, the new one uses the class of that frame's active view in place
  // of the template's own.
  if (other && other->GetActiveView()) context.m_pNewViewClass = other->GetActiveView()->GetRuntimeClass();
  CObject* made = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
  auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, made);
  if (!frame) {
    delete made;
    return nullptr;
  }
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) return nullptr;
  return frame;  // a frame that failed to load has deleted itself
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL visible) {
  frame->InitialUpdateFrame(doc, visible);
}

BOOL CDocTemplate::SaveAllModified() {
  for (POSITION p = GetFirstDocPosition(); p;)
    if (!GetNextDoc(p)->SaveModified()) return FALSE;
  return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
  // Compares addresses only and never looks into the document, which may already have been deleted
  // when this is asked.
  auto holds = [this](CDocument* doc) {
    for (POSITION p = GetFirstDocPosition(); p;)
      if (GetNextDoc(p) == doc) return true;
    return false;
  };
  while (POSITION p = GetFirstDocPosition()) {
    CDocument* doc = GetNextDoc(p);
    doc->OnCloseDocument();  // a document that deletes itself leaves the list on its way
    // A document that does not delete itself may still be listed after closing. Taking it out lets
    // the loop end; the object itself is not deleted here.
    if (holds(doc)) RemoveDocument(doc);
  }
}

void CDocTemplate::SetDefaultTitle(CDocument* doc) {
  CString name;
  if (!GetDocString(name, docName)) name = "Untitled";
  doc->SetTitle(name);
}

// The last step of opening for both kinds of template. A null path means a new document with a
// default title. The contents are in place before the frame's initial update, so the views first
// show finished data.
CDocument* CDocTemplate::FinishOpening(CDocument* doc, CFrameWnd* frame, LPCSTR path, BOOL visible) {
  BOOL ok;
  if (path) {
    ok = doc->OnOpenDocument(path);
    // The path is set only after a successful load, and it also replaces the title.
    if (ok) doc->SetPathName(path);
  } else {
    SetDefaultTitle(doc);
    ok = doc->OnNewDocument();
  }
  // The cleanup relies on m_bAutoDelete having its normal value again, which is why the callers
  // restore it before they call this.
  if (!ok) {
    // The frame's going takes the view and so the document with it.
    if (frame->m_hWnd) {
      frame->DestroyWindow();
    } else {
      delete doc;
    }
    return nullptr;
  }
  InitialUpdateFrame(frame, doc, visible);
  return doc;
}

// ---- One document ----------------------------------------------------------------------------

CSingleDocTemplate::~CSingleDocTemplate() {
  if (CDocument* doc = m_pOnlyDoc) {
    // With the flag off, the document cannot delete itself a second time while its destructor is
    // at work. The local pointer is needed because RemoveDocument clears m_pOnlyDoc.
    doc->m_bAutoDelete = FALSE;
    RemoveDocument(doc);
    delete doc;
  }
}

void CSingleDocTemplate::AddDocument(CDocument* doc) {
  CDocTemplate::AddDocument(doc);
  m_pOnlyDoc = doc;
}
void CSingleDocTemplate::RemoveDocument(CDocument* doc) {
  CDocTemplate::RemoveDocument(doc);
  if (m_pOnlyDoc == doc) m_pOnlyDoc = nullptr;
}

// The first call creates document and frame; later calls load into the same document and keep its
// frame and views. If the user cancels the question about changes, the present document stays and
// nullptr is returned.
CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR path, BOOL visible) {
  if (CDocument* doc = m_pOnlyDoc) {
    if (!doc->SaveModified()) return nullptr;
    BOOL ok = path ? doc->OnOpenDocument(path) : doc->OnNewDocument();
    if (!ok) return nullptr;
    if (path) doc->SetPathName(path);
    // No view is named as the sender, so none is left out of the update.
    doc->UpdateAllViews(nullptr);
    return doc;
  }
  CDocument* doc = CreateNewDocument();
  if (!doc) return nullptr;
  BOOL auto_delete = doc->m_bAutoDelete;
  doc->m_bAutoDelete = FALSE;  // a frame that fails must not take the document along
  CFrameWnd* frame = CreateNewFrame(doc, nullptr);
  doc->m_bAutoDelete = auto_delete;
  if (!frame) {
    // Automatic deletion was off while the frame was being made, so the document still exists here
    // and has to be deleted by hand.
    RemoveDocument(doc);
    delete doc;
    return nullptr;
  }
  CWinApp* app = AfxGetApp();
  // The first frame becomes the application's main window unless one is already set.
  if (app && !app->m_pMainWnd) app->m_pMainWnd = frame;
  return FinishOpening(doc, frame, path, visible);
}

// ---- Many documents --------------------------------------------------------------------------

CMultiDocTemplate::CMultiDocTemplate(UINT id, CRuntimeClass* doc_class, CRuntimeClass* frame_class,
                                     CRuntimeClass* view_class)
    : CDocTemplate(id, doc_class, frame_class, view_class) {
  // The menu handle is released by the base class's destructor. Accelerator tables loaded from
  // resources are freed by the system when the process ends.
  m_hMenuShared = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
  m_hAccelTable = ::LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
}

CMultiDocTemplate::~CMultiDocTemplate() {
  while (!m_docList.IsEmpty()) {
    auto* doc = static_cast<CDocument*>(m_docList.GetHead());
    doc->m_bAutoDelete = FALSE;
    // RemoveDocument takes the head off the list, which is what brings this loop to its end.
    RemoveDocument(doc);
    delete doc;
  }
}

void CMultiDocTemplate::AddDocument(CDocument* doc) {
  CDocTemplate::AddDocument(doc);
  m_docList.AddTail(doc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* doc) {
  CDocTemplate::RemoveDocument(doc);
  // The document may already be off the list, in which case only its link to the template is
  // cleared.
  if (POSITION p = m_docList.Find(doc)) m_docList.RemoveAt(p);
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* doc) {
  CString name;
  if (!GetDocString(name, docName)) name = "Untitled";
  CString title;
  // The number rises with each new document, giving Untitled1 and then Untitled2. Closing a
  // document does not free its number.
  title.Format("%s%u", name.GetString(), ++m_nUntitledCount);
  doc->SetTitle(title);
}

// Makes a new document and frame on each call. As in the single template, automatic deletion is
// off while the frame is created, so that a failure leaves the document for this method to delete.
CDocument* CMultiDocTemplate::OpenDocumentFile(LPCSTR path, BOOL visible) {
  CDocument* doc = CreateNewDocument();
  if (!doc) return nullptr;
  BOOL auto_delete = doc->m_bAutoDelete;
  doc->m_bAutoDelete = FALSE;
  CFrameWnd* frame = CreateNewFrame(doc, nullptr);
  doc->m_bAutoDelete = auto_delete;
  if (!frame) {
    RemoveDocument(doc);
    delete doc;
    return nullptr;
  }
  return FinishOpening(doc, frame, path, visible);
}

// ---- The application's templates --------------------------------------------------------------

CDocManager::~CDocManager() {
  while (!m_templateList.IsEmpty()) delete static_cast<CDocTemplate*>(m_templateList.RemoveHead());
}

// The manager takes ownership and deletes the template in its destructor, so a template must come
// from new and be added only once.
void CDocManager::AddDocTemplate(CDocTemplate* tmpl) { m_templateList.AddTail(tmpl); }

// Opens the file with the template that fits best. The search goes on after a match by extension,
// because a later template may already have the document open. A null or empty path opens nothing.
CDocument* CDocManager::OpenDocumentFile(LPCSTR path) {
  if (!path || !*path) return nullptr;
  CDocTemplate* best = nullptr;
  CDocTemplate::Confidence best_fit = CDocTemplate::noAttempt;
  for (POSITION p = GetFirstDocTemplatePosition(); p;) {
    CDocTemplate* t = GetNextDocTemplate(p);
    CDocument* open = nullptr;
    CDocTemplate::Confidence fit = t->MatchDocType(path, open);
    if (fit == CDocTemplate::yesAlreadyOpen) {
      // Already open: its frame comes forward instead of a second copy.
      POSITION vp = open->GetFirstViewPosition();
      // An open document without a view is still returned, but there is no frame to bring forward.
      if (CView* v = vp ? open->GetNextView(vp) : nullptr) {
        if (CFrameWnd* frame = v->GetParentFrame()) frame->ActivateFrame();
      }
      return open;
    }
    // Only a better fit replaces the earlier one, so among equals the template added first wins. A
    // file whose extension matches none therefore goes to the first template.
    if (fit > best_fit) {
      best = t;
      best_fit = fit;
    }
  }
  return best ? best->OpenDocumentFile(path) : nullptr;
}

// Stops at the first document whose question is cancelled or whose save fails. Documents saved
// before that stay saved.
BOOL CDocManager::SaveAllModified() {
  for (POSITION p = GetFirstDocTemplatePosition(); p;)
    if (!GetNextDocTemplate(p)->SaveAllModified()) return FALSE;
  return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL end_session) {
  for (POSITION p = GetFirstDocTemplatePosition(); p;) GetNextDocTemplate(p)->CloseAllDocuments(end_session);
}

int CDocManager::GetOpenDocumentCount() const {
  int n = 0;
  for (POSITION p = GetFirstDocTemplatePosition(); p;) {
    CDocTemplate* t = GetNextDocTemplate(p);
    // GetNextDoc is called here only to advance the position; the document it returns is not used.
    for (POSITION d = t->GetFirstDocPosition(); d; t->GetNextDoc(d)) ++n;
  }
  return n;
}

void CDocManager::OnFileNew() {
  // A new document comes from the first template added; the user is not asked to choose.
  if (POSITION p = GetFirstDocTemplatePosition()) GetNextDocTemplate(p)->OpenDocumentFile(nullptr);
}

// ---- The application's side --------------------------------------------------------------------

void CWinApp::AddDocTemplate(CDocTemplate* tmpl) {
  // The manager is created with the first template. An application without templates has none, so
  // most methods below test for it.
  if (!m_pDocManager) m_pDocManager = new CDocManager;
  m_pDocManager->AddDocTemplate(tmpl);
}
POSITION CWinApp::GetFirstDocTemplatePosition() const {
  return m_pDocManager ? m_pDocManager->GetFirstDocTemplatePosition() : nullptr;
}
// There is no test for the manager here: pos must be a position from GetFirstDocTemplatePosition,
// which is null when there is no manager.
CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const { return m_pDocManager->GetNextDocTemplate(pos); }
CDocument* CWinApp::OpenDocumentFile(LPCSTR path) { return m_pDocManager ? m_pDocManager->OpenDocumentFile(path) : nullptr; }
// Without a manager there is nothing to save, so the answer is TRUE and the caller may go on.
BOOL CWinApp::SaveAllModified() { return m_pDocManager ? m_pDocManager->SaveAllModified() : TRUE; }
void CWinApp::CloseAllDocuments(BOOL end_session) {
  if (m_pDocManager) m_pDocManager->CloseAllDocuments(end_session);
}
void CWinApp::OnFileNew() {
  if (m_pDocManager) m_pDocManager->OnFileNew();
}
void CWinApp::HideApplication() {
  if (!m_pMainWnd || !m_pMainWnd->m_hWnd) return;
  m_pMainWnd->ShowWindow(SW_HIDE);
}
