// Workspace state: blocks that read back to the same bytes (file, registry), the keep-splitters
// copy that wins, damaged blocks that change nothing, the registry path made on a missing value,
// a hidden main window, child frames on one document, flat tool bars, a placement from a larger
// screen, and a picture of a restored frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "classlib/controls/WKWorkspaceState.h"
#include "classlib/controls/tests/WindowPictures.h"
#include "tools/testmain/vx_test.h"

namespace {

// Checks a CWKWorkspaceState against a live MDI frame with two tool bars, and against byte blocks
// changed by hand. Build() makes the window tree and publishes the frame as the application's main
// window, OpenTwo() fills it with documents, and the tests then capture, store, load or apply a
// state. The document, view and child frame classes are dynamically creatable because the state's
// records name them as strings and the template makes them from their runtime classes. Bytes() and
// Load() turn a state into a plain byte vector and back, so two states are compared by what they
// would store.
class CPageDoc : public CDocument {
  DECLARE_DYNCREATE(CPageDoc)
 public:
  CString m_text = "new page";
  // Must stay in step with PageFile(), which writes the same single CString without going through
  // a document. A document opened without a file never gets here and keeps "new page".
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << m_text;
    else
      ar >> m_text;
  }
};
IMPLEMENT_DYNCREATE(CPageDoc, CDocument)

class CPageView : public CView {
  DECLARE_DYNCREATE(CPageView)
 public:
  void OnDraw(CDC* dc) override {
    RECT r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, RGB(255, 255, 255));
    CString text = static_cast<CPageDoc*>(GetDocument())->m_text;
    dc->TextOut(8, 8, text, text.GetLength());
  }
};
IMPLEMENT_DYNCREATE(CPageView, CView)

// A child frame split into two page views side by side.
class CSplitChild : public CMDIChildWnd {
  DECLARE_DYNCREATE(CSplitChild)
 public:
  CSplitterWnd m_split;
  // Replaces the single view a frame would make by default. Both panes get the same context and so
  // attach to the same document; a pane that fails makes the whole frame creation fail. Column 0
  // starts 120 wide, and the last column takes the width that is left.
  BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* context) override {
    return m_split.CreateStatic(this, 1, 2) &&
           m_split.CreateView(0, 0, RUNTIME_CLASS(CPageView), CSize(120, 0), context) &&
           m_split.CreateView(0, 1, RUNTIME_CLASS(CPageView), CSize(0, 0), context);
  }
};
IMPLEMENT_DYNCREATE(CSplitChild, CMDIChildWnd)

constexpr UINT kDockedBar = AFX_IDW_TOOLBAR, kFloatingBar = AFX_IDW_TOOLBAR + 2;

