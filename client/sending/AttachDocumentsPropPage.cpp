/*
 * Lets the user put together the documents of a fax on one page of the wizard. The list box runs
 * parallel to m_documents, line n showing document n, so adding, removing and moving must change
 * both alike. WindowProc turns link messages, list box events and menu commands into calls of the
 * methods that do the work, and scanned pages enter through AddScannedImage. Next has the
 * documents converted. Files removed from a stored job are remembered and given up in
 * FinishSubmission, since that job may still need them.
 */
#include "client/sending/AttachDocumentsPropPage.h"

#include <cstring>
#include <string>

#include "client/core/DataFolders.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/settings/TwainSourceSelection.h"
#include "client/records/MenuAlignment.h"
#include "client/sending/GeneratingFaxFiles.h"
#include "client/sending/HostFilePath.h"
#include "client/sending/SelectCoverPagePropPage.h"
#include "client/sending/StoredJobOfSheet.h"
#include "client/sending/WizardPageLook.h"
#include "platform/imaging/lbitmap.h"
#include "platform/mfc/ddx.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/winapp.h"
#include "platform/shell/shellapi.h"
#include "platform/twain/twain_session.h"
#include "platform/comdlg/file_dialogs.h"

namespace {

constexpr int kTitle = 1203, kList = 1034;
constexpr int kLabelIds[3] = {1254, 1253, 1255};
constexpr int kViewLink = 1190, kRemoveLink = 1191, kUpLink = 1192, kDownLink = 1193, kScanLink = 1189,
              kAddLink = 1188;
// The order must match kLinkMessages, because link i of m_links is created with message i and
// dispatched back to id i.
constexpr int kLinkIds[6] = {kViewLink, kRemoveLink, kUpLink, kDownLink, kScanLink, kAddLink};
constexpr int kPreviewButton = 1069;

constexpr UINT kMenu = 249, kViewCommand = 45229, kRemoveCommand = 45230, kUpCommand = 45231, kDownCommand = 45232;
constexpr UINT_PTR kTestTimer = 5;
// Leaves the page time to appear before the test opens its context menu.
constexpr UINT kTestDelayMs = 2000;

// Texts of the resource library.
constexpr UINT kScannedLine = 57409, kConvertedLine = 57408;
constexpr UINT kFileFilter = 32963;
constexpr UINT kNoScannerText = 32879, kNoScannerCaption = 32936;
constexpr UINT kSaveScanText = 57374, kSaveScanCaption = 57355;
constexpr UINT kViewText = 32964, kViewCaption = 32920;

// Open dialog: several files, each of which must exist, read-only box hidden.
constexpr DWORD kFileDialogFlags = 0x1A04;
// Shared by the folder and the names of all files chosen at once.
constexpr size_t kFileBufferSize = 2048;
// Below this the shell could not start anything for the document.
constexpr INT_PTR kShellSuccess = 32;

// The numbers are handed out by the system at run time, so they cannot be case labels; WindowProc
// tries them before its switch.
const UINT kLinkMessages[6] = {
    RegisterWindowMessageA("ViewLink"),     RegisterWindowMessageA("RemoveLink"),
    RegisterWindowMessageA("MoveUpLink"),   RegisterWindowMessageA("MoveDownLink"),
    RegisterWindowMessageA("ScanLink"),     RegisterWindowMessageA("AddDocLink"),
};

// The filter text of the resource library with its "|" separators as the dialog wants them.
std::vector<char> FilterPairs(const CString& text) {
  std::vector<char> pairs(text.GetString(), text.GetString() + text.GetLength());
  for (char& ch : pairs)
    if (ch == '|') ch = '\0';
  // One null ends the last string and the second ends the list: "Fax|*.tif" becomes "Fax", "*.tif"
  // and an empty string.
  pairs.push_back('\0');
  pairs.push_back('\0');
  return pairs;
}

// The chosen files: one full path, or a folder followed by the names in it.
std::vector<CString> ChosenFiles(const char* buffer) {
  std::vector<CString> files;
  const std::string first = buffer;
  // Steps over the first string's null. The buffer must therefore end in two nulls, which AddFiles
  // provides for by filling it with zeros.
  const char* next = buffer + first.size() + 1;
  if (first.empty()) return files;
  // Nothing follows the first string, so it is a full path and not a folder.
  if (!*next) {
    files.push_back(first.c_str());
    return files;
  }
  // "/docs" followed by "a.tif" and "b.tif" gives "/docs/a.tif" and "/docs/b.tif". A folder that
  // already ends in a separator, such as "/", gets no second one.
  const std::string folder = first.back() == '/' || first.back() == '\\' ? first : first + "/";
  for (; *next; next += std::strlen(next) + 1) files.push_back((folder + next).c_str());
  return files;
}

void EnableDlgItem(CWnd& page, int id, bool on) {
  if (CWnd* item = page.GetDlgItem(id)) item->EnableWindow(on);
}

}  // namespace

