// Documents, views and frames for a single-document program: the template makes a document, a
// frame window with the resource's menu and title, and a view filling the frame. Commands go to
// the active view, then its document, then the frame, then the application.
#pragma once

#include "platform/mfc/collections.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/gdi_wrappers.h"
#include "platform/mfc/winapp.h"
#include "platform/mfc/wnd.h"

class CDocument;
class CView;
class CFrameWnd;
class CDocTemplate;

struct CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

// The frame's title gets the document's name added.
#define FWS_ADDTOTITLE 0x00008000L
#define AFX_IDW_PANE_FIRST 0xE900

class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)

 public:
  ~CDocument() override;
  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(LPCSTR title);
  const CString& GetPathName() const { return m_strPathName; }
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  BOOL IsModified() const { return m_bModified; }
  void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

  void AddView(CView* view);
  void RemoveView(CView* view);
  POSITION GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }
  CView* GetNextView(POSITION& pos) const { return static_cast<CView*>(const_cast<void*>(m_viewList.GetNext(pos))); }
  // Tells every view but `sender` that the document changed.
  void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hint_object = nullptr);

  virtual BOOL OnNewDocument();
  virtual void DeleteContents() {}
  virtual void OnCloseDocument();

  CDocTemplate* m_pDocTemplate = nullptr;

 protected:
  CString m_strTitle;
  CString m_strPathName;
  BOOL m_bModified = FALSE;
  CPtrList m_viewList;
};

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)

 public:
  CDocument* GetDocument() const { return m_pDocument; }
  BOOL Create(LPCSTR class_name, LPCSTR window_name, DWORD style, const RECT& rect, CWnd* parent, UINT id,
              void* context = nullptr) override;
  virtual void OnDraw(CDC* dc) = 0;
  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
  virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hint_object);
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
  void PostNcDestroy() override;
  void OnPaint();

  CDocument* m_pDocument = nullptr;

 protected:
  ~CView() override;
  DECLARE_MESSAGE_MAP()
};

// A view made from a dialog template (a child template); its controls exchange with members.
class CFormView : public CView {
  DECLARE_DYNAMIC(CFormView)

 public:
  explicit CFormView(UINT template_id) : m_lpszTemplateName(MAKEINTRESOURCEA(template_id)) {}
  BOOL Create(LPCSTR class_name, LPCSTR window_name, DWORD style, const RECT& rect, CWnd* parent, UINT id,
              void* context = nullptr) override;
  void OnDraw(CDC*) override {}
  void OnInitialUpdate() override;
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  LPCSTR m_lpszTemplateName;
};

// A view larger than its window: the window's scroll bars move a viewport over the total size;
// OnDraw draws in whole-view coordinates (OnPrepareDC moves the origin).
class CScrollView : public CView {
  DECLARE_DYNAMIC(CScrollView)

 public:
  // Only MM_TEXT is kept; page and line default to a tenth and a hundredth of the total.
  void SetScrollSizes(int map_mode, SIZE total, const SIZE& page = CSize(0, 0), const SIZE& line = CSize(0, 0));
  CSize GetTotalSize() const { return total_; }
  CPoint GetScrollPosition() const { return pos_; }
  void ScrollToPosition(POINT pt);
  virtual void OnPrepareDC(CDC* dc);
  void OnPaint();
  void OnSize(UINT type, int cx, int cy);
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar);

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  void UpdateBars();
  void Scroll(int bar, UINT code, UINT pos);
  CSize total_, page_, line_;
  CPoint pos_;
};

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)

 public:
  // The frame from resource `id`: its menu, its title (the text resource's part before '\n').
  virtual BOOL LoadFrame(UINT id, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                         CCreateContext* context = nullptr);
  CView* GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CView* view) { m_pViewActive = view; }
  CDocument* GetActiveDocument() const { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }
  CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
  virtual void RecalcLayout();
  void InitialUpdateFrame(CDocument* doc, BOOL visible);
  void OnUpdateFrameTitle();

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
  void PostNcDestroy() override;
  int OnCreate(LPCREATESTRUCT cs);
  void OnSize(UINT type, int cx, int cy);
  void OnDestroy();

  CString m_strTitle;

 protected:
  CView* m_pViewActive = nullptr;
  DECLARE_MESSAGE_MAP()
};

class CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)

 public:
  CDocTemplate(UINT id, CRuntimeClass* doc_class, CRuntimeClass* frame_class, CRuntimeClass* view_class)
      : m_nIDResource(id), m_pDocClass(doc_class), m_pFrameClass(frame_class), m_pViewClass(view_class) {}
  virtual CDocument* OpenDocumentFile(LPCSTR path, BOOL visible = TRUE) = 0;

  UINT m_nIDResource;
  CRuntimeClass* m_pDocClass;
  CRuntimeClass* m_pFrameClass;
  CRuntimeClass* m_pViewClass;
};

class CSingleDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CSingleDocTemplate)

 public:
  using CDocTemplate::CDocTemplate;
  ~CSingleDocTemplate() override;
  // A new document in a new frame (the one document: a second call reuses the first's frame).
  CDocument* OpenDocumentFile(LPCSTR path, BOOL visible = TRUE) override;
  CDocument* m_pOnlyDoc = nullptr;
};