class WorkspaceTest : public ::testing::Test {
 protected:
  // One test shrinks the screen to 800 by 600, so the size is set again before each test.
  void SetUp() override { vx::user::SetScreenSizeForTesting(1024, 768); }
  // Has to run before anything that uses frame_, the bars or tmpl_, which are null until then. It
  // returns void because ASSERT_TRUE needs that.
  void Build(bool visible = true) {
    // StoreToRegistry() falls back on this key and the application's name when it is given nulls:
    // the first test stores with nulls and reads the value back under "Vendrix" and "Faxes".
    app_.SetRegistryKey("Vendrix");
    // Never deleted by the fixture: a frame window deletes its own object once its window is
    // destroyed.
    frame_ = new CMDIFrameWnd;
    ASSERT_TRUE(frame_->CreateEx(0, nullptr, "Faxes", WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), 20, 20, 640,
                                 480, nullptr, nullptr));
    app_.m_pMainWnd = frame_;
    // Makes the frame's dock bars, which DockControlBar() needs; each tool bar must also allow
    // docking for itself.
    frame_->EnableDocking(CBRS_ALIGN_ANY);
    docked_ = new CToolBar;
    floating_ = new CToolBar;
    static const UINT kButtons[] = {1001, 1002, ID_SEPARATOR, 1003};
    // The two bars need different ids, since a dock state tells bars apart by id.
    for (auto [bar, id] : {std::pair{docked_, kDockedBar}, std::pair{floating_, kFloatingBar}}) {
      // The bar's object goes away with its window, so the fixture can hold plain pointers and
      // free nothing.
      bar->m_bAutoDelete = TRUE;
      bar->CreateEx(frame_, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER, CRect(0, 0, 0, 0), id);
      bar->SetButtons(kButtons, 4);
      // The text becomes the caption of the small frame around a bar while it floats.
      bar->SetWindowText(id == kDockedBar ? "Fax" : "View");
      bar->EnableDocking(CBRS_ALIGN_ANY);
      frame_->DockControlBar(bar);
    }
    frame_->RecalcLayout();
    tmpl_ = new CMultiDocTemplate(0, RUNTIME_CLASS(CPageDoc), RUNTIME_CLASS(CSplitChild), RUNTIME_CLASS(CPageView));
    // From here on the application owns the template.
    app_.AddDocTemplate(tmpl_);
  }
  // Tests that never call Build() have no main window, hence the check. Destroying the frame takes
  // the child frames and bars with it.
  void TearDown() override {
    if (app_.m_pMainWnd && app_.m_pMainWnd->m_hWnd) app_.m_pMainWnd->DestroyWindow();
  }
  std::string PageFile(const char* name, const char* text) {
    std::string path = std::string(getenv("VENDRIX_ROOT")) + "/" + name;
    CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&f, CArchive::store);
    ar << CString(text);
    // The archive buffers its output, so it is closed first to flush the text while the file is
    // still open.
    ar.Close();
    f.Close();
    return path;
  }
  // The walk follows the z-order, so front() is the topmost child frame and the last element the
  // one furthest back. FromHandlePermanent() makes no temporary wrappers; a window without a
  // CMDIChildWnd object gives null and is left out.
  std::vector<CMDIChildWnd*> Children() {
    std::vector<CMDIChildWnd*> out;
    for (HWND h = ::GetWindow(frame_->m_hWndMDIClient, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
      if (auto* c = DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromHandlePermanent(h))) out.push_back(c);
    return out;
  }
  // Uses EXPECT_TRUE because a function that returns a value cannot use the ASSERT forms.
  static std::vector<BYTE> Bytes(CWKWorkspaceState& s) {
    CByteArray b;
    EXPECT_TRUE(s.StoreToBytes(b));
    return std::vector<BYTE>(b.GetData(), b.GetData() + b.GetSize());
  }
  // Hands back the loader's own result, so a caller can also expect a refusal. An empty block
  // skips the copy, as its data pointers may be null.
  static BOOL Load(CWKWorkspaceState& s, const std::vector<BYTE>& bytes) {
    CByteArray b;
    b.SetSize(static_cast<INT_PTR>(bytes.size()));
    if (!bytes.empty()) std::memcpy(b.GetData(), bytes.data(), bytes.size());
    return s.LoadFromBytes(b);
  }
  // Two documents in split child frames, the floating bar off to the right.
  void OpenTwo() {
    ASSERT_NE(tmpl_->OpenDocumentFile(PageFile("first.fax", "first").c_str()), nullptr);
    ASSERT_NE(tmpl_->OpenDocumentFile(PageFile("second.fax", "second").c_str()), nullptr);
    // The document opened last is in front, so this is the frame of second.fax; the first frame
    // keeps its column at 120.
    auto* child = static_cast<CSplitChild*>(Children().front());
    child->m_split.SetColumnInfo(0, 90, 10);
    child->m_split.RecalcLayout();
    // Screen coordinates: the main frame spans x from 20 to 660, so 700 lies clear of it.
    frame_->FloatControlBar(floating_, CPoint(700, 120));
  }

  // Made anew for each test, so a test without Build() has an application with no registry key.
  CWinApp app_{"Faxes"};
  CMDIFrameWnd* frame_ = nullptr;
  CToolBar* docked_ = nullptr;
  CToolBar* floating_ = nullptr;
  CMultiDocTemplate* tmpl_ = nullptr;
};