// Takes the bitmap over from the scan session and attaches a PxImage made from it; the bitmap
// itself is freed on return. False means that there was no page or that it gave no image.
bool TakeScannedPage(DWORD scanHandle, PxImage& image) {
  std::unique_ptr<LBitmap> page = vx::twain::TakeScannedImage(scanHandle);
  if (!page) return false;
  image.Attach(PxImageFromBitmap(*page));
  return image.handle != 0;
}

IMPLEMENT_DYNAMIC(AttachDocumentsPropPage, CVendrixWizardPropertyPage)

BEGIN_MESSAGE_MAP(AttachDocumentsPropPage, CVendrixWizardPropertyPage)
  ON_COMMAND(kViewCommand, ViewSelected)
  ON_COMMAND(kRemoveCommand, RemoveSelected)
END_MESSAGE_MAP()

AttachDocumentsPropPage::AttachDocumentsPropPage()
    : CVendrixWizardPropertyPage(kAttachDocumentsTemplate), VendrixDialogTest(int(kAttachDocumentsTemplate)) {
  // A long path keeps its file's name in view.
  m_listBox.SetTextEllipsis(DT_PATH_ELLIPSIS);
  ResetPage();
}

void AttachDocumentsPropPage::SetDocuments(AttachDocList documents) { m_documents = std::move(documents); }

void AttachDocumentsPropPage::ResetPage() {
  m_nScanCounter = 0;
  m_bChanged = 0;
  // TRUE also deletes the fax files made from the listed documents, except those of converted
  // ones.
  m_documents.RemoveAll(TRUE);
  m_removedScans.clear();
  // The constructor calls this too, before the list box has a window.
  if (m_listBox.GetSafeHwnd()) m_listBox.ResetContent();
}

// Falls back to the parent window when the page is not in a sheet that has a window.
CWnd* AttachDocumentsPropPage::SheetWindow() const {
  if (CPropertySheet* sheet = GetSheet(); sheet && sheet->m_hWnd) return sheet;
  return GetParent();
}

// Copies the state of the stored job that the sheet was opened for. When none can be read, the
// members keep their values. It is called again before conversion and at submission, so that both
// work with the sheet's present state.
void AttachDocumentsPropPage::FollowSheet() {
  StoredJobState job;
  if (!ReadStoredJobOfSheet(*this, job)) return;
  m_bEditJob = job.editJob;
  m_bSendAsNew = job.sendAsNew;
  m_bHasSourceRecord = job.hasRecord;
  m_nSourceJobId = job.id;
}

// A page set in m_pCoverPage goes first; otherwise the sheet's pages are searched by type. Callers
// must expect null.
SelectCoverPagePropPage* AttachDocumentsPropPage::CoverPage() const {
  if (m_pCoverPage) return m_pCoverPage;
  CPropertySheet* sheet = GetSheet();
  for (int i = 0; sheet && i < sheet->GetPageCount(); ++i)
    if (auto* cover = dynamic_cast<SelectCoverPagePropPage*>(sheet->GetPage(i))) return cover;
  return nullptr;
}

