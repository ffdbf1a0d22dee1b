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
class CPrintInfo;
class CSplitterWnd;
class CArchive;
class CControlBar;
class CDockState;
class CMiniDockFrameWnd;
class CDockBar;

struct CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

// The framework's private messages between frames, bars and views.
#define WM_SIZEPARENT 0x0361
#define WM_SETMESSAGESTRING 0x0362
#define WM_IDLEUPDATECMDUI 0x0363
#define WM_COMMANDHELP 0x0365
#define WM_FLOATSTATUS 0x036D
#define AFX_IDW_STATUS_BAR 0xE801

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
  // The last view gone closes a document that deletes itself (m_bAutoDelete).
  void RemoveView(CView* view);
  virtual void OnChangedViewList();
  POSITION GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }
  CView* GetNextView(POSITION& pos) const { return static_cast<CView*>(const_cast<void*>(m_viewList.GetNext(pos))); }
  // Tells every view but `sender` that the document changed.
  void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hint_object = nullptr);

  virtual BOOL OnNewDocument();
  // Reads the file through Serialize; FALSE (the user told) when it cannot.
  virtual BOOL OnOpenDocument(LPCSTR path);
  virtual BOOL OnSaveDocument(LPCSTR path);
  void Serialize(CArchive&) override {}
  virtual void DeleteContents() {}
  // Destroys the frames showing the document, empties it and, when it deletes itself, deletes it.
  virtual void OnCloseDocument();
  // The path, and the title from its file name.
  virtual void SetPathName(LPCSTR path, BOOL add_to_mru = TRUE);
  // A modified document asks whether to save it: FALSE when the user cancels or the save fails.
  virtual BOOL SaveModified();
  // Whether `frame` may close: yes when another frame shows the document, else SaveModified.
  virtual BOOL CanCloseFrame(CFrameWnd* frame);
  virtual BOOL DoFileSave();

  CDocTemplate* m_pDocTemplate = nullptr;
  BOOL m_bAutoDelete = TRUE;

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
  virtual void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr);
  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
  // Printing: OnPreparePrinting sets the page range (and calls DoPreparePrinting for the dialog),
  // each page is OnPrepareDC then OnPrint (OnDraw by default) between Begin and End.
  virtual BOOL OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }
  virtual void OnBeginPrinting(CDC*, CPrintInfo*) {}
  virtual void OnPrint(CDC* dc, CPrintInfo*) { OnDraw(dc); }
  virtual void OnEndPrinting(CDC*, CPrintInfo*) {}
  // Asks for the printer (the print dialog, or its defaults when m_bDirect); FALSE when cancelled.
  BOOL DoPreparePrinting(CPrintInfo* info);
  void OnFilePrint();
  // The splitter holding this view, when its parent is one (`global`: also one further up).
  CSplitterWnd* GetParentSplitter(BOOL global = FALSE) const;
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
#define ID_FILE_PRINT 0xE107
#define ID_FILE_PRINT_DIRECT 0xE108
#define ID_WINDOW_NEW 0xE130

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
  void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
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
  bool updating_bars_ = false;
};

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)

 public:
  // The rectangle that asks for the default place and size.
  static const CRect rectDefault;
  // The frame from resource `id`: its menu, its title (the text resource's part before '\n').
  virtual BOOL LoadFrame(UINT id, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                         CCreateContext* context = nullptr);
  CView* GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CView* view) { m_pViewActive = view; }
  CDocument* GetActiveDocument() const { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }
  CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
  // Makes the client: a view when the context names one.
  virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
  virtual void RecalcLayout(BOOL notify = TRUE);
  // The area the panes share: the client less what RecalcLayout gave the bars.
  void GetClientAreaForPanes(RECT* r) const;
  virtual void InitialUpdateFrame(CDocument* doc, BOOL visible);
  virtual void OnUpdateFrameTitle(BOOL add_to_title = TRUE);
  // The title "document - frame title", or the frame title alone for a null or empty name.
  void UpdateFrameTitleForDocument(LPCSTR document);
  // Shows and activates the frame (-1: the application's start-up show command for the main
  // window, else normally).
  virtual void ActivateFrame(int cmd_show = -1);
  // The frame whose view is active: the active MDI child for an MDI frame, else this one.
  virtual CFrameWnd* GetActiveFrame() { return this; }
  // The status text of a command: the prompt part of its string resource (after '\n' when there
  // is one); the idle message for 0.
  virtual void GetMessageString(UINT id, CString& out) const;
  void SetMessageText(LPCSTR text);
  void SetMessageText(UINT id);
  LRESULT OnSetMessageString(WPARAM id, LPARAM text);
  void OnClose();

  // Control bars (controlbar.h): four dock bars for the sides asked; bars docked, floated,
  // shown and hidden; their state captured and applied (a bar the frame lacks is skipped).
  void EnableDocking(DWORD sides);
  void DockControlBar(CControlBar* bar, UINT dock_bar_id = 0, LPCRECT rect = nullptr);
  void FloatControlBar(CControlBar* bar, CPoint point, DWORD style = 0x2000L /* CBRS_ALIGN_TOP */);
  void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
  CControlBar* GetControlBar(UINT id) const;
  // A bar's View menu command: shows the bar with that id when hidden, hides it when shown.
  // FALSE when the frame has no such bar.
  BOOL OnBarCheck(UINT id);
  void GetDockState(CDockState& state) const;
  void SetDockState(const CDockState& state);
  virtual CMiniDockFrameWnd* CreateFloatingFrame(DWORD style);
  // The dock bar object EnableDocking puts on an edge (a frame may use its own kind).
  virtual CDockBar* NewDockBar();
  LRESULT OnIdleUpdateCmdUI(WPARAM disable_if_no_handler, LPARAM);
  CPtrList m_listControlBars;  // the bars whose dock site this frame is (not owned)
  // Set while a print preview runs in the frame: a close ends the preview through it instead.
  void (*m_lpfnCloseProc)(CFrameWnd* frame) = nullptr;

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
  // Keys of the frame's accelerator table become its commands.
  BOOL PreTranslateMessage(MSG* msg) override;
  void PostNcDestroy() override;
  int OnCreate(LPCREATESTRUCT cs);
  void OnSize(UINT type, int cx, int cy);
  void OnDestroy();

  CString m_strTitle;
  HMENU m_hMenuDefault = nullptr;
  HACCEL m_hAccelTable = nullptr;  // from LoadFrame's resource id
  UINT m_nIDHelp = 0;
  RECT m_rectBorder = {0, 0, 0, 0};

 protected:
  CView* m_pViewActive = nullptr;
  BOOL m_bInClose = FALSE;
  DECLARE_MESSAGE_MAP()
};

class CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)

 public:
  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
  enum Confidence { noAttempt, maybeAttemptForeign, maybeAttemptNative, yesAttemptForeign, yesAttemptNative, yesAlreadyOpen };

  CDocTemplate(UINT id, CRuntimeClass* doc_class, CRuntimeClass* frame_class, CRuntimeClass* view_class)
      : m_nIDResource(id), m_pDocClass(doc_class), m_pFrameClass(frame_class), m_pViewClass(view_class) {}
  ~CDocTemplate() override;

  // A part of the template's text resource ("title\ndoc name\nnew name\nfilter\n.ext\n...").
  BOOL GetDocString(CString& out, DocStringIndex index) const;
  virtual void AddDocument(CDocument* doc);
  virtual void RemoveDocument(CDocument* doc);
  virtual POSITION GetFirstDocPosition() const = 0;
  virtual CDocument* GetNextDoc(POSITION& pos) const = 0;
  // How well the template fits `path`: yesAlreadyOpen (with `match`) when a document of it has
  // that path, yesAttemptNative when the extension is the template's, else yesAttemptForeign.
  virtual Confidence MatchDocType(LPCSTR path, CDocument*& match);
  virtual CDocument* CreateNewDocument();
  // A frame with a view of `doc` (its view class from `other`'s active view when given).
  virtual CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
  virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL visible = TRUE);
  virtual BOOL SaveAllModified();
  virtual void CloseAllDocuments(BOOL end_session);
  virtual CDocument* OpenDocumentFile(LPCSTR path, BOOL visible = TRUE) = 0;
  virtual void SetDefaultTitle(CDocument* doc);

  UINT m_nIDResource;
  CRuntimeClass* m_pDocClass;
  CRuntimeClass* m_pFrameClass;
  CRuntimeClass* m_pViewClass;
  HMENU m_hMenuShared = nullptr;
  HACCEL m_hAccelTable = nullptr;

 protected:
  // Opens `doc` from `path` (or as new) in `frame`; on failure the frame goes and null returns.
  CDocument* FinishOpening(CDocument* doc, CFrameWnd* frame, LPCSTR path, BOOL visible);
  mutable CString doc_strings_;
  mutable BOOL doc_strings_loaded_ = FALSE;
};

class CSingleDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CSingleDocTemplate)

 public:
  using CDocTemplate::CDocTemplate;
  ~CSingleDocTemplate() override;
  // The one document: the first call makes it with its frame; later calls reuse both.
  CDocument* OpenDocumentFile(LPCSTR path, BOOL visible = TRUE) override;
  void AddDocument(CDocument* doc) override;
  void RemoveDocument(CDocument* doc) override;
  POSITION GetFirstDocPosition() const override { return m_pOnlyDoc ? reinterpret_cast<POSITION>(1) : nullptr; }
  CDocument* GetNextDoc(POSITION& pos) const override {
    pos = nullptr;
    return m_pOnlyDoc;
  }
  CDocument* m_pOnlyDoc = nullptr;
};

// Any number of documents, each in its own frame (MDI children).
class CMultiDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CMultiDocTemplate)

 public:
  CMultiDocTemplate(UINT id, CRuntimeClass* doc_class, CRuntimeClass* frame_class, CRuntimeClass* view_class);
  ~CMultiDocTemplate() override;
  CDocument* OpenDocumentFile(LPCSTR path, BOOL visible = TRUE) override;
  void AddDocument(CDocument* doc) override;
  void RemoveDocument(CDocument* doc) override;
  POSITION GetFirstDocPosition() const override { return m_docList.GetHeadPosition(); }
  CDocument* GetNextDoc(POSITION& pos) const override {
    return static_cast<CDocument*>(const_cast<void*>(m_docList.GetNext(pos)));
  }
  void SetDefaultTitle(CDocument* doc) override;

  CPtrList m_docList;
  UINT m_nUntitledCount = 0;
};

// The application's templates: opening a file picks the template that fits it best, and a file
// already open only brings its frame forward.
class CDocManager : public CObject {
  DECLARE_DYNAMIC(CDocManager)

 public:
  ~CDocManager() override;
  void AddDocTemplate(CDocTemplate* tmpl);
  POSITION GetFirstDocTemplatePosition() const { return m_templateList.GetHeadPosition(); }
  CDocTemplate* GetNextDocTemplate(POSITION& pos) const {
    return static_cast<CDocTemplate*>(const_cast<void*>(m_templateList.GetNext(pos)));
  }
  virtual CDocument* OpenDocumentFile(LPCSTR path);
  virtual BOOL SaveAllModified();
  virtual void CloseAllDocuments(BOOL end_session);
  int GetOpenDocumentCount() const;
  // A new document of the first template.
  void OnFileNew();

  CPtrList m_templateList;  // owned
};