TEST_F(WorkspaceTest, StoreLoadStoreGivesTheSameBytesInAFileAndInTheRegistry) {
  Build();
  OpenTwo();
  CWKWorkspaceState captured;
  ASSERT_TRUE(captured.CaptureState());
  ASSERT_EQ(captured.m_pChildFrameStates->GetSize(), 2);
  auto* record = static_cast<CWKChildFrameState*>(captured.m_pChildFrameStates->GetAt(0));
  EXPECT_EQ(record->m_strDocClass, "CPageDoc");
  EXPECT_EQ(record->m_strFrameClass, "CSplitChild");
  EXPECT_EQ(record->m_pSplitterStates->GetSize(), 3);  // one row, two columns
  std::vector<BYTE> first = Bytes(captured);

  // Each copy is loaded into a fresh object, so equal bytes cannot come from values left by the
  // capture.
  CWKWorkspaceState from_bytes;
  ASSERT_TRUE(Load(from_bytes, first));
  EXPECT_EQ(from_bytes.m_nVersionRead, 1);
  EXPECT_EQ(Bytes(from_bytes), first);

  std::string file = std::string(getenv("VENDRIX_ROOT")) + "/workspace.bin";
  ASSERT_TRUE(captured.StoreToFile(file.c_str(), FALSE, FALSE));
  CWKWorkspaceState from_file;
  ASSERT_TRUE(from_file.LoadFromFile(file.c_str(), FALSE));
  EXPECT_EQ(Bytes(from_file), first);

  // The final FALSE stores the state as it was captured above; the picture test passes TRUE there
  // and needs no CaptureState() call.
  ASSERT_TRUE(captured.StoreToRegistry("ViewFaxFrame", nullptr, nullptr, HKEY_CURRENT_USER, FALSE, FALSE));
  CWKWorkspaceState from_registry;
  ASSERT_TRUE(from_registry.LoadFromRegistry("ViewFaxFrame", "Vendrix", "Faxes", HKEY_CURRENT_USER, FALSE));
  EXPECT_EQ(Bytes(from_registry), first);
  EXPECT_FALSE(from_file.LoadFromFile((file + ".missing").c_str(), FALSE));
}

TEST_F(WorkspaceTest, TheSecondKeepSplittersCopyWins) {
  // With no dock records, child frames or splitter records the block ends in: keep (4), the
  // child array (a new class record, 16), keep again (4), the splitter array (a class seen, 4).
  CWKWorkspaceState empty;
  std::vector<BYTE> block = Bytes(empty);
  // Counted from the end: 4 + 16 + 4 + 4 = 28 back to the first copy, 4 + 4 = 8 back to the
  // second. The 16 are a tag, a schema and a name length of two bytes each, the eight letters of
  // CObArray and a two-byte count.
  const size_t first = block.size() - 28, second = block.size() - 8;
  // Both orders are tried, so a loader that took the first copy, or combined the two with "and" or
  // "or", would fail in at least one round.
  for (auto [a, b] : {std::pair{1, 0}, std::pair{0, 1}}) {
    // The flags are 0 or 1 in little-endian order, so changing the lowest byte of the four is
    // enough.
    block[first] = static_cast<BYTE>(a);
    block[second] = static_cast<BYTE>(b);
    CWKWorkspaceState loaded;
    ASSERT_TRUE(Load(loaded, block));
    EXPECT_EQ(loaded.m_bKeepSplitters, b);
  }
}