std::vector<int> AttachDocumentsPropPage::SelectedLines() const {
  // The count is negative when the list box reports an error, and would turn into a huge size
  // without the lower bound of 0.
  std::vector<int> lines(size_t(std::max(0, m_listBox.GetSelCount())));
  if (!lines.empty()) m_listBox.GetSelItems(int(lines.size()), lines.data());
  return lines;
}

void AttachDocumentsPropPage::DoDataExchange(CDataExchange* dx) {
  CVendrixWizardPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, kTitle, m_title);
  for (int i = 0; i < 6; ++i) DDX_Control(dx, kLinkIds[i], m_links[i]);
  DDX_Control(dx, kList, m_listBox);
  for (int i = 0; i < 3; ++i) DDX_Control(dx, kLabelIds[i], m_labels[i]);
}

BOOL AttachDocumentsPropPage::OnInitDialog() {
  CVendrixWizardPropertyPage::OnInitDialog();  // binds the controls
  FollowSheet();
  for (int i = 0; i < 6; ++i) MakeWizardLink(m_links[i], kLinkMessages[i], m_hWnd);
  MakeWizardHeading(*this, m_title);
  m_listBox.ResetContent();
  for (int i = 0; i < m_documents.GetCount(); ++i) {
    const AttachDoc doc = m_documents.GetAt(i);
    // FALSE because the documents are already in m_documents. With TRUE each turn would append
    // another one and the loop would not end.
    AddDocumentEntry(doc.path, doc.kind, FALSE);
  }
  UpdateDocumentLinks();
  m_bChanged = 1;
  return TRUE;
}

BOOL AttachDocumentsPropPage::OnSetActive() {
  ShowWizardStep(2, PSWIZB_BACK | PSWIZB_NEXT);
  // The preview button belongs to the sheet, not to this page. It is shown for a stored job that
  // is being edited or sent as new.
  if (CWnd* sheet = SheetWindow())
    if (CWnd* preview = sheet->GetDlgItem(kPreviewButton))
      preview->ShowWindow(m_bEditJob || m_bSendAsNew ? SW_SHOW : SW_HIDE);
  UpdateWizardButtons();
  if (IsTestMode()) {
    // The context menu copies the state of these links, so the test sees its entries enabled even
    // with an empty list.
    for (int id : {kViewLink, kRemoveLink, kUpLink, kDownLink}) EnableDlgItem(*this, id, true);
    SetTimer(kTestTimer, kTestDelayMs, nullptr);
  }
  return CVendrixWizardPropertyPage::OnSetActive();
}

LRESULT AttachDocumentsPropPage::OnWizardNext() {
  // -1 keeps the wizard on this page when a document could not be converted.
  if (!PrepareDocuments(nullptr)) return -1;
  return CVendrixWizardPropertyPage::OnWizardNext();
}

// Adds one line to the list box and, with addToLists, the document to both lists. Without it the
// caller must have the document in m_documents already, at the same position.
void AttachDocumentsPropPage::AddDocumentEntry(const CString& path, int kind, BOOL addToLists) {
  if (addToLists) {
    m_documents.AddDocument(path, kind);
    m_convertedDocuments.AddDocument(path, kind);
  }
  CString text;
  if (kind == kDocScanned) {
    // The counter is not lowered when a scan is removed: after removing "2" of two scans the next
    // one is numbered 3, so a number is not given twice.
    text.Format(LoadResourceString(kScannedLine), ++m_nScanCounter);
    m_scannedFiles.push_back(path);
  } else if (kind == kDocConverted) {
    text = LoadResourceString(kConvertedLine);
  } else {
    text = ShownPath(path);
  }
  m_listBox.AddString(text, WKLBI_TEXTCOLOR | WKLBI_BKCOLOR | WKLBI_SELTEXTCOLOR | WKLBI_SELBKCOLOR);
  m_listBox.SelectItemClamped(m_listBox.GetCount() - 1);
  UpdateDocumentLinks();
}