TEST_F(WorkspaceTest, BlocksWrittenByHandInTheStoredLayoutLoadAndStoreAlike) {
  auto read = [](const char* name) {
    CFile f(vx::test::SourcePath(std::string("classlib/controls/fuzz/corpus/fuzz_workspace_block/") + name).c_str(),
            CFile::modeRead);
    std::vector<BYTE> block(static_cast<size_t>(f.GetLength()));
    f.Read(block.data(), static_cast<UINT>(block.size()));
    return block;
  };
  const std::vector<BYTE> empty = read("empty-state.bin");
  CWKWorkspaceState plain;
  ASSERT_TRUE(Load(plain, empty));
  // Compares with a fixed file, which a plain round trip cannot do: matching mistakes in storing
  // and loading would cancel out there.
  EXPECT_EQ(Bytes(plain), empty);
  EXPECT_EQ(CRect(plain.m_placement.rcNormalPosition), CRect(40, 30, 600, 420));

  // Keep-splitters 1 before the child frames and 0 after them.
  CWKWorkspaceState state;
  ASSERT_TRUE(Load(state, read("one-child-frame.bin")));
  EXPECT_FALSE(state.m_bKeepSplitters);
  ASSERT_EQ(state.m_pChildFrameStates->GetSize(), 1);
  auto* record = static_cast<CWKChildFrameState*>(state.m_pChildFrameStates->GetAt(0));
  EXPECT_EQ(record->m_strDocPath, "/home/fax/page.fax");
  EXPECT_EQ(record->m_strViewClass, "CPageView");
  ASSERT_EQ(record->m_pSplitterStates->GetSize(), 1);
  auto* column = static_cast<CWKSplitterColRowState*>(record->m_pSplitterStates->GetAt(0));
  EXPECT_TRUE(!column->m_bRow && column->m_nSize == 90 && column->m_nMinSize == 10 && column->m_nVersionRead == 1);

  // The encoding can name one record twice (object 6 is the child record): two owners of one
  // object would free it twice, so the block is refused.
  std::vector<BYTE> twice = read("one-child-frame.bin");
  const std::string array = "CObArray";
  // Points just past the first CObArray name, at the low byte of the child array's 16-bit count.
  auto count = std::search(twice.begin(), twice.end(), array.begin(), array.end()) + array.size();
  ASSERT_EQ(*count, 1);
  *count = 2;
  // The two bytes are object index 6, low byte first, placed where the child array ends: before
  // the second keep flag and the splitter array, 4 bytes each. The count is raised beforehand
  // because insert() may move the storage and invalidate the iterator.
  twice.insert(twice.end() - 8, {6, 0});
  CWKWorkspaceState target;
  EXPECT_FALSE(Load(target, twice));
  EXPECT_EQ(target.m_pChildFrameStates->GetSize(), 0);
}

TEST_F(WorkspaceTest, DamagedBlocksLeaveTheObjectAsItWas) {
  Build();
  OpenTwo();
  CWKWorkspaceState source;
  source.CaptureState();
  const std::vector<BYTE> good = Bytes(source);
  const std::string name = "CWKChildFrameState";
  // In an archive's class record the name follows a 16-bit schema and a 16-bit length, so the
  // schema's low byte lies four bytes before the name.
  auto at = std::search(good.begin(), good.end(), name.begin(), name.end()) - good.begin();
  ASSERT_LT(static_cast<size_t>(at), good.size());
  struct Case {
    const char* what;
    size_t offset;
    BYTE value;
    size_t keep;
  };
  // Each case overwrites the byte at offset with value and keeps only the first keep bytes of the
  // good block.
  const Case cases[] = {
      {"bad magic", 0, 0x00, good.size()},
      {"version 2", 4, 0x02, good.size()},
      {"a child record of schema 2", static_cast<size_t>(at) - 4, 0x02, good.size()},
      {"truncated", 0, 0xDC, good.size() - 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bad(good.begin(), good.begin() + static_cast<long>(c.keep));
    bad[c.offset] = c.value;
    CWKWorkspaceState target;
    // These differ from a fresh object, so a loader that reset its target before failing would
    // show up in the comparison below.
    target.m_bKeepChildFrames = FALSE;
    target.m_placement.showCmd = SW_SHOWMAXIMIZED;
    const std::vector<BYTE> before = Bytes(target);
    EXPECT_FALSE(Load(target, bad));
    EXPECT_EQ(Bytes(target), before);
  }
}

TEST_F(WorkspaceTest, LoadingAMissingValueFailsAndLeavesTheKeyPath) {
  CWKWorkspaceState state;
  EXPECT_FALSE(state.LoadFromRegistry("Nothing", "Vendrix", "Faxes", HKEY_CURRENT_USER, TRUE));
  HKEY key = nullptr;
  // Opens without creating, so success means the key path is there although the value was not
  // found.
  EXPECT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vendrix\\Faxes\\WorkspaceState", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  if (key) ::RegCloseKey(key);
  // Without a company key (none given, the application has none) nothing is read or written.
  EXPECT_FALSE(state.StoreToRegistry("Main", nullptr, "Faxes", HKEY_CURRENT_USER, FALSE, FALSE));
}

TEST_F(WorkspaceTest, AHiddenMainWindowGetsItsPlacementUnshownAndTheStartUpShowCommand) {
  Build(false);
  CWKWorkspaceState state;
  // Leaves only the main window's placement to apply.
  state.m_bKeepChildFrames = state.m_bKeepDockState = FALSE;
  state.m_placement.showCmd = SW_SHOWMINIMIZED;
  state.m_placement.rcNormalPosition = {50, 60, 450, 360};
  ASSERT_TRUE(state.ApplyState());
  EXPECT_FALSE(frame_->IsWindowVisible());
  WINDOWPLACEMENT wp = {sizeof wp};
  frame_->GetWindowPlacement(&wp);
  EXPECT_EQ(CRect(wp.rcNormalPosition), CRect(50, 60, 450, 360));
  // The stored minimized command is not passed on: the application is left with a normal show for
  // start-up.
  EXPECT_EQ(app_.m_nCmdShow, SW_SHOWNORMAL);
}

TEST_F(WorkspaceTest, APlacementFromALargerScreenLandsInsideTheWorkArea) {
  Build();
  CWKWorkspaceState state;
  state.m_bKeepChildFrames = state.m_bKeepDockState = FALSE;
  state.m_placement.showCmd = SW_SHOWNORMAL;
  state.m_placement.rcNormalPosition = {1200, 700, 1900, 1060};  // stored on 1920 by 1080
  // Changed after Build() and before ApplyState(), so the frame is made on the large screen and
  // placed on the small one.
  vx::user::SetScreenSizeForTesting(800, 600);
  ASSERT_TRUE(state.ApplyState());
  RECT work;
  ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  CRect now;
  frame_->GetWindowRect(&now);
  EXPECT_TRUE(now.left >= work.left && now.top >= work.top && now.right <= work.right && now.bottom <= work.bottom)
      << now.left << "," << now.top << "," << now.right << "," << now.bottom;
  // The stored width, 1900 - 1200 = 700, fits on the 800 wide screen, so the frame is moved and
  // not shrunk.
  EXPECT_EQ(now.Width(), 700);
  // Bigger than the work area: shrunk to it.
  EXPECT_EQ(CRect(CWKWorkspaceState::FitIntoWorkArea({-100, -100, 3000, 2000})), CRect(work));
}

TEST_F(WorkspaceTest, ChildFramesComeBackLastFirstTwoOnOneDocumentAndFlatBarsStayFlat) {
  Build();
  std::string path = PageFile("shared.fax", "shared");
  CWKWorkspaceState state;
  state.m_bKeepPlacement = FALSE;
  // Taken from the live frame, so applying it sends the bars through a restore without a change of
  // place; the flat style must survive that.
  frame_->GetDockState(*state.m_pDockState);
  const RECT places[] = {{10, 10, 300, 200}, {60, 60, 400, 300}, {120, 30, 420, 260}};
  const char* paths[] = {path.c_str(), path.c_str(), ""};
  for (int i = 0; i < 3; ++i) {
    auto* record = new CWKChildFrameState;
    record->m_placement.showCmd = SW_SHOWNORMAL;
    record->m_placement.rcNormalPosition = places[i];
    record->m_strDocPath = paths[i];
    record->m_strDocClass = "CPageDoc";
    record->m_strFrameClass = "CSplitChild";
    record->m_strViewClass = "CPageView";
    // The array takes the record over; the test does not delete it.
    state.m_pChildFrameStates->Add(record);
  }
  // A splitter record beyond the split's two columns is skipped.
  auto* beyond = new CWKSplitterColRowState;
  // The split has columns 0 and 1 only, so index 5 matches none.
  beyond->m_bRow = FALSE;
  beyond->m_nIndex = 5;
  static_cast<CWKChildFrameState*>(state.m_pChildFrameStates->GetAt(0))->m_pSplitterStates->Add(beyond);
  ASSERT_TRUE(state.ApplyState());

  std::vector<CMDIChildWnd*> children = Children();
  ASSERT_EQ(children.size(), 3u);
  // Records are created from last to first, so record 0 ends up on top and active, and children[i]
  // belongs to record i.
  EXPECT_EQ(frame_->MDIGetActive(), children.front());
  WINDOWPLACEMENT wp = {sizeof wp};
  children.front()->GetWindowPlacement(&wp);
  EXPECT_EQ(CRect(wp.rcNormalPosition), CRect(places[0]));  // the first record is created last
  CDocument* shared = children[0]->GetActiveDocument();
  ASSERT_NE(shared, nullptr);
  // Opening a path that is already open adds a frame to the existing document instead of reading
  // the file again.
  EXPECT_EQ(children[1]->GetActiveDocument(), shared);
  EXPECT_EQ(static_cast<CPageDoc*>(shared)->m_text, "shared");
  EXPECT_TRUE(children[2]->GetActiveDocument()->GetPathName().IsEmpty());
  EXPECT_TRUE(docked_->GetStyle() & TBSTYLE_FLAT);
  EXPECT_TRUE(floating_->GetStyle() & TBSTYLE_FLAT);
  // Applied alone, the record for column 5 reports failure, yet ApplyState() succeeded with it
  // above.
  EXPECT_FALSE(static_cast<CWKChildFrameState*>(state.m_pChildFrameStates->GetAt(0))->ApplySplitters(
      static_cast<CFrameWnd*>(children.front())));
}

TEST_F(WorkspaceTest, PictureOfAFrameRestoredFromAStoredBlock) {
  Build();
  OpenTwo();
  CWKWorkspaceState captured;
  ASSERT_TRUE(captured.StoreToRegistry("Main", nullptr, nullptr, HKEY_CURRENT_USER, FALSE, TRUE));
  // Children() is evaluated once, before the loop, so destroying frames does not disturb the walk.
  for (CMDIChildWnd* child : Children()) child->MDIDestroy();
  // Docking the bar and moving the frame undo what was stored, so the checks below can only pass
  // through the restore.
  frame_->DockControlBar(floating_);
  frame_->MoveWindow(0, 0, 400, 300);

  CWKWorkspaceState restored;
  // The final TRUE applies the state straight after loading, so no ApplyState() call follows.
  ASSERT_TRUE(restored.LoadFromRegistry("Main", nullptr, nullptr, HKEY_CURRENT_USER, TRUE));
  vx::user::PumpPendingMessages();
  EXPECT_EQ(Children().size(), 2u);
  EXPECT_TRUE(floating_->IsFloating());
  CRect now;
  frame_->GetWindowRect(&now);
  // The place Build() gave the frame: 20 + 640 = 660 and 20 + 480 = 500.
  EXPECT_EQ(now, CRect(20, 20, 660, 500));
  auto* top = static_cast<CSplitChild*>(frame_->MDIGetActive());
  int cur = 0, min = 0;
  top->m_split.GetColumnInfo(0, cur, min);
  // The minimum OpenTwo() set on the front frame, which must be the active one again.
  EXPECT_EQ(min, 10);
  ::RedrawWindow(frame_->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  // The headless desktop repaints overlapping MDI children only when each is asked, so the
  // picture asks them back to front.
  std::vector<CMDIChildWnd*> children = Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    ::RedrawWindow((*it)->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  vx::user::PumpPendingMessages();
  EXPECT_TRUE(vx::classlib::test::SaveArtefactPng(frame_->m_hWnd, "workspace-restored-frame.png"));
  // A floating bar's parent frame is its own small frame; for a docked bar it would be the main
  // frame, which already has its picture.
  CWnd* bar_frame = floating_->GetParentFrame();
  if (bar_frame && bar_frame != frame_)
    vx::classlib::test::SaveArtefactPng(bar_frame->m_hWnd, "workspace-restored-floating-bar.png");
}

}  // namespace