// Viewing and moving need exactly one selected line, while removing is offered for several too.
// With three lines and the first selected, Down is on and Up is off.
void AttachDocumentsPropPage::UpdateDocumentLinks() {
  const std::vector<int> selected = SelectedLines();
  const int count = m_listBox.GetCount();
  bool view = false, remove = false, up = false, down = false;
  if (selected.size() == 1) {
    const int line = selected[0];
    // A converted document cannot be opened. The bound guards against a line that has no document.
    view = line < m_documents.GetCount() && m_documents.GetAt(line).kind != kDocConverted;
    remove = true;
    up = line > 0;
    down = line < count - 1;
  } else if (selected.size() > 1) {
    remove = true;
  }
  EnableDlgItem(*this, kViewLink, view);
  EnableDlgItem(*this, kRemoveLink, remove);
  EnableDlgItem(*this, kUpLink, up);
  EnableDlgItem(*this, kDownLink, down);
}

void AttachDocumentsPropPage::UpdateWizardButtons() {
  CWnd* sheet = SheetWindow();
  if (!sheet || !sheet->m_hWnd) return;
  const SelectCoverPagePropPage* cover = CoverPage();
  // A cover page alone is enough to go on, and so is a document alone.
  const bool nothingToSend = (!cover || !cover->IsCoverPageChosen()) && m_listBox.GetCount() == 0;
  // Posted and not sent, so that the sheet sets its buttons after the current message has been
  // dealt with.
  sheet->PostMessage(PSM_SETWIZBUTTONS, 0, nothingToSend ? PSWIZB_BACK : PSWIZB_BACK | PSWIZB_NEXT);
}

void AttachDocumentsPropPage::AddFiles() {
  // The file dialog runs under the program's own user: there is no other identity to take here.
  std::vector<char> buffer(kFileBufferSize, '\0');
  const std::vector<char> filter = FilterPairs(LoadResourceString(kFileFilter));
  const CString folder = AfxGetApp()->GetProfileString("Directories", "Attach", "");
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = m_hWnd;
  ofn.lpstrFilter = filter.data();
  // The index counts from 1, so this is the first filter.
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = DWORD(buffer.size());
  // Null leaves the starting folder to the dialog when none has been remembered.
  ofn.lpstrInitialDir = folder.IsEmpty() ? nullptr : folder.GetString();
  ofn.Flags = kFileDialogFlags;
  if (GetOpenFileNameA(&ofn)) {
    const std::vector<CString> files = ChosenFiles(buffer.data());
    if (!files.empty()) {
      // The folder the user ended in, offered again next time.
      const std::string first = files.front().GetString();
      AfxGetApp()->WriteProfileString("Directories", "Attach", first.substr(0, first.find_last_of("/\\")).c_str());
    }
    // A chosen name that no longer leads to a file is passed over without a message.
    for (const CString& file : files)
      if (GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES) AddDocumentEntry(file, kDocUserFile, TRUE);
    if (m_listBox.GetCount() > 0) m_listBox.SetTopIndex(m_listBox.GetCount() - 1);
  }
  // Also runs after a cancelled dialog, where it changes nothing.
  UpdateWizardButtons();
}

void AttachDocumentsPropPage::ScanPages() {
  std::vector<CString> sources;
  EnumerateTwainSources(sources);
  if (sources.empty()) {
    ShowMessageBox(kNoScannerCaption, kNoScannerText, MB_ICONEXCLAMATION, 0);
    return;
  }
  CWinApp* app = AfxGetApp();
  CString source;
  // The user asked not to be asked again, so the remembered device is used. If no device name is
  // stored, the setting is cleared and the dialog below opens after all.
  if (app->GetProfileInt("Sending", "TwainNextTime", 0)) {
    source = app->GetProfileString("Sending", "TwainDevice", "");
    if (source.IsEmpty()) app->WriteProfileInt("Sending", "TwainNextTime", 0);
  } else if (sources.size() == 1) {
    // With a single source there is nothing to choose.
    source = sources.front();
  }
  if (source.IsEmpty()) {
    SelectTwainSource dialog(this);
    dialog.SetSourceList(&sources);
    if (dialog.DoModal() != IDOK) return;
    source = dialog.ChosenSource;
  }
  // The dialog can end with OK and still have no source.
  if (source.IsEmpty()) return;
  CWnd* sheet = SheetWindow();
  // From here on there is no early return: the session has to be closed at the end even when the
  // source cannot be selected.
  BYTE* session = PxTwainOpenSession(sheet ? sheet->m_hWnd : m_hWnd);
  if (!session) return;
  // Each page reaches the sheet as an image message while the scan runs.
  if (PxTwainSelectSource(session, source)) PxTwainAcquire(session, 255, 0, 3, 0);
  UpdateWizardButtons();
  PxTwainCloseSession(session);
}

void AttachDocumentsPropPage::AddScannedImage(PxImage& image) {
  const CString path = MakeUniqueFileName(GetScannedFolder(), "tif");
  bool saved = false;
  // The conditions run in order, and decoding comes last because it needs a valid handle. The
  // corners are inclusive: a page of 100 by 200 is decoded from 0,0 to 99,199. The bits read below
  // depend on it.
  if (image.handle && image.info && !path.IsEmpty() &&
      PxDecodeRect(image.handle, 0, 0, image.GetWidth() - 1, image.GetHeight() - 1)) {
    // Kept as scanned, in its depth: the fax file generation makes fax pages of it once, with the
    // user's graphics settings, and keeps it in colour for a colour fax.
    LBitmap page;
    if (page.FromDib(image.info, PxGetImageBits(image.handle)) == IMG_SUCCESS)
      saved = page.Save(path, IMG_FILE_TIF, page.GetBitsPerPixel(), 0) == IMG_SUCCESS;
  }
  if (!saved) {
    DeleteIfInDataFolder(path);  // the name was reserved by creating it
    ShowMessageBox(kSaveScanCaption, kSaveScanText, MB_ICONEXCLAMATION, 0);
    return;
  }
  // Reached after a successful save, so the list does not name a file without a page in it.
  AddDocumentEntry(path, kDocScanned, TRUE);
}

void AttachDocumentsPropPage::ViewSelected() {
  const std::vector<int> selected = SelectedLines();
  if (selected.empty() || selected[0] >= m_documents.GetCount()) return;
  const int line = selected[0];
  // The user may change it in its program: it is converted again before it is sent.
  m_documents.SetNeedsConversion(line, 1);
  const CString path = m_documents.GetAt(line).path;
  // The result is a number in the shape of a handle; it is compared and not used as one.
  const INT_PTR result = INT_PTR(ShellExecuteA(m_hWnd, "open", path, nullptr, nullptr, SW_SHOWNORMAL));
  if (result < kShellSuccess) ShowMessageBox(kViewCaption, kViewText, MB_ICONEXCLAMATION, 0);
}

void AttachDocumentsPropPage::RemoveSelected() {
  const std::vector<int> selected = SelectedLines();
  if (selected.empty() || selected[0] >= m_documents.GetCount()) return;
  CWaitCursor wait;
  const int line = selected[0];
  // 0 stands for no stored job.
  const LONG jobId = m_bHasSourceRecord ? m_nSourceJobId : 0;
  // While a stored job exists its files must outlive the removal from this list, so RemoveAt is
  // told to leave them.
  const int keepFiles = m_bHasSourceRecord ? 1 : 0;
  // A copy, so its path and files can still be recorded while the list itself changes.
  const AttachDoc doc = m_documents.GetAt(line);
  if (doc.kind == kDocScanned || doc.kind == kDocConverted) {
    if (m_bEditJob || m_bSendAsNew) {
      // The stored job still sends it until the new one is submitted.
      if (doc.kind == kDocConverted)
        m_removedDocuments.Append(doc);
      else
        m_removedScans.push_back(doc.path);
    } else {
      DeleteIfInDataFolder(doc.path);
    }
  }
  // The same index is removed from the documents and from the list box, which keeps line n on
  // document n.
  m_documents.RemoveAt(line, jobId, keepFiles);
  m_listBox.DeleteString(line);
  m_listBox.SelectItemClamped(line);
  UpdateWizardButtons();
  UpdateDocumentLinks();
}

// The step must be -1 or 1: the documents are swapped while the line is taken out and put in
// elsewhere, and the two agree for neighbours alone.
void AttachDocumentsPropPage::MoveSelected(int step) {
  const std::vector<int> selected = SelectedLines();
  if (selected.size() != 1) return;
  const int line = selected[0], to = line + step;
  if (to < 0 || to >= m_listBox.GetCount() || to >= m_documents.GetCount()) return;
  m_documents.SwapDocuments(line, to);
  CString text;
  m_listBox.GetText(line, text);
  // Deleting the line loses its text and its data, so both are read first.
  const DWORD_PTR data = m_listBox.GetItemData(line);
  m_listBox.DeleteString(line);
  m_listBox.InsertString(to, text, WKLBI_TEXTCOLOR | WKLBI_BKCOLOR | WKLBI_SELTEXTCOLOR | WKLBI_SELBKCOLOR);
  m_listBox.SetItemData(to, data);
  m_listBox.SelectOnly(to);
  UpdateDocumentLinks();
}

BOOL AttachDocumentsPropPage::PrepareDocuments(CWnd* sheet) {
  FollowSheet();
  if (!sheet) sheet = SheetWindow();
  // The main window is told while documents are converted: the sheet's owner, or the owner of
  // the window that opened the sheet (the fax history).
  GeneratingFaxFilesIF* mainWindow = nullptr;
  for (CWnd* owner = sheet ? sheet->GetParent() : nullptr; owner && !mainWindow; owner = owner->GetParent())
    mainWindow = dynamic_cast<GeneratingFaxFilesIF*>(owner);
  const bool converted = m_documents.ConvertDocuments(mainWindow, m_bHasSourceRecord ? m_nSourceJobId : 0);
  // Done even after a failure, so that the documents converted before it carry their results over.
  m_convertedDocuments.UpdateFrom(m_documents);
  return converted;
}

// To be called once the new job has been submitted. Both lists of removed documents are emptied,
// so a second call finds nothing to delete.
void AttachDocumentsPropPage::FinishSubmission() {
  FollowSheet();
  // Only an edited job gives up its files: a stored job sent again as new still sends them.
  const LONG rewrittenJob = m_bEditJob && m_bHasSourceRecord ? m_nSourceJobId : 0;
  // With 0 the stored job counts as another user of its files, which keeps them.
  DeleteUnusedJobFiles(m_removedScans, rewrittenJob);
  m_removedScans.clear();
  while (m_removedDocuments.GetCount() > 0) m_removedDocuments.RemoveAt(0, rewrittenJob, 0);
}

void AttachDocumentsPropPage::ShowContextMenu(CPoint point) {
  // Both coordinates are -1 when the menu is asked for from the keyboard, and the test timer
  // passes the same. The menu then opens in the middle of the list box.
  if (point.x == -1 && point.y == -1) {
    CRect r;
    m_listBox.GetWindowRect(&r);
    point = r.CenterPoint();
  }
  CMenu menu;
  if (!menu.LoadMenu(kMenu)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  const std::pair<UINT, int> items[] = {
      {kViewCommand, kViewLink}, {kRemoveCommand, kRemoveLink}, {kUpCommand, kUpLink}, {kDownCommand, kDownLink}};
  // The links hold the rules for what is possible, and the menu entries copy their state.
  // UpdateDocumentLinks must therefore have run for the current selection.
  for (const auto& [command, link] : items) {
    CWnd* control = GetDlgItem(link);
    popup->EnableMenuItem(command, MF_BYCOMMAND | (control && control->IsWindowEnabled() ? MF_ENABLED : MF_GRAYED));
  }
  popup->TrackPopupMenu(ContextMenuFlags(TPM_RIGHTALIGN | TPM_RIGHTBUTTON, TPM_LEFTALIGN), point.x, point.y, this);
}

void AttachDocumentsPropPage::RunLink(int linkId) {
  switch (linkId) {
    case kViewLink: ViewSelected(); break;
    case kRemoveLink: RemoveSelected(); break;
    case kUpLink: MoveSelected(-1); break;
    case kDownLink: MoveSelected(1); break;
    case kScanLink: ScanPages(); break;
    case kAddLink: AddFiles(); break;
    default: break;
  }
}

LRESULT AttachDocumentsPropPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT linkResult = 0;
  // Link messages are taken out first; whatever is not one of them goes on to the switch.
  if (DispatchLinkMessage(m_hWnd, message, wParam, lParam, kLinkMessages, kLinkIds, [this](int id) { RunLink(id); },
                          linkResult))
    return linkResult;
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kList && HIWORD(wParam) == LBN_SELCHANGE) {
        UpdateDocumentLinks();
        return 0;
      }
      if (LOWORD(wParam) == kList && HIWORD(wParam) == LBN_DBLCLK) {
        // A double click follows the same rule as the link, so it does nothing on a converted
        // document.
        if (CWnd* view = GetDlgItem(kViewLink); view && view->IsWindowEnabled()) ViewSelected();
        return 0;
      }
      // The move commands are handled here because MoveSelected needs a direction; the view and
      // remove commands go through the message map.
      if (LOWORD(wParam) == kUpCommand || LOWORD(wParam) == kDownCommand) {
        MoveSelected(LOWORD(wParam) == kUpCommand ? -1 : 1);
        return 0;
      }
      break;
    case WM_CONTEXTMENU:
      if (HWND(wParam) == m_listBox.m_hWnd) {
        // The casts to short keep the sign: screen positions can be negative on a second monitor,
        // and 65535 must become -1 to be known as the keyboard case.
        const CPoint point(short(LOWORD(lParam)), short(HIWORD(lParam)));
        if (point.x != -1 || point.y != -1) {
          // The line under the pointer becomes the selection; with Ctrl it is toggled instead.
          CPoint inList = point;
          m_listBox.ScreenToClient(&inList);
          // The low word is the nearest line and the high word is nonzero when the point lies
          // outside the list, so a click below the last line leaves the selection alone.
          const LRESULT hit = m_listBox.SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(inList.x, inList.y));
          const int line = LOWORD(hit);
          if (!HIWORD(hit) && line < m_listBox.GetCount()) {
            // A negative state means that the key is held down.
            if (GetKeyState(VK_CONTROL) < 0)
              m_listBox.SetSel(line, m_listBox.GetSel(line) <= 0);
            else
              m_listBox.SelectOnly(line);
            // Selecting from code sends no LBN_SELCHANGE, so the links are updated by hand before
            // the menu reads them.
            UpdateDocumentLinks();
          }
        }
        ShowContextMenu(point);
        return 0;
      }
      break;
    case WM_TIMER:
      if (wParam == kTestTimer) {
        // Stopped first, because the open menu goes on handling messages and the timer would
        // otherwise fire again beneath it.
        KillTimer(kTestTimer);
        ShowContextMenu(CPoint(-1, -1));
        return 0;
      }
      break;
    default: break;
  }
  return CVendrixWizardPropertyPage::WindowProc(message, wParam, lParam);
}
